// A library update after a few audio files changed in place (a new modification time, a touch,
// a file copied over itself): when the listing's shape (every folder and entry, and the sizes
// and times of every file but the audio files) is that of the last complete update, the files
// whose size or times differ from their stamps are read again, each inside a savepoint that is
// rolled back, and the rows the read would write are compared with the rows the file has. When
// they agree but for their times, only the times change: of the file's rows, of the name rows
// those rows made, of the work table's rows (made again from the library table when a folder
// list used it since), of the stamps; and the orders by time are made again. This is what a
// walk of every file would write, without writing the other rows anew. At the song limit the
// reads get the room the walk would leave them, and files past the first one over the limit
// are not the walk's. Any other change (a row that differs, a new or vanished entry, too many
// changed files) leaves the tables untouched for the full walk.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "musicdb/list_tables.h"
#include "musicdb/musicdb.h"

struct qn_scan_listed {
    struct file {
        std::u16string path, name;
        int64_t size, ctime, mtime;
    };
    std::vector<file> files;
};

qn_scan_listed* qn_scan_listed_create(void) { return new qn_scan_listed; }

void qn_scan_listed_destroy(qn_scan_listed* listed) { delete listed; }

void qn_scan_listed_add(qn_scan_listed* listed, const char16_t* path, const char16_t* name,
                        int64_t size, int64_t ctime, int64_t mtime) {
    if (listed && path && name) listed->files.push_back({path, name, size, ctime, mtime});
}

namespace {

using namespace qn_musicdb;

constexpr const char* kTag = "qn_scan_patch";
// More changed files than this, or than an eighth of the files (and 16), go to the full walk.
constexpr size_t kMostChanged = 2000;
// Ids the reads inside the savepoint give their rows, far from the library's own.
constexpr int32_t kScratchIds = 1000000000;
// The columns a read decides, all but the id and the times.
constexpr const char* kReadColumns =
    "path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,begin_time,end_time,cue_id,"
    "character,size,sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,lrc_path,"
    "track_gain,track_peak";

// A row's values as bytes that compare equal exactly when the values do.
std::string row_bytes(sqlite3_stmt* s) {
    std::string out;
    for (int32_t c = 0; c < sqlite3_column_count(s); ++c) {
        const int32_t type = sqlite3_column_type(s, c);
        out += char('0' + type);
        if (type == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(s, c);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        } else if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(s, c);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        } else if (type != SQLITE_NULL) {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s, c));
            const int32_t n = sqlite3_column_bytes(s, c);
            out += std::to_string(n) + ':';
            if (p) out.append(p, size_t(n));
        }
        out += '|';
    }
    return out;
}

std::u16string text16(sqlite3_stmt* s, int32_t column) {
    const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
    return t ? std::u16string(t) : std::u16string();  // up to the stored terminator
}

template <int32_t N>
void copy_text(char16_t (&out)[N], const std::u16string& text) {
    size_t i = 0;
    for (; i < text.size() && i + 1 < size_t(N); ++i) out[i] = text[i];
    out[i] = 0;
}

struct stamp {
    int64_t size = 0, mtime = 0, duration = -1;
};

// A library file's rows: their rowids and ids in id order, and the entry's creation time.
struct file_rows {
    std::vector<int64_t> rowids;
    std::vector<int32_t> ids;
    int32_t ctime = 0;
};

// A changed file as a read of it found it.
struct reread {
    const qn_scan_listed::file* file;
    const file_rows* rows;  // null: the file has none
    bool stamped = false;
    stamp new_stamp;
    int32_t room = -1;  // rows the song limit leaves the read; -1 no limit near
};

bool exec(sqlite3* db, const char* sql) {
    return exec_logged(db, sql, kTag, "qn_scan_patch", __LINE__,
                       "error!!! func:%s line = %d error code= %s \n") == SQLITE_OK;
}

std::vector<std::string> rows_of(stmt_ptr& select) {
    std::vector<std::string> rows;
    while (sqlite3_step(select.get()) == SQLITE_ROW) rows.push_back(row_bytes(select.get()));
    return rows;
}

// The statements the reads use, prepared once.
struct patch_statements {
    stmt_ptr last_rowid, fresh_rows, new_stamp, own_row, savepoint, undo, release;
    explicit patch_statements(sqlite3* db)
        : last_rowid(prepare_statement(db, "SELECT max(rowid) FROM MEDIA2_TABLE")),
          fresh_rows(
              prepare_statement(db, std::string("SELECT ") + kReadColumns +
                                        " FROM MEDIA2_TABLE WHERE rowid > ? ORDER BY rowid")),
          new_stamp(prepare_statement(
              db, "SELECT size, mtime, duration FROM FILE_STAMP_TABLE WHERE path = ?")),
          own_row(prepare_statement(
              db, std::string("SELECT ") + kReadColumns + " FROM MEDIA_TABLE WHERE rowid = ?")),
          savepoint(prepare_statement(db, "SAVEPOINT qn_scan_patch")),
          undo(prepare_statement(db, "ROLLBACK TO qn_scan_patch")),
          release(prepare_statement(db, "RELEASE qn_scan_patch")) {}
    bool ready() const {
        return last_rowid && fresh_rows && new_stamp && own_row && savepoint && undo && release;
    }
};

bool step_done(stmt_ptr& s) {
    const int32_t step = sqlite3_step(s.get());
    sqlite3_reset(s.get());
    return step == SQLITE_DONE;
}

// Reads the file as the walk would, inside a savepoint rolled back after: the rows the read
// wrote and the stamp it left. False when the database refused the savepoint.
bool read_again(qn_scan_state* s, patch_statements& q, reread* r, std::vector<std::string>* rows) {
    if (!step_done(q.savepoint)) return false;
    int64_t last_rowid = 0;
    if (sqlite3_step(q.last_rowid.get()) == SQLITE_ROW)
        last_rowid = sqlite3_column_int64(q.last_rowid.get(), 0);
    sqlite3_reset(q.last_rowid.get());
    const int32_t opened = s->opened_files, inserted = s->inserted, albums = s->album_rows,
                  artists = s->artist_rows, genres = s->genre_rows, extra = s->limit_extra;
    const qn_scan_listed::file& f = *r->file;
    copy_text(s->path, f.path);
    copy_text(s->name, f.name);
    s->kind = QN_SCAN_KIND_AUDIO;
    s->entry_size = f.size;
    s->entry_ctime = f.ctime;
    s->entry_mtime = f.mtime;
    s->opened_files = kScratchIds;
    s->inserted = r->room < 0 ? 0 : std::max(0, s->song_limit - r->room);
    qn_scan_open_file("file", s->path, s);
    sqlite3_bind_int64(q.fresh_rows.get(), 1, last_rowid);
    *rows = rows_of(q.fresh_rows);
    sqlite3_reset(q.fresh_rows.get());
    bind_text16(q.new_stamp.get(), 1, s->path, QN_SCAN_PATH_CHARS, kTag, "path");
    if (sqlite3_step(q.new_stamp.get()) == SQLITE_ROW) {
        r->new_stamp = {sqlite3_column_int64(q.new_stamp.get(), 0),
                        sqlite3_column_int64(q.new_stamp.get(), 1),
                        sqlite3_column_int64(q.new_stamp.get(), 2)};
        r->stamped = r->new_stamp.size == f.size && r->new_stamp.mtime == f.mtime;
    }
    sqlite3_reset(q.new_stamp.get());
    sqlite3_clear_bindings(q.new_stamp.get());
    const bool undone = step_done(q.undo) && step_done(q.release);
    s->opened_files = opened;
    s->inserted = inserted;
    s->album_rows = albums;
    s->artist_rows = artists;
    s->genre_rows = genres;
    s->limit_extra = extra;
    return undone;
}

}  // namespace

int32_t qn_scan_patch(qn_scan_state* s) {
    if (!s || !s->listed || !s->connection || s->walk_mode != 0) return 0;
    sqlite3* db = s->connection;
    db_guard guard;
    const std::vector<qn_scan_listed::file>& files = s->listed->files;

    // The library's rows by file, and the stamps.
    std::unordered_map<std::u16string, file_rows> library;
    int32_t songs = 0;
    {
        stmt_ptr q =
            prepare_statement(db, "SELECT path, ctime, id, rowid FROM MEDIA_TABLE ORDER BY id");
        if (!q) return 0;
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            file_rows& r = library[text16(q.get(), 0)];
            r.ctime = sqlite3_column_int(q.get(), 1);
            r.ids.push_back(sqlite3_column_int(q.get(), 2));
            r.rowids.push_back(sqlite3_column_int64(q.get(), 3));
            ++songs;
        }
    }
    std::unordered_map<std::u16string, stamp> stamps;
    {
        stmt_ptr q = prepare_statement(db, "SELECT path, size, mtime FROM FILE_STAMP_TABLE");
        if (!q) return 0;
        while (sqlite3_step(q.get()) == SQLITE_ROW)
            stamps[text16(q.get(), 0)] = {sqlite3_column_int64(q.get(), 1),
                                          sqlite3_column_int64(q.get(), 2), -1};
    }

    // A library at its song limit: the walk stopped at the first file past it (which it read
    // and stamped, writing no row), and never met the files after.
    const bool at_limit = songs >= s->song_limit;
    size_t walked = files.size(), past_limit = files.size();
    if (at_limit) {
        size_t last = files.size();
        for (size_t i = 0; i < files.size(); ++i)
            if (library.count(files[i].path)) last = i;
        if (last == files.size()) return 0;
        past_limit = last + 1;
        walked = std::min(files.size(), last + 2);
    }
    std::vector<reread> changed;
    for (size_t i = 0; i < walked; ++i) {
        const qn_scan_listed::file& f = files[i];
        const auto st = stamps.find(f.path);
        const auto rows = library.find(f.path);
        const file_rows* own = rows == library.end() ? nullptr : &rows->second;
        const bool same = st != stamps.end() && st->second.size == f.size &&
                          st->second.mtime == f.mtime && (!own || own->ctime == int32_t(f.ctime));
        // At the limit a read finds room for one row more than the file has, so a file that
        // now makes more rows shows it; the file past the limit finds none.
        const int32_t room = !at_limit         ? -1
                             : i == past_limit ? 0
                                               : int32_t(own ? own->ids.size() + 1 : 1);
        if (!same) changed.push_back({&f, own, false, {}, room});
    }
    if (changed.empty() && !at_limit) return 0;  // at the limit: only files past it changed
    if (changed.size() > kMostChanged || changed.size() > std::max<size_t>(16, files.size() / 8))
        return 0;

    // Each changed file read again: its rows must be the ones it has, but for the times.
    const int32_t failed_before = s->failed_files;
    s->read_files = 0;
    patch_statements q(db);
    if (!q.ready()) return 0;
    for (reread& r : changed) {
        std::vector<std::string> fresh;
        if (!read_again(s, q, &r, &fresh)) return 0;
        std::vector<std::string> own;
        if (r.rows) {
            for (int64_t rowid : r.rows->rowids) {
                sqlite3_bind_int64(q.own_row.get(), 1, rowid);
                for (std::string& row : rows_of(q.own_row)) own.push_back(std::move(row));
                sqlite3_reset(q.own_row.get());
            }
        }
        if (fresh != own || (!fresh.empty() && !r.stamped)) {
            s->failed_files = failed_before;
            return 0;
        }
    }

    // The new times, by id, for every table that holds rows of these files.
    if (!exec(db,
              "DROP TABLE IF EXISTS temp.scan_patch; CREATE TEMP TABLE scan_patch(id "
              "INTEGER PRIMARY KEY, ctime INT, mtime INT)"))
        return 0;
    {
        stmt_ptr add = prepare_statement(db, "INSERT INTO temp.scan_patch VALUES (?,?,?)");
        if (!add) return 0;
        for (const reread& r : changed) {
            if (!r.rows) continue;
            for (int32_t id : r.rows->ids) {
                sqlite3_bind_int(add.get(), 1, id);
                sqlite3_bind_int(add.get(), 2, int32_t(r.file->ctime));
                sqlite3_bind_int(add.get(), 3, int32_t(r.file->mtime));
                step_logged(add.get(), kTag);
            }
        }
    }
    // The work table is written in place unless a folder list used it since the last update;
    // then it is made again from the library table below.
    const bool work_altered = qn_scan_work_altered(db);
    for (const char* table : {"MEDIA_TABLE", "MEDIA2_TABLE", "ALBUM2_TABLE", "ARTIST2_TABLE",
                              "GENRE2_TABLE", "ALBUM_TABLE", "ARTIST_TABLE", "GENRE_TABLE"}) {
        if (work_altered && std::string_view(table) == "MEDIA2_TABLE") continue;
        const std::string sql = std::string("UPDATE ") + table +
                                " SET ctime = p.ctime, mtime = p.mtime FROM temp.scan_patch "
                                "AS p WHERE " +
                                table + ".id = p.id";
        exec(db, sql.c_str());
    }
    exec(db, "DROP TABLE IF EXISTS temp.scan_patch");
    // The stamps, as the reads left them.
    if (sqlite3_stmt* st = stmt(QN_SQL_FILE_STAMP_INSERT)) {
        for (const reread& r : changed) {
            if (!r.stamped) continue;
            char16_t path[QN_SCAN_PATH_CHARS];
            copy_text(path, r.file->path);
            bind_text16(st, 1, path, QN_SCAN_PATH_CHARS, kTag, "path");
            sqlite3_bind_int64(st, 2, r.new_stamp.size);
            sqlite3_bind_int64(st, 3, r.new_stamp.mtime);
            sqlite3_bind_int64(st, 4, r.new_stamp.duration);
            step_logged(st, kTag);
            sqlite3_clear_bindings(st);
        }
    }
    // What the merge makes from the rows: the work table in walk (id) order, the time orders,
    // the lists' scratch tables emptied, the lists dropped.
    if (work_altered)
        exec(db,
             "DELETE FROM MEDIA2_TABLE; INSERT INTO MEDIA2_TABLE SELECT * FROM MEDIA_TABLE "
             "ORDER BY id");
    exec(db,
         "DELETE FROM CTIME_TABLE; DELETE FROM MTIME_TABLE; "
         "DELETE FROM MEDIA3_TABLE; DELETE FROM COLLECT_OPERATE_TABLE; "
         "DELETE FROM SEARCH_TABLE; DELETE FROM SORT_TABLE");
    int32_t order = 0;
    insert_into_music_db_by_kind(&order, 16, nullptr, nullptr, nullptr);
    insert_into_music_db_by_kind(&order, 17, nullptr, nullptr, nullptr);
    qn_drop_list_tables_except(u"");
    qn_drop_all_list_tables();
    s->inserted = songs;
    s->kept_files = int32_t(files.size() - changed.size());
    return 1;
}
