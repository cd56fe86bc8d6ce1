// The favourite stations of the radio database: count, insert and delete one station in a
// table of "radio.db". The rest of the station database (the station lists, their download and
// the radio screens) comes with the radio work; this is the part the now-playing screen's
// collect key needs, logged under "interim" like the other stand-ins of this module.
//
// A station is matched by its province id and its exact name, bound as parameters: station
// names come from a downloaded list, and a pattern match would let "%" or "_" in one name reach
// other stations.
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include "app/radio/radio.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/unicode/unicode.h"

struct qn_radio_db {
    sqlite3* connection;
};

namespace {

constexpr const char* kTag = "interim";

// Table names cannot be bound: only plain identifiers are accepted.
bool plain_name(const char* table) {
    if (!table || !*table) return false;
    for (const char* c = table; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
              *c == '_'))
            return false;
    return true;
}

bool ensure_table(sqlite3* db, const char* table) {
    char sql[192];
    std::snprintf(sql, sizeof sql,
                  "CREATE TABLE IF NOT EXISTS %s (id INTEGER, province INTEGER, name TEXT, "
                  "url TEXT, url2 TEXT, url3 TEXT)",
                  table);
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs one statement on the station's province and name; the step's result code, or -1.
int32_t run(qn_radio_db* db, const char* table, const char* form, const qn_radio_station* s,
            int32_t* count) {
    if (!db || !db->connection || !s || !plain_name(table) || !ensure_table(db->connection, table))
        return -1;
    char sql[192];
    std::snprintf(sql, sizeof sql, form, table);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db->connection, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    char name[128];
    qn_radio_station_name(s, name, sizeof name);
    sqlite3_bind_int(st, 1, s->province);
    sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, s->id);
    sqlite3_bind_text(st, 4, s->url, -1, SQLITE_TRANSIENT);
    const int32_t rc = sqlite3_step(st);
    if (count) *count = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return rc;
}

}  // namespace

void qn_radio_station_name(const qn_radio_station* s, char* out, int32_t size) {
    char whole[1024];
    qn_ucs2_to_utf8(s->name, whole);
    // Cut at a whole character.
    int32_t n = int32_t(std::strlen(whole));
    if (n > size - 1) {
        n = size - 1;
        while (n > 0 && (uint8_t(whole[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, whole, size_t(n));
    out[n] = 0;
}

qn_radio_db* qn_radio_db_open(const char* path) {
    char host[1024];
    if (!path || qf_map_host_path(host, path, sizeof host) != 0) return nullptr;
    sqlite3* connection = nullptr;
    if (sqlite3_open(host, &connection) != SQLITE_OK) {
        sqlite3_close(connection);
        qn_log_debug(kTag, "qn_radio_db_open %s failed\n", path);
        return nullptr;
    }
    // The screen's refresh thread and the GUI thread may use the file at the same moment.
    sqlite3_busy_timeout(connection, 1000);
    return new qn_radio_db{connection};
}

void qn_radio_db_close(qn_radio_db* db) {
    if (!db) return;
    sqlite3_close(db->connection);
    delete db;
}

int32_t qn_radio_count_stations(qn_radio_db* db, const char* table, const qn_radio_station* s) {
    int32_t count = 0;
    run(db, table, "SELECT count(*) FROM %s WHERE province = ?1 AND name = ?2", s, &count);
    qn_log_debug(kTag, "qn_radio_count_stations %s %d\n", table ? table : "", count);
    return count;
}

int32_t qn_radio_insert_station(qn_radio_db* db, const char* table, const qn_radio_station* s) {
    const int32_t rc = run(db, table,
                           "INSERT INTO %s (id, province, name, url, url2, url3) "
                           "VALUES (?3, ?1, ?2, ?4, '', '')",
                           s, nullptr);
    qn_log_debug(kTag, "qn_radio_insert_station %s\n", table ? table : "");
    return rc == SQLITE_DONE ? 0 : -1;
}

int32_t qn_radio_delete_station(qn_radio_db* db, const char* table, const qn_radio_station* s) {
    const int32_t rc =
        run(db, table, "DELETE FROM %s WHERE province = ?1 AND name = ?2", s, nullptr);
    qn_log_debug(kTag, "qn_radio_delete_station %s\n", table ? table : "");
    return rc == SQLITE_DONE ? 0 : -1;
}
