// Lyrics and song information: the ".lrc" parser that turns the playing song's lyric into a
// time table wrapped for the lyric band, the lyric view that draws it on the now-playing
// screen, the song information page of a list row and the three-line ID3 block widget.
//
// The current lyric is one shared record: a load builds a new record off the GUI thread and
// publishes it under a lock; readers take a reference (qn_lrc_hold) and keep it for as long as
// they use pointers into it, so a replacement never frees a lyric that is being drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/music/music.h"

struct qn_activity;
struct qn_view;
struct qn_canvas;
struct qn_bitmap;

// ---------------------------------------------------------------------------------------------
// Lyric file parser.

enum : int32_t {
    QN_LRC_WRAP_WIDTH = 240,     // pixels of the lyric band
    QN_LRC_MAX_SEGMENTS = 8,     // rows one entry may take at one size
    QN_LRC_LINE_UNITS = 259,     // an entry's text is cut to this many units before wrapping
    QN_LRC_SOURCE_FILE = 2,      // a lyric file path, falling back to the track's embedded lyric
    QN_LRC_MAX_FILE_BYTES = 1 << 20,  // larger lyric files are refused
};

// Encodings found at the start of a lyric file.
enum : int32_t {
    QN_LRC_UTF16BE = 1,
    QN_LRC_UTF16LE = 2,
    QN_LRC_UTF8_BOM = 3,
    QN_LRC_CODE_PAGE = 4,  // not valid UTF-8: the UI language's code page
    QN_LRC_UTF8 = 5,
};

struct qn_lrc_entry {
    int32_t time;          // ms
    int32_t shared;        // 0: the first entry of its group, 1: it shares that entry's text
    const char16_t* text;  // owned by the record; null or empty entries are dropped at load
};

// One entry wrapped at one size: segment lengths (units) and widths (pixels); the first zero
// length ends the segments.
struct qn_lrc_lines {
    int32_t length[QN_LRC_MAX_SEGMENTS];
    int32_t width[QN_LRC_MAX_SEGMENTS];
};

struct qn_lrc_record {
    std::u16string text;  // the decoded lyric; cleared once the entries have their copies
    int32_t text_length = 0;  // bytes of the raw data
    int32_t skip = 0;         // units skipped at the start (the byte-order mark)
    int32_t cursor = 0;       // the parser's position in text
    int32_t source_kind = 0;
    int32_t encoding = 0;     // as found; QN_LRC_UTF16LE once decoded
    int32_t group_start = 0;  // first entry that still waits for its text
    int32_t entry_count = 0;
    std::u16string artist, title, album, by;  // header tags; empty when absent
    bool has_artist = false, has_title = false, has_album = false, has_by = false;
    int32_t offset = 0;  // read and kept, never applied to the times
    std::vector<qn_lrc_entry> entries;
    std::vector<qn_lrc_lines> lines;        // entry i at the normal size
    std::vector<qn_lrc_lines> focus_lines;  // entry i at the focus size
    std::vector<std::unique_ptr<char16_t[]>> texts;  // the entries' texts
    int32_t ready = 0;
};

using qn_lrc_ref = std::shared_ptr<const qn_lrc_record>;

// Builds a lyric from the source (kind 2: a 16-bit device path of a lyric file) and makes it
// current: 0, or -1 when none could be built (the current lyric is then none). `extra`, when
// given, is appended to the decoded text before parsing.
int32_t qn_lrc_load(const char16_t* source, int32_t kind, const char16_t* extra);
void qn_lrc_unload(void);
// A reference to the current lyric (null when none); pointers into it stay valid while it lives.
qn_lrc_ref qn_lrc_hold(void);
int32_t qn_lrc_is_ready(void);
int32_t qn_lrc_get_count(void);
// Pointers into the current lyric: valid only while the caller holds it (qn_lrc_hold).
const qn_lrc_entry* qn_lrc_get_entry(int32_t n);
const qn_lrc_lines* qn_lrc_get_lines(int32_t n);
const qn_lrc_lines* qn_lrc_get_focus_lines(int32_t n);
// *index = the last entry whose time is earlier than the position (0 when none is): 0, or -1
// without a current lyric.
int32_t qn_lrc_find_index(int32_t position, int32_t* index);
int32_t qn_lrc_find_index_in(const qn_lrc_record* lyric, int32_t position, int32_t* index);
// Sends a lyric's description and bytes to a connected controller: 0 when sent, -1 when not
// (no controller, a negative length).
int32_t qn_lrc_link_send(const char16_t* lyric_path, const char16_t* track_name, int32_t type,
                         int32_t index, const void* data, int32_t length);

// The background lyric loader, thread "lrc_parser_thread" (lyric_loader.cpp): a song path asked
// for is looked up as "<song>.lrc", then "<song>.LRC"; the first that loads becomes the current
// lyric and the callback is called (on the loader's thread). A path asked for during a load is
// loaded next in its place; only the newest such path is kept.
using qn_lrc_loaded_fn = void (*)(void* argument);
int32_t lrc_parser_thread(void);  // starts the loader: 0, or -1 when it runs or cannot start
void qn_lrc_thread_request(const char16_t* song_path);  // an empty path starts nothing
void qn_lrc_thread_set_callback(qn_lrc_loaded_fn callback, void* argument);
void qn_lrc_thread_set_exit(int32_t flag);
int32_t qn_lrc_thread_get_exit(void);
// Ends the loader (a load under way finishes first) and unloads the current lyric.
void qn_lrc_thread_stop(void);

// The steps of a build, for tests and the fuzz target. Decodes raw lyric bytes into the
// record's text, encoding and skip: 0, or -1 for data too large to hold.
int32_t qn_lrc_decode(qn_lrc_record* lyric, const uint8_t* data, int32_t size, bool embedded);
void qn_lrc_parse(qn_lrc_record* lyric);
// Drops the entries without text, sorts by time and wraps every entry at both sizes.
void qn_lrc_finish(qn_lrc_record* lyric);
// Wraps a text (at most 259 units are taken) at a font size into `out`.
void qn_lrc_break_line(const char16_t* text, int32_t size, qn_lrc_lines* out);
// The longest prefix of text[0..count) that fits the width, and its width.
int32_t qn_lrc_fit(const char16_t* text, int32_t count, int32_t size, int32_t max_width,
                   int32_t* width);

// Text measuring at a size. The default measures with the GUI's font 0 under the lock its
// FreeType font draws under, so the refresh thread may measure while the GUI thread draws;
// tests may put a fixed-width measure in its place (null restores the default).
typedef int32_t (*qn_lrc_measure_fn)(const char16_t* text, int32_t count, int32_t size);
void qn_lrc_set_measure(qn_lrc_measure_fn measure);
// The normal and focus sizes: the theme's lrc_size / lrc_focus_size plus the settings' font
// size offset.
int32_t qn_lrc_normal_size(void);
int32_t qn_lrc_focus_size(void);

// ---------------------------------------------------------------------------------------------
// Lyric view: class "qn_lyric_view" (declared with the other start-up registrations in music.h).

enum : int32_t {
    QN_LYRIC_ROW_STEP = 30,
    QN_LYRIC_SEGMENT_UNITS = 260,
    QN_LYRIC_AFTER = 6,   // entries drawn below the one being sung
    QN_LYRIC_BEFORE = 4,  // and above it
};

struct qn_lyric_segment {
    char16_t text[QN_LYRIC_SEGMENT_UNITS];
    int32_t length;
    int32_t width;
};

// Sets the play position and marks the view changed.
void qn_lyric_view_set_time(qn_view* view, int32_t ms);
int32_t qn_lyric_view_get_time(qn_view* view);
// The lyric view's live instance count.
int32_t qn_lyric_view_live(void);

// ---------------------------------------------------------------------------------------------
// Song information page.

struct qn_song_info_view_state;

qn_song_info_view_state* qn_song_info_view_create(qn_activity* activity, const char* layout_name,
                                                  const qn_media_record* record);
int32_t qn_song_info_view_destroy(void* state);
void qn_song_info_view_fill(qn_song_info_view_state* state, const qn_media_record* record);
void qn_song_info_refresh(qn_song_info_view_state* state);
// 0 when the name begins the file name of the layout table's row, -1 otherwise; `file` gets the
// row's file name.
int32_t qn_song_info_layout_find(const char* layout_name, const char** file);
// The value texts of the page (what follows each label), as 8-bit text.
std::string qn_song_info_size_text(int32_t bytes);      // "" for unknown
std::string qn_song_info_duration_text(int32_t ms);     // "" for unknown
std::string qn_song_info_rate_text(int32_t hz);         // "" for unknown
std::string qn_song_info_bits_text(int32_t bits);       // "" for unknown
// The worker's MQA test, replaceable by tests (null restores qn_is_mqa_file).
typedef int32_t (*qn_song_info_mqa_fn)(const char16_t* path, const char16_t* name);
void qn_song_info_set_mqa_test(qn_song_info_mqa_fn test);
// 1 while the page's worker thread runs.
int32_t qn_song_info_worker_running(const qn_song_info_view_state* state);
wmt_view* qn_song_info_get_view(const qn_song_info_view_state* state);

// ---------------------------------------------------------------------------------------------
// The ID3 block widget "qn_id3msg_view": three tag lines (and a fourth text) with icons.

int32_t qn_id3msg_view_register(void);
int32_t qn_id3msg_view_unregister(void);
void qn_id3msg_view_set_texts(qn_view* view, const char16_t* text1, const char16_t* text2,
                              const char16_t* text3);
void qn_id3msg_view_set_text4(qn_view* view, const char16_t* text);
void qn_id3msg_view_set_images(qn_view* view, qn_bitmap* bitmap1, qn_bitmap* bitmap2,
                               qn_bitmap* bitmap3);
