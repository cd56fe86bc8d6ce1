// Table operations for the start-up upgrade of an older database file: the version row, a copy
// of a media-shaped table under a new name, renaming and dropping. Each SQL text is built from
// table names the program chose, within 1024 bytes; a name that would not fit runs nothing.
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "musicdb/db_private.h"
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"

namespace {

constexpr size_t kSqlBytes = 1024;

using qn_musicdb::stmt_ptr;

// The formatted text, or an empty one when it does not fit the statement buffer.
template <typename... Args>
std::string format_sql(const char* format, Args... args) {
    char text[kSqlBytes];
    const int n = std::snprintf(text, sizeof text, format, args...);
    if (n < 0 || size_t(n) >= sizeof text) return {};
    return text;
}

template <typename... Args>
int32_t exec_formatted(sqlite3* db, const char* format, Args... args) {
    const std::string sql = format_sql(format, args...);
    if (sql.empty()) return SQLITE_TOOBIG;
    return qn_sqlite3_exec(db, sql.c_str());
}

}  // namespace

int32_t qn_read_db_version(sqlite3* db) {
    if (!db) return 0;
    stmt_ptr s = qn_musicdb::prepare_statement(db, "SELECT version_id FROM VERSION_TABLE");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int(s.get(), 0);
}

int32_t qn_write_db_version(sqlite3* db) {
    qn_sqlite3_exec(db, "DELETE FROM VERSION_TABLE");
    return exec_formatted(db, "INSERT INTO VERSION_TABLE (version_id) VALUES (%d)",
                          QN_MUSIC_DB_VERSION);
}

int32_t qn_rename_table(sqlite3* db, const char* old_name, const char* new_name) {
    return exec_formatted(db, "ALTER TABLE %s RENAME TO %s", old_name, new_name);
}

int32_t drop_table(sqlite3* db, const char* name) {
    return exec_formatted(db, "DROP TABLE %s", name);
}

int32_t qn_create_temp_table(sqlite3* db, const char* name) {
    return exec_formatted(
        db,
        "CREATE TABLE IF NOT EXISTS  %s (id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE "
        "NOCASE,album TEXT COLLATE NOCASE,artist TEXT COLLATE NOCASE,genre TEXT COLLATE "
        "NOCASE,year INT,dis_id INT,ck_id INT,has_child_file INT,begin_time INT,end_time "
        "INT,cue_id INT,character TEXT COLLATE NOCASE,size INT,sample_rate INT,bit_rate INT,bit "
        "INT,channel INT,format INT,quality TEXT COLLATE NOCASE,album_pic_path TEXT COLLATE "
        "NOCASE,lrc_path TEXT COLLATE NOCASE,track_gain REAL,track_peak REAL, PRIMARY KEY(id, "
        "path, cue_id))",
        name);
}

// Copies every row of `source` into `target` in the source's order, renumbering the ids from
// 0. The insert supplies one value per column of the target; columns past the 25 media values
// (the times of a newer shape) stay empty.
int32_t qn_copy_table(sqlite3* db, const char* source, const char* target) {
    if (!db || !source || !target) return SQLITE_MISUSE;
    begin_transaction(db);
    stmt_ptr select = qn_musicdb::prepare_statement(db, format_sql("SELECT * FROM %s", source));
    stmt_ptr shape = qn_musicdb::prepare_statement(db, format_sql("SELECT * FROM %s", target));
    int32_t columns = shape ? sqlite3_column_count(shape.get()) : 0;
    shape.reset();
    if (columns < 25) columns = 25;
    std::string insert_sql = format_sql("INSERT INTO %s VALUES (", target);
    for (int32_t i = 0; i < columns; ++i) insert_sql += i == 0 ? "?" : ",?";
    insert_sql += ")";
    stmt_ptr insert = qn_musicdb::prepare_statement(db, insert_sql);
    int32_t result = SQLITE_OK;
    if (select && insert) {
        int32_t next_id = 0;
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            auto record = std::make_unique<qn_media_record>();
            read_media_record(select.get(), record.get());
            record->id = next_id++;
            result = insert_into_all_data_table(insert.get(), record.get());
        }
    } else {
        result = SQLITE_ERROR;
    }
    commit_transaction(db);
    return result;
}
