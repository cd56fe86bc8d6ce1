// Playback: the music player's state and its 29 parameters, the track information read from a
// file's tags, the resume file, the index kept right across list edits, what is told to the
// Bluetooth sink; the shared application helpers (audio extensions, streaming keys, scan roots,
// default covers, conversions, path helpers), tag files, storage capacity and CUE track texts.
// The player thread with its messages, track opening, engine events and play modes; the
// playback calls of lists and screens; the online song cache. Cover pictures and their loaders: covers.h; lyrics and song information: lyrics.h.
//
// Locking: the player lock guards the state record and is not re-entrant: no operation that
// holds it calls another locked player operation. The request list has its own lock, taken
// only inside the player lock, never the other way round. The fields the engine's thread
// writes without the lock (position, engine stopped, busy, error counters) are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "musicdb/media_record.h"
#include "audio/audio.h"

struct qn_activity;
struct wmt_view;
struct qn_list;
struct qn_messager;
struct qn_bitmap;
struct qn_cue_sheet;

// ---------------------------------------------------------------------------------------------
// Track information.

struct qn_track_info {
    int32_t flags;  // QN_TRACK_HAS_DURATION, QN_TRACK_HAS_FORMAT
    int32_t duration;  // ms
    int32_t bit_rate;
    int32_t sample_rate;
    uint8_t bits;
    uint16_t codec_kind;  // QN_CODEC_*
    uint16_t format_code;  // the engine's SA_FMT_* code
    const char* codec_name;  // into the codec name table; never null once read
    uint16_t channels;
    uint16_t container;  // SA_CONTAINER_*
    uint16_t level;
    uint32_t file_size;
    char16_t* artist;  // owned texts, null when absent
    char16_t* album;
    char16_t* genre;
    char16_t* title;
    char16_t* year;
    int32_t quality;  // 1, 2 or 3
    int32_t mqa[4];   // [0], [2], [3]: the MQA item's fourth, fifth and sixth words
    int32_t mqa_flag;
    float track_gain, track_peak, album_gain, album_peak;
    uint8_t* embedded;  // embedded lyric bytes (owned), and their size
    uint32_t embedded_size;
    int32_t mqa_encoder;  // 1 when the encoder text begins "MQAEncode"
    // Where the embedded picture lies in the file (from the engine's picture item); size 0:
    // none. flag 0: the bytes are the picture as it is; 1: only sa_bio_* give it.
    int64_t picture_offset;
    uint32_t picture_size;
    uint16_t picture_container;
    uint16_t picture_flag;
};

enum : int32_t { QN_TRACK_HAS_DURATION = 0x2, QN_TRACK_HAS_FORMAT = 0x600 };

enum : int32_t {
    QN_CODEC_NONE = 0, QN_CODEC_MP3, QN_CODEC_WMA, QN_CODEC_WAV, QN_CODEC_APE, QN_CODEC_FLAC,
    QN_CODEC_VORBIS, QN_CODEC_AAC, QN_CODEC_M4A, QN_CODEC_AIFF, QN_CODEC_DSD, QN_CODEC_DTS,
    QN_CODEC_AMR, QN_CODEC_MP4, QN_CODEC_OPUS,
};

int32_t qn_track_info_free(qn_track_info* info);  // -1 for null, else 0
// A deep copy: `out` gets its own texts and embedded bytes (freed with qn_track_info_free);
// whatever `out` held is overwritten, not freed. -1 for a null argument, else 0.
int32_t qn_track_info_copy(qn_track_info* out, const qn_track_info* in);
int32_t qn_track_codec_kind(uint16_t format_code);
// The name shown for the kind; WAV and AAC kinds are named by their container.
const char* qn_track_info_codec_name(int32_t kind, int32_t container);
int32_t qn_track_info_quality(uint16_t format_code, int32_t sample_rate);
// 0, or -1 (logged) when no meta handle could be opened. `track` selects a track of a
// multi-track file.
int32_t qn_track_info_read(const char16_t* path, qn_track_info* info, int32_t track);
void qn_track_info_from_record(qn_track_info* info, const qn_media_record* record);
// A CUE track's texts replace the title, artist and album (the sheet beside the file).
void qn_track_info_apply_cue(qn_track_info* info, const qn_media_record* record);
void qn_track_info_to_record(qn_media_record* record, const qn_track_info* info);
int32_t qn_music_player_complete_record(qn_media_record* record);
// The current record's display fields from the player's track information (at every open).
void qn_music_player_fill_record(void);

// ---------------------------------------------------------------------------------------------
// The player.

enum qn_player_param : int32_t {
    QN_PLAYER_PARAM_TRACK_NAME = 1,
    QN_PLAYER_PARAM_SOURCE = 2,
    QN_PLAYER_PARAM_COVER_PATH = 3,
    QN_PLAYER_PARAM_TRACK_INFO = 4,
    QN_PLAYER_PARAM_TIMES = 5,
    QN_PLAYER_PARAM_POSITION = 6,
    QN_PLAYER_PARAM_LIST_OBJECT = 7,
    QN_PLAYER_PARAM_COUNT = 8,
    QN_PLAYER_PARAM_SPARE_9 = 9,
    QN_PLAYER_PARAM_PLAY_MODE = 10,
    QN_PLAYER_PARAM_INDEX = 11,
    QN_PLAYER_PARAM_SPARE_12 = 12,
    QN_PLAYER_PARAM_BEGIN = 13,
    QN_PLAYER_PARAM_END = 14,
    QN_PLAYER_PARAM_SHUFFLE_TABLE = 15,
    QN_PLAYER_PARAM_PREV_INDEX = 16,
    QN_PLAYER_PARAM_CUE_TRACK = 17,
    QN_PLAYER_PARAM_DIRECTION = 18,
    QN_PLAYER_PARAM_USER_PAUSE = 19,
    QN_PLAYER_PARAM_PLAY_RESULT = 20,
    QN_PLAYER_PARAM_LIST_KEY = 21,
    QN_PLAYER_PARAM_ABS_INDEX = 22,
    QN_PLAYER_PARAM_OFFSETS = 23,
    QN_PLAYER_PARAM_RECORD = 24,
    QN_PLAYER_PARAM_FAILED_NAME = 25,
    QN_PLAYER_PARAM_RESET_ERRORS = 26,
    QN_PLAYER_PARAM_ONLINE_LIST_ID = 27,
    QN_PLAYER_PARAM_MQA_INFO = 28,
    QN_PLAYER_PARAM_STREAM_URL = 29,
};
// The second value of QN_PLAYER_PARAM_LIST_KEY: the list handed over is the recorder's own
// recordings list. Its rows and count are the recorder's and it never steps on to another folder.
// The recordings folder handed by a folder list, or reached by folder play, is a folder like any
// other (second value 0).
inline constexpr intptr_t QN_PLAYER_LIST_RECORDINGS = 1;

enum : int32_t {
    QN_PLAYER_MODE_ORDER = 0,
    QN_PLAYER_MODE_SINGLE_LOOP = 1,
    QN_PLAYER_MODE_RANDOM = 2,
    QN_PLAYER_MODE_LOOP = 3,
};

inline constexpr int32_t QN_PLAYER_QUEUE_SLOTS = 50;
inline constexpr int32_t QN_PLAY_REQUEST_BYTES = 2456;  // one item of the request list
inline constexpr int32_t QN_PLAYER_ONLINE_ID_BYTES = 64;
inline constexpr int32_t QN_PLAYER_URL_BYTES = 1024;

struct qn_mqa_info {
    int32_t flag;         // 1 once the state has been 1 or 2
    int32_t state;        // 1 MQA, 2 MQA Studio, 0 none
    int32_t third;
    int32_t source_rate;  // Hz
    char text[64];        // UTF-8 sample rate text to show
};

struct qn_music_player_state {
    qn_messager* queue;
    std::thread thread;
    std::atomic<int32_t> quit;
    void* stack;  // 16 bytes handed to the thread start
    intptr_t instance;  // the engine's playback instance; 0 = no track open
    int32_t duration;
    std::atomic<int32_t> position;
    int32_t play_mode;
    intptr_t list_object;
    int32_t count;
    int32_t spare_9;
    int32_t index;
    int32_t prev_index;
    int32_t first_offset;
    int32_t second_offset;
    std::mutex* lock;  // the player lock; null before start-up and after shutdown
    char16_t source[1024];
    char16_t cover_path[260];
    int32_t step_direction;
    qn_track_info track_info;
    int32_t play_result;
    int32_t spare_12;
    std::atomic<int32_t> error_count;
    std::atomic<int32_t> errors_in_row;
    int32_t begin_offset;
    int32_t end_time;
    int32_t* shuffle;
    int32_t shuffle_position;
    int32_t shuffle_size;
    int32_t user_pause;
    char16_t list_key[260];
    int32_t recordings_list;  // 1: the list is the recorder's recordings list (set with the key)
    char16_t failed_name[260];
    std::atomic<int32_t> engine_stopped;  // 2 while the engine is not playing
    qn_media_record record;
    double replay_gain_db;
    float replay_gain_factor;
    int32_t open_mode;
    std::atomic<int32_t> busy;
    qn_list* requests;      // qn_play_request items
    std::mutex* request_lock;
    char online_list_id[QN_PLAYER_ONLINE_ID_BYTES];
    qn_mqa_info mqa;
    char stream_url[QN_PLAYER_URL_BYTES];
};

void qn_music_player_init(void);
void qn_music_player_done(void);
// No result. A number outside 1..29 does nothing; null out-pointers and values are skipped.
// Track information (4) is copied deeply both ways: free what get gives with qn_track_info_free.
void qn_music_player_get_param(int32_t number, void* out1, void* out2);
void qn_music_player_set_param(int32_t number, intptr_t value1, intptr_t value2);
qn_music_player_state* qn_music_player_get_instance(void);
int32_t qn_music_player_is_open(void);
int32_t qn_music_player_is_open_nolock(void);
int32_t qn_music_player_get_state(void);  // 0 playing, 1 paused, 2 stopped
int32_t qn_music_player_get_state_nolock(void);
int32_t qn_music_player_is_busy(void);
void qn_music_player_set_busy(int32_t value);
void qn_music_player_clear_busy(void);
// A streaming track's playback address into `url` (1024 units): source kind 1 Tidal, 2 Qobuz.
// Marks the player busy first; 0, or -1 (any other kind, or no address).
int32_t qn_music_player_get_stream_url(int32_t source_kind, qn_media_record* record,
                                       char16_t* url);
qn_track_info* qn_music_player_get_song_info(void);
void qn_music_player_copy_song_info(qn_track_info* destination);
int32_t qn_music_player_is_mqa(void);
// The playable rows of the current list (the stored count for radio and the recorder's
// recordings list). Call under the player lock only from inside this module.
int32_t qn_music_player_recount_nolock(void);
// Closes the open track (the engine instance) and marks the engine stopped.
void qn_music_player_close(void);
// 1 while a song has just failed and the step past it is still to come (the notice and the
// pause after it): a screen that stops a playing or paused player stops it then too, or the next
// song would start under it.
int32_t qn_music_player_failure_pending(void);
// Power-off has begun (called first thing at power-off): from here on the player opens no song
// and writes no history row; what it had, or the row it was about to open, stays the resume
// point. A failure's pause ends at it. Until the next qn_music_player_init.
void qn_music_player_power_off_begun(void);

// ---------------------------------------------------------------------------------------------
// Resume point, track start, index after list edits, the Bluetooth sink.

inline constexpr int32_t QN_RESUME_MAGIC = 20180319;
inline constexpr int32_t QN_RESUME_FILE_BYTES = 592;
inline constexpr const char* QN_RESUME_FILE = "..\\..\\data\\res\\music_list.lst";

int32_t qn_music_player_save_list_file(void);  // 0, or -1 when the file cannot be written
int32_t qn_music_player_load_list_file(void);  // the absolute index, or -1
void qn_music_player_save_breakpoint(void);
void qn_music_player_on_track_started(const qn_media_record* record);
void qn_music_player_list_changed(const char16_t* key);
void qn_music_player_relocate_index(const qn_media_record* record, const char16_t* key);
// Row `row` of a list the database does not hold (the recorder's own recordings list) went: the
// index and count follow. Rows of the database's lists need no call: the database tells the
// player of every removal, and it finds its song again by its path and CUE index.
void qn_music_player_on_item_removed(int32_t row);
void qn_music_player_sync_link(void);
void qn_bluetooth_set_mediainfo(const qn_media_record* record);
void qn_music_player_sink_track_opened(const qn_media_record* record, int32_t start);
void qn_music_player_sink_seek(int32_t ms);

// For tests: the row count and the row position the player asks for (null: the music database).
void qn_music_player_set_db_lookups(int32_t (*count)(const char16_t* key),
                                    int32_t (*position)(const char16_t* key,
                                                        const qn_media_record* record));

// ---------------------------------------------------------------------------------------------
// Application helpers.

void qn_app_cmn_init(void);
void qn_app_cmn_done(void);
int32_t qn_app_add_scan_root(const char16_t* path);  // 0, -1 when not started
void qn_app_clear_scan_roots(void);
void qn_app_reset_scan_roots(void);  // "a:", "b:"
qn_list* qn_app_get_scan_roots(void);  // 520-byte UTF-16 items, or null
qn_bitmap* qn_app_get_default_cover(int32_t index);  // 0 or 1
void qn_app_set_default_cover(const qn_bitmap* bitmap, int32_t index);
void qn_app_set_flag(int32_t value);
int32_t qn_app_get_flag(void);
void qn_app_clear_flag(void);

int32_t qn_app_get_audio_type(const char16_t* path);  // 1 an audio file name, else 0
int32_t qn_app_is_online_source(const char16_t* text, const char16_t* pattern);
int32_t qn_app_check_locked_volume(qn_activity* activity);

int32_t qn_app_strtol(const char* text, int32_t base);
int32_t qn_app_wcstol(const char16_t* text, int32_t base);
float qn_app_atof(const char* text);
float qn_app_wtof(const char16_t* text);
char* qn_app_itoa(int32_t value, char* out, int32_t base);  // out: at least 34 bytes
char16_t* qn_app_itow(int32_t value, char16_t* out, int32_t base, int32_t capacity);
char16_t* qn_app_ftow(float value, char16_t* out, int32_t capacity);
int32_t qn_app_is_space(char c);
int32_t qn_app_is_wspace(char16_t c);
char* qn_app_trim(char* text);
char16_t* qn_app_wtrim(char16_t* text);

int32_t qn_app_get_dir_name(const char16_t* path, const char16_t* name, char16_t* out);
int32_t qn_app_replace_ext(const char16_t* path, const char16_t* suffix, char16_t* out);
int32_t qn_app_append_suffix(const char16_t* path, const char16_t* suffix, char16_t* out);
int32_t qn_app_cut_ext(char16_t* path, int32_t mode);
int32_t qn_app_append_ext(const char16_t* path, char16_t* out, int32_t mode);
int32_t qn_app_strip_ext(const char16_t* path, char16_t* out);
const char16_t* qn_app_find_char_back(const char16_t* position, char16_t c);

void qn_app_print_wide(const char16_t* text, int32_t number, const char* name);
void debuf_wmtview_list_info(qn_activity* activity);
int32_t qn_app_count_views(qn_activity* activity);

// Tag files: one loaded at a time, module-wide (guarded).
void* qn_tag_file_open(const char* path);
void qn_tag_file_close(void* file);
int32_t qn_tag_file_get_text(const char* key, char16_t* out, int32_t capacity);
int32_t qn_tag_file_get_int(const char* key, int32_t base);
int32_t qn_tag_file_read_int(const char* path, const char* key, int32_t base);
int32_t qn_tag_file_read_text(const char* path, const char* key, char16_t* out, int32_t capacity);

int32_t qn_mkdir_parents(const char16_t* path);  // always 0

struct qn_storage_capacity {
    float total_gb, free_gb, free_mb;
};
void qn_storage_info_refresh(void);
void qn_storage_get_capacity_by_kind(float* out, const char* drive, int32_t kind);
void qn_storage_get_capacity(float* out, const char* drive);
void qn_storage_get_capacity_pair(float* total, float* free_gb, const char* drive);

// Title (260 units), artist and album (128 units) of the track starting at or after `position`.
void qn_cue_track_texts(const qn_cue_sheet* sheet, char16_t* title, char16_t* artist,
                        char16_t* album, int32_t position, int32_t clear_bytes);

// ---------------------------------------------------------------------------------------------
// The player thread's messages (code, value, and the track an engine event was about), the open
// modes and the steps.

struct qn_player_msg {
    int32_t code;
    int32_t value;
    // 0: a request (a key, a tap, a screen), always served. Otherwise what the engine's events
    // posted about one track: served only while that track is still the player's, so a choice
    // made since (or the track's close) leaves them unserved.
    int32_t track;
};
static_assert(sizeof(qn_player_msg) == 12);

enum : int32_t {
    QN_MUSIC_PLAYER_MSG_SET_RESULT = 0,
    QN_MUSIC_PLAYER_MSG_PREV = 1,
    QN_MUSIC_PLAYER_MSG_NEXT = 2,
    QN_MUSIC_PLAYER_MSG_SEEK = 3,
    QN_MUSIC_PLAYER_MSG_CLOSE = 4,
    QN_MUSIC_PLAYER_MSG_TOGGLE = 5,
    QN_MUSIC_PLAYER_MSG_PAUSE = 6,
    QN_MUSIC_PLAYER_MSG_REPLAYGAIN = 7,
    QN_MUSIC_PLAYER_MSG_RELOAD = 8,
    QN_MUSIC_PLAYER_MSG_OPEN = 9,
    QN_MUSIC_PLAYER_MSG_STOPPED = 10,
    QN_MUSIC_PLAYER_MSG_STARTED = 11,
    QN_MUSIC_PLAYER_MSG_STATE = 12,
    QN_MUSIC_PLAYER_MSG_PLAY_INDEX = 13,
    QN_MUSIC_PLAYER_MSG_SETTLE = 14,  // rows of the list went: the place found again
};

// Open modes: the low byte is the step kind (1 automatic, 2 a user's or forced step); bits 16
// to 23 choose the engine open flags.
enum : int32_t {
    QN_OPEN_USER = 0x10002,
    QN_OPEN_AUTO_NEXT = 0x20001,
    QN_OPEN_START = 0x10001,
    QN_OPEN_DLNA = 0x10000,
    QN_OPEN_RESUME = 0x40000,
};

// One item of the request list: the record, the start (-1: the record's begin time), the
// number its open message carries (0: any open message serves the newest request), and whether
// the user chose it (a tap, a screen), with the row of the list it stands for.
struct qn_play_request {
    qn_media_record record;
    int32_t start_ms;
    int32_t serial;
    int32_t chosen;  // 1: what was asked before it gives way to it
    int32_t index;   // the list's index once it is served (when chosen)
};
static_assert(sizeof(qn_play_request) <= QN_PLAY_REQUEST_BYTES);

// 0, or -1 when the player is not started. A post that finds the queue's ring full waits behind
// it, in its order.
int32_t qn_music_player_post(int32_t code, intptr_t value);
void qn_music_player_open(int32_t open_mode, const qn_media_record* record, int32_t start_ms);
// A station still trying to open (busy under a "net_radio" list key) stops trying: the pending
// try is dropped and no further one is made, without the "cannot play" notice. 1 when one was
// trying. The next qn_music_player_open tries again.
int32_t qn_music_player_stop_trying(void);
// 1 when the station of a "net_radio" list was given up after its tries (the "cannot play"
// notice), until the next qn_music_player_open or a stream that starts.
int32_t qn_music_player_station_gave_up(void);
void qn_music_player_request_open(int32_t open_mode, const qn_media_record* record,
                                  int32_t start_ms);
// 0 another track, 1 the same file but another track, 2 the open track (clears busy).
int32_t qn_play_same_track(const qn_media_record* record);
void qn_music_player_stop_and_clear(void);
void qn_music_player_pause(int32_t flag);
void qn_music_player_resume(void);
int32_t qn_music_player_seek(int32_t position_ms);  // 0
int32_t qn_music_player_seek_nolock(int32_t position_ms);
// The steps, on the player thread only: the step's open is made there, in its turn.
void qn_music_player_next(int32_t open_mode);
void qn_music_player_prev(int32_t open_mode);
// 0 opened, -1 not (no record, refused, no address).
int32_t qn_music_player_open_track(int32_t open_mode, const qn_media_record* record,
                                   int32_t start_ms);
// Source kind of a list key: 0 local, 1 Tidal, 2 Qobuz, 3 internet radio, 4 DLNA.
int32_t qn_music_player_source_kind(const char16_t* key);

// Engine events, the index each mode chooses, the random order, ReplayGain.
int32_t qn_music_player_on_event(void* context, int32_t code, int32_t value, void* pointer);
int32_t* qn_music_player_shuffle(int32_t n, int32_t reshuffle);
void qn_music_player_apply_replaygain(const qn_track_info* info);

// ---------------------------------------------------------------------------------------------
// Playback for lists and screens.

// Row n of a list into `record`: 0, or -1 (no key, negative n, no running activity).
int32_t qn_get_list_record(const char16_t* key, int32_t n, qn_media_record* record);
// Plays row n of the current list (parameter 21): -1 for a negative n, else 0.
int32_t qn_play_list_item(int32_t index, int32_t start_ms, int32_t mode);
int32_t qn_play_record(const qn_media_record* record, int32_t n, int32_t start_ms,
                       int32_t mode);  // 0
void qn_play_refresh_shuffle(void);
struct qn_touch_dialog;
// The "song_nosupport" notice (1000 ms) with the failed track's name; null when refused.
qn_touch_dialog* qn_song_nosupport_dialog_show(void* unused, qn_activity* activity);
int32_t qn_song_nosupport_fill_name(qn_activity* activity, wmt_view* view, const char* name);

// ---------------------------------------------------------------------------------------------
// The online song cache and the song information database.

struct sqlite3;
// 1 handed on (or its hand-over failed), -1 refused (no URL, no path, no drive a:).
int32_t qn_online_cache_fetch(const char* url, const char16_t* path, const qn_media_record* record);
int32_t qn_online_cache_make_dirs(const char16_t* path);  // 1, or 0 for an empty path
int32_t qn_online_cache_free_mb(char drive);
int32_t qn_online_cache_trim(const char16_t* path);  // 0, or -1 with no file to consider
// 1 started; -1 when a text is missing or no download manager is set.
int32_t qn_online_cache_download(const char* url, const char16_t* path, const char* id);
// The track's cache file ("a:\.orlo\<service>\cache\..."): 0, or -1 for another kind.
int32_t qn_online_cache_path(int32_t source_kind, const qn_media_record* record, char16_t* out,
                             int32_t units);
sqlite3* qn_online_open_song_info_db(const char* path);  // null when the file exists or fails
void qn_online_close_song_info_db(sqlite3* db);
int32_t qn_song_info_db_table(sqlite3* db, const char* what);  // "create" / "delete"; -1
int32_t qn_song_info_db_insert(sqlite3* db, const char* img_uuid, const char* song_uuid,
                               const qn_media_record* record);
int32_t qn_song_info_save(const char* img_uuid, const char16_t* file_name,
                          const qn_media_record* record);
// The download manager and the song information database the cache uses (none by default).
struct qn_online_cache_slots {
    // Starts a download of url into path: 0 started.
    int32_t (*download)(const char* url, const char16_t* path, const char* id);
    sqlite3* song_db;
};
void qn_online_cache_set_slots(const qn_online_cache_slots* slots);
int32_t qn_online_track_dump(const char* file, const qn_media_record* record, const char* url,
                             int32_t level);

// The folder and album steps of folder and album play, filled at start-up by the folder
// explorer (which sits above the player). Both run on the player thread with the player lock
// held and write the player's key, index and offsets directly. An absent step does not move
// (it answers -1).
struct qn_player_list_steps {
    // 0 moved to the next (direction 1) or previous (0) album list, -1 did not.
    int32_t (*next_album)(int32_t wrap, int32_t direction);
    // 0 moved to the neighbouring folder, 1 failure, 2 the end without wrap.
    int32_t (*next_dir)(const char16_t* current, int32_t wrap, int32_t direction);
};
void qn_music_player_set_list_steps(const qn_player_list_steps* steps);  // null clears them
int32_t qn_music_player_next_album_nolock(int32_t wrap, int32_t direction);
int32_t qn_music_player_next_dir_nolock(const char16_t* current, int32_t wrap, int32_t direction);

// Called on the player thread at every track open, once the track's information is read and
// before the engine gets the source: the equalizer (above the player) judges each track by its
// own sample rate. Null: nothing.
void qn_music_player_set_track_open_hook(void (*on_open)(void));

// ---------------------------------------------------------------------------------------------
// Stand-ins until their own work lands (music_interim.cpp).
// The lyric view class (lyric_view.cpp), registered at GUI start-up.
int32_t qn_lyric_view_register(void);
int32_t qn_lyric_view_unregister(void);
// The now-playing screen (app/playing_plane) shows a position while a key seek holds the bar;
// release lets the player's refresh move the bar again.
void qn_playing_plane_update_progress(void* plane, int32_t position_ms);
void qn_playing_plane_release_seek(void* plane);
// A request to the now-playing refresh thread (12: the song count).
void qn_playing_plane_post(void* page, int32_t code, intptr_t argument);
// The playlist name-conflict dialog.
qn_touch_dialog* qn_repeat_name_op_dialog_show(void* unused, qn_activity* activity);
