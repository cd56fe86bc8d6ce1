// Music library database: the pinyin order that sorts Chinese names among Latin ones and the
// index letter (A to Z, or the number sign) every song, album, artist and genre row carries.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"

// The ideographs the pinyin order covers: U+4E00..U+9FA5.
inline constexpr char16_t QN_PINYIN_FIRST_IDEOGRAPH = 0x4E00;
inline constexpr char16_t QN_PINYIN_LAST_IDEOGRAPH = 0x9FA5;
inline constexpr int32_t QN_PINYIN_RANK_COUNT = 20902;

// Rank of each ideograph in pinyin order, index = code point - 0x4E00; the ranks are a
// permutation of 0..20901. Every entry reads 0 until pinyin_rank_table_init has run; it is
// filled once at start-up and only read afterwards, from any thread, without a lock.
extern uint16_t pinyin_rank_table[QN_PINYIN_RANK_COUNT];

void pinyin_rank_table_init(void);

// The index letter of one character: a-z upper-cased, A-Z and the full-width letters as they
// are, an ideograph the initial of its reading (A to Z without I, U and V), anything else '#'.
char16_t qn_get_char_letter(char16_t ch);

// ---------------------------------------------------------------------------------------------
// Rows of the media tables, and the table operations the settings store's start-up upgrade runs
// on a connection of its own. Table names are the program's own (never outside input).
struct sqlite3;
struct sqlite3_stmt;

// Runs one SQL text without a row callback; a failure is logged with SQLite's message.
int32_t qn_sqlite3_exec(sqlite3* db, const char* sql);
// The same, logging under `tag` as the function `function` (for callers with their own names).
int32_t qn_sqlite3_exec_as(sqlite3* db, const char* sql, const char* tag, const char* function,
                           int32_t line);
int32_t begin_transaction(sqlite3* db);   // 0, 1 for a null connection, or SQLite's result
int32_t commit_transaction(sqlite3* db);  // likewise
// Binds a record's 25 media columns (id .. track_peak) and steps: 0 written, -1 a row with its
// key exists or the step failed, 1 a null statement or record.
int32_t insert_into_all_data_table(sqlite3_stmt* stmt, const qn_media_record* record);
// Decodes a row of a media-shaped table (columns in the media order) into `record`.
void read_media_record(sqlite3_stmt* stmt, qn_media_record* record);

inline constexpr int32_t QN_MUSIC_DB_VERSION = 20181015;
int32_t qn_read_db_version(sqlite3* db);  // 0 without the table or its row
int32_t qn_write_db_version(sqlite3* db);
int32_t qn_create_temp_table(sqlite3* db, const char* name);
int32_t qn_copy_table(sqlite3* db, const char* source, const char* target);
int32_t drop_table(sqlite3* db, const char* name);
int32_t qn_rename_table(sqlite3* db, const char* old_name, const char* new_name);

// Drops every list table but the one registered under the key (exact text).
void qn_drop_list_tables_except(const char16_t* key);

#include "musicdb/cue_sheet.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "musicdb/pinyin_compare.h"
#include "musicdb/library_scan.h"
#include "musicdb/list_tables.h"
#include "musicdb/system_lists.h"
#include "musicdb/playlists.h"
#include "musicdb/rows_leaving.h"

// Brings the music database file up to the current version before it is opened (the settings
// store's start-up step): the result of closing it, or of the open that failed.
int32_t sys_data_upgrade_music_db(void);
int32_t sys_sqlite3_exec(sqlite3* db, const char* sql);
