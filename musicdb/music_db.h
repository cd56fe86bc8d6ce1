// The music database "usrlocal_media.db": one open connection behind one handle, its schema,
// the numbered statement table, the record writers and the table deletion helpers.
//
// Threads: every public operation here holds the database lock (one recursive mutex) for its
// whole call, so no two threads ever step one prepared statement. Callers that step
// statements of the handle themselves (the reads, the scan) take it with qn_music_db_lock().
// Transactions nest: only the outermost begin and commit reach SQLite, so a write another
// thread makes while the scan's transaction is open joins that transaction.
#pragma once

#include <cstdint>
#include <string>

#include "musicdb/media_record.h"

struct sqlite3;
struct sqlite3_stmt;
struct qn_list;

inline constexpr int32_t QN_MUSIC_DB_STATEMENTS = 262;
// Entries of the scan's own statements.
inline constexpr int32_t QN_SQL_RAISE_ALBUM2_COUNT = 256;  // then artist, genre
inline constexpr int32_t QN_SQL_ALBUM2_MQA_SELECT = 259;
inline constexpr int32_t QN_SQL_ALBUM2_MQA_UPDATE = 260;
inline constexpr int32_t QN_SQL_FILE_STAMP_INSERT = 261;
inline constexpr int32_t QN_MUSIC_DB_OPTIONS = 24;
inline constexpr int32_t QN_MUSIC_DB_TEXT_CHARS = 64;  // the unknown album/artist/... texts

// A row of "all" in name order whose rank is known: the next page near it is found from its
// rowid instead of stepping over every row before it (db_name_pages.cpp). Good only while the
// connection's change count and the file's data version are the ones noted; zero is no mark.
struct qn_music_db_row_mark {
    int64_t changes;
    int64_t data_version;
    int64_t rowid;
    int32_t rank;
    int32_t valid;
};

struct qn_music_db_handle {
    sqlite3* connection;  // null when the file could not be opened
    sqlite3_stmt* statements[QN_MUSIC_DB_STATEMENTS];
    int32_t folder_count;  // of the folder list built last
    int32_t entry_count;
    int32_t playlist_count;
    int32_t corrupt;                       // 1 once a write step met a corrupt file
    int32_t options[QN_MUSIC_DB_OPTIONS];  // list sort modes
    qn_list* scratch;                      // texts of 260 units collected while filling list tables
    qn_music_db_row_mark all_mark;         // where the last page of "all" by name ended
    void (*lock)(void);
    void (*unlock)(void);
};

// The statement table: entry 0..261, an empty text for the unused entries, null outside.
const char* qn_music_db_sql(int32_t entry);

// ---- Open, close, rebuild --------------------------------------------------------------------
// mode "MEMORY" (any case) keeps temporary tables in memory; page_size 256..4096 (else 1024);
// path narrow, e.g. "..\..\data\res\usrlocal_media.db". A damaged file (not a database,
// corrupt, a missing or different version row) is rebuilt empty with a log line; any other
// failure (busy, permission, I/O) deletes nothing and leaves the database closed for the run.
void qn_music_db_init(const char* mode, int32_t page_size, const char* path);
void qn_music_db_close(void);
void qn_music_db_rebuild(void);
// Runs the 26 CREATE texts and stores the version row; 1 for a null connection.
int32_t create_table(sqlite3* db);
// The tables and indexes added after the numbered schema, made where missing (run at open,
// after the later columns): the file stamps and the settings of the last library update, and
// the indexes the time-ordered reads walk instead of sorting the table on every call.
int32_t create_later_schema(sqlite3* db);
// Registers the "pinyin" collation on a connection (every database the system opens).
int32_t qn_music_db_register_collation(sqlite3* db);

// The handle (null when no database is open) and one prepared statement of it (null without
// a handle or for an entry that was not prepared). Hold the lock while stepping it.
qn_music_db_handle* qn_music_db_get_handle(void);
sqlite3_stmt* qn_music_db_stmt(int32_t entry);
sqlite3* qn_get_music_db_connection(void);

// ---- Lock, options, small operations ------------------------------------------------------
void qn_music_db_lock(void);
void qn_music_db_unlock(void);  // by a thread that does not hold it: does nothing
void qn_music_db_set_option(int32_t slot, int32_t value);
void qn_clear_db_corrupt(void);
int32_t qn_apply_collect_operate_add(void);
int32_t qn_apply_collect_operate_remove(void);
int32_t prepare_stmt(sqlite3* db);
int32_t finalize_stmt(void);

// The texts stored in place of an empty album, artist or genre tag and for a nameless file.
struct qn_unknown_texts {
    char16_t text[QN_MUSIC_DB_TEXT_CHARS];
    char16_t album[QN_MUSIC_DB_TEXT_CHARS];
    char16_t artist[QN_MUSIC_DB_TEXT_CHARS];
    char16_t genre[QN_MUSIC_DB_TEXT_CHARS];
};
qn_unknown_texts* qn_music_db_unknown_texts(void);

// ---- LIKE values ------------------------------------------------------------------------------
// Every "like ?" of the statement table carries ESCAPE '^'. A value that names one row is
// escaped whole; a pattern escapes only its literal parts and adds its own '%'.
inline constexpr char16_t QN_LIKE_ESCAPE = u'^';
std::u16string qn_music_db_like_escape(const char16_t* text, int32_t max_chars = 0x7FFFFFFF);

// ---- Records of the library scan ------------------------------------------------------------
struct qn_scan_track {
    int32_t id;
    const char16_t* path;
    const char16_t* name;
    char16_t album[128];
    char16_t artist[128];
    char16_t genre[128];
    int32_t year, dis_id, ck_id, has_child_file, begin_time, end_time, cue_id;
    int32_t size, sample_rate, bit_rate, bit, channel;
    uint16_t format;
    int32_t quality;           // class in bits 0..3, MQA flag in bits 4..7
    char album_pic_path[260];  // UTF-8
    char lrc_path[260];
    int64_t ctime;
    int64_t mtime;
};

struct qn_scan_name_row {
    int32_t id;
    char16_t name[260];
    int64_t ctime;
    int64_t mtime;
};

// ---- Writers ----------------------------------------------------------------------------------
// Internal insert kinds 0..22. record: qn_media_record, qn_scan_track, qn_scan_name_row or a
// 32-bit version as the kind reads; null gives 1. a3..a5 point to 32-bit counters or values.
int32_t insert_into_music_db_by_kind(const void* record, int32_t kind, int32_t* a3, int32_t* a4,
                                     int32_t* a5);
int32_t insert_into_full_data_table(sqlite3_stmt* stmt, const qn_media_record* record,
                                    int64_t ctime, int64_t mtime);
int32_t insert_into_media2_table(sqlite3_stmt* stmt, const qn_scan_track* track, int32_t* inserted,
                                 int32_t* limit, int32_t* limit_extra);
int32_t insert_into_ab_at_gn_table(sqlite3_stmt* stmt, const qn_scan_name_row* row,
                                   int32_t* counter, int32_t kind);
int32_t insert_into_format_table(const qn_scan_track* track);
int32_t insert_into_m3u_table(sqlite3_stmt* stmt, const qn_scan_track* track);
int32_t insert_into_playlist_table(sqlite3_stmt* stmt, const qn_media_record* record);
int32_t insert_into_version_table(sqlite3_stmt* stmt, const int32_t* version);
int32_t insert_into_media_table(sqlite3_stmt* stmt, const void* unused);
int32_t insert_into_at_ab_gn_table_by_sort(sqlite3_stmt* stmt);
int32_t insert_count_into_count_table(int32_t value);
int32_t insert_into_music_db(int32_t entry, int32_t unused, const qn_media_record* record);

// ---- Deletion helpers -------------------------------------------------------------------------
int32_t delete_music_db_table(sqlite3* db);
int32_t delete_table(int32_t kind);
int32_t delete_record_from_ab_ar_gn(const char16_t* key);
int32_t delete_media_table_data_update_ar_ab_gn(void);

// ---- Owned by later parts of the module (interims until they exist) --------------------------
// What a book operation works on: the item (a record or a list), the page, the mode (for a
// bookmark insert its type) and a key.
struct qn_book_request {
    void* item;
    int32_t count;
    int32_t offset;
    int32_t mode;
    char16_t key[260];
};
// -1 when "book.db" cannot be opened.
int32_t qn_book_op(const char* operation, void* argument);
// The path the database was opened with ("" before the first open).
const char* qn_music_db_path(void);
// Days of STEP_TABLE for the keys "step", "step_max" and "step\<prefix>".
int32_t select_from_step_table(sqlite3_stmt* stmt, void* out, int32_t offset, int32_t count,
                               int32_t mode, const char16_t* key);
int32_t qn_bookmark_save(sqlite3* db, const qn_media_record* record, int32_t type);
// Removes a deleted book from BOOK_TABLE and its folder list (and the emptied lists above),
// then its file: 0, -1 for a null record.
int32_t qn_music_db_remove_book(const qn_media_record* record, const char16_t* key);
int32_t qn_delete_folder_list(const char16_t* key);  // list_manager.cpp: drops one key's list
// Walk mode of the running library scan, -1 while no scan state exists.
int32_t qn_music_db_scan_walk_mode(void);
void qn_music_db_set_scan_walk_mode(int32_t mode);
const char16_t* qn_get_scan_current_name(void);
