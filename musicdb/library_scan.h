// The library scan, one transaction from start to end: when the settings and the listing of
// every root folder are those of the last complete update, it writes nothing; otherwise it
// empties the work tables, walks every root folder, keeps the rows of files unchanged since the
// last update (scan_keep.cpp), hands each other file whose extension names a known kind to its
// reader (plain songs, CUE tracks, ISO tracks, playlists, texts, folder rows), then empties the
// library tables and merges the work tables into them in pinyin order, writes the counts and
// commits. Until then the last library stays as it was, for readers and after a crash. Metadata
// comes from the audio engine (sa_meta_*) through a replaceable table, so tests can answer items
// from a table of their own.
//
// Threads: the scan runs on the library update thread. A file's metadata is read without the
// database lock; each row is written under it (the writers take it), so another thread waits
// at most one row. The progress count and the merging flag are atomic. With the engine binding,
// a library scan's files are listed and opened ahead of the walk on threads of its own
// (scan_ahead.cpp); the walk takes what they read in its own order and writes every row itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/orlo_engine.h"

struct sqlite3;
struct sqlite3_stmt;
struct qn_list;
struct qn_scan_keep;
struct qn_scan_listed;
struct qn_cue_sheet;
struct qn_scan_track;
struct qn_scan_ahead;

struct qn_scan_param {
    int32_t keep_name;          // 0: a plain song's name is cut at its last "."
    int32_t read_duration;      // 1: end_time is the duration item
    int32_t drop_cue_covered;   // folder passes only
    int32_t song_limit;         // most rows one scan inserts
    int32_t media_order;        // 0 by name; 1 and 2 by kind (see the merge)
    const char16_t* unknown_artist;
    const char16_t* unknown_album;
    const char16_t* unknown_genre;
    const char16_t* unknown_text;
    int32_t mode_bits;          // bit 0: ISO images are read; bit 1: book pass (texts only)
    int32_t title_from_tags;    // 1: a plain song's name is its title item
    int32_t import_playlists;
    int32_t deep_metadata;      // 1: handles opened with 0x40000000, MQA marker consulted
};

struct qn_scan_callbacks {
    void (*on_start)(int32_t);
    void (*on_merge)(std::atomic<int32_t>*);
    int32_t (*should_break)(int32_t);  // 1 stops the scan at the next entry
    void (*on_done)(int32_t);
};

enum : int32_t {
    QN_SCAN_PATH_CHARS = 268,
    QN_SCAN_MAX_PATH = 259,  // longest full path taken; a longer entry is skipped, never cut
    QN_SCAN_MAX_DEPTH = 10,  // a root is level 1; levels 1..9 are listed
    QN_SCAN_DEEP_FLAG = 0x40000000,
};

// File kinds by extension.
enum : int32_t {
    QN_SCAN_KIND_NONE = -1,
    QN_SCAN_KIND_AUDIO = 0,
    QN_SCAN_KIND_CUE = 1,
    QN_SCAN_KIND_ISO = 2,
    QN_SCAN_KIND_PLAYLIST = 4,
    QN_SCAN_KIND_TEXT = 5,
};

struct qn_scan_state {
    qn_list* roots;  // texts of 260 UTF-16 units
    char16_t path[QN_SCAN_PATH_CHARS];
    char16_t name[QN_SCAN_PATH_CHARS];
    int32_t walk_mode;  // 0 library scan / book pass; 1, 2, 4 folder lists
    int32_t failed_files;
    int32_t opened_files;  // also the id of the next song in walk mode 0
    int32_t depth;
    int32_t stopped;
    int32_t kind;
    int32_t keep_name, drop_cue_covered, read_duration;
    int32_t root_count;
    std::atomic<int32_t> inserted;  // the progress
    int32_t song_limit;
    std::atomic<int32_t> break_flag;
    int32_t artist_rows, album_rows, genre_rows;
    int32_t limit_extra;
    int32_t playlist_rows;
    std::atomic<int32_t> merging;
    int32_t media_order;
    sqlite3* connection;
    qn_scan_callbacks callbacks;
    qn_list* cue_covered;
    int32_t folder_rows;
    int32_t entry_id;
    int32_t file_rows;
    int32_t mode_bits;
    int32_t title_from_tags;
    int32_t no_folder_rows;
    char16_t current_title[260];
    int32_t import_playlists;
    int32_t debug_list;
    int64_t entry_ctime, entry_mtime;
    int32_t deep_metadata;
    int64_t entry_size;      // bytes of the walk's current entry
    int32_t read_files;      // files opened for their metadata by a library scan
    int32_t kept_files;      // files whose rows were kept without reading them
    qn_scan_keep* keep;      // the rows set aside for an update; null when none
    // The listing digest of a library scan (FNV-1a over every entry the walk lists, with its
    // size and times): taken while `hashing` is set; `listing_only` walks without reading.
    uint64_t listing_hash;
    uint64_t shape_hash;  // the same without the sizes and times of audio files
    uint64_t frame_hash;  // the same without audio files and the times of folders
    int64_t first_moved;  // the first song-table row the changed-files update writes again
    int32_t hashing;
    int32_t listing_only;
    qn_scan_listed* listed;  // the files a listing pass met (audio, playlists, images), when set
    int32_t limit_reached;   // the walk stopped at the song limit
    qn_scan_ahead* ahead;    // what reads ahead of a library scan's walk; null when nothing
    int32_t ahead_ticket;    // the read-ahead's job of the file the walk is at; 0 none
};

// Metadata access; the default forwards to the audio engine binding.
struct qn_scan_engine {
    intptr_t (*meta_start)(const char* source, const char16_t* path, uint32_t flags);
    const sa_meta_item* (*meta_get)(intptr_t meta, int32_t key, int32_t variant);
    int32_t (*meta_select_track)(intptr_t meta, int32_t mode, int32_t track);
    int32_t (*meta_end)(intptr_t meta);
};
// Null restores the engine binding.
void qn_scan_set_engine(const qn_scan_engine* engine);

// ---- The run ---------------------------------------------------------------------------------
// 0; 1 null roots or parameters; 5 an allocation failed.
int32_t qn_music_db_scan_create(qn_list* roots, qn_scan_callbacks callbacks,
                                const qn_scan_param* param);
int32_t qn_music_db_scan_run(void);  // 9 when the tables could not be emptied; 1 without state
int32_t qn_music_db_scan_destroy(void);
int32_t qn_music_db_scan_roots(qn_scan_state* state);
int32_t qn_music_db_scan_books(qn_scan_state* state);
// Rebuilds the book list from the roots of the scan state (text files only); 1 without state.
int32_t qn_music_db_book_update(void);
int32_t qn_scan_walk_folder(const char16_t* path, qn_scan_state* state);
int32_t qn_scan_open_file(const char* source, const char16_t* path, qn_scan_state* state);
int32_t qn_scan_dispatch(intptr_t meta, const char16_t* path, qn_scan_state* state);
int32_t qn_scan_write_counts(qn_scan_state* state);
int32_t qn_music_db_category_count(int32_t kind);
int32_t qn_get_scan_progress(void);
int32_t qn_scan_is_merging(void);
// Sets the break flag of the running scan (the update thread's stop request reaches it through
// should_break; this is for callers without one).
void qn_music_db_scan_set_break(void);
// The kind of a file name by its extension (the last four characters, a-z folded).
int32_t qn_scan_kind_of(const char16_t* name);

// The pauses of the run (500 ms before, 200 ms before the merge); benchmarks and tests set 0.
void qn_scan_set_pauses(int32_t before_ms, int32_t merge_ms);

// ---- The walk's listing ----------------------------------------------------------------------
// One entry of a folder as the file layer lists it (times as it gives them).
struct qn_scan_entry {
    std::u16string name;
    int64_t size;
    int64_t time_create, time_write;
    uint32_t attrib;
};
// The entries of a folder, `pattern` being its path with "\*": false when it cannot be listed.
bool qn_scan_list_folder(const char16_t* pattern, std::vector<qn_scan_entry>* entries);
// a + "\" + b into out (QN_SCAN_PATH_CHARS); false when the whole would exceed 259 characters.
bool qn_scan_join_path(char16_t* out, const char16_t* a, const char16_t* b);
// What a library scan's walk (walk mode 0, not the book pass) does with an entry of `folder`:
// walks into it, opens it for its metadata (an audio file; an ISO image with mode bit 0) or
// neither; its path is then in `path`.
enum : int32_t { QN_SCAN_STEP_NONE = 0, QN_SCAN_STEP_FOLDER = 1, QN_SCAN_STEP_READ = 2 };
int32_t qn_scan_walk_step(int32_t mode_bits, const char16_t* folder, const qn_scan_entry& entry,
                          char16_t* path);

// ---- Reading ahead of the walk (scan_ahead.cpp) -----------------------------------------------
// Threads that open files ahead of a library scan's walk: -1 (the default) one per core the
// process may run on (none on one core), 0 none, or that many.
void qn_scan_set_read_ahead(int32_t threads);
// Starts listing and reading ahead of the walk of the state's roots with `engine` (the engine
// binding: its reads may run on several threads at once); null when nothing reads ahead.
qn_scan_ahead* qn_scan_ahead_start(qn_scan_state* state, const qn_scan_engine* engine);
// The walk stopped: nothing more is listed or read, and what was is thrown away.
void qn_scan_ahead_stop(qn_scan_ahead* ahead);
// Stops the threads and ends every handle still held.
void qn_scan_ahead_destroy(qn_scan_ahead* ahead);
// The listing of the folder the walk enters next (*found: it could be listed); false when the
// walk lists it itself.
bool qn_scan_ahead_listing(qn_scan_ahead* ahead, const char16_t* folder,
                           std::vector<qn_scan_entry>* entries, bool* found);
// The ticket of the next file the walk meets with QN_SCAN_STEP_READ (0 when nothing reads
// ahead any more); each ticket is taken or passed, in order.
int32_t qn_scan_ahead_ticket(qn_scan_ahead* ahead);
// The handle read ahead for the ticket's file (*meta, 0 when the engine could not open it):
// false when the walk has to open it itself.
bool qn_scan_ahead_take(qn_scan_ahead* ahead, int32_t ticket, const char16_t* path, intptr_t* meta);
// The walk did not open the ticket's file (its rows were kept).
void qn_scan_ahead_pass(qn_scan_ahead* ahead, int32_t ticket);
// Ends a handle on a reading thread.
void qn_scan_ahead_end(qn_scan_ahead* ahead, intptr_t meta);

// ---- Incremental update (scan_keep.cpp) -------------------------------------------------------
// Before the library tables are emptied: the rows and file stamps of the last update are set
// aside when it ran with the same settings, and the stamps are cleared to be written anew.
void qn_scan_keep_begin(qn_scan_state* state);
// 1 when the file at the state's path has the size and modification time of its stamp and its
// rows were written again from those set aside (*answer: the writer's answer, 10 at the song
// limit); 0 when it has to be read.
int32_t qn_scan_keep_file(qn_scan_state* state, int32_t* answer);
// Records the stamp of the file at the state's path (duration in ms, -1 unknown).
void qn_scan_keep_stamp(qn_scan_state* state, int64_t duration);
// After the update: drops what was set aside, stores the settings the rows were made with and
// logs "library update: <read> files read, <kept> kept, <failed> failed".
void qn_scan_keep_end(qn_scan_state* state);
// For reading ahead: the path, size and modification time of every file whose rows the update
// may keep without reading it. None when no rows are kept.
void qn_scan_keep_each_stamp(qn_scan_state* state,
                             const std::function<void(const char16_t*, int64_t, int64_t)>& each);
// Drops what was set aside without storing anything (a run that could not go on).
void qn_scan_keep_finish(qn_scan_state* state);
// Files the last finished library update opened for their metadata (0 before the first).
int32_t qn_scan_last_files_read(void);
// The kind of rows a read writes: its version, and the digest (16 hex digits) of the rows a scan
// writes for the engine's tag fixtures. Rows stored under another version or digest are not
// kept: the next update reads every file.
int32_t qn_scan_rows_version(void);
const char16_t* qn_scan_rows_reading(void);

// ---- The unchanged library (scan_keep.cpp) ----------------------------------------------------
// What a library update depends on besides the files: the settings and rules its rows are made
// with, the song limit, the order and the roots. The listing digest is stored after it.
std::string qn_scan_settings_of(const qn_scan_state* state);
// The stored "settings + listing digest" of the last complete update; empty when none, or when
// anything wrote to a library table since (see qn_scan_watch_library).
std::string qn_scan_stored_listing(sqlite3* db);
// Stores it (an empty text forgets it).
void qn_scan_store_listing(sqlite3* db, const std::string& listing);
// Every write to a library table outside an update forgets the stored listing (temporary
// triggers of the connection): on 1 creates them, 0 drops them for the update's own writes.
// A write to the work table MEDIA2_TABLE (a folder list's) only marks it altered.
void qn_scan_watch_library(sqlite3* db, int32_t on);
// 1 when the work table was written since the last update (see above); storing a listing
// clears the mark.
int32_t qn_scan_work_altered(sqlite3* db);
// Logs the update that found the library unchanged (no file read) and sets its counter.
void qn_scan_keep_unchanged(qn_scan_state* state);
// Logs an update that changed the rows of the files it read in place ("... (rows changed in
// place)") and sets the counter of files read.
void qn_scan_keep_patched(qn_scan_state* state);

// ---- A few files changed in place (scan_patch.cpp) --------------------------------------------
qn_scan_listed* qn_scan_listed_create(void);
void qn_scan_listed_destroy(qn_scan_listed* listed);
// `kind` is QN_SCAN_KIND_AUDIO, _PLAYLIST or _ISO, in walk order.
void qn_scan_listed_add(qn_scan_listed* listed, int32_t kind, const char16_t* path,
                        const char16_t* name, int64_t size, int64_t ctime, int64_t mtime);
// After a listing pass whose folders and other files are those of the last complete update:
// when only a few audio files have a new size or new times, and reading them again gives the
// rows they have (but for their times), their rows, the name rows they made and their stamps
// take the new times, the time orders are made again, and 1 is answered. 0 when a full walk is
// needed; -1 when a stop was asked (heard before each read). Nothing was written then.
int32_t qn_scan_patch(qn_scan_state* state);
// After a listing pass whose folders and files other than audio files are those of the last
// complete update, with a few audio files added, removed, renamed or changed: the kept files'
// rows take their new ids in set-based writes, only the other files are read, and the work
// tables (songs in walk order, name rows, formats, playlist ids, stamps) are left as a walk of
// every file leaves them, for qn_scan_diff_merge. 1 then; 0 when a full walk is needed (nothing was
// written); -1 when a stop was asked (nothing was written).
int32_t qn_scan_diff(qn_scan_state* state);
// The merge after qn_scan_diff: the library tables made from the work tables, the song table
// rewritten only from the first place in name order that changed.
void qn_scan_diff_merge(qn_scan_state* state);
// Logs an update that read only the files that differ ("... (changed files only)").
void qn_scan_keep_diffed(qn_scan_state* state);

// ---- Readers ---------------------------------------------------------------------------------
const sa_meta_item* qn_scan_meta_get(intptr_t meta, int32_t key);
// A tag text of the file. Where the engine gives the tag's own bytes (a tag that fixes no
// encoding), they are decoded here: as UTF-8 when they are valid UTF-8, else by the UI
// language's code page, into `keep`. Else the engine's text; null when there is none.
const char16_t* qn_scan_tag_text(intptr_t meta, int32_t key, std::u16string* keep);
// The decoding above, for every reader of tag texts (the library scan, now playing, recent
// files): `raw` is the engine's SA_META_TAG_BYTES item of a text. True with the text in `out`;
// false when `raw` holds no bytes or no code page is loaded (take the engine's text then).
bool qn_tag_bytes_decode(const sa_meta_item* raw, std::u16string* out);
int32_t qn_scan_add_song(intptr_t meta, qn_scan_state* state);
int32_t qn_scan_add_cue_image(intptr_t meta, qn_scan_state* state);
qn_cue_sheet* qn_scan_find_cue_sheet(qn_scan_state* state);
// A CUE sheet met by a folder list: its tracks become rows of the audio file it names, and that
// file joins the CUE-covered paths. 1 the sheet cannot be opened; 6 not exactly one FILE, or a
// path would not fit.
int32_t qn_scan_add_cue_sheet(intptr_t meta, qn_scan_state* state);
// "x.flac.cue": the audio path is "x.flac", answer 1 (6 when longer than 255 characters);
// otherwise the sheet path is the state's path, answer 0. Outputs hold 260 characters each.
int32_t qn_scan_cue_audio_path(qn_scan_state* state, char16_t* sheet_path, char16_t* audio_path);
// The state's path up to its last "." with the extension of `name`; 1 when it would not fit or
// the extension holds a folder separator.
int32_t qn_scan_swap_extension(const char16_t* name, qn_scan_state* state, char16_t* out);
int32_t qn_scan_add_iso(intptr_t meta, qn_scan_state* state);
int32_t qn_scan_add_playlist_file(qn_scan_state* state);
int32_t qn_scan_add_text_file(qn_scan_state* state);
int32_t qn_scan_add_folder_row(qn_scan_state* state);
void qn_scan_read_format(intptr_t meta, qn_scan_track* track, qn_scan_state* state);
int32_t qn_scan_update_album_mqa(const char16_t* album, int32_t mqa);
void qn_scan_cut_extension(char16_t* text);
void qn_scan_digit_char(int32_t value, char16_t* out);
// Copies a tag text without its leading and trailing spaces: the skipped spaces and the copied
// characters number fewer than `limit`.
void qn_scan_trim_copy(char16_t* out, const char16_t* text, int32_t limit);

// ---- CUE-covered clean-up of a folder list ---------------------------------------------------
// Removes the plain rows of the audio files that a sheet of the folder turned into tracks,
// after their tracks took the letter case of the plain row's path. 1 without state or list.
int32_t qn_scan_drop_cue_covered(qn_scan_state* state);
// 0 when the delete ran (the counts drop only for a row that was there); its failure code
// otherwise; 0 at once for a flag other than 0; 1 for a null state.
int32_t delete_from_music_db_table(qn_scan_state* state, const char16_t* audio_path,
                                   int32_t flag, int32_t* removed, int32_t index);
// 101 when the statement ran, 3 when its step failed, 1 for a null statement or path.
int32_t delete_cue_songs_from_media_table(sqlite3_stmt* statement, const char16_t* path);
void qn_scan_adopt_path_case(qn_scan_state* state, const char16_t* audio_path);
