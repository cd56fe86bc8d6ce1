// Playlists: playlist files (".m3u", ".m3u8") read in any of their four encodings and written in
// one fixed form (UTF-16LE, byte-order mark, CR LF); the playlist manager over the music
// database (create, fill, empty, count, import, announce to the link); the save and load jobs
// behind the "loading" dialog with the name-conflict hand-off; the two playlist dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "musicdb/media_record.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"

// ---- Playlist files -------------------------------------------------------------------------

// Playlist files are outside input: a larger file is a read error.
inline constexpr int32_t QN_M3U_MAX_FILE_BYTES = 4 << 20;
inline constexpr int32_t QN_M3U_FIELD_CHARS = 259;

// One entry; an empty text stands for an absent one.
struct qn_m3u_entry {
    std::u16string duration;
    std::u16string title;
    std::u16string url;
};

struct qn_m3u_playlist {
    char16_t path[260] = {};
    int32_t code_page = 0;               // 1 UTF-16, 3 UTF-8, 0 the system code page
    std::vector<qn_m3u_entry*> entries;  // owned
};

qn_m3u_playlist* qn_m3u_open(const char16_t* path);
int32_t qn_m3u_free(qn_m3u_playlist* playlist);
qn_m3u_playlist* qn_m3u_new(const char16_t* path);
int32_t qn_m3u_save(const char16_t* path, const qn_m3u_playlist* playlist);
int32_t qn_m3u_write(qf_file* file, const qn_m3u_playlist* playlist);
int32_t qn_m3u_copy_file(const char16_t* destination, const char16_t* source);
int32_t qn_m3u_is_playlist_file(const char16_t* path);
int32_t qn_m3u_is_audio_file(const char16_t* path);
// Parses decoded file bytes into the playlist (the reader's steps 2 to 4 without the file):
// what the fuzz target drives.
void qn_m3u_parse_bytes(qn_m3u_playlist* playlist, const uint8_t* bytes, size_t size);

// Path helpers: sizes in characters; null for a null pointer or a size of 0 or less.
char16_t* qn_m3u_join_path(char16_t* destination, const char16_t* base, const char16_t* relative,
                           int32_t size);
char16_t* qn_m3u_get_folder(const char16_t* path, char16_t* destination, int32_t size);
char16_t* qn_m3u_get_ext(const char16_t* path, char16_t* destination, int32_t size);
char16_t* qn_m3u_get_file_name(const char16_t* path, char16_t* destination, int32_t size);
char16_t* qn_m3u_get_stem(const char16_t* path, char16_t* destination, int32_t size);
char16_t* qn_m3u_get_drive(const char16_t* path, char16_t* destination, int32_t size);

// ---- Playlist manager -----------------------------------------------------------------------

inline constexpr const char16_t* QN_M3ULIST_PREFIX = u"a:\\playlist\\";

int32_t qn_m3ulist_make_path(char16_t* path);
int32_t qn_m3ulist_name_is_valid(const char16_t* name);
int32_t qn_m3ulist_create(const char16_t* folder, const char16_t* name);
int32_t qn_m3ulist_remove(const char16_t* path);
int32_t qn_m3ulist_add_song(qn_media_record* record, const char16_t* path);
int32_t qn_m3ulist_add_song_quiet(qn_media_record* record, const char16_t* path);
int32_t qn_m3ulist_remove_song(const qn_media_record* record, const char16_t* path);
// Rows a playlist lost when their songs' files were deleted from another list (the database's
// playlist hook): the link hears of the change (the player playing from the playlist hears of
// its rows from the database itself and keeps its place).
void qn_m3ulist_rows_gone(const char16_t* path, int32_t rows);
void qn_m3ulist_notify_change(const char16_t* path, int32_t flag);
int32_t qn_m3ulist_get_count(void);
int32_t qn_m3ulist_get_song_count(const char16_t* path);
int32_t qn_m3ulist_load_all(void* list);  // a qn_list of qn_media_record
int32_t qn_m3ulist_load_songs(const char16_t* path, void* list);
int32_t qn_m3ulist_import_to_playlist_table(const char16_t* path, int32_t id);
int32_t qn_m3ulist_import_to_list_table(const char16_t* path, int32_t n);
int32_t qn_m3ulist_map_storage_path(const char16_t* source, char16_t* destination, int32_t size);

// Save (kind 0 playlist files, 1 private backup) and load (kind 2) jobs behind "loading".
qn_touch_dialog* qn_loading_dialog_show(void* unused, qn_activity* activity, int32_t kind,
                                        const char16_t* path);
// Ends every job thread still running (shutdown): answers a pending conflict with 4 first.
void qn_loading_jobs_stop(void);
// Back while a playlist load runs: the load stops at its next entry (a pending conflict is
// answered "stop"); false when no load runs.
bool qn_loading_jobs_back(void);

// The name-conflict hand-off (one load at a time).
int32_t qn_m3ulist_conflict_wait(const char16_t* name, int32_t* answer, int32_t* apply_all);
void qn_m3ulist_answer_name_conflict(int32_t answer);
void qn_m3ulist_set_apply_all(int32_t flag);
// The pending name copied out (empty when none): the hand-off owns the original.
std::u16string qn_m3ulist_conflict_name(void);

// Playlist file operations.
int32_t qn_m3ulist_default_name(char16_t* destination, const char16_t* folder, int32_t n);
int32_t qn_m3ulist_file_create_empty(const char16_t* path);
int32_t qn_m3ulist_file_create_default(const char16_t* folder);
int32_t qn_m3ulist_file_create_named(const char16_t* folder, const char16_t* name);
int32_t qn_m3ulist_file_add_path(const char16_t* song, const char16_t* file);
int32_t qn_m3ulist_file_add_record(const qn_media_record* record, const char16_t* file);
int32_t qn_m3ulist_file_remove_song(const char16_t* song, const char16_t* file);
int32_t qn_m3ulist_file_has_song(const char16_t* song, const char16_t* file);
int32_t qn_m3ulist_count_files(const char16_t* folder);
// Items of the two list operations: a playlist's path and its selection mark.
struct qn_m3ulist_item {
    char16_t path[260];
    int32_t selected;
};
int32_t qn_m3ulist_list_has_path(const char16_t* path, const std::vector<qn_m3ulist_item>& list);
int32_t qn_m3ulist_remove_marked(const std::vector<qn_m3ulist_item>& list);
int32_t qn_m3ulist_records_to_playlist(const std::vector<qn_media_record>& records,
                                       qn_m3u_playlist* playlist);

// ---- Playlist dialogs -----------------------------------------------------------------------

qn_touch_dialog* qn_m3u_save_type_dialog_show(void* unused, qn_activity* activity,
                                              const char16_t* path);
// qn_repeat_name_op_dialog_show is declared in music.h (the GUI messages open it).
// The conflict title: the "name_conflict" text with the name in place of its first "xxx", at
// most 259 characters; the text unchanged when it holds no "xxx".
std::u16string qn_repeat_name_title(const std::u16string& text, const std::u16string& name);
