// What a damaged music database gives back before it is rebuilt: the user's own data in that
// file (the favourites, the playlists and each playlist's songs, the play history and the daily
// step counts) is read row by row from the old file on a connection of their own (read-write
// without create, so a committed write-ahead log is read too), and written into the new file once
// its schema stands. The library itself is not kept: the next scan finds it again from the
// drives. The book lists, bookmarks and reading positions live in "book.db", which the rebuild
// does not touch.
//
// A damaged table yields the rows read before the first error; a table that cannot be read at
// all is skipped. Nothing from the old file is run as SQL: table names are checked against the
// kept set, the tables are made with the module's own shapes, and values are bound.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kPlaylistPrefix = "m3u_";

struct value_free {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using value_ptr = std::unique_ptr<sqlite3_value, value_free>;


// "m3u_<digits>": a playlist's song table; the number, or -1.
int32_t playlist_number(const std::string& name) {
    const size_t prefix = std::strlen(kPlaylistPrefix);
    if (name.size() <= prefix || name.size() > prefix + 9 || name.compare(0, prefix, kPlaylistPrefix) != 0)
        return -1;
    for (size_t i = prefix; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return -1;
    return std::atoi(name.c_str() + prefix);
}

bool kept(const std::string& name) {
    static constexpr const char* kUserTables[] = {"COLLECT_TABLE", "PLAYLIST_TABLE",
                                                  "HISTORY_TABLE", "STEP_TABLE"};
    for (const char* table : kUserTables)
        if (name == table) return true;
    return playlist_number(name) >= 0;
}

// The kept tables the old file still names (its schema may itself be damaged: what was read).
std::vector<std::string> kept_tables(sqlite3* db) {
    std::vector<std::string> names;
    stmt_ptr s = prepare_statement(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        if (text && kept(text)) names.emplace_back(text);
    }
    return names;
}

}  // namespace

struct qn_musicdb::salvage {
    struct table {
        std::string name;
        std::vector<std::string> columns;
        std::vector<std::vector<value_ptr>> rows;
    };
    std::vector<table> tables;
};

void qn_musicdb::salvage_free::operator()(salvage* s) const { delete s; }

namespace {

// The readable rows of one table, up to the first error.
void read_table(sqlite3* db, const std::string& name, salvage* out) {
    char* sql = sqlite3_mprintf("SELECT * FROM \"%w\"", name.c_str());
    stmt_ptr s = prepare_statement(db, sql ? sql : "");
    sqlite3_free(sql);
    if (!s) return;
    salvage::table t;
    t.name = name;
    const int32_t columns = sqlite3_column_count(s.get());
    for (int32_t c = 0; c < columns; ++c) {
        const char* column = sqlite3_column_name(s.get(), c);
        t.columns.emplace_back(column ? column : "");
    }
    int32_t rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        std::vector<value_ptr> row;
        for (int32_t c = 0; c < columns; ++c) row.emplace_back(sqlite3_value_dup(sqlite3_column_value(s.get(), c)));
        t.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        qn_log_error(kFileTag, "salvage %s: %zu rows, then %s\n", name.c_str(), t.rows.size(), sqlite3_errstr(rc));
    out->tables.push_back(std::move(t));
}

// The columns of a table in the new file.
std::vector<std::string> columns_of(sqlite3* db, const std::string& name) {
    std::vector<std::string> out;
    char* sql = sqlite3_mprintf("PRAGMA table_info(\"%w\")", name.c_str());
    stmt_ptr s = prepare_statement(db, sql ? sql : "");
    sqlite3_free(sql);
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
        if (text) out.emplace_back(text);
    }
    return out;
}

// Writes one kept table's rows, the columns both files know; the row count written.
int32_t restore_table(sqlite3* db, const salvage::table& t) {
    if (const int32_t n = playlist_number(t.name); n >= 0) qn_create_media_shaped_table(kPlaylistPrefix, n);
    const std::vector<std::string> target = columns_of(db, t.name);
    std::vector<int32_t> from;  // source column of each inserted column
    std::string names, marks;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        bool known = false;
        for (const std::string& column : target) known = known || sqlite3_stricmp(column.c_str(), t.columns[c].c_str()) == 0;
        if (!known) continue;
        char* quoted = sqlite3_mprintf("\"%w\"", t.columns[c].c_str());
        if (!names.empty()) names += ',';
        names += quoted ? quoted : "";
        sqlite3_free(quoted);
        marks += marks.empty() ? "?" : ",?";
        from.push_back(int32_t(c));
    }
    if (from.empty()) return 0;
    char* sql = sqlite3_mprintf("INSERT OR IGNORE INTO \"%w\" (%s) VALUES (%s)", t.name.c_str(), names.c_str(),
                                marks.c_str());
    stmt_ptr s = prepare_statement(db, sql ? sql : "");
    sqlite3_free(sql);
    if (!s) return 0;
    int32_t written = 0;
    for (const auto& row : t.rows) {
        for (size_t i = 0; i < from.size(); ++i) sqlite3_bind_value(s.get(), int32_t(i + 1), row[size_t(from[i])].get());
        if (sqlite3_step(s.get()) == SQLITE_DONE && sqlite3_changes(db) > 0) ++written;
        sqlite3_reset(s.get());
        sqlite3_clear_bindings(s.get());
    }
    return written;
}

}  // namespace

qn_musicdb::salvage_ptr qn_musicdb::salvage_read(const char* host_path) {
    salvage_ptr out(new salvage);
    sqlite3* db = nullptr;
    if (!host_path || sqlite3_open_v2(host_path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    for (const std::string& name : kept_tables(db)) read_table(db, name, out.get());
    sqlite3_close(db);
    return out;
}

int32_t qn_musicdb::salvage_restore(sqlite3* db, const salvage* saved) {
    if (!db || !saved || saved->tables.empty()) return 0;
    db_guard guard;
    int32_t written = 0;
    sqlite3_exec(db, "SAVEPOINT salvage", nullptr, nullptr, nullptr);
    for (const salvage::table& t : saved->tables) written += restore_table(db, t);
    sqlite3_exec(db, "RELEASE salvage", nullptr, nullptr, nullptr);
    qn_log_error(kFileTag,
                 "music database rebuilt: %d favourite, playlist, history and step rows kept\n",
                 written);
    return written;
}
