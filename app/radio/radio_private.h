// Inside the radio catalogue: the line splitters the three importers share, the checked table
// names and the statement helpers.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>

#include "app/radio/radio.h"
#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"

namespace qn_radio {

inline constexpr const char* kTag = "qn_radio_table_op";
inline constexpr const char* kFileTag = "radio_table.cpp";  // the tag of the SQLite error lines
inline constexpr const char* kProvinceFile = "z:\\province.txt";
inline constexpr const char* kStationFile = "z:\\radio.txt";
inline constexpr int32_t kLineBytes = 10240;  // station and province lines
inline constexpr int32_t kUserLineBytes = 2048;
inline constexpr int32_t kFields = 8;
inline constexpr int32_t kFieldBytes = 260;   // 259 bytes and the terminator
inline constexpr int32_t kTableTokenBytes = 1024;
inline constexpr int kBusyMs = 3000;           // a reader waits this long for a rebuild

// Copies `source` into `size` bytes, cut at a whole UTF-8 character, always terminated.
void copy_cut(char* out, int32_t size, const char* source, int32_t length = -1);

// The comma-separated fields of one line: blanks before a field skipped, carriage return and
// line feed dropped, at most kFields fields of at most kFieldBytes - 1 bytes each.
struct fields {
    char text[kFields][kFieldBytes];
    int32_t count;
};
void split_fields(const char* line, fields* out);

// The blank-separated tokens of a province line: the display name and the table name (token 3).
// False for a line that stores nothing (empty first token, an empty line).
struct province_tokens {
    char name[kFieldBytes];
    char table[kTableTokenBytes];
};
bool split_province(const char* line, province_tokens* out);

// A table name as SQL may see it: one of the region tables, quoted; null for any other name.
const char* quoted_table(const char* table);

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
using file_ptr = std::unique_ptr<qf_file, file_closer>;
struct stmt_closer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using stmt_ptr = std::unique_ptr<sqlite3_stmt, stmt_closer>;
struct db_closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using db_ptr = std::unique_ptr<sqlite3, db_closer>;

stmt_ptr prepare(sqlite3* db, const char* sql);
// Opens the catalogue at a database path with the busy time-out; null when it does not open.
db_ptr open_db(const char* path, int flags = SQLITE_OPEN_READWRITE);
// Inserts one station row into a region table (or "collect"): 0, or -1.
int32_t insert_row(sqlite3* db, const char* table, int32_t id, int32_t province,
                   const char* name, const char* url_1, const char* url_2);
// The importers on open files (the rebuild opens both before it empties anything).
void import_provinces(sqlite3* db, qf_file* file);
void import_stations(sqlite3* db, qf_file* file);

}  // namespace qn_radio
