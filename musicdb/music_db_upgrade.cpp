// The music database file brought up to the current version before the database opens it, on a
// connection of its own. A 20180315 file gets its favourites, history and playlist tables
// rebuilt in the current shape; anything older than 20181015 gets the time columns on its
// playlist tables. Both end at 20181015, so running it again only opens and closes the file.
#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "app\\system_set";

constexpr const char* kDatabase = "..\\..\\data\\res\\usrlocal_media.db";
constexpr int32_t kOldShapeVersion = 20180315;
constexpr int32_t kMaxPlaylists = 200;
constexpr int32_t kNameBytes = 64;

// The numbers n of the playlist tables "m3u_<n>", in the order the schema lists them.
std::vector<int32_t> playlist_tables(sqlite3* db) {
    std::vector<int32_t> numbers;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK) {
        while (numbers.size() < kMaxPlaylists && sqlite3_step(s) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            int32_t n = 0;
            if (name && std::sscanf(name, "m3u_%d", &n) == 1) numbers.push_back(n);
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return numbers;
}

void playlist_name(char (&name)[kNameBytes], int32_t number) {
    std::snprintf(name, sizeof name, "%s%d", "m3u_", number);
}

void rebuild_table(sqlite3* db, const char* table) {
    char temp[kNameBytes];
    if (std::snprintf(temp, sizeof temp, "%s_TEMP", table) >= kNameBytes) return;
    qn_create_temp_table(db, temp);
    qn_copy_table(db, table, temp);
    drop_table(db, table);
    qn_rename_table(db, temp, table);
}

void add_time_columns(sqlite3* db, const char* table) {
    char sql[128];
    std::snprintf(sql, sizeof sql, "alter table %s add column ctime INT", table);
    sys_sqlite3_exec(db, sql);
    std::snprintf(sql, sizeof sql, "alter table %s add column mtime INT", table);
    sys_sqlite3_exec(db, sql);
}

}  // namespace

int32_t sys_sqlite3_exec(sqlite3* db, const char* sql) {
    return qn_sqlite3_exec_as(db, sql, kTag, "sys_sqlite3_exec", __LINE__);
}

int32_t sys_data_upgrade_music_db(void) {
    char path[260];
    if (qf_map_host_path(path, kDatabase, sizeof path) != 0) return SQLITE_CANTOPEN;
    sqlite3* db = nullptr;
    const int32_t opened = sqlite3_open(path, &db);
    if (opened != SQLITE_OK) {
        sqlite3_close(db);
        return opened;
    }
    const std::vector<int32_t> playlists = playlist_tables(db);
    if (qn_read_db_version(db) == kOldShapeVersion) {
        rebuild_table(db, "COLLECT_TABLE");
        rebuild_table(db, "HISTORY_TABLE");
        for (int32_t n : playlists) {
            char name[kNameBytes];
            playlist_name(name, n);
            rebuild_table(db, name);
        }
        qn_write_db_version(db);
    }
    if (qn_read_db_version(db) < QN_MUSIC_DB_VERSION) {
        for (int32_t n : playlists) {
            char name[kNameBytes];
            playlist_name(name, n);
            add_time_columns(db, name);
        }
        qn_write_db_version(db);
    }
    return sqlite3_close(db);
}
