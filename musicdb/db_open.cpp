// Opening the music database: the damaged-file check, the connection settings, the schema and
// its column upgrades, the prepared statements; and the close and the rebuild.
//
//   check the file ──ok / missing──────────────┐
//        │ not a database, corrupt,            ├─> open ─> settings ─> CREATE 0..25
//        │ version row missing or different    │           ─> ALTER 27..54 ─> prepare 56..255
//        └──> salvage, delete it (-wal, -shm) ─┘           ─> salvaged rows back in
//   busy, permission, I/O ──> refused: nothing deleted, no connection, every operation fails
//
// Write-ahead logging with synchronous = NORMAL: a crash or power loss in the middle of a
// write leaves the last committed state, so the user's favourites and playlists survive.
// Everything runs under the database lock; the handle object stays at one address for the
// whole run (a rebuild refills it), so a pointer to it never dangles.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "quarn/fs/fs.h"
#include "quarn/orlolink/orlolink.h"
#include "quarn/system/list.h"

using namespace qn_musicdb;

namespace {

constexpr int32_t kPathBytes = 260;
constexpr int32_t kScratchItemBytes = 520;

qn_music_db_handle g_storage;
qn_music_db_handle* g_handle = nullptr;  // guarded by the database lock
char g_path[kPathBytes];                 // the path given to the open
qn_unknown_texts g_unknown;

// The file as the check found it.
struct verdict {
    enum { usable, rebuild, refuse } action = usable;
    std::string reason;
};

bool damage(int32_t rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

verdict failed(int32_t rc, sqlite3* db) {
    verdict v;
    v.action = damage(rc) ? verdict::rebuild : verdict::refuse;
    v.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return v;
}

verdict check_version_row(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int32_t rc = sqlite3_prepare_v2(db, "SELECT version_id FROM VERSION_TABLE", -1, &s, nullptr);
    if (rc == SQLITE_ERROR) return {verdict::rebuild, "no version table"};
    if (rc != SQLITE_OK) return failed(rc, db);
    rc = sqlite3_step(s);
    const int32_t version = rc == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) return {verdict::rebuild, "no version row"};
    if (rc != SQLITE_ROW) return failed(rc, db);
    if (version != QN_MUSIC_DB_VERSION)
        return {verdict::rebuild, "version " + std::to_string(version)};
    return {};
}

verdict quick_check(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int32_t rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
    if (rc != SQLITE_OK) return failed(rc, db);
    rc = sqlite3_step(s);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const bool ok = rc == SQLITE_ROW && text && std::strcmp(text, "ok") == 0;
    std::string first = text ? text : "";
    sqlite3_finalize(s);
    if (ok) return {};
    if (rc == SQLITE_ROW) return {verdict::rebuild, "corrupt: " + first};
    return failed(rc, db);
}

// Reads the file on a connection of its own, creating nothing.
verdict check_db_version(const char* host_path) {
    sqlite3* db = nullptr;
    struct stat st;
    if (stat(host_path, &st) != 0)
        return errno == ENOENT ? verdict{} : verdict{verdict::refuse, std::strerror(errno)};
    const int32_t rc = sqlite3_open_v2(host_path, &db, SQLITE_OPEN_READWRITE, nullptr);
    verdict v;
    if (rc != SQLITE_OK)
        v = failed(rc, db);
    else
        v = check_version_row(db);
    if (v.action == verdict::usable && rc == SQLITE_OK) v = quick_check(db);
    sqlite3_close(db);
    return v;
}

// The file and the side files of its journal, so the new file starts clean.
int32_t remove_database(const char* host_path) {
    const int32_t result = std::remove(host_path);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        std::remove((std::string(host_path) + suffix).c_str());
    return result;
}

int32_t exec_pragma(sqlite3* db, const char* sql, const char* what) {
    char* message = nullptr;
    const int32_t rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        qn_log_error(kFileTag, "error!!! %s func:%s line = %d error code= %s \n", what, "set_param",
                     __LINE__, message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return rc;
}

const char* page_size_sql(int32_t page_size) {
    switch (page_size) {
    case 256:
        return "PRAGMA page_size = 256; ";
    case 512:
        return "PRAGMA page_size = 512; ";
    case 2048:
        return "PRAGMA page_size = 2048; ";
    case 4096:
        return "PRAGMA page_size = 4096; ";
    default:
        return "PRAGMA page_size = 1024; ";
    }
}

int32_t set_page_size(sqlite3* db, int32_t page_size) {
    const int32_t rc = sqlite3_exec(db, page_size_sql(page_size), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) qn_log_error(kFileTag, "exec PRAGMA page_size fail!,ret = %d\n", rc);
    return rc;
}

bool is_new_file(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    bool fresh = false;
    if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        fresh = sqlite3_column_int(s, 0) == 0;
    sqlite3_finalize(s);
    return fresh;
}

int32_t set_param(sqlite3* db, const char* mode, int32_t page_size) {
    if (!db) return 1;
    // A file in WAL mode keeps the page size it was created with: set it first.
    const bool fresh = is_new_file(db);
    int32_t page_result = fresh ? set_page_size(db, page_size) : SQLITE_OK;
    int32_t rc = exec_pragma(db, "PRAGMA synchronous = NORMAL; ", "synchronous");
    if (rc != SQLITE_OK) return rc;
    rc = exec_pragma(db, "PRAGMA journal_mode = WAL; ", "journal_mode");
    if (rc != SQLITE_OK) return rc;
    if (mode && strcasecmp(mode, "MEMORY") == 0) {
        rc = sqlite3_exec(db, "PRAGMA temp_store = MEMORY; ", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) qn_log_error(kFileTag, "exec PRAGMA temp_store fail!,ret = %d\n", rc);
    }
    rc = sqlite3_exec(db, "PRAGMA cache_size = 8000; ", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) qn_log_error(kFileTag, "exec PRAGMA cache_size fail!,ret = %d\n", rc);
    if (!fresh) page_result = set_page_size(db, page_size);
    qn_music_db_register_collation(db);
    sqlite3_soft_heap_limit64(1048576);
    return page_result;
}

void insert_default_version(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO VERSION_TABLE (version_id) VALUES (?)", -1, &s,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_int(s, 1, QN_MUSIC_DB_VERSION);
        mark_if_corrupt(sqlite3_step(s));  // a duplicate on an existing file is expected
    }
    sqlite3_finalize(s);
}

// Adds the later columns; SQLite refuses to prepare one that exists already.
int32_t alter_table_columns(qn_music_db_handle* h) {
    if (!h || !h->connection) return -1;
    for (int32_t entry = 27; entry <= 54; ++entry) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h->connection, qn_music_db_sql(entry), -1, &s, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(s);
            continue;
        }
        const int32_t rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return rc;
    }
    return 0;
}

void log_step(const char* what, int32_t rc) {
    if (rc != 0) qn_log_error("qn_music_db_init", "err!!! %s  fail errcode:%d\n", what, rc);
}

void refuse(const std::string& reason) {
    qn_log_error(kFileTag, "music database not opened (%s): left untouched\n", reason.c_str());
}

bool skipped(int32_t entry) { return entry == 61 || entry == 80; }

}  // namespace

qn_music_db_handle* qn_musicdb::current_handle() { return g_handle; }

sqlite3_stmt* qn_musicdb::stmt(int32_t entry) {
    if (!g_handle || entry < 0 || entry >= QN_MUSIC_DB_STATEMENTS) return nullptr;
    return g_handle->statements[entry];
}

qn_music_db_handle* qn_music_db_get_handle(void) {
    db_guard guard;
    return g_handle;
}

sqlite3_stmt* qn_music_db_stmt(int32_t entry) {
    db_guard guard;
    return stmt(entry);
}

sqlite3* qn_get_music_db_connection(void) {
    db_guard guard;
    return g_handle ? g_handle->connection : nullptr;
}

qn_unknown_texts* qn_music_db_unknown_texts(void) { return &g_unknown; }

int32_t qn_music_db_register_collation(sqlite3* db) {
    if (!db) return 1;
    return sqlite3_create_collation16(db, u"pinyin", SQLITE_UTF16, nullptr, qn_pinyin_collate);
}

int32_t create_table(sqlite3* db) {
    if (!db) return 1;
    db_guard guard;
    for (int32_t entry = 0; entry <= 25; ++entry) {
        const int32_t rc = exec_logged(db, qn_music_db_sql(entry), kFileTag, "create_table",
                                       __LINE__, "error!!! func:%s line = %d error code= %s \n");
        if (rc != SQLITE_OK) return rc;
    }
    insert_default_version(db);
    return 0;
}

int32_t create_later_schema(sqlite3* db) {
    if (!db) return 1;
    // One index per direction: walking an index backwards gives equal times in the reverse
    // row order, and the lists keep the order a sort gave them. RECENT_TABLE (a few hundred
    // rows) has none: its oldest row is the first in table order, which an index could change.
    static constexpr const char* kLater[] = {
        "CREATE TABLE IF NOT EXISTS FILE_STAMP_TABLE(path TEXT, size INT, mtime INT, "
        "duration INT, PRIMARY KEY(path))",
        "CREATE TABLE IF NOT EXISTS SCAN_STATE_TABLE(signature TEXT)",
        "CREATE TABLE IF NOT EXISTS SCAN_LISTING_TABLE(digest TEXT)",
        "CREATE INDEX IF NOT EXISTS MEDIA_CTIME_ASC ON MEDIA_TABLE(ctime ASC)",
        "CREATE INDEX IF NOT EXISTS MEDIA_CTIME_DESC ON MEDIA_TABLE(ctime DESC)",
        "CREATE INDEX IF NOT EXISTS MEDIA_MTIME_ASC ON MEDIA_TABLE(mtime ASC)",
        "CREATE INDEX IF NOT EXISTS MEDIA_MTIME_DESC ON MEDIA_TABLE(mtime DESC)",
    };
    db_guard guard;
    for (const char* sql : kLater) {
        const int32_t rc = exec_logged(db, sql, kFileTag, "create_later_schema", __LINE__,
                                       "error!!! func:%s line = %d error code= %s \n");
        if (rc != SQLITE_OK) return rc;
    }
    return 0;
}

int32_t prepare_stmt(sqlite3* db) {
    db_guard guard;
    int32_t result = SQLITE_MISUSE;
    for (int32_t entry = 56; entry < QN_MUSIC_DB_STATEMENTS; ++entry) {
        if (skipped(entry)) continue;
        sqlite3_stmt* s = nullptr;
        result =
            db ? sqlite3_prepare_v2(db, qn_music_db_sql(entry), -1, &s, nullptr) : SQLITE_MISUSE;
        if (result != SQLITE_OK) {
            sqlite3_finalize(s);
            s = nullptr;
            qn_log_error(kFileTag, "error!!! func:%s line = %d error = %d sql[%d]=%s\n",
                         "prepare_stmt", __LINE__, result, entry, qn_music_db_sql(entry));
        }
        if (g_handle) g_handle->statements[entry] = s;
    }
    return result;
}

// Finalizes every slot: SQLite frees a statement even when finalize repeats the error of its
// last step, so stopping at the first one would leave freed statements in the slots and keep
// the connection from closing.
int32_t finalize_stmt(void) {
    db_guard guard;
    if (!g_handle) return 0;
    int32_t result = 0;
    for (sqlite3_stmt*& s : g_handle->statements) {
        if (!s) continue;
        const int32_t rc = sqlite3_finalize(s);
        s = nullptr;
        if (rc != SQLITE_OK) {
            qn_log_error(kFileTag, "error!!! func:%s line = %d error = %d \n", "finalize_stmt",
                         __LINE__, rc);
            result = -1;
        }
    }
    return result;
}

namespace {

// Opens the file at the stored path; `saved` (rows of a damaged file already removed) goes into
// the new file.
void open_database(const char* mode, int32_t page_size, salvage_ptr saved) {
    db_guard guard;
    if (g_handle) qn_music_db_close();
    std::memset(&g_storage, 0, sizeof g_storage);
    g_handle = &g_storage;
    qn_music_db_handle* h = g_handle;
    h->lock = qn_music_db_lock;
    h->unlock = qn_music_db_unlock;

    char host[kPathBytes];
    if (qf_map_host_path(host, g_path, sizeof host) != 0) return refuse("path");
    const verdict v = check_db_version(host);
    if (v.action == verdict::refuse) return refuse(v.reason);
    if (v.action == verdict::rebuild) {
        qn_log_error(kFileTag, "music database rebuilt (%s)\n", v.reason.c_str());
        saved = salvage_read(host);
        remove_database(host);
    }
    qn_book_op("table_create", nullptr);

    const int32_t rc = sqlite3_open(host, &h->connection);
    if (rc != SQLITE_OK) {
        sqlite3_close(h->connection);
        h->connection = nullptr;
        return refuse(sqlite3_errstr(rc));
    }
    log_step("set_param", set_param(h->connection, mode, page_size));
    log_step("create_table", create_table(h->connection));
    log_step("create_table", alter_table_columns(h));
    log_step("create_table", create_later_schema(h->connection));
    log_step("prepare_stmt", prepare_stmt(h->connection));
    if (saved) salvage_restore(h->connection, saved.get());
    qn_scan_watch_library(h->connection, 1);
    h->scratch = qn_list_create(16, kScratchItemBytes, 16);
    bluetooth_orlo_unknown_texts(g_unknown.text, g_unknown.album, g_unknown.artist,
                                 g_unknown.genre);
    // A deletion a crash cut short: the rows of a file that went go before anyone reads them.
    finish_noted_removals();
}

}  // namespace

void qn_music_db_init(const char* mode, int32_t page_size, const char* path) {
    if (!path) return;
    db_guard guard;
    if (path != g_path) std::snprintf(g_path, sizeof g_path, "%s", path);
    open_database(mode, page_size, nullptr);
}

void qn_music_db_close(void) {
    db_guard guard;
    if (!g_handle) return;
    finalize_stmt();
    forget_transactions(g_handle->connection);
    sqlite3_close(g_handle->connection);
    g_handle->connection = nullptr;
    // Closed, the database is on the disk: the notes it settled may go.
    removals_closed();
    if (g_handle->scratch) qn_list_destroy(g_handle->scratch);
    g_handle->scratch = nullptr;
    g_handle = nullptr;
}

void qn_music_db_rebuild(void) {
    db_guard guard;
    qn_music_db_close();
    char host[kPathBytes];
    const bool mapped = qf_map_host_path(host, g_path, sizeof host) == 0;
    // The user's own rows (favourites, playlists, history, steps) are read out of the damaged
    // file before it goes.
    salvage_ptr saved = mapped ? salvage_read(host) : nullptr;
    const int32_t removed = mapped ? remove_database(host) : -1;
    qn_log_error(kFileTag, "qfremove ret = %d\n", removed);
    open_database("MEMORY", 1024, std::move(saved));
}

const char* qn_music_db_path(void) { return g_path; }
