// List tables: every list that is not a fixed library table (the songs of an artist, album,
// genre or format, the albums of an artist or genre, a folder's contents, a playlist file's
// entries, a streaming list) is materialised once as list_tb_<n> and registered in
// MANAGER_TABLE under its list key, with its counts. The fill by kind writes the rows in
// display order; the public insert finds or builds a list, or stores one record by kind.
//
// Threads: every call holds the database lock for its whole length, so a list is created,
// filled and registered without another thread seeing (or taking) its number in between.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"

inline constexpr const char* QN_LIST_TABLE_PREFIX = "list_tb_";
inline constexpr int32_t QN_LIST_DROP_ROUND = 200;  // lists dropped per round

// One MANAGER_TABLE row.
struct qn_manager_record {
    int32_t id;
    char16_t path[260];
    int32_t count;
    int32_t music_count;  // rows of has_child_file 0, 1, 2
    int32_t dir_count;    // folder rows
    int32_t m3u_count;    // playlist-file and text-file rows
};

struct qn_folder_counts {
    int32_t folders;
    int32_t songs;  // written only when the list is built
    int32_t entries;
    int32_t reserved[2];
    int32_t files;
};

struct qn_folder_list_req {
    const char16_t* path;  // the folder path followed by "\*"
    qn_folder_counts* counts;
    qn_media_record* record;  // work record handed to the fill
    void* reserved;
    int32_t keep_name;
    int32_t mode;  // 0 folder list, 2 collected in MEDIA3_TABLE, 4 book folder list
    int32_t mode_bits;
    int32_t reserved2;
    int32_t no_folder_rows;
};

// ---- The manager table and single list tables --------------------------------------------
// A new, empty list table: its n (one above the largest registered id), or a negative SQLite
// code when the CREATE failed. The number stays free for others until the list is
// registered: hold the database lock from the creation to the registration.
int32_t create_list_table(void);
// Creates the media-shaped table prefix<n> (list_tb_, m3u_): 0 or SQLite's result.
int32_t qn_create_media_shaped_table(const char* prefix, int32_t n);
// Drops list_tb_<n> by its number (its registration, if any, stays).
void qn_drop_list_table(int32_t n);
int32_t qn_get_manager_max_id(void);
int32_t qn_get_manager_record_by_path(qn_manager_record* record);  // SQLITE_ROW / SQLITE_DONE
int32_t qn_get_manager_record_by_id(qn_manager_record* record);    // 0
// 0 stored, 2 the key is registered already, -1 another failure, 1 no record or statement.
int32_t qn_insert_into_manager_table(const qn_manager_record* record);
// Registers list_tb_<n> under the key with its counts (the answer of the insert above).
int32_t qn_register_list(int32_t n, const char16_t* key, int32_t count, int32_t music_count,
                         int32_t dir_count = 0, int32_t m3u_count = 0);
int32_t qn_get_list_table_count(int32_t n);
int32_t qn_insert_list_table_records(int32_t n, const qn_media_record* record);  // 0, or 2
int32_t qn_insert_into_list_by_key(const char16_t* key, const qn_media_record* record);
// Remove one entry (by path and cue_id, or by id) and lower the counts by the rows removed:
// the new count, -1 when the key has no list.
int32_t qn_delete_from_list_by_path(const char16_t* key, const qn_media_record* record);
int32_t qn_delete_from_list_by_id(const char16_t* key, const qn_media_record* record);
// As by path, also telling how many rows really left the list.
int32_t qn_delete_from_list_by_path_counted(const char16_t* key, const qn_media_record* record,
                                            int32_t* removed);
// qn_delete_folder_list (music_db.h) drops one key's list; qn_drop_list_tables_except
// (musicdb.h) every list but the key's.
void qn_drop_list_tables_like(const char16_t* text);
void qn_drop_all_list_tables(void);
// Finds or builds a folder's list: 0 when it existed or was built, 1 without a path or counts
// or record, 5 when memory ran out, a negative code when its table could not be created.
int32_t qn_get_folder_list_id(qn_folder_list_req* request);
int32_t qn_update_dir_list_tables(const qn_media_record* record, const char16_t* key);
int32_t update_list_path(const char16_t* key, const char16_t* path, int32_t id);

// ---- The fill by kind --------------------------------------------------------------------
// Kinds 5-10, 15, 17, 20, 21, 26, 28, 32; -1 for any other. list: a qn_list of records for
// kind 26 (or null), a qn_info_record for kind 32, ignored otherwise.
int32_t qn_insert_into_list_table(int32_t kind, int32_t n, const qn_media_record* record,
                                  void* list);
int32_t get_album_mqa(const char16_t* album);
int32_t qn_get_id_by_name(int32_t entry, const char16_t* text);
int32_t qn_get_album_song_count(int32_t kind, const char16_t* name, const char16_t* album);
int32_t update_quality(const char* table, const char16_t* name, int32_t quality);

// ---- The public insert -------------------------------------------------------------------
// Kinds 5..31 (see list_insert.cpp); any other kind writes nothing and answers 0.
int32_t qn_insert_record(int32_t kind, void* list, qn_media_record* record, int32_t value);

// ---- What the list tables need of higher modules -------------------------------------------
// Filled by the playback module at start-up; an absent entry does nothing.
struct qn_list_table_hooks {
    // Appends one row per entry of a playlist file to list_tb_<n>: entries handled, -1 bad path.
    int32_t (*m3ulist_import_to_list_table)(const char16_t* path, int32_t n);
};
void qn_list_table_set_hooks(const qn_list_table_hooks* hooks);  // null clears them

// The playlist's own table m3u_<id> (owned by the playlists; interim until they exist).
int32_t create_playlist_table(const qn_media_record* record);
