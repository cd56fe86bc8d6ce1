// Building the station catalogue: the region code table, the schema, the start-up build and the
// rebuild after a new station list. Table names never come from outside: every name that
// reaches SQL is one of the region code table's own texts, quoted; every value is bound.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/radio/radio_private.h"
#include "quarn/host/host.h"

// Builds and refills the SQLite catalogue of stations: one table per region name, plus one for the
// provinces. The code table below drives it, since creating, emptying and checking names loop over
// its rows. The start-up build goes through qn_radio_create_table, which acts only while the file
// does not exist. A new station list goes through qn_radio_rebuild, which calls that first and
// then swaps the contents in one transaction. Two codes share "d_center", so a loop over the rows
// meets that table twice.
const radio_province_code qn_radio_province_codes[QN_RADIO_REGIONS] = {
    {"cl", "collect"},         {"cnr", "d_center"},      {"cri", "d_center"},
    {"bj", "d_beijing"},       {"tj", "d_tianjing"},     {"sh", "d_shanghai"},
    {"cq", "d_chongqing"},     {"gd", "d_guangdong"},    {"zj", "d_zhejiang"},
    {"js", "d_jiangsu"},       {"hunan", "d_hunan"},     {"sc", "d_sichuan"},
    {"shanxi", "d_shanxi"},    {"henan", "d_henan"},     {"hubei", "d_hubei"},
    {"hlj", "d_heilongjiang"}, {"ln", "d_liaoning"},     {"hebei", "d_hebei"},
    {"sd", "d_shandong"},      {"ah", "d_anhui"},        {"fj", "d_fujian"},
    {"gx", "d_guangxi"},       {"gz", "d_guizhou"},      {"yn", "d_yunnan"},
    {"jx", "d_jiangxi"},       {"jilin", "d_jilin"},     {"gs", "d_gansu"},
    {"sx", "d_sx"},            {"hainan", "d_hainan"},   {"nx", "d_ningxia"},
    {"nmg", "d_neimenggu"},    {"xj", "d_xinjiang"},     {"qh", "d_qinghai"},
    {"xz", "d_xizang"},
};

namespace qn_radio {

// Hands back the row's own text, not the caller's pointer, so the result lives as long as the
// program. The quotes themselves are added in the SQL. A name outside the rows, such as
// "province", gives null.
const char* quoted_table(const char* table) {
    if (!table) return nullptr;
    for (const radio_province_code& row : qn_radio_province_codes)
        if (std::strcmp(row.tb_name, table) == 0) return row.tb_name;
    return nullptr;
}

// Null means failure, but also a text with no statement in it, for which SQLite reports success
// and leaves st null.
stmt_ptr prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return stmt_ptr(st);
}

db_ptr open_db(const char* path, int flags) {
    char host[1024];
    if (!path || qf_map_host_path(host, path, sizeof host) != 0) return nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(host, &db, flags, nullptr);
    // Ownership is taken before rc is tested: SQLite can hand back a handle even when opening
    // fails, and that one must be closed too.
    db_ptr held(db);
    if (rc != SQLITE_OK) return nullptr;
    // The rebuild holds the file for a moment; a list read during it waits instead of coming
    // back empty.
    sqlite3_busy_timeout(db, kBusyMs);
    return held;
}

namespace {

// SQLite allocates the error text, so it is freed here after logging; it can be null, hence the
// empty text in its place.
int32_t exec_logged(sqlite3* db, const char* sql, const char* format, const char* function,
                    int line) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        qn_log_error(kFileTag, format, function, line, error ? error : "");
        sqlite3_free(error);
    }
    return rc;
}

void exec_plain(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace
}  // namespace qn_radio

using namespace qn_radio;

int32_t qn_radio_known_table(const char* table) { return quoted_table(table) ? 1 : 0; }

int32_t qn_radio_tables(sqlite3* db, const char* mode) {
    if (!db || !mode) return -1;
    char sql[256];
    if (std::strcmp(mode, "create") == 0) {
        for (const radio_province_code& row : qn_radio_province_codes) {
            // The favourites keep the ids of the stations they copy: the pair is the key.
            const bool collect = std::strcmp(row.tb_name, "collect") == 0;
            // With id alone as the key, two favourites with the same id from different provinces
            // would collide. The longest statement stays under 150 characters, well within sql.
            std::snprintf(sql, sizeof sql,
                          "create table \"%s\" (id INT NOT NULL,province_id INT NOT NULL,name "
                          "TEXT NOT NULL,url_1 TEXT,url_2 TEXT,url_3 TEXT,PRIMARY KEY(%s))",
                          row.tb_name, collect ? "id,province_id" : "id");
            exec_plain(db, sql);  // the second "d_center" already exists
        }
        exec_plain(db,
                   "create table province (id INT NOT NULL,name TEXT NOT NULL,tb_name TEXT NOT "
                   "NULL)");
    } else if (std::strcmp(mode, "delete") == 0) {
        for (const radio_province_code& row : qn_radio_province_codes) {
            // Favourites belong to the user, so emptying the catalogue must leave them.
            if (std::strcmp(row.tb_name, "collect") == 0) continue;
            std::snprintf(sql, sizeof sql, "delete from \"%s\"", row.tb_name);
            exec_plain(db, sql);
        }
        exec_plain(db, "delete from province");
    }
    return -1;
}

int32_t qn_radio_create_table(const char* path) {
    if (!path) return -1;
    char host[1024];
    if (qf_map_host_path(host, path, sizeof host) != 0) return -1;
    // An existing file is left as it is and answered with -1, the normal result once the catalogue
    // has been built.
    if (access(host, F_OK) == 0) return -1;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open(host, &raw);
    db_ptr db(raw);
    if (rc != SQLITE_OK) {
        qn_log_error(kTag, "create radio db fail %s\n", path);
        return rc;
    }
    sqlite3_busy_timeout(raw, kBusyMs);
    rc = exec_logged(raw, "PRAGMA synchronous = OFF; ",
                     "error!!! synchronous func:%s line = %d error code= %s \n", __func__,
                     __LINE__);
    if (rc != SQLITE_OK) return rc;
    rc = exec_logged(raw, "PRAGMA journal_mode = OFF; ",
                     "error!!! journal_mode func:%s line = %d error code= %s \n", __func__,
                     __LINE__);
    if (rc != SQLITE_OK) return rc;
    if ((rc = sqlite3_exec(raw, "PRAGMA cache_size = 2048; ", nullptr, nullptr, nullptr)) != 0)
        qn_log_error(kTag, "exec PRAGMA cache_size fail!,ret = %d\n", rc);
    // Page size and encoding take effect only while the database is still empty, so both must come
    // before the tables are created.
    if ((rc = sqlite3_exec(raw, "PRAGMA page_size = 1024; ", nullptr, nullptr, nullptr)) != 0)
        qn_log_error(kTag, "exec PRAGMA page_size fail!,ret = %d\n", rc);
    if ((rc = sqlite3_exec(raw, "PRAGMA encoding = \"UTF-8\"; ", nullptr, nullptr, nullptr)) != 0)
        qn_log_error(kTag, "exec PRAGMA encoding fail!,ret = %d\n", rc);
    // Process-wide: it bounds the music database's cache as well.
    sqlite3_soft_heap_limit64(1048576);
    qn_radio_tables(raw, "create");
    // One transaction around both imports avoids a separate commit for each inserted row.
    begin_transaction(raw);
    qn_radio_import_provinces(raw, kProvinceFile);
    qn_radio_import_stations(raw, kStationFile);
    commit_transaction(raw);
    return 0;
}

int32_t qn_radio_rebuild(const char* path, const char* station_file) {
    if (!path || !station_file) return -1;
    // Makes the file when it is absent; -1 for an existing one is expected, so the result is not
    // looked at.
    qn_radio_create_table(path);
    // Both lists must be readable before the catalogue is emptied: a missing file would
    // otherwise leave the user without stations until the next download.
    file_ptr provinces(qfopen(kProvinceFile, "rb"));
    file_ptr stations(qfopen(station_file, "rb"));
    if (!provinces || !stations) {
        qn_log_error(kTag, "rebuild radio db: %s missing\n",
                     provinces ? station_file : kProvinceFile);
        return -1;
    }
    db_ptr db = open_db(path);
    if (!db) return 0;
    // Emptying and refilling share one transaction, so another connection reads the old list or
    // the new one, not a half-filled one.
    begin_transaction(db.get());
    qn_radio_tables(db.get(), "delete");
    import_provinces(db.get(), provinces.get());
    import_stations(db.get(), stations.get());
    commit_transaction(db.get());
    return 0;
}
