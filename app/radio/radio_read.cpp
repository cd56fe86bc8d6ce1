// Reading the catalogue (whole tables for the lists, one station for the player) and the
// favourites on the caller's connection. Each path call opens its own connection and closes it
// before it answers.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/radio/radio_private.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

using namespace qn_radio;

void column_text(sqlite3_stmt* st, int column, char* out, int32_t size) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    copy_cut(out, size, text ? text : "");
}

// id, province id, name and first address of a station row (url_2 only when asked).
void read_station(sqlite3_stmt* st, radio_station* out, bool second_url) {
    std::memset(out, 0, sizeof *out);
    out->id = sqlite3_column_int(st, 0);
    out->province_id = sqlite3_column_int(st, 1);
    column_text(st, 2, out->name, sizeof out->name);
    column_text(st, 3, out->url_1, sizeof out->url_1);
    if (second_url) column_text(st, 4, out->url_2, sizeof out->url_2);
}

// A LIKE pattern that matches the name itself: "%", "_" and the escape character are escaped,
// so one favourite never stands for another; LIKE keeps ignoring ASCII case.
std::string like_literal(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c) {
        if (*c == '%' || *c == '_' || *c == '\\') out += '\\';
        out += *c;
    }
    return out;
}

// Runs a favourite statement (a count or a delete) on a station's province and name.
int32_t run_favourite(sqlite3* db, const char* table, const radio_station* station,
                      const char* form) {
    const char* name = quoted_table(table);
    if (!name) return -1;
    char sql[160];
    std::snprintf(sql, sizeof sql, form, name);
    stmt_ptr st = prepare(db, sql);
    if (!st) return -1;
    const std::string pattern = like_literal(station->name);
    sqlite3_bind_int(st.get(), 1, station->province_id);
    sqlite3_bind_text(st.get(), 2, pattern.c_str(), int(pattern.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st.get());
    return rc == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : 0;
}

}  // namespace

sqlite3* qn_radio_db_open(const char* path) { return open_db(path).release(); }

void qn_radio_db_close(sqlite3* db) { sqlite3_close(db); }

int32_t qn_radio_select(const char* path, const char* table, int32_t mode, qn_list* list,
                        const char* extra) {
    if (!path || !table || !list || !extra) return -1;
    // The province table is read as provinces only; any other name must be a region table.
    const bool provinces = mode == 1 && std::strcmp(table, "province") == 0;
    const char* name = provinces ? "province" : quoted_table(table);
    // No caller narrows a read: a clause would be SQL from outside.
    if (!name || extra[0] != 0) {
        qn_log_error(kTag, "select refused: table or clause\n");
        return -1;
    }
    db_ptr db = open_db(path);
    if (!db) return 0;
    char sql[96];
    std::snprintf(sql, sizeof sql, "select * from \"%s\" ", name);
    begin_transaction(db.get());
    if (stmt_ptr st = prepare(db.get(), sql)) {
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            if (mode == 0) {
                radio_station s;
                read_station(st.get(), &s, true);
                qn_list_append(list, &s);
            } else if (mode == 1) {
                radio_province p{};
                p.id = sqlite3_column_int(st.get(), 0);
                column_text(st.get(), 1, p.name, sizeof p.name);
                column_text(st.get(), 2, p.tb_name, sizeof p.tb_name);
                // The central stations have a tab of their own.
                if (std::strcmp(p.tb_name, "d_center") != 0) qn_list_append(list, &p);
            }
        }
    }
    commit_transaction(db.get());
    return 0;
}

int32_t qn_radio_count_table(const char* path, const char* table) {
    if (!path || !table) return -1;
    const char* name = quoted_table(table);
    if (!name) return -1;
    db_ptr db = open_db(path);
    if (!db) return -1;
    char sql[96];
    std::snprintf(sql, sizeof sql, " select count(*) from \"%s\" ", name);
    stmt_ptr st = prepare(db.get(), sql);
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : 0;
}

int32_t qn_radio_insert_station(sqlite3* db, const char* table, const radio_station* station) {
    if (!db || !table || !station) return -1;
    if (!quoted_table(table)) return -1;
    // A failed insert (the station is already there) leaves the table as it was.
    insert_row(db, table, station->id, station->province_id, station->name, station->url_1,
               station->url_2);
    return 0;
}

int32_t qn_radio_count_stations(sqlite3* db, const char* table, const radio_station* station) {
    if (!db || !table || !station) return -1;
    return run_favourite(db, table, station,
                         " select count(*) from \"%s\" WHERE province_id = ? AND name like ? "
                         "ESCAPE '\\'");
}

int32_t qn_radio_delete_station(sqlite3* db, const char* table, const radio_station* station) {
    if (!db || !table || !station) return -1;
    if (!quoted_table(table)) return -1;
    run_favourite(db, table, station,
                  " DELETE FROM \"%s\" WHERE province_id = ? AND name like ? ESCAPE '\\'");
    return 0;
}

int32_t qn_radio_get_station(const char* path, int32_t station_id, int32_t province_id,
                             radio_station* out) {
    if (!path || !out) return -1;
    db_ptr db = open_db(path);
    if (!db) return 0;
    begin_transaction(db.get());
    char table[64] = {};
    if (stmt_ptr st = prepare(db.get(), "select tb_name from province where id = ?")) {
        sqlite3_bind_int(st.get(), 1, province_id);
        if (sqlite3_step(st.get()) == SQLITE_ROW) column_text(st.get(), 0, table, sizeof table);
    }
    // The table name read back from the catalogue came from the province file: checked too.
    if (const char* name = quoted_table(table)) {
        std::memset(out, 0, sizeof *out);
        char sql[96];
        std::snprintf(sql, sizeof sql, "select * from \"%s\" where id = ?", name);
        if (stmt_ptr st = prepare(db.get(), sql)) {
            sqlite3_bind_int(st.get(), 1, station_id);
            if (sqlite3_step(st.get()) == SQLITE_ROW) read_station(st.get(), out, false);
        }
    }
    commit_transaction(db.get());
    return 0;
}

int32_t qn_radio_get_station_at(const char* path, const char* table, int32_t offset,
                                radio_station* out) {
    if (!path || !table || !out) return -1;
    const char* name = quoted_table(table);
    if (!name) return -1;
    db_ptr db = open_db(path);
    if (!db) return 1;
    char sql[96];
    std::snprintf(sql, sizeof sql, " select * from \"%s\" limit 1 offset ?", name);
    if (stmt_ptr st = prepare(db.get(), sql)) {
        sqlite3_bind_int(st.get(), 1, offset);
        if (sqlite3_step(st.get()) == SQLITE_ROW) read_station(st.get(), out, false);
    }
    return 1;
}
