// The batch import of a playlist file's songs into one song table: the library's plain songs
// are found in memory by a hash of their path and copied from the library's rows inside SQLite,
// 64 rows a step of one statement (the path compared again there); other songs come as records.
// Each block is one transaction under one hold of the database lock, so a long import never keeps
// the lock (or the screens waiting for it) between blocks. Between blocks a library update may
// write the library anew, every row at another rowid: whatever wrote to the database since the
// job last looked, the library's songs are found again by path before the next look-up or copy.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/music_db_read.h"
#include "musicdb/playlists.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kTag = "qn_song_import";
constexpr int kAutoCheckpointPages = 1000;  // SQLite's own, which the database keeps
constexpr const char* kColumns =
    "path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,begin_time,end_time,cue_id,"
    "character,size,sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,lrc_path,"
    "track_gain,track_peak,ctime,mtime";

// FNV-1a over the path's code points with ASCII letters folded, as the playlists' LIKE compares
// paths: the same for a path as UTF-16 (an entry) and as the database's UTF-8 (a row).
constexpr uint64_t kHashStart = 1469598103934665603ull;

uint64_t hash_step(uint64_t h, uint32_t c) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    return (h ^ c) * 1099511628211ull;
}

uint64_t path_hash(const char16_t* path) {
    uint64_t h = kHashStart;
    for (size_t i = 0; path && path[i] != 0; ++i) {
        uint32_t c = path[i];
        if (c >= 0xD800 && c < 0xDC00 && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
        h = hash_step(h, c);
    }
    return h;
}

// The stored text ends at its terminator (the writers store one) or its length.
uint64_t column_hash(sqlite3_stmt* s, int32_t column) {
    const auto* text = sqlite3_column_text(s, column);
    const int32_t n = sqlite3_column_bytes(s, column);
    uint64_t h = kHashStart;
    for (int32_t i = 0; text && i < n && text[i] != 0;) {
        uint32_t c = text[i];
        int32_t more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
        ++i;
        for (; more > 0 && i < n && (text[i] & 0xC0) == 0x80; --more, ++i)
            c = (c << 6) | (text[i] & 0x3F);
        h = hash_step(h, c);
    }
    return h;
}

uint64_t row_hash(uint64_t path, int32_t cue_id) {
    return (path ^ uint64_t(uint32_t(cue_id))) * 1099511628211ull;
}

struct statement {
    sqlite3_stmt* s = nullptr;
    statement(sqlite3* db, const std::string& sql) {
        if (db) sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    }
    ~statement() { sqlite3_finalize(s); }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
};

struct library_song {
    int64_t rowid;
    int32_t cue_id;
};

// The database as a connection sees it: the connection, its count of changed rows and the
// main file's data version (which any connection's change moves).
struct database_stamp {
    sqlite3* db = nullptr;
    int64_t changes = -1;
    uint32_t data_version = 0;
    bool operator==(const database_stamp&) const = default;
};

database_stamp stamp_of(sqlite3* db) {
    database_stamp st{db, sqlite3_total_changes64(db), 0};
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &st.data_version);
    return st;
}

}  // namespace

struct qn_song_import {
    std::string table;
    std::unordered_map<uint64_t, library_song> library;  // by path_hash
    std::unordered_set<uint64_t> present;                // row_hash of the table's rows
    int32_t next_id = 1;
    database_stamp seen;  // the database as the library's songs were read
};

namespace {

// The library's plain songs by path, read again when anything wrote to the database since they
// were read last (a library update gives every row another rowid). Under the database lock.
void find_library_songs(qn_song_import* job, sqlite3* db) {
    if (job->seen == stamp_of(db)) return;
    job->library.clear();
    statement q(db, "SELECT rowid, path, cue_id FROM MEDIA_TABLE WHERE has_child_file = 0");
    while (q.s && sqlite3_step(q.s) == SQLITE_ROW)
        job->library.emplace(column_hash(q.s, 1), library_song{sqlite3_column_int64(q.s, 0),
                                                               sqlite3_column_int(q.s, 2)});
    job->seen = stamp_of(db);
}

}  // namespace

qn_song_import* qn_song_import_begin(int32_t id) {
    if (id != -1 && id < 1) return nullptr;
    db_guard guard;
    qn_music_db_handle* h = current_handle();
    if (!h || !h->connection) return nullptr;
    auto job = std::make_unique<qn_song_import>();
    job->table = id == -1 ? "COLLECT_TABLE" : "m3u_" + std::to_string(id);
    {
        statement q(h->connection, "SELECT path, cue_id FROM " + job->table);
        if (!q.s) return nullptr;
        while (sqlite3_step(q.s) == SQLITE_ROW)
            job->present.insert(row_hash(column_hash(q.s, 0), sqlite3_column_int(q.s, 1)));
    }
    {
        // Room for every library song, in the table too: most lists name library songs.
        statement count(h->connection, "SELECT count(*) FROM MEDIA_TABLE");
        const size_t songs = count.s && sqlite3_step(count.s) == SQLITE_ROW
                                 ? size_t(sqlite3_column_int64(count.s, 0))
                                 : 0;
        job->library.reserve(songs);
        job->present.reserve(job->present.size() + songs);
    }
    find_library_songs(job.get(), h->connection);
    job->next_id = table_max_id(id, id == -1 ? "COLLECT_TABLE" : "m3u_") + 1;
    // The blocks go into the write-ahead log without a checkpoint (and its syncs) every thousand
    // pages; the end folds the log back once and empties it.
    sqlite3_wal_autocheckpoint(h->connection, 0);
    return job.release();
}

bool qn_song_import_in_library(qn_song_import* job, const char16_t* path) {
    if (!job || !path) return false;
    db_guard guard;
    if (sqlite3* db = qn_get_music_db_connection()) find_library_songs(job, db);
    return job->library.count(path_hash(path)) != 0;
}

namespace {

struct copied {
    int32_t id;
    int64_t rowid;
    const char16_t* path;
};

constexpr size_t kChunk = 64;  // library rows one copy statement takes

// The statement that copies up to kChunk library rows, numbered, in the order given (the rows
// are the outer loop, each finds its library row by rowid); a row whose path is not the entry's
// after all (a hash shared by two paths) is not copied, nor a padding row (rowid -1).
std::string copy_sql(const std::string& table) {
    std::string sql = "INSERT INTO " + table + "(id," + kColumns + ") SELECT v.column1";
    for (const char* c = kColumns; *c;) {
        const char* end = c;
        while (*end && *end != ',') ++end;
        sql += ",m." + std::string(c, end);
        c = *end ? end + 1 : end;
    }
    sql += " FROM (VALUES ";
    for (size_t i = 0; i < kChunk; ++i) sql += i ? ",(?,?,?)" : "(?,?,?)";
    sql += ") AS v CROSS JOIN MEDIA_TABLE AS m ON m.rowid = v.column2 AND m.path = v.column3";
    return sql;
}

// Copies a run of library rows, kChunk at a time through `copy` (prepared on first use): the
// rows copied.
int32_t copy_run(sqlite3* db, const std::string& table, const std::vector<copied>& run,
                 std::unique_ptr<statement>& copy) {
    if (run.empty()) return 0;
    if (!copy) copy = std::make_unique<statement>(db, copy_sql(table));
    sqlite3_stmt* q = copy->s;
    if (!q) return 0;
    int32_t copied_rows = 0;
    for (size_t first = 0; first < run.size(); first += kChunk) {
        const size_t rows = std::min(kChunk, run.size() - first);
        for (size_t i = 0; i < kChunk; ++i) {
            if (i >= rows) {
                sqlite3_bind_int(q, int(3 * i + 1), 0);
                sqlite3_bind_int64(q, int(3 * i + 2), -1);
                sqlite3_bind_null(q, int(3 * i + 3));
                continue;
            }
            const copied& c = run[first + i];
            sqlite3_bind_int(q, int(3 * i + 1), c.id);
            sqlite3_bind_int64(q, int(3 * i + 2), c.rowid);
            // With its terminator, as the writers store paths.
            const int32_t units = int32_t(std::char_traits<char16_t>::length(c.path)) + 1;
            sqlite3_bind_text16(q, int(3 * i + 3), c.path, units * 2, SQLITE_STATIC);
        }
        const int32_t step = sqlite3_step(q);
        sqlite3_reset(q);
        mark_if_corrupt(step);
        const int32_t changes = step == SQLITE_DONE ? sqlite3_changes(db) : 0;
        if (changes != int32_t(rows))
            qn_log_error(kTag, "%d of %d library rows copied (%d)\n", changes, int32_t(rows), step);
        copied_rows += changes;
    }
    return copied_rows;
}

// One block in one transaction; the library's songs are current when it starts.
int32_t write_block(qn_song_import* job, const qn_song_import_item* items, int32_t n, sqlite3* db) {
    write_scope scope;
    find_library_songs(job, db);
    std::unique_ptr<statement> copy, insert;  // prepared on first use, under the lock
    int32_t added = 0;
    std::vector<copied> run;
    for (int32_t i = 0; i <= n; ++i) {
        const qn_song_import_item* item = i < n ? &items[i] : nullptr;
        if (item && !item->record) {
            if (!item->path) continue;
            const uint64_t hash = path_hash(item->path);
            const auto found = job->library.find(hash);
            if (found == job->library.end()) continue;
            if (!job->present.insert(row_hash(hash, found->second.cue_id)).second) continue;
            run.push_back({job->next_id++, found->second.rowid, item->path});
            continue;
        }
        added += copy_run(db, job->table, run, copy);
        run.clear();
        if (!item) break;
        const uint64_t key = row_hash(path_hash(item->record->path), item->record->cue_id);
        if (job->present.count(key)) continue;
        if (!insert)
            insert = std::make_unique<statement>(
                db, "INSERT INTO " + job->table +
                        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        auto r = std::make_unique<qn_media_record>(*item->record);
        r->id = job->next_id;
        if (!insert->s || insert_into_all_data_table(insert->s, r.get()) != 0) continue;
        job->present.insert(key);
        ++job->next_id;
        ++added;
    }
    return added;
}

}  // namespace

int32_t qn_song_import_write(qn_song_import* job, const qn_song_import_item* items, int32_t n) {
    if (!job || !items || n <= 0) return 0;
    db_guard guard;  // past the commit: the block's own writes are taken as seen
    sqlite3* db = qn_get_music_db_connection();
    if (!db) return 0;
    const int32_t added = write_block(job, items, n, db);
    job->seen = stamp_of(db);
    return added;
}

void qn_song_import_end(qn_song_import* job) {
    if (!job) return;
    delete job;
    db_guard guard;
    qn_music_db_handle* h = current_handle();
    if (!h || !h->connection) return;
    sqlite3_wal_autocheckpoint(h->connection, kAutoCheckpointPages);
    sqlite3_wal_checkpoint_v2(h->connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}
