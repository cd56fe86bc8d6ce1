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
// changed files) leaves the tables untouched for the full walk; a stop asked between two reads
// leaves them untouched too, and ends the update.
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "musicdb/list_tables.h"
#include "musicdb/musicdb.h"
#include "musicdb/pinyin_compare.h"

struct qn_scan_listed {
    struct file {
        std::u16string path, name;
        int64_t size, ctime, mtime;
        int32_t kind;
    };
    std::vector<file> files;
};

qn_scan_listed* qn_scan_listed_create(void) { return new qn_scan_listed; }

void qn_scan_listed_destroy(qn_scan_listed* listed) { delete listed; }

void qn_scan_listed_add(qn_scan_listed* listed, int32_t kind, const char16_t* path,
                        const char16_t* name, int64_t size, int64_t ctime, int64_t mtime) {
    if (listed && path && name) listed->files.push_back({path, name, size, ctime, mtime, kind});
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

// The walk's state as it stands at a listed audio file, for the file's read.
void read_from(qn_scan_state* s, const qn_scan_listed::file& f) {
    copy_text(s->path, f.path);
    copy_text(s->name, f.name);
    s->kind = QN_SCAN_KIND_AUDIO;
    s->entry_size = f.size;
    s->entry_ctime = f.ctime;
    s->entry_mtime = f.mtime;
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
    read_from(s, f);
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
    std::vector<qn_scan_listed::file> files;
    for (const qn_scan_listed::file& f : s->listed->files)
        if (f.kind == QN_SCAN_KIND_AUDIO) files.push_back(f);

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
        // A stop is heard before each read, as the walk hears it: nothing was written yet.
        if (s->break_flag || (s->callbacks.should_break && s->callbacks.should_break(0) == 1)) {
            s->failed_files = failed_before;
            return -1;
        }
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

// ---- Files added, removed, renamed or changed ------------------------------------------------
// When the listing's frame (every file but the audio files, with its folder, size and times) is
// that of the last complete update, the walk would meet the same playlists and images, and only
// some audio files differ. An id is a song's place in the walk and a row's place in the library
// table is its place in name order, so a file added or removed moves the ids and places of the
// songs after it: the rows before the first change stay as they are, the kept songs after it
// are copied with their new ids in one statement, and only the files that differ are read. The
// name order comes from merging the songs read into the kept ones (as the merge's stable sort
// orders them: by name, then walk order), the name rows and formats from one pass over the work
// table (what the walk's inserts and count raises leave: the first song's spelling, id and
// times, the count, an album's MQA flag when all its songs have it), and a playlist takes the id
// of the song before it. Taken only for plain songs: a library with CUE tracks, image tracks or
// long files (that a sheet may come to split), one near its song limit, and changes of more than
// an eighth of the files go to the full walk.

namespace {

constexpr int32_t kCueMinimumMs = 480000;

// A row of the library table, in its order.
struct library_row {
    int64_t rowid = 0;
    int32_t id = 0, ctime = 0;
    int32_t new_id = 0;   // 0: gone or read again
    std::u16string name;  // as stored, with its terminator
};

struct stamp_entry {
    stamp st;
    bool keep = false;  // a kept file's
};

int64_t single_value(sqlite3* db, const char* sql) {
    stmt_ptr q = prepare_statement(db, sql);
    if (!q || sqlite3_step(q.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(q.get(), 0);
}

std::u16string stored_text(sqlite3_stmt* q, int32_t column) {
    const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(q, column));
    return t ? std::u16string(t, size_t(sqlite3_column_bytes16(q, column)) / 2) : std::u16string();
}

int32_t name_order(const std::u16string& a, const std::u16string& b) {
    return qn_pinyin_collate(nullptr, int(a.size() * 2), a.data(), int(b.size() * 2), b.data());
}

// One name row as the walk's inserts leave it.
struct name_group {
    std::u16string text;
    int32_t id = 0, ctime = 0, mtime = 0, count = 0;
    bool mqa = true;
};

struct name_groups {
    std::vector<name_group> rows;
    std::unordered_map<std::u16string, size_t> by_key;  // the text, ASCII folded (NOCASE)
    void add(const std::u16string& text, int32_t id, int32_t ctime, int32_t mtime, bool mqa) {
        std::u16string key = text;
        for (char16_t& c : key)
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        const auto [it, added] = by_key.emplace(std::move(key), rows.size());
        if (added) rows.push_back({text, id, ctime, mtime, 0, true});
        name_group& g = rows[it->second];
        ++g.count;
        g.mqa = g.mqa && mqa;
    }
};

bool write_name_rows(sqlite3* db, const char* table, const char* column, const name_groups& groups,
                     bool album) {
    const std::string c = column;
    const std::string insert = "INSERT INTO " + std::string(table) + "(" + c +
                               ", id, character, cn, ctime, mtime" + (album ? ", mqa" : "") +
                               ") VALUES (?,?,?,?,?,?" + (album ? ",?" : "") + ")";
    if (!exec(db, (std::string("DELETE FROM ") + table).c_str())) return false;
    stmt_ptr add = prepare_statement(db, insert);
    if (!add) return false;
    for (const name_group& g : groups.rows) {
        sqlite3_bind_text16(add.get(), 1, g.text.data(), int(g.text.size() * 2), SQLITE_STATIC);
        sqlite3_bind_int(add.get(), 2, g.id);
        const char16_t letter = qn_get_index_letter(g.text.c_str());
        sqlite3_bind_text16(add.get(), 3, &letter, 2, SQLITE_TRANSIENT);
        sqlite3_bind_int(add.get(), 4, g.count);
        sqlite3_bind_int(add.get(), 5, g.ctime);
        sqlite3_bind_int(add.get(), 6, g.mtime);
        if (album) sqlite3_bind_int(add.get(), 7, g.mqa ? 1 : 0);
        if (sqlite3_step(add.get()) != SQLITE_DONE) return false;
        sqlite3_reset(add.get());
    }
    return true;
}

// The name rows and formats of the work table, in one pass in walk order, then of the song
// the song limit left out (temp.scan_past): the walk makes its name rows and format before its
// row is refused.
bool make_name_rows(sqlite3* db) {
    name_groups albums, artists, genres;
    struct format {
        std::u16string ext;
        int32_t id;
    };
    std::vector<format> formats;
    for (const char* sql : {"SELECT id, path, album, artist, genre, ctime, mtime, quality FROM "
                            "MEDIA2_TABLE ORDER BY rowid",
                            "SELECT id, path, album, artist, genre, ctime, mtime, quality FROM "
                            "temp.scan_past"}) {
        stmt_ptr q = prepare_statement(db, sql);
        if (!q) return false;
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            const int32_t id = sqlite3_column_int(q.get(), 0);
            const int32_t ctime = sqlite3_column_int(q.get(), 5),
                          mtime = sqlite3_column_int(q.get(), 6);
            const bool mqa = (sqlite3_column_int(q.get(), 7) >> 4) & 1;
            albums.add(stored_text(q.get(), 2), id, ctime, mtime, mqa);
            artists.add(stored_text(q.get(), 3), id, ctime, mtime, mqa);
            genres.add(stored_text(q.get(), 4), id, ctime, mtime, mqa);
            const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(q.get(), 1));
            if (!path) continue;
            int32_t dot = -1;
            for (int32_t i = 0; path[i]; ++i)
                if (path[i] == u'.') dot = i;
            if (dot < 0) continue;
            std::u16string ext;
            for (int32_t n = 0; n < 7 && path[dot + 1 + n]; ++n) {
                const char16_t ch = path[dot + 1 + n];
                ext += ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
            }
            if (std::none_of(formats.begin(), formats.end(),
                             [&](const format& f) { return f.ext == ext; }))
                formats.push_back({std::move(ext), id});
        }
    }
    if (!write_name_rows(db, "ALBUM2_TABLE", "album", albums, true) ||
        !write_name_rows(db, "ARTIST2_TABLE", "artist", artists, false) ||
        !write_name_rows(db, "GENRE2_TABLE", "genre", genres, false) ||
        !exec(db, "DELETE FROM FORMAT2_TABLE"))
        return false;
    stmt_ptr add = prepare_statement(
        db, "INSERT INTO FORMAT2_TABLE (id, format, character, cn) VALUES (?,?,?,1)");
    if (!add) return false;
    for (const format& f : formats) {
        sqlite3_bind_int(add.get(), 1, f.id);
        sqlite3_bind_text16(add.get(), 2, f.ext.data(), int(f.ext.size() * 2), SQLITE_STATIC);
        const char16_t letter = qn_get_index_letter(f.ext.c_str());
        sqlite3_bind_text16(add.get(), 3, &letter, 2, SQLITE_TRANSIENT);
        if (sqlite3_step(add.get()) != SQLITE_DONE) return false;
        sqlite3_reset(add.get());
    }
    return true;
}

enum class diff_answer { done, full, stopped };

diff_answer apply_diff(qn_scan_state* s, sqlite3* db) {
    if ((s->mode_bits & 2) || !s->listed) return diff_answer::full;
    const std::vector<qn_scan_listed::file>& entries = s->listed->files;
    for (const qn_scan_listed::file& f : entries)
        if (f.kind == QN_SCAN_KIND_ISO && (s->mode_bits & 1)) return diff_answer::full;
    if (single_value(db, "SELECT count(*) FROM MEDIA_TABLE WHERE has_child_file != 0") != 0)
        return diff_answer::full;

    // The library table in its order, and the stamps.
    std::vector<library_row> rows;
    std::unordered_map<std::u16string, size_t> row_of;
    {
        stmt_ptr q = prepare_statement(
            db, "SELECT rowid, id, ctime, path, name FROM MEDIA_TABLE ORDER BY rowid");
        if (!q) return diff_answer::full;
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            library_row r;
            r.rowid = sqlite3_column_int64(q.get(), 0);
            r.id = sqlite3_column_int(q.get(), 1);
            r.ctime = sqlite3_column_int(q.get(), 2);
            r.name = stored_text(q.get(), 4);
            if (!row_of.emplace(text16(q.get(), 3), rows.size()).second)
                return diff_answer::full;  // one row for each file
            rows.push_back(std::move(r));
        }
    }
    std::unordered_map<std::u16string, stamp_entry> stamps;
    {
        stmt_ptr q =
            prepare_statement(db, "SELECT path, size, mtime, duration FROM FILE_STAMP_TABLE");
        if (!q) return diff_answer::full;
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            const stamp st{sqlite3_column_int64(q.get(), 1), sqlite3_column_int64(q.get(), 2),
                           sqlite3_column_int64(q.get(), 3)};
            if (st.duration > kCueMinimumMs) return diff_answer::full;
            stamps[text16(q.get(), 0)].st = st;
        }
    }

    // What the walk does with each entry: keep a song (its row's index), read a file (-1) or
    // meet a playlist. The rows of the walk's unchanged beginning stay in the work table.
    std::vector<int64_t> plan(entries.size(), -1);
    size_t audio = 0, reads = 0, kept = 0;
    int32_t last_kept_id = 0, prefix = 0;
    bool in_prefix = !qn_scan_work_altered(db);
    for (size_t i = 0; i < entries.size(); ++i) {
        const qn_scan_listed::file& f = entries[i];
        if (f.kind != QN_SCAN_KIND_AUDIO) continue;
        ++audio;
        const auto row = row_of.find(f.path);
        const auto st = stamps.find(f.path);
        const bool keep = row != row_of.end() && st != stamps.end() &&
                          st->second.st.size == f.size && st->second.st.mtime == f.mtime &&
                          rows[row->second].ctime == int32_t(f.ctime);
        if (!keep) {
            ++reads;
            in_prefix = false;
            continue;
        }
        library_row& r = rows[row->second];
        // The kept songs keep their order among themselves (the name order relies on it).
        if (r.id <= last_kept_id) return diff_answer::full;
        last_kept_id = r.id;
        r.new_id = int32_t(++kept);  // for now its place among the kept songs
        st->second.keep = true;
        plan[i] = int64_t(row->second);
        if (in_prefix && r.id == prefix + 1)
            ++prefix;
        else
            in_prefix = false;
    }
    size_t vanished = 0;
    for (const library_row& r : rows) vanished += r.new_id == 0;
    const size_t changed = reads + vanished;
    // Past the song limit the walk stops at the first song that does not fit; a limit that
    // grows once when met is left to the walk.
    const int32_t limit = std::max(0, s->song_limit);
    if (changed == 0 || changed > kMostChanged || changed > std::max<size_t>(16, audio / 8) ||
        (kept + reads > size_t(limit) && s->limit_extra != 0))
        return diff_answer::full;
    // Rows are deleted one by one, a whole table at once: a short beginning is not kept.
    if (size_t(prefix) < audio / 4) prefix = 0;
    if (prefix > 0 && single_value(db, ("SELECT count(*) FROM MEDIA2_TABLE WHERE rowid <= " +
                                        std::to_string(prefix) + " AND id = rowid")
                                           .c_str()) != prefix)
        prefix = 0;

    // The stamps of every file but the kept ones: gone from the drive, or read again below
    // (which stamps it anew unless the read fails).
    {
        stmt_ptr drop = prepare_statement(db, "DELETE FROM FILE_STAMP_TABLE WHERE path = ?");
        if (!drop) return diff_answer::full;
        for (const auto& [path, entry] : stamps) {
            if (entry.keep) continue;
            char16_t p[QN_SCAN_PATH_CHARS];
            copy_text(p, path);
            bind_text16(drop.get(), 1, p, QN_SCAN_PATH_CHARS, kTag, "path");
            step_logged(drop.get(), kTag);
        }
    }

    // The walk after its unchanged beginning: the reads write their rows into the work table,
    // the kept songs take their new ids.
    const std::string after = std::to_string(prefix);
    const std::string work_rest =
        prefix > 0 ? "DELETE FROM MEDIA2_TABLE WHERE rowid > " + after : "DELETE FROM MEDIA2_TABLE";
    if (!exec(db, (work_rest +
                   "; DELETE FROM MEDIA3_TABLE; DROP TABLE IF EXISTS temp.scan_ids; CREATE TEMP "
                   "TABLE scan_ids(old_id INTEGER PRIMARY KEY, new_id INT); DROP TABLE IF "
                   "EXISTS temp.scan_past; CREATE TEMP TABLE scan_past AS SELECT * FROM "
                   "MEDIA2_TABLE WHERE 0")
                      .c_str()))
        return diff_answer::full;
    stmt_ptr add_id = prepare_statement(db, "INSERT INTO temp.scan_ids VALUES (?,?)");
    stmt_ptr playlist_id =
        prepare_statement(db, "UPDATE M3U_TABLE SET id = ?1 WHERE path = ?2 AND id != ?1");
    stmt_ptr playlist_drop = prepare_statement(db, "DELETE FROM M3U_TABLE WHERE path = ?");
    stmt_ptr stamp_drop = prepare_statement(db, "DELETE FROM FILE_STAMP_TABLE WHERE path = ?");
    stmt_ptr past_kept =
        prepare_statement(db, "INSERT INTO temp.scan_past SELECT * FROM MEDIA_TABLE WHERE id = ?");
    stmt_ptr past_copy =
        prepare_statement(db, "INSERT INTO temp.scan_past SELECT * FROM MEDIA2_TABLE WHERE id = ?");
    stmt_ptr past_drop = prepare_statement(db, "DELETE FROM MEDIA2_TABLE WHERE id = ?");
    if (!add_id || !playlist_id || !playlist_drop || !stamp_drop || !past_kept || !past_copy ||
        !past_drop)
        return diff_answer::full;
    // Binds a path and steps.
    auto by_path = [](stmt_ptr& st, const std::u16string& text) {
        char16_t path[QN_SCAN_PATH_CHARS];
        copy_text(path, text);
        bind_text16(st.get(), 1, path, QN_SCAN_PATH_CHARS, kTag, "path");
        step_logged(st.get(), kTag);
        sqlite3_clear_bindings(st.get());
    };
    auto by_id = [](stmt_ptr& st, int32_t value) {
        sqlite3_bind_int(st.get(), 1, value);
        const bool done = sqlite3_step(st.get()) == SQLITE_DONE;
        sqlite3_reset(st.get());
        return done;
    };
    s->read_files = 0;
    s->inserted = 0;
    int32_t id = 0;
    bool past = false;  // the song the limit left out was met: the walk ends there
    for (size_t i = 0; i < entries.size(); ++i) {
        const qn_scan_listed::file& f = entries[i];
        if (f.kind == QN_SCAN_KIND_PLAYLIST) {
            if (past) {
                by_path(playlist_drop, f.path);
                continue;
            }
            char16_t path[QN_SCAN_PATH_CHARS];
            copy_text(path, f.path);
            sqlite3_bind_int(playlist_id.get(), 1, id);
            bind_text16(playlist_id.get(), 2, path, QN_SCAN_PATH_CHARS, kTag, "path");
            step_logged(playlist_id.get(), kTag);
            sqlite3_clear_bindings(playlist_id.get());
            continue;
        }
        if (f.kind != QN_SCAN_KIND_AUDIO) continue;
        if (past) {  // not met: no row, no stamp
            if (plan[i] >= 0) {
                rows[size_t(plan[i])].new_id = 0;
                by_path(stamp_drop, f.path);
            }
            continue;
        }
        if (plan[i] >= 0 && id >= limit) {  // kept, but left out: its names and format count
            library_row& r = rows[size_t(plan[i])];
            r.new_id = 0;
            if (!by_id(past_kept, r.id) ||
                !exec(db, ("UPDATE temp.scan_past SET id = " + std::to_string(id + 1)).c_str()))
                return diff_answer::full;
            past = true;
            continue;
        }
        if (plan[i] >= 0) {
            library_row& r = rows[size_t(plan[i])];
            r.new_id = ++id;
            if (id <= prefix) continue;
            sqlite3_bind_int(add_id.get(), 1, r.id);
            sqlite3_bind_int(add_id.get(), 2, id);
            if (sqlite3_step(add_id.get()) != SQLITE_DONE) return diff_answer::full;
            sqlite3_reset(add_id.get());
            continue;
        }
        if (s->break_flag || (s->callbacks.should_break && s->callbacks.should_break(0) == 1))
            return diff_answer::stopped;
        read_from(s, f);
        s->opened_files = id;
        if (qn_scan_open_file("file", s->path, s) == 10) return diff_answer::full;
        if (s->opened_files > id && id >= limit) {  // read, but left out
            if (!by_id(past_copy, s->opened_files) || !by_id(past_drop, s->opened_files))
                return diff_answer::full;
            past = true;
        }
        id = s->opened_files;
    }
    // Only plain songs, one row for each file read, none that a sheet may split.
    const std::string read_rows = "FROM MEDIA2_TABLE WHERE rowid > " + after;
    if (single_value(
            db, ("SELECT count(*) - count(DISTINCT path) + total(has_child_file != 0) " + read_rows)
                    .c_str()) != 0)
        return diff_answer::full;
    {
        stmt_ptr q =
            prepare_statement(db, "SELECT count(*) FROM FILE_STAMP_TABLE WHERE duration > ?");
        if (!q) return diff_answer::full;
        sqlite3_bind_int(q.get(), 1, kCueMinimumMs);
        if (sqlite3_step(q.get()) != SQLITE_ROW || sqlite3_column_int(q.get(), 0) != 0)
            return diff_answer::full;
    }

    // The songs read, in name order (then walk order), merged into the kept ones: the new name
    // order, and the first place where it differs from the library table's.
    struct named {
        std::u16string name;
        int32_t id;
    };
    std::vector<named> fresh;
    {
        stmt_ptr q = prepare_statement(db, "SELECT name, id " + read_rows);
        if (!q) return diff_answer::full;
        while (sqlite3_step(q.get()) == SQLITE_ROW)
            fresh.push_back({stored_text(q.get(), 0), sqlite3_column_int(q.get(), 1)});
    }
    std::stable_sort(fresh.begin(), fresh.end(), [](const named& a, const named& b) {
        const int32_t c = name_order(a.name, b.name);
        return c < 0 || (c == 0 && a.id < b.id);
    });
    std::vector<int32_t> order;  // new ids in name order
    order.reserve(kept + fresh.size());
    size_t next = 0;
    for (const library_row& r : rows) {
        if (r.new_id == 0) continue;
        for (; next < fresh.size(); ++next) {
            const int32_t c = name_order(fresh[next].name, r.name);
            if (c > 0 || (c == 0 && fresh[next].id > r.new_id)) break;
            order.push_back(fresh[next].id);
        }
        order.push_back(r.new_id);
    }
    for (; next < fresh.size(); ++next) order.push_back(fresh[next].id);
    size_t same = 0;
    while (same < order.size() && same < rows.size() && rows[same].rowid == int64_t(same + 1) &&
           rows[same].new_id == rows[same].id && order[same] == rows[same].id)
        ++same;
    if (same < order.size() / 4) same = 0;
    s->first_moved = int64_t(same + 1);

    // The work table in walk order from the first change: the kept songs with their new ids
    // and the songs read, each at the rowid of its id (no sort: the kept songs' ids rise with
    // their old ones).
    const std::string columns = std::string(kReadColumns) + ",ctime,mtime";
    if (!exec(db, ("DROP TABLE IF EXISTS temp.scan_read; CREATE TEMP TABLE scan_read AS SELECT * " +
                   read_rows + "; " + work_rest + "; INSERT INTO MEDIA2_TABLE(rowid,id," + columns +
                   ") SELECT m.new_id, m.new_id," + columns +
                   " FROM temp.scan_ids AS m CROSS JOIN MEDIA_TABLE AS t ON t.id = m.old_id "
                   "ORDER BY m.old_id; INSERT INTO MEDIA2_TABLE(rowid,id," +
                   columns + ") SELECT id,id," + columns +
                   " FROM temp.scan_read; DROP TABLE "
                   "temp.scan_read; DROP TABLE temp.scan_ids")
                      .c_str()))
        return diff_answer::full;
    if (!make_name_rows(db)) return diff_answer::full;
    exec(db, "DROP TABLE IF EXISTS temp.scan_past");
    // The new name order from the first place that changes.
    if (!exec(db,
              "DROP TABLE IF EXISTS temp.scan_rank; CREATE TEMP TABLE scan_rank(rank "
              "INTEGER PRIMARY KEY, id INT)"))
        return diff_answer::full;
    {
        stmt_ptr add = prepare_statement(db, "INSERT INTO temp.scan_rank VALUES (?,?)");
        if (!add) return diff_answer::full;
        for (size_t i = same; i < order.size(); ++i) {
            sqlite3_bind_int64(add.get(), 1, int64_t(i + 1));
            sqlite3_bind_int(add.get(), 2, order[i]);
            if (sqlite3_step(add.get()) != SQLITE_DONE) return diff_answer::full;
            sqlite3_reset(add.get());
        }
    }
    s->kept_files = int32_t(kept);
    return diff_answer::done;
}

}  // namespace

int32_t qn_scan_diff(qn_scan_state* s) {
    if (!s || !s->listed || !s->connection || s->walk_mode != 0) return 0;
    sqlite3* db = s->connection;
    db_guard guard;
    // The walk's counters, as a full walk after this one must find them.
    int32_t* const counters[] = {&s->failed_files, &s->opened_files,  &s->read_files,
                                 &s->kept_files,   &s->album_rows,    &s->artist_rows,
                                 &s->genre_rows,   &s->playlist_rows, &s->limit_extra};
    int32_t before[std::size(counters)];
    for (size_t i = 0; i < std::size(counters); ++i) before[i] = *counters[i];
    const int32_t inserted = s->inserted;
    if (!exec(db, "SAVEPOINT qn_scan_diff")) return 0;
    const diff_answer answer = apply_diff(s, db);
    if (answer != diff_answer::done) {
        exec(db, "ROLLBACK TO qn_scan_diff");
        for (size_t i = 0; i < std::size(counters); ++i) *counters[i] = before[i];
        s->inserted = inserted;
    }
    exec(db,
         "RELEASE qn_scan_diff; DROP TABLE IF EXISTS temp.scan_read; DROP TABLE IF EXISTS "
         "temp.scan_ids; DROP TABLE IF EXISTS temp.scan_past");
    if (answer != diff_answer::done) exec(db, "DROP TABLE IF EXISTS temp.scan_rank");
    return answer == diff_answer::done ? 1 : answer == diff_answer::stopped ? -1 : 0;
}

void qn_scan_diff_merge(qn_scan_state* s) {
    if (!s || !s->connection) return;
    sqlite3* db = s->connection;
    db_guard guard;
    // The library tables but the song table emptied, as the merge empties them; the song
    // table keeps its rows up to the first that changes.
    empty_library_tables(false);
    qn_drop_list_tables_except(u"");
    qn_drop_all_list_tables();
    const std::string first = std::to_string(s->first_moved);
    const std::string columns = std::string("rowid,id,") + kReadColumns + ",ctime,mtime";
    const std::string rest = s->first_moved > 1 ? "DELETE FROM MEDIA_TABLE WHERE rowid >= " + first
                                               : std::string("DELETE FROM MEDIA_TABLE");
    exec(db, (rest + "; INSERT INTO MEDIA_TABLE(" + columns +
              ") SELECT r.rank, m.* FROM temp.scan_rank AS r JOIN MEDIA2_TABLE AS m "
              "ON m.id = r.id ORDER BY r.rank; DROP TABLE IF EXISTS temp.scan_rank")
                 .c_str());
    int32_t order = 0;
    for (int32_t kind : {3, 4, 5, 16, 17, 21})
        insert_into_music_db_by_kind(&order, kind, nullptr, nullptr, nullptr);
    remove_again_after_merge();
    qn_scan_write_counts(s);
}
