// Reading the music database by list key: paged reads into a list or one record, single-record
// reads, counts, a record's position in its list, the A-Z letter index and membership tests.
//
// Keys (UTF-16, compared case-sensitively): "all", "album", "artist", "genre", "format", "m3u",
// "collect", "history", "recent", any key containing "search" (but none of ":\", "tidal",
// "qobuz"), "a:\playlist\<file>", the book keys, "bookmark=<type><path>", the "step" keys,
// "info_table"; any other text names a list table through MANAGER_TABLE.
// Every call holds the database lock for its whole length.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"

struct sqlite3_stmt;
struct qn_list;

// Select modes: append to a qn_list, copy into one record, append records holding only the id.
inline constexpr int32_t QN_SELECT_APPEND = 0;
inline constexpr int32_t QN_SELECT_RECORD = 1;
inline constexpr int32_t QN_SELECT_IDS = 15;
// Song lists only: each row's path and cue_id handed to a qn_key_sink (`out`), nothing copied
// into records. A pass over a long list for its songs' identities costs a fraction of a read.
inline constexpr int32_t QN_SELECT_KEYS = 16;
struct qn_key_sink {
    // path: the row's path, `length` UTF-16 units, not terminated.
    void (*each)(void* user, const char16_t* path, int32_t length, int32_t cue_id);
    void* user;
};

// List sort modes kept in the handle's option slots.
inline constexpr int32_t QN_SORT_CTIME_ASC = 3;
inline constexpr int32_t QN_SORT_CTIME_DESC = 4;
inline constexpr int32_t QN_SORT_MTIME_ASC = 5;
inline constexpr int32_t QN_SORT_MTIME_DESC = 6;
// Option slots of the lists.
inline constexpr int32_t QN_SLOT_ALL = 0;
inline constexpr int32_t QN_SLOT_ALBUM = 3;
inline constexpr int32_t QN_SLOT_ARTIST = 4;
inline constexpr int32_t QN_SLOT_GENRE = 5;
inline constexpr int32_t QN_SLOT_COLLECT = 6;
inline constexpr int32_t QN_SLOT_FOLDER = 18;

// The row of INFO_TABLE read by "info_table": texts allocated with qn_malloc, freed by the caller.
struct qn_info_record {
    int32_t id;
    char* artists;
    char* album_id;
    char* album_description;
    int32_t released_at;
};

// out: a qn_list of qn_media_record (modes 0, 15), a qn_media_record (mode 1), a qn_info_record
// ("info_table"). 0 whatever was found; -1 for a list-table key MANAGER_TABLE does not know.
int32_t qn_select_music_db(void* out, int32_t offset, int32_t count, int32_t mode,
                           const char16_t* key);

// Row readers: rows read, 1 for a missing output or statement, -1 when a bind fails.
int32_t select_from_media_table(sqlite3_stmt* stmt, void* out, int32_t offset, int32_t count,
                                int32_t mode, const char16_t* key);
int32_t select_from_ar_ab_gn_table(sqlite3_stmt* stmt, void* out, int32_t offset, int32_t count,
                                   int32_t mode);
int32_t select_from_m3u_table(sqlite3_stmt* stmt, void* out, int32_t offset, int32_t count,
                              int32_t mode, const char16_t* key);
// Empties SORT_TABLE and, for a time sort, refills it with the ids of `table` in that order.
int32_t fill_sort_table(int32_t sort, const char* table, const char* prefix);

// Single records.
int32_t qn_select_record_by_path(const char16_t* key, qn_media_record* record);
int32_t qn_select_record_by_id(qn_media_record* out, int32_t id, const char16_t* key);
// A song about to be copied into the favourites or a playlist takes the library's row (the
// same path and cue_id) when the library holds it, so the copy shows the song as the library
// does: a reading of its file classes quality and format by other tables. 1 taken (the
// record's id and list_id kept), 0 not in the library (the record as it was).
int32_t qn_take_library_row(qn_media_record* record);
int32_t qn_get_song_tags_by_path(const qn_media_record* record, char16_t* artist,
                                 char16_t* album);
int32_t qn_get_recent_times(int32_t position, int64_t* ctime, int64_t* mtime);

// Counts, positions, the letter index, membership.
int32_t qn_get_table_record_count(const char16_t* key);
int32_t qn_get_record_position(const char16_t* key, const qn_media_record* record);
int32_t qn_get_record_position_by_name(const char* name, const qn_media_record* record);
int32_t qn_music_db_get_letter_position(const char16_t* key, char letter, int32_t* count);
int32_t qn_check_data_is_in_table(const char* name, const qn_media_record* record);
int32_t table_max_id(int32_t n, const char* name);
int32_t table_min_id(int32_t n, const char* name);

// Owned by the list-table and playlist parts of the module (interims until they exist).
int32_t qn_get_table_id_by_path(const char16_t* key);     // -1: no list table (list_manager.cpp)
int32_t qn_get_playlist_id_by_path(const char16_t* key);  // -1: no playlist
int32_t qn_get_playlist_song_count(const char16_t* key);
