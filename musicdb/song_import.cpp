// The batch import of a playlist file's songs into one song table: the library's plain songs
// are found in memory by a hash of their path and copied from the library's rows inside SQLite,
// 64 rows a statement (the path compared again there); other songs come as records. Each block
// is one transaction under one hold of the database lock, so a long import never keeps the lock
// (or the screens waiting for it) between blocks.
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
constexpr const char* kColumns =
    "path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,begin_time,end_time,cue_id,"
    "character,size,sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,lrc_path,"
    "track_gain,track_peak,ctime,mtime";

// FNV-1a over the path's units with ASCII letters folded, as the playlists' LIKE compares
// paths; `length` -1 for a terminated text.
uint64_t path_hash(const char16_t* path, int32_t length = -1) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; path && (length < 0 ? path[i] != 0 : i < length) && path[i] != 0; ++i) {
        char16_t c = path[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        h = (h ^ uint64_t(c)) * 1099511628211ull;
    }
    return h;
}

uint64_t row_hash(uint64_t path, int32_t cue_id) {
    return (path ^ uint64_t(uint32_t(cue_id))) * 1099511628211ull;
}

uint64_t column_hash(sqlite3_stmt* s, int32_t column) {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
    return path_hash(text, sqlite3_column_bytes16(s, column) / 2);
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

}  // namespace

struct qn_song_import {
    std::string table;
    std::unordered_map<uint64_t, library_song> library;  // by path_hash
    std::unordered_set<uint64_t> present;                // row_hash of the table's rows
    int32_t next_id = 1;
};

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
        statement q(h->connection,
                    "SELECT rowid, path, cue_id FROM MEDIA_TABLE WHERE has_child_file = 0");
        while (q.s && sqlite3_step(q.s) == SQLITE_ROW)
            job->library.emplace(column_hash(q.s, 1),
                                 library_song{sqlite3_column_int64(q.s, 0), sqlite3_column_int(q.s, 2)});
    }
    job->next_id = table_max_id(id, id == -1 ? "COLLECT_TABLE" : "m3u_") + 1;
    return job.release();
}

bool qn_song_import_in_library(const qn_song_import* job, const char16_t* path) {
    return job && path && job->library.count(path_hash(path)) != 0;
}

namespace {

struct copied {
    int32_t id;
    int64_t rowid;
    const char16_t* path;
};

constexpr size_t kChunk = 64;  // library rows one copy statement takes

// The statement that copies `rows` library rows, numbered and in order; a row whose path is not
// the entry's after all (a hash shared by two paths) is not copied.
std::string copy_sql(const std::string& table, size_t rows) {
    std::string sql = "INSERT INTO " + table + "(id," + kColumns + ") SELECT v.column1";
    for (const char* c = kColumns; *c;) {
        const char* end = c;
        while (*end && *end != ',') ++end;
        sql += ",m." + std::string(c, end);
        c = *end ? end + 1 : end;
    }
    sql += " FROM (VALUES ";
    for (size_t i = 0; i < rows; ++i) sql += i ? ",(?,?,?)" : "(?,?,?)";
    sql += ") AS v JOIN MEDIA_TABLE AS m ON m.rowid = v.column2 AND m.path = v.column3 ORDER BY "
           "v.column1";
    return sql;
}

// Copies a run of library rows, kChunk at a time through `full` (prepared on first use): the
// rows copied.
int32_t copy_run(sqlite3* db, const std::string& table, const std::vector<copied>& run,
                 std::unique_ptr<statement>& full) {
    int32_t copied_rows = 0;
    for (size_t first = 0; first < run.size(); first += kChunk) {
        const size_t rows = std::min(kChunk, run.size() - first);
        std::unique_ptr<statement> part;
        if (rows == kChunk && !full) full = std::make_unique<statement>(db, copy_sql(table, kChunk));
        if (rows < kChunk) part = std::make_unique<statement>(db, copy_sql(table, rows));
        sqlite3_stmt* q = rows == kChunk ? full->s : part->s;
        if (!q) return copied_rows;
        for (size_t i = 0; i < rows; ++i) {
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

}  // namespace

int32_t qn_song_import_write(qn_song_import* job, const qn_song_import_item* items, int32_t n) {
    if (!job || !items || n <= 0) return 0;
    write_scope scope;
    sqlite3* db = qn_get_music_db_connection();
    statement insert(db, "INSERT INTO " + job->table +
                             " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!insert.s) return 0;
    int32_t added = 0;
    std::vector<copied> run;
    std::unique_ptr<statement> full;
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
        added += copy_run(db, job->table, run, full);
        run.clear();
        if (!item) break;
        const uint64_t key = row_hash(path_hash(item->record->path), item->record->cue_id);
        if (job->present.count(key)) continue;
        auto r = std::make_unique<qn_media_record>(*item->record);
        r->id = job->next_id;
        if (insert_into_all_data_table(insert.s, r.get()) != 0) continue;
        job->present.insert(key);
        ++job->next_id;
        ++added;
    }
    return added;
}

void qn_song_import_end(qn_song_import* job) { delete job; }
