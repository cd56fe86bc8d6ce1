// Playlists: finding, counting, adding, renaming, copying, the scanned-file import, the
// exchange folder sync and export, and the backup database.
#include "musicdb/playlists.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "musicdb/rows_leaving.h"
#include "musicdb/system_lists.h"
#include "quarn/fs/fs.h"
#include "quarn/system/utf.h"

using namespace qn_musicdb;

namespace {

using text = std::u16string;
using view = std::u16string_view;

// The longest path that still leaves room for the closing 0 in the 260-unit path buffers used
// here.
constexpr int32_t kPathChars = 259;
std::atomic<bool> g_import_stop{false};
// Each thread can watch a stop flag of its own besides the shared one; null means it watches none.
thread_local const std::atomic<bool>* t_import_watch = nullptr;
// The columns after id. The list copy uses this text for both the target columns and the SELECT,
// so the two sides cannot fall out of step.
constexpr const char* kMediaColumns =
    "path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,begin_time,end_time,cue_id,"
    "character,size,sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,lrc_path,"
    "track_gain,track_peak,ctime,mtime";

std::string m3u_table(int32_t n) { return "m3u_" + std::to_string(n); }

sqlite3* connection() {
    qn_music_db_handle* h = current_handle();
    return h ? h->connection : nullptr;
}

// Cuts the value to N - 1 units and closes it with a 0; units of the field beyond that keep what
// they held.
template <int32_t N>
void copy_text(char16_t (&field)[N], view value) {
    const size_t n = std::min<size_t>(value.size(), N - 1);
    std::copy_n(value.data(), n, field);
    field[n] = 0;
}

// The result points into the given text, so it must not outlive it. A path without a backslash
// comes back whole.
view file_name_of(view path) {
    const auto cut = path.rfind(u'\\');
    return cut == view::npos ? path : path.substr(cut + 1);
}

// Cuts at the last full stop alone: "a.b.m3u" gives "a.b", and ".m3u" gives an empty text, which
// the name check then refuses.
view base_name_of(view file) {
    const auto dot = file.rfind(u'.');
    return dot == view::npos ? file : file.substr(0, dot);
}

// A new PLAYLIST_TABLE row (the next id) and its song table: the new id, or -1.
int32_t create_playlist(view path, view name) {
    // Refused here because copy_text would shorten the path silently and the row would then be
    // stored under another path.
    if (path.size() > kPathChars) return -1;
    auto r = std::make_unique<qn_media_record>();
    r->id = qn_get_table_record_count(u"m3u_max_id") + 1;
    copy_text(r->path, path);
    copy_text(r->name, name);
    // The row goes in before the song table, so a refused row leaves no table behind.
    if (insert_into_music_db_by_kind(r.get(), 14, nullptr, nullptr, nullptr) != 0) return -1;
    create_playlist_table(r.get());
    return r->id;
}

bool contains_song(int32_t n, const qn_media_record* r) {
    return qn_check_data_is_in_table(m3u_table(n).c_str(), r) == 1;
}

// A copy of the record numbered after the table's largest id: 0, or 2.
int32_t append_song(int32_t n, const qn_media_record* record) {
    // Works on a copy because the id changes while the caller's record is const. The largest id is
    // read and then used in a separate statement, so callers hold the database lock or a write
    // scope across both.
    auto copy = std::make_unique<qn_media_record>(*record);
    copy->id = table_max_id(n, "m3u_") + 1;
    one_shot q("INSERT INTO " + m3u_table(n) +
               " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!q.s) return 2;
    return insert_into_all_data_table(q.s, copy.get()) == 0 ? 0 : 2;
}

// A view need not end in a 0, and the importer takes a bare pointer, hence the temporary text.
int32_t import_file(view file, int32_t n) {
    return qn_system_list_import_file(text(file).c_str(), n);
}

}  // namespace

// Serves for playlist names and for file names with their extension. Refusing separators, "." and
// ".." keeps a name inside the folder it is appended to.
bool qn_playlist_name_is_valid(const char16_t* name) {
    if (!name || !name[0]) return false;
    const view v(name);
    if (v == u"." || v == u"..") return false;
    return std::none_of(v.begin(), v.end(), [](char16_t c) {
        return c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*';
    });
}

// Gives the record's id when the table was made, 1 for a null record and SQLite's error code when
// creation fails.
int32_t create_playlist_table(const qn_media_record* record) {
    if (!record) return 1;
    const int32_t r = qn_create_media_shaped_table("m3u_", record->id);
    if (r != SQLITE_OK) {
        qn_log_error(kFileTag, "error!!! func:%s line = %d error code= %s \n",
                     "create_playlist_table", __LINE__, sqlite3_errstr(r));
        return r;
    }
    return record->id;
}

// Null paths, a statement that cannot be had and an unknown path all give -1. Callers test for an
// id below 1 before building a table name from it.
int32_t qn_get_playlist_id_by_path(const char16_t* path) {
    if (!path) return -1;
    db_guard guard;
    sqlite3_stmt* s = stmt(201);
    if (!s) return -1;
    bind_like(s, 1, path, 260, "qn_get_playlist_id_by_path");
    // The id is read before the reset, which ends the row. The statement is reset and not
    // finalized because it is kept for later calls.
    const int32_t id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_reset(s);
    return id;
}

// The result is 0 in every case, so it does not tell whether the id was found. The destination is
// written only for a found row, and then all 260 units of it; callers clear it first and look for
// an empty text.
int32_t qn_get_playlist_path_by_id(char16_t* destination, int32_t id) {
    if (!destination) return 0;
    db_guard guard;
    one_shot q("SELECT path FROM PLAYLIST_TABLE WHERE id = ?");
    if (!q.s) return 0;
    sqlite3_bind_int(q.s, 1, id);
    if (sqlite3_step(q.s) == SQLITE_ROW) {
        char16_t path[260] = {};
        column_text(q.s, 0, path);
        std::copy_n(path, 260, destination);
    }
    return 0;
}

int32_t qn_get_playlist_song_count(const char16_t* path) {
    // The path lookup takes the same guard again, so the guard has to nest. Holding it here keeps
    // the id and its table matched between the two steps.
    db_guard guard;
    const int32_t n = qn_get_playlist_id_by_path(path);
    if (n < 1) return 0;
    one_shot q("SELECT COUNT(id) FROM " + m3u_table(n));
    return q.s && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

int32_t qn_delete_playlist_table(const char16_t* path) {
    write_scope scope;
    // The id must be read while the row still exists, since it alone names the song table to drop.
    const int32_t n = qn_get_playlist_id_by_path(path);
    if (n < 1) return 0;
    drop_table(connection(), m3u_table(n).c_str());
    if (sqlite3_stmt* s = stmt(202)) {
        bind_like(s, 1, path, 260, "qn_delete_playlist_table");
        step_logged(s, "qn_delete_playlist_table");
    }
    return 0;
}

int32_t qn_remove_record_from_m3u_table(const qn_media_record* record, const char16_t* path) {
    if (!record) return 0;
    db_guard guard;
    const int32_t n = qn_get_playlist_id_by_path(path);
    if (n < 1) return 0;
    // Announced before the rows are deleted. Locals end in reverse order, so the statement is
    // finalized first, then this notice ends, and the lock is released last.
    rows_leaving told(record, path);
    // Path and cue_id together identify a song: rows with the same path and another cue_id stay.
    one_shot q("DELETE FROM " + m3u_table(n) + " WHERE path like ? ESCAPE '^' and cue_id = ?");
    if (!q.s) return 0;
    bind_like(q.s, 1, record->path, 260, "qn_remove_record_from_m3u_table");
    sqlite3_bind_int(q.s, 2, record->cue_id);
    mark_if_corrupt(sqlite3_step(q.s));
    return 0;
}

// The folder of the old path is kept: "a:\playlist\old.m3u" renamed with "new.m3u" becomes
// "a:\playlist\new.m3u" with the name "new". The song table is named by the id, so it needs no
// change.
int32_t qn_rename_playlist(const char16_t* old_path, const char16_t* new_file_name) {
    if (!old_path || !qn_playlist_name_is_valid(new_file_name)) return -1;
    db_guard guard;
    const int32_t n = qn_get_playlist_id_by_path(old_path);
    if (n < 1) return -1;
    const view old(old_path);
    const auto cut = old.rfind(u'\\');
    text path(cut == view::npos ? old : old.substr(0, cut + 1));
    path += new_file_name;
    path.resize(std::min<size_t>(path.size(), kPathChars));
    const text name(base_name_of(new_file_name));
    one_shot q("UPDATE PLAYLIST_TABLE SET path = ?, name = ? WHERE id = ?");
    if (!q.s) return -1;
    bind_text16_copy(q.s, 1, path, "qn_rename_playlist", "path");
    bind_text16_copy(q.s, 2, name, "qn_rename_playlist", "name");
    sqlite3_bind_int(q.s, 3, n);
    mark_if_corrupt(sqlite3_step(q.s));
    return 0;
}

// 0 when the song was appended, 1 when the playlist already holds it, 2 for a null record, an id
// below 1 or a failed insert.
int32_t qn_import_m3u_records(int32_t id, const qn_media_record* record) {
    if (!record || id < 1) return 2;
    db_guard guard;
    if (contains_song(id, record)) return 1;
    return append_song(id, record);
}

int32_t qn_insert_into_m3u_table(const qn_media_record* record, const char16_t* path) {
    if (!record) return 0;
    write_scope scope;
    const int32_t n = qn_get_playlist_id_by_path(path);
    if (n < 1) return 0;
    // Gives -1 for a song already in the playlist, 0 for one added and SQLITE_ERROR for a failed
    // insert.
    auto add = [n](const qn_media_record* r) {
        if (contains_song(n, r)) return -1;
        return append_song(n, r) == 0 ? 0 : static_cast<int32_t>(SQLITE_ERROR);
    };
    // The record's kind decides what is added: 3 every song of the folder at its path, 4 the songs
    // listed in the file at its path, 0 to 2 the record itself.
    switch (record->has_child_file) {
    case 3: {
        int32_t last = 0;
        // Only the last song's result is returned, so a folder whose last song was already there
        // gives -1 even if others were added. A folder without songs gives 0.
        qn_for_each_folder_song(record->path, [&](qn_media_record* item) { last = add(item); });
        return last;
    }
    case 4:
        qn_system_list_import_file(record->path, n);
        return 0;
    case 0:
    case 1:
    case 2:
        return add(record);
    default:
        return -1;
    }
}

// Returns how many rows the list gained, from counts taken before and after under one lock. A
// folder of 5 songs, 2 of them already in a playlist of 12, gives 15 - 12 = 3.
int32_t qn_add_to_playlist(const char16_t* key, const qn_media_record* record) {
    if (!key || !record) return 0;
    db_guard guard;
    const int32_t before = qn_get_table_record_count(key);
    if (view(key) == u"collect") {
        auto copy = std::make_unique<qn_media_record>(*record);
        qn_insert_record(11, nullptr, copy.get(), 0);
    } else {
        qn_insert_into_m3u_table(record, key);
    }
    return qn_get_table_record_count(key) - before;
}

int32_t qn_copy_list_to_playlist(const char16_t* source, const char16_t* destination) {
    if (!source || !destination) return 0;
    const view from(source);
    // Playlists and paths with a drive are refused; only keys of list tables can be a source.
    if (from.starts_with(QN_PLAYLIST_FOLDER) || from.find(u":\\") != view::npos) return 0;
    write_scope scope;
    const int32_t n = qn_get_table_id_by_path(source);
    std::string target;
    if (view(destination) == u"collect") {
        target = "COLLECT_TABLE";
    } else if (const int32_t p = qn_get_playlist_id_by_path(destination); p >= 1) {
        target = m3u_table(p);
    }
    if (n < 0 || target.empty()) return 0;
    const int32_t before = qn_get_table_record_count(destination);
    // Songs already there stay single; the new ones are numbered on in the source's order.
    const std::string columns = kMediaColumns;
    // The rows are numbered after the filter, so skipped songs leave no gaps: with a largest id of
    // 40, three new songs get 41, 42 and 43. An empty target counts from 1 through the coalesce.
    const std::string sql = "INSERT INTO " + target + "(id," + columns +
                            ") SELECT (SELECT coalesce(max(id), 0) FROM " + target +
                            ") + row_number() OVER (ORDER BY s.rowid), " + columns + " FROM " +
                            QN_LIST_TABLE_PREFIX + std::to_string(n) +
                            " AS s WHERE NOT EXISTS (SELECT 1 FROM " + target +
                            " AS d WHERE d.path = s.path AND d.cue_id = s.cue_id)";
    qn_sqlite3_exec(connection(), sql.c_str());
    // A statement that fails adds nothing, so the difference is then 0.
    return qn_get_table_record_count(destination) - before;
}

int32_t qn_import_scanned_playlists(void) {
    write_scope scope;
    std::vector<std::pair<text, text>> files;
    {
        // The rows are copied out first and the statement ends with this block, so no read is open
        // while playlists are created and filled. The copies are needed because SQLite's text
        // pointers last only until the next step.
        one_shot q("SELECT path, name FROM M3U_TABLE");
        while (q.s && sqlite3_step(q.s) == SQLITE_ROW) {
            const void* p = sqlite3_column_text16(q.s, 0);
            const void* nm = sqlite3_column_text16(q.s, 1);
            if (p && nm)
                files.emplace_back(static_cast<const char16_t*>(p),
                                   static_cast<const char16_t*>(nm));
        }
    }
    for (const auto& [file, name] : files) {
        const text base(base_name_of(name));
        if (!qn_playlist_name_is_valid(base.c_str())) continue;
        text path = QN_PLAYLIST_FOLDER + base + u".m3u";
        if (path.size() > kPathChars) continue;
        // An existing playlist is left as it is, so running the import again adds nothing to it.
        // Of two scanned files with one base name, the first wins.
        if (qn_get_playlist_id_by_path(path.c_str()) >= 1) continue;
        const int32_t id = create_playlist(path, base);
        if (id >= 1) import_file(file, id);
    }
    return 0;
}

// Returns -1 when the search finds no entry, 1 when stopped, and otherwise 0 or the failure of the
// last "-copy" playlist that could not be created. Files already handled before a stop keep their
// result.
int32_t qn_sync_playlist_files(int32_t, qn_playlist_conflict_ask ask) {
    auto find = std::make_unique<qf_find>();
    const text pattern = text(QN_PLAYLIST_EXCHANGE) + u"*";
    if (qffindfirst(pattern.c_str(), find.get(), 0) < 0) return -1;
    std::vector<text> files;
    do {
        const view name(find->name);
        if (find->attrib & (QF_ATTR_DIRECTORY | QF_ATTR_HIDDEN | QF_ATTR_SYSTEM)) continue;
        // The extension is looked for anywhere in the name, so "x.m3u8" is taken as well. The
        // match is case-sensitive.
        if (name.empty() || name[0] == u'.' || name.find(u".m3u") == view::npos) continue;
        files.emplace_back(name);
    } while (qffindnext(find.get()) == 0);
    qffindclose(find.get());

    // These live across all files: once for_all is set, the last action applies to each later
    // conflict without asking. With no ask callback the action stays unanswered and existing
    // playlists are left alone.
    int32_t action = QN_CONFLICT_UNANSWERED, for_all = 0, answer = 0;
    bool stopped = false;
    for (const text& file : files) {
        if (action == QN_CONFLICT_STOP) break;
        if (qn_playlist_import_stopped()) {
            stopped = true;
            break;
        }
        const text base(base_name_of(file));
        // A name that cannot be a playlist's (it could also leave the exchange folder on
        // export) is passed over.
        if (!qn_playlist_name_is_valid(file.c_str())) continue;
        const text path = QN_PLAYLIST_FOLDER + file;
        if (path.size() > kPathChars) continue;
        const text source = QN_PLAYLIST_EXCHANGE + file;
        const int32_t n = qn_get_playlist_id_by_path(path.c_str());
        if (n < 1) {
            const int32_t id = create_playlist(path, base);
            if (id >= 1) import_file(source, id);
            continue;
        }
        if (!for_all && ask) ask(base.c_str(), &action, &for_all);
        if (action == QN_CONFLICT_COVER) {
            {
                db_guard guard;
                // Only the rows go. The table and its PLAYLIST_TABLE row stay, so the playlist
                // keeps its id and path.
                qn_sqlite3_exec(connection(), ("DELETE FROM " + m3u_table(n)).c_str());
            }
            import_file(source, n);
        } else if (action == QN_CONFLICT_RESERVE) {
            text name = base + u"-copy";
            text candidate = QN_PLAYLIST_FOLDER + name + u".m3u";
            // A taken "rock-copy.m3u" leads to "rock-copy-copy.m3u". Each round adds 5 units, so
            // the length limit ends the loop at the latest, and the file is then passed over.
            while (candidate.size() <= kPathChars &&
                   qn_get_playlist_id_by_path(candidate.c_str()) >= 1) {
                name += u"-copy";
                candidate = QN_PLAYLIST_FOLDER + name + u".m3u";
            }
            if (candidate.size() > kPathChars) continue;
            const int32_t id = create_playlist(candidate, name);
            if (id >= 1)
                import_file(source, id);
            else
                answer = id;
        }
    }
    // The flags are read once more to catch a stop raised while the last file was being imported.
    return action == QN_CONFLICT_STOP || stopped || qn_playlist_import_stopped() ? 1 : answer;
}

// The flag is written only here, so a stop holds for later imports too until a call with 0 lifts
// it.
void qn_playlist_import_stop(int32_t on) { g_import_stop.store(on != 0); }

// Applies to the calling thread only. The flag is not owned: it must live until the thread sets
// another one or null.
void qn_playlist_import_watch(const std::atomic<bool>* stop) { t_import_watch = stop; }

bool qn_playlist_import_stopped(void) {
    return g_import_stop.load() || (t_import_watch && t_import_watch->load());
}

// A nonzero choice writes the backup database and ignores the path; 0 exports text files, for
// which the path can pick one playlist.
int32_t qn_backup_playlists(int32_t which, const char16_t* path) {
    return which ? qn_backup_playlist_database() : qn_export_playlist_files(path);
}

// The copy is taken with SQLite's online backup under the database lock (a byte copy of the
// live file could catch a write half done), then everything but the playlists is dropped.
int32_t qn_backup_playlist_database(void) {
    char host[1024];
    if (qf_map_host_path(host, QN_PLAYLIST_BACKUP, sizeof host) != 0) return -1;
    sqlite3* copy = nullptr;
    if (sqlite3_open(host, &copy) != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, so it has to be closed here
        // too.
        sqlite3_close(copy);
        return -1;
    }
    // A collation belongs to one connection, so the copy needs its own registration before
    // statements touch tables or indexes that use it.
    qn_music_db_register_collation(copy);
    {
        db_guard guard;
        sqlite3* live = connection();
        sqlite3_backup* b = live ? sqlite3_backup_init(copy, "main", live, "main") : nullptr;
        // -1 copies all pages in one step, so SQLITE_DONE is the one result that means a complete
        // copy. The lock covers just this block, as the later work touches only the copy.
        const int32_t step = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(b);
        if (step != SQLITE_DONE) {
            sqlite3_close(copy);
            return -1;
        }
    }
    // Names are gathered first because a table cannot be dropped while a SELECT on the same
    // connection is still running.
    std::vector<std::string> drops;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(copy, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s,
                           nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // The prefix is compared with case, so M3U_TABLE is dropped while m3u_1 stays. SQLite
            // refuses to drop its own "sqlite_" tables.
            if (!name.starts_with("m3u_") && name != "PLAYLIST_TABLE" &&
                !name.starts_with("sqlite_"))
                drops.push_back(name);
        }
        sqlite3_finalize(s);
    }
    sqlite3_exec(copy, "BEGIN", nullptr, nullptr, nullptr);
    for (const std::string& name : drops) {
        // %w doubles any double quote inside the name, which keeps it one quoted identifier.
        char* sql = sqlite3_mprintf("DROP TABLE \"%w\"", name.c_str());
        sqlite3_exec(copy, sql, nullptr, nullptr, nullptr);
        sqlite3_free(sql);
    }
    sqlite3_exec(copy, "COMMIT", nullptr, nullptr, nullptr);
    // Dropped tables leave free pages in the file, and VACUUM gives them back. It cannot run
    // inside a transaction, so it follows the COMMIT.
    sqlite3_exec(copy, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(copy);
    return 0;
}

int32_t qn_export_playlist_files(const char16_t* path) {
    // An empty or null path exports every playlist; otherwise only the one whose stored path is
    // exactly the same.
    const view wanted = path ? view(path) : view();
    db_guard guard;
    std::vector<int32_t> ids;
    {
        one_shot q("SELECT id FROM PLAYLIST_TABLE ORDER BY id");
        while (q.s && sqlite3_step(q.s) == SQLITE_ROW) ids.push_back(sqlite3_column_int(q.s, 0));
    }
    for (const int32_t n : ids) {
        one_shot rows("SELECT path FROM " + m3u_table(n));
        if (!rows.s) continue;
        // Cleared because the lookup leaves it alone when there is no row; the empty file name is
        // then refused by the name check.
        char16_t playlist[260] = {};
        qn_get_playlist_path_by_id(playlist, n);
        if (!wanted.empty() && wanted != view(playlist)) continue;
        const text file(file_name_of(playlist));
        if (!qn_playlist_name_is_valid(file.c_str())) continue;
        if (qfaccessW(QN_PLAYLIST_EXCHANGE, 0) == -1) qfmkdir(QN_PLAYLIST_EXCHANGE);
        // Each file is replaced whole: a crash mid-export leaves the previous export.
        const text target = QN_PLAYLIST_EXCHANGE + file;
        qf_file* out = qfreplace_open(target.c_str());
        if (!out) continue;
        // Once a write fails, the rest are skipped, and the close is told not to count the file as
        // complete.
        bool written = true;
        while (sqlite3_step(rows.s) == SQLITE_ROW) {
            const auto* song = static_cast<const char16_t*>(sqlite3_column_text16(rows.s, 0));
            if (!song) continue;
            const view v(song);
            // The length test keeps the subtraction from wrapping on short paths. The ending is
            // lower-cased so that ".ISO" is left out of the export like ".iso".
            if (v.size() >= 4) {
                text tail(v.substr(v.size() - 4));
                for (char16_t& c : tail)
                    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
                if (tail == u".iso") continue;
            }
            // A path of 259 units takes at most 777 bytes in UTF-8, so it fits with its closing 0.
            char line[1024];
            qn_utf16_to_utf8(song, line, sizeof line);
            const int32_t length = int32_t(std::char_traits<char>::length(line));
            written = written && qfwrite(line, 1, length, out) == length &&
                      qfwrite("\n", 1, 1, out) == 1;
        }
        qfreplace_close(out, target.c_str(), written);
    }
    return 0;
}

int32_t qn_copy_file(const char16_t* source, const char16_t* destination) {
    // The source is opened first, so a missing one leaves an existing destination untouched;
    // opening with "wb" empties it.
    qf_file* in = qfopenW(source, "rb");
    if (!in) {
        std::printf("get hello.txt fp fail");
        return -1;
    }
    qf_file* out = qfopenW(destination, "wb");
    if (!out) {
        std::printf("get test.txt fp fail\n");
        qfclose(in);
        return -1;
    }
    char block[1024];
    // Only the bytes just read are written: a file of 2500 bytes goes as 1024, 1024 and 452.
    for (int32_t got; (got = qfread(block, 1, sizeof block, in)) > 0;) qfwrite(block, 1, got, out);
    if (qfclose(in) != 0) std::printf("close fp1 fail");
    if (qfclose(out) != 0) std::printf("close fp2 fail");
    return 0;
}
