// The incremental part of the library update. Each file read by the scan leaves a stamp (its
// path, size, modification time and duration) in FILE_STAMP_TABLE. When the next update finds
// something changed, the rows and stamps of the last one are set aside in temporary tables
// before its walk; a file the walk meets again with the same size and modification time has its
// rows written anew from them, without being opened. New and changed files are read, and the rows
// of files the walk no longer meets are simply not written again.
//
//   FILE_STAMP_TABLE ──> temp.scan_keep_stamp ┐
//   MEDIA_TABLE ───────> temp.scan_keep ──────┴─ unchanged file ──> MEDIA2_TABLE, names, formats
//
// Rows are only kept when the last update ran with the same settings (the kind of rows a read
// writes, the texts of unknown names, name and duration rules, which files count):
// SCAN_STATE_TABLE holds them. A long file
// (one that a CUE sheet beside it may split) is always read, as is any file without kept rows.
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "musicdb/musicdb.h"
#include "quarn/system/list.h"

namespace {

using namespace qn_musicdb;

constexpr const char* kTag = "qn_scan_keep";
// Raised whenever what a read writes for a file changes (the engine's tag reader, the readers of
// scan_readers.cpp), so that the next update reads every file again instead of keeping rows of
// the older kind. Beside it, the digest of the rows a scan writes for the engine's tag fixtures
// (tests/musicdb/scan_rows_version_test.cpp computes it and fails when it differs): a change of
// the reading shows there, and the version goes up with the new digest. Both are part of the
// stored settings.
constexpr int32_t kRowsVersion = 3;
constexpr const char16_t* kRowsReading = u"b13039962199992a";
// A file longer than this may be split by a CUE sheet beside it (see qn_scan_dispatch).
constexpr int32_t kCueMinimumMs = 480000;

std::atomic<int32_t> g_last_files_read{0};

stmt_ptr prepare(sqlite3* db, const char* sql) {
    stmt_ptr s = prepare_statement(db, sql);
    if (!s) qn_log_error(kTag, "prepare failed: %s\n", sqlite3_errmsg(db));
    return s;
}

// One kept row: the track with its own storage for the texts it points at.
struct kept_row {
    qn_scan_track track{};
    char16_t path[QN_SCAN_PATH_CHARS] = {};
    char16_t name[QN_SCAN_PATH_CHARS] = {};
};

template <int32_t N>
void text16(sqlite3_stmt* s, int32_t column, char16_t (&out)[N]) {
    column_text(s, column, out);
}

void read_row(sqlite3_stmt* s, kept_row* row) {
    qn_scan_track& t = row->track;
    text16(s, 1, row->path);
    text16(s, 2, row->name);
    text16(s, 3, t.album);
    text16(s, 4, t.artist);
    text16(s, 5, t.genre);
    int32_t* const ints[] = {&t.year,       &t.dis_id,   &t.ck_id, &t.has_child_file,
                             &t.begin_time, &t.end_time, &t.cue_id};
    for (int32_t i = 0; i < 7; ++i) *ints[i] = sqlite3_column_int(s, 6 + i);
    t.size = sqlite3_column_int(s, 14);
    t.sample_rate = sqlite3_column_int(s, 15);
    t.bit_rate = sqlite3_column_int(s, 16);
    t.bit = sqlite3_column_int(s, 17);
    t.channel = sqlite3_column_int(s, 18);
    t.format = uint16_t(sqlite3_column_int(s, 19));
    t.quality = sqlite3_column_int(s, 20);
    column_text(s, 21, t.album_pic_path);
    column_text(s, 22, t.lrc_path);
}

}  // namespace

struct qn_scan_keep {
    sqlite3* db = nullptr;
    bool active = false;  // rows of the last update may be kept
    stmt_ptr stamp;       // the stamp of a path set aside
    stmt_ptr rows;        // the rows of a path set aside
};

namespace {

std::u16string signature_of(const qn_scan_state* s) {
    const std::string version = std::to_string(kRowsVersion);
    std::u16string sig =
        u"rows " + std::u16string(version.begin(), version.end()) + u' ' + kRowsReading;
    for (int32_t v : {s->keep_name, s->title_from_tags, s->read_duration, s->deep_metadata,
                      s->mode_bits & 1})
        sig += v ? u"|1" : u"|0";
    qn_unknown_texts* u = qn_music_db_unknown_texts();
    for (const char16_t* text : {u->text, u->album, u->artist, u->genre}) {
        sig += u'|';
        sig += text;
    }
    return sig;
}

std::u16string stored_signature(sqlite3* db) {
    stmt_ptr s = prepare(db, "SELECT signature FROM SCAN_STATE_TABLE");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return {};
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s.get(), 0));
    return text ? std::u16string(text, size_t(sqlite3_column_bytes16(s.get(), 0) / 2))
                : std::u16string();
}

void store_signature(sqlite3* db, const std::u16string& signature) {
    qn_sqlite3_exec(db, "DELETE FROM SCAN_STATE_TABLE");
    stmt_ptr s = prepare(db, "INSERT INTO SCAN_STATE_TABLE(signature) VALUES (?)");
    if (!s) return;
    check_bind(sqlite3_bind_text16(s.get(), 1, signature.data(), int(signature.size() * 2),
                                   SQLITE_TRANSIENT),
               kTag, "signature");
    step_logged(s.get(), kTag);
}

bool exec(sqlite3* db, const char* sql) {
    return exec_logged(db, sql, kTag, "qn_scan_keep_begin", __LINE__,
                       "error!!! func:%s line = %d error code= %s \n") == SQLITE_OK;
}

void store_name(qn_scan_state* s, int32_t kind, const char16_t* text, int32_t id) {
    qn_scan_name_row row{};
    row.id = id;
    int32_t i = 0;
    for (; text[i] && i < 127; ++i) row.name[i] = text[i];
    row.ctime = s->entry_ctime;
    row.mtime = s->entry_mtime;
    int32_t* counter = kind == 9 ? &s->album_rows : kind == 10 ? &s->artist_rows : &s->genre_rows;
    insert_into_music_db_by_kind(&row, kind, counter, nullptr, nullptr);
}

int32_t store_track(qn_scan_state* s, const qn_scan_track& t) {
    int32_t inserted = s->inserted;
    const int32_t r =
        insert_into_music_db_by_kind(&t, 1, &inserted, &s->song_limit, &s->limit_extra);
    s->inserted = inserted;
    return r;
}

// Writes the rows of a kept file as a read of it would have: the same ids, name rows, formats
// and album flags, in the same order.
int32_t write_kept(qn_scan_state* s, std::vector<std::unique_ptr<kept_row>>& rows) {
    int32_t answer = 0;
    if (rows.front()->track.has_child_file == 2) ++s->opened_files;  // the image itself
    for (auto& row : rows) {
        qn_scan_track& t = row->track;
        t.path = row->path;
        t.name = row->name;
        t.ctime = s->entry_ctime;
        t.mtime = s->entry_mtime;
        t.id = ++s->opened_files;
        if (t.has_child_file == 0) {
            int32_t i = 0;
            for (; row->name[i] && i < 259; ++i) s->current_title[i] = row->name[i];
            s->current_title[i] = 0;
            store_name(s, 9, t.album, t.id);
            store_name(s, 10, t.artist, t.id);
            store_name(s, 11, t.genre, t.id);
            qn_scan_update_album_mqa(t.album, (t.quality >> 4) & 1);
            answer = store_track(s, t);
        } else {
            answer = store_track(s, t);
            store_name(s, 9, t.album, t.id);
            store_name(s, 11, t.genre, t.id);
            store_name(s, 10, t.artist, t.id);
        }
        if (answer == 10) break;
    }
    return answer;
}

}  // namespace

void qn_scan_keep_begin(qn_scan_state* s) {
    if (!s) return;
    qn_scan_keep_finish(s);
    auto keep = std::make_unique<qn_scan_keep>();
    keep->db = s->connection;
    sqlite3* db = keep->db;
    if (!db) return;
    db_guard guard;
    const bool same = stored_signature(db) == signature_of(s);
    exec(db, "DROP TABLE IF EXISTS temp.scan_keep; DROP TABLE IF EXISTS temp.scan_keep_stamp");
    if (same) {
        begin_transaction(db);
        keep->active =
            exec(db, "CREATE TEMP TABLE scan_keep AS SELECT * FROM MEDIA_TABLE") &&
            exec(db, "CREATE INDEX temp.scan_keep_path ON scan_keep(path)") &&
            exec(db, "CREATE TEMP TABLE scan_keep_stamp(path TEXT, size INT, mtime INT, "
                     "duration INT, PRIMARY KEY(path))") &&
            exec(db, "INSERT INTO scan_keep_stamp SELECT path,size,mtime,duration FROM "
                     "FILE_STAMP_TABLE");
        commit_transaction(db);
    }
    // The stamps are written anew by this update, for the files it meets.
    exec(db, "DELETE FROM FILE_STAMP_TABLE");
    if (keep->active) {
        keep->stamp = prepare(db, "SELECT size, mtime, duration FROM temp.scan_keep_stamp "
                                  "WHERE path = ?");
        // The ids give the order the rows were written in (a CUE or ISO file's tracks).
        keep->rows = prepare(db,
                             "SELECT id,path,name,album,artist,genre,year,dis_id,ck_id,"
                             "has_child_file,begin_time,end_time,cue_id,character,size,"
                             "sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,"
                             "lrc_path FROM temp.scan_keep WHERE path = ? ORDER BY id");
        keep->active = keep->stamp && keep->rows;
    }
    s->keep = keep.release();
}

int32_t qn_scan_keep_file(qn_scan_state* s, int32_t* answer) {
    if (!s || !s->keep || !s->keep->active || s->walk_mode != 0) return 0;
    qn_scan_keep* keep = s->keep;
    std::vector<std::unique_ptr<kept_row>> rows;
    int64_t duration = -1;
    {
        db_guard guard;
        sqlite3_stmt* stamp = keep->stamp.get();
        bind_text16(stamp, 1, s->path, QN_SCAN_PATH_CHARS, kTag, "path");
        bool same = false;
        if (sqlite3_step(stamp) == SQLITE_ROW) {
            duration = sqlite3_column_int64(stamp, 2);
            same = sqlite3_column_int64(stamp, 0) == s->entry_size &&
                   sqlite3_column_int64(stamp, 1) == s->entry_mtime && duration <= kCueMinimumMs;
        }
        sqlite3_reset(stamp);
        sqlite3_clear_bindings(stamp);
        if (!same) return 0;
        sqlite3_stmt* select = keep->rows.get();
        bind_text16(select, 1, s->path, QN_SCAN_PATH_CHARS, kTag, "path");
        while (sqlite3_step(select) == SQLITE_ROW) {
            auto row = std::make_unique<kept_row>();
            read_row(select, row.get());
            rows.push_back(std::move(row));
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
    }
    // Nothing set aside (the row was removed, the song limit was met) or rows only a read
    // makes: read the file.
    if (rows.empty()) return 0;
    const int32_t kind = rows.front()->track.has_child_file;
    for (const auto& row : rows)
        if (row->track.has_child_file != kind || (kind != 0 && kind != 2) ||
            (kind == 0 && rows.size() != 1))
            return 0;
    ++s->kept_files;
    qn_scan_keep_stamp(s, duration);
    *answer = write_kept(s, rows);
    return 1;
}

void qn_scan_keep_each_stamp(qn_scan_state* s,
                             const std::function<void(const char16_t*, int64_t, int64_t)>& each) {
    if (!s || !s->keep || !s->keep->active || s->walk_mode != 0) return;
    db_guard guard;
    const std::string sql =
        "SELECT path, size, mtime FROM temp.scan_keep_stamp WHERE duration <= " +
        std::to_string(kCueMinimumMs);
    stmt_ptr st = prepare(s->keep->db, sql.c_str());
    while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
        const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(st.get(), 0));
        if (path) each(path, sqlite3_column_int64(st.get(), 1), sqlite3_column_int64(st.get(), 2));
    }
}

void qn_scan_keep_stamp(qn_scan_state* s, int64_t duration) {
    if (!s || s->walk_mode != 0) return;
    db_guard guard;
    sqlite3_stmt* st = stmt(QN_SQL_FILE_STAMP_INSERT);
    if (!st) return;
    bind_text16(st, 1, s->path, QN_SCAN_PATH_CHARS, kTag, "path");
    sqlite3_bind_int64(st, 2, s->entry_size);
    sqlite3_bind_int64(st, 3, s->entry_mtime);
    sqlite3_bind_int64(st, 4, duration);
    step_logged(st, kTag);
    sqlite3_clear_bindings(st);
}

void qn_scan_keep_end(qn_scan_state* s) {
    if (!s || !s->keep) return;
    sqlite3* db = s->keep->db;
    qn_scan_keep_finish(s);
    db_guard guard;
    if (db && db == qn_get_music_db_connection()) store_signature(db, signature_of(s));
    g_last_files_read = s->read_files;
    qn_log_info(kTag, "library update: %d files read, %d kept, %d failed\n", s->read_files,
                s->kept_files, s->failed_files);
}

void qn_scan_keep_finish(qn_scan_state* s) {
    if (!s || !s->keep) return;
    qn_scan_keep* keep = s->keep;
    s->keep = nullptr;
    db_guard guard;
    keep->stamp.reset();
    keep->rows.reset();
    if (keep->db && keep->db == qn_get_music_db_connection())
        qn_sqlite3_exec(keep->db,
                        "DROP TABLE IF EXISTS temp.scan_keep; DROP TABLE IF EXISTS "
                        "temp.scan_keep_stamp");
    delete keep;
}

int32_t qn_scan_last_files_read(void) { return g_last_files_read.load(); }

int32_t qn_scan_rows_version(void) { return kRowsVersion; }

const char16_t* qn_scan_rows_reading(void) { return kRowsReading; }

// ---- The unchanged library -------------------------------------------------------------------
// An update whose settings and listing (every entry the walk lists, with its size and times)
// are those of the last complete update writes nothing: a full read would give the very rows the
// tables hold. The stored listing is forgotten by any write to the tables such an update would
// make again (a song removed from the library, say), through temporary triggers of the
// connection that the update itself drops while it writes.

namespace {

constexpr const char* kWatchedTables[] = {
    "MEDIA_TABLE",   "ALBUM_TABLE",  "ARTIST_TABLE",  "GENRE_TABLE",      "COUNT_TABLE",
    "FORMAT_TABLE",  "CTIME_TABLE",  "MTIME_TABLE",   "M3U_TABLE",        "ALBUM2_TABLE",
    "ARTIST2_TABLE", "GENRE2_TABLE", "FORMAT2_TABLE", "FILE_STAMP_TABLE", "SCAN_STATE_TABLE",
};
constexpr const char* kWatchedEvents[] = {"INSERT", "UPDATE", "DELETE"};
// The mark a write to the work table leaves beside the stored listing.
constexpr const char* kWorkAltered = "work table altered";

std::string utf8_of(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {  // the settings texts are BMP; a lone surrogate becomes '?'
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c < 0xE000) {
            out += '?';
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string qn_scan_settings_of(const qn_scan_state* s) {
    if (!s) return {};
    db_guard guard;
    std::string out = "listing 1|" + utf8_of(signature_of(s));
    for (int32_t v : {s->song_limit, s->limit_extra, s->media_order, s->import_playlists,
                      s->mode_bits, s->drop_cue_covered})
        out += '|' + std::to_string(v);
    const int32_t roots = s->roots ? qn_list_get_count(s->roots) : 0;
    for (int32_t i = 0; i < roots; ++i)
        if (const auto* root = static_cast<const char16_t*>(qn_list_get(s->roots, i)))
            out += '|' + utf8_of(root);
    return out;
}

std::string qn_scan_stored_listing(sqlite3* db) {
    if (!db) return {};
    db_guard guard;
    stmt_ptr s = prepare(db, "SELECT digest FROM SCAN_LISTING_TABLE WHERE digest != ?");
    if (!s) return {};
    sqlite3_bind_text(s.get(), 1, kWorkAltered, -1, SQLITE_STATIC);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    return text ? std::string(text, size_t(sqlite3_column_bytes(s.get(), 0))) : std::string();
}

void qn_scan_store_listing(sqlite3* db, const std::string& listing) {
    if (!db) return;
    db_guard guard;
    qn_sqlite3_exec(db, "DELETE FROM SCAN_LISTING_TABLE");
    if (listing.empty()) return;
    stmt_ptr s = prepare(db, "INSERT INTO SCAN_LISTING_TABLE(digest) VALUES (?)");
    if (!s) return;
    check_bind(sqlite3_bind_text(s.get(), 1, listing.data(), int(listing.size()), SQLITE_TRANSIENT),
               kTag, "digest");
    step_logged(s.get(), kTag);
}

void qn_scan_watch_library(sqlite3* db, int32_t on) {
    if (!db) return;
    db_guard guard;
    std::string sql;
    auto watch = [&](const std::string& table, const std::string& action) {
        for (const char* event : kWatchedEvents) {
            const std::string name = "qn_watch_" + table + "_" + event;
            if (on)
                sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + name + " AFTER " + event + " ON " +
                       table + " BEGIN " + action + "; END;";
            else
                sql += "DROP TRIGGER IF EXISTS temp." + name + ";";
        }
    };
    for (const char* table : kWatchedTables) watch(table, "DELETE FROM SCAN_LISTING_TABLE");
    // The work table is the folder lists' too: their writes only mark it for the next update.
    watch("MEDIA2_TABLE", std::string("INSERT INTO SCAN_LISTING_TABLE(digest) SELECT '") +
                              kWorkAltered +
                              "' WHERE NOT EXISTS (SELECT 1 FROM "
                              "SCAN_LISTING_TABLE WHERE digest = '" +
                              kWorkAltered + "')");
    exec_logged(db, sql.c_str(), kTag, "qn_scan_watch_library", __LINE__,
                "error!!! func:%s line = %d error code= %s \n");
}

int32_t qn_scan_work_altered(sqlite3* db) {
    if (!db) return 1;
    db_guard guard;
    stmt_ptr s = prepare(db, "SELECT 1 FROM SCAN_LISTING_TABLE WHERE digest = ?");
    if (!s) return 1;
    sqlite3_bind_text(s.get(), 1, kWorkAltered, -1, SQLITE_STATIC);
    return sqlite3_step(s.get()) == SQLITE_ROW ? 1 : 0;
}

void qn_scan_keep_unchanged(qn_scan_state* s) {
    if (!s) return;
    int32_t files = 0;
    {
        db_guard guard;
        if (stmt_ptr q = prepare(s->connection, "SELECT COUNT(*) FROM FILE_STAMP_TABLE");
            q && sqlite3_step(q.get()) == SQLITE_ROW)
            files = sqlite3_column_int(q.get(), 0);
    }
    s->kept_files = files;
    g_last_files_read = 0;
    qn_log_info(kTag, "library update: 0 files read, %d kept, 0 failed (library unchanged)\n",
                files);
}

void qn_scan_keep_diffed(qn_scan_state* s) {
    if (!s) return;
    g_last_files_read = s->read_files;
    qn_log_info(kTag, "library update: %d files read, %d kept, %d failed (changed files only)\n",
                s->read_files, s->kept_files, s->failed_files);
}

void qn_scan_keep_patched(qn_scan_state* s) {
    if (!s) return;
    g_last_files_read = s->read_files;
    qn_log_info(kTag, "library update: %d files read, %d kept, %d failed (rows changed in place)\n",
                s->read_files, s->kept_files, s->failed_files);
}
