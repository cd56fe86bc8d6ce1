// The list tables list_tb_<n> and their registry MANAGER_TABLE: creation, key lookups, the
// registration rows and their counts, single-row removal, and the drops (one key, by text, all
// but one key, all). Keys are compared without regard to ASCII letter case (the column is
// NOCASE); a LIKE over a key escapes it, so a key holding '%' or '_' names only itself.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/rows_leaving.h"
#include "quarn/system/utf.h"

using namespace qn_musicdb;

namespace {

// Keeps each list as a numbered SQLite table plus one MANAGER_TABLE row that ties a text key to
// that number and to the counts. Work by key first turns the key into n through
// qn_get_table_id_by_path, then builds its SQL around n, since a table name cannot be bound as a
// parameter. A new list goes through create_list_table, the row inserts and qn_register_list, in
// that order. Single removals meet in delete_from_list, whose answer of 0 tells
// qn_update_dir_list_tables that a list ran empty. Bulk drops share drop_in_rounds and differ in
// how they collect ids. The lock is recursive, so these functions may call each other while
// holding it.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS %s%d(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE NOCASE,"
    "album TEXT COLLATE NOCASE,artist TEXT COLLATE NOCASE,genre TEXT COLLATE NOCASE,year INT,"
    "dis_id INT,ck_id INT,has_child_file INT,begin_time INT,end_time INT,cue_id INT,character "
    "TEXT COLLATE NOCASE,size INT,sample_rate INT,bit_rate INT,bit INT,channel INT,format INT,"
    "quality TEXT COLLATE NOCASE,album_pic_path TEXT COLLATE NOCASE,lrc_path TEXT COLLATE "
    "NOCASE,track_gain REAL,track_peak REAL,ctime INT,mtime INT,PRIMARY KEY(id, path, cue_id))";
constexpr const char* kFailure = "error!!! func:%s line = %d error code= %s \n";

// One UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair takes 4 for its two units), so 5
// units get 16 bytes with the terminator. Returning through c_str() cuts the unused zero bytes off
// the end.
std::string utf8_of(const std::u16string& text) {
    std::string out(text.size() * 3 + 1, '\0');
    qn_utf16_to_utf8(text.c_str(), out.data(), int32_t(out.size()));
    return out.c_str();
}

std::string list_table(int32_t n) { return QN_LIST_TABLE_PREFIX + std::to_string(n); }

// Null both without a handle and when the handle holds no open connection.
sqlite3* connection() {
    qn_music_db_handle* h = current_handle();
    return h ? h->connection : nullptr;
}

// Steps a numbered statement once with the integers bound in order, then resets it.
int32_t run_ints(int32_t entry, std::initializer_list<int32_t> values) {
    sqlite3_stmt* s = stmt(entry);
    if (!s) return SQLITE_ERROR;
    int32_t i = 1;
    for (int32_t v : values) sqlite3_bind_int(s, i++, v);
    const int32_t step = sqlite3_step(s);
    mark_if_corrupt(step);
    // The statement is shared and prepared once: without the reset it would stay active, and the
    // next bind on it would fail with SQLITE_MISUSE.
    sqlite3_reset(s);
    return step;
}

// Statement 208 runs for an id even when its table could not be dropped; create_list_table
// therefore empties the table it gets.
void drop_and_unregister(const std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        qn_drop_list_table(id);
        run_ints(208, {id});
    }
}

// Drops in rounds of at most 200 until a round finds nothing, so no stale list survives a
// large drop. An id is tried once: a list whose drop failed does not keep the loop going.
template <typename Collect>
void drop_in_rounds(Collect collect) {
    // Lives across the rounds, unlike ids, so an id that turns up again after a failed drop is not
    // collected twice and the loop must end.
    std::set<int32_t> tried;
    for (;;) {
        std::vector<int32_t> ids;
        collect([&](int32_t id) {
            // A full round refuses the id before it enters `tried`, so the next round can still
            // take it. With 450 lists the rounds drop 200, 200 and 50, and a fourth finds nothing
            // and ends the loop.
            if (int32_t(ids.size()) >= QN_LIST_DROP_ROUND) return false;
            if (tried.insert(id).second) ids.push_back(id);
            return true;
        });
        if (ids.empty()) return;
        // Dropping waits until collect has returned, because SQLite refuses DROP TABLE while a
        // SELECT on the same connection is still being stepped.
        drop_and_unregister(ids);
    }
}

// Offers every registered id (above 0, with a path) that `take` accepts to `add`.
template <typename Take>
void drop_registered(Take take) {
    drop_in_rounds([&](auto add) {
        sqlite3_stmt* s = stmt(211);
        if (!s) return;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int32_t id = sqlite3_column_int(s, 0);
            const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(s, 1));
            // The tests run from left to right: a row that `take` refuses never reaches add and
            // uses up no place in the round. Only a full round breaks the loop. The text pointer
            // is good until the next step or reset, so the view must not be kept.
            if (id > 0 && path && take(std::u16string_view(path)) && !add(id)) break;
        }
        sqlite3_reset(s);
    });
}

// The counts lowered by `removed` rows of the row kind of the removed record.
void lower_counts(const qn_manager_record& m, int32_t kind, int32_t removed) {
    const int32_t count = m.count - removed;
    switch (kind) {
    case 4:
    case 5: run_ints(214, {count, m.m3u_count - removed, m.id}); break;
    case 0:
    case 1:
    case 2: run_ints(212, {count, m.music_count - removed, m.id}); break;
    case 3: run_ints(213, {count, m.dir_count - removed, m.id}); break;
    default: run_ints(212, {count, m.music_count, m.id}); break;
    }
}

// Removes the rows `where` finds from the key's list. The answer is the new count (-1 without
// a list); `removed` receives the rows really removed, by which the counts drop.
int32_t delete_from_list(const char16_t* key, const qn_media_record* record, bool by_path,
                         int32_t* removed) {
    *removed = 0;
    if (!key || !record) return -1;
    db_guard guard;
    const int32_t n = qn_get_table_id_by_path(key);
    if (n <= 0) return -1;
    rows_leaving told(record, key);
    // The path alone does not name one row: the primary key lets several rows share a path with
    // different cue_id values, so the delete by path compares both.
    const std::string sql = "DELETE FROM " + list_table(n) +
                            (by_path ? " WHERE path like ? ESCAPE '^' and cue_id = ?"
                                     : " WHERE id = ?");
    {
        one_shot q(sql);
        if (q.s) {
            constexpr const char* kTag = "qn_delete_from_list";
            if (by_path) {
                bind_like(q.s, 1, record->path, 260, kTag);
                sqlite3_bind_int(q.s, 2, record->cue_id);
            } else {
                sqlite3_bind_int(q.s, 1, record->id);
            }
            const int32_t step = sqlite3_step(q.s);
            mark_if_corrupt(step);
            // sqlite3_changes reports the last completed write, so after a failed step it would
            // give the row count of some earlier statement; `removed` then stays 0.
            if (step == SQLITE_DONE) *removed = sqlite3_changes(connection());
        }
    }
    qn_manager_record m{};
    std::copy_n(key, text_length(key, 260), m.path);
    // The registration still holds the old counts here, as deleting list rows does not touch it.
    // With 5 registered and 1 removed the answer is 4; when nothing was removed it is the
    // registered count unchanged.
    qn_get_manager_record_by_path(&m);
    if (*removed > 0) lower_counts(m, record->has_child_file, *removed);
    return m.count - *removed;
}

}  // namespace

void qn_drop_list_table(int32_t n) {
    db_guard guard;
    qn_sqlite3_exec(connection(), ("DROP TABLE IF EXISTS " + list_table(n)).c_str());
}

// IF NOT EXISTS makes this succeed on a table that is already there, with its rows kept; a caller
// that needs an empty table must clear it.
int32_t qn_create_media_shaped_table(const char* prefix, int32_t n) {
    db_guard guard;
    sqlite3* db = connection();
    if (!db) return SQLITE_ERROR;
    char sql[1024];
    std::snprintf(sql, sizeof sql, kCreate, prefix, n);
    return exec_logged(db, sql, kFileTag, "create_list_table", __LINE__, kFailure);
}

int32_t create_list_table(void) {
    db_guard guard;
    // With 41 as the largest registered id the new list is 42; with nothing registered it is 1, so
    // 0 is never handed out.
    const int32_t n = qn_get_manager_max_id() + 1;
    const int32_t r = qn_create_media_shaped_table(QN_LIST_TABLE_PREFIX, n);
    // SQLite's result codes are positive, so the negated code cannot be mistaken for a table
    // number: SQLITE_ERROR (1) comes back as -1.
    if (r != SQLITE_OK) return -r;
    // A table left unregistered (a drop that failed) must not lend its old rows to a new list.
    qn_sqlite3_exec(connection(), ("DELETE FROM " + list_table(n)).c_str());
    return n;
}

int32_t qn_get_table_id_by_path(const char16_t* key) {
    if (!key) return -1;
    db_guard guard;
    sqlite3_stmt* s = stmt(203);
    if (!s) return -1;
    bind_text16(s, 1, key, 0x7FFFFFFF, "qn_get_table_id_by_path", "path");
    const int32_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_reset(s);
    return n;
}

int32_t qn_get_manager_max_id(void) {
    db_guard guard;
    sqlite3_stmt* s = stmt(209);
    if (!s) return 0;
    // A NULL column also reads as 0, so an empty maximum and a missing row give the same answer.
    const int32_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_reset(s);
    return n;
}

namespace {

// Without a row every count and the id become 0, so values the caller left in the record cannot
// pass for a result. Column 1, the path, is left to the caller.
void read_counts(sqlite3_stmt* s, qn_manager_record* r, bool row) {
    r->id = row ? sqlite3_column_int(s, 0) : 0;
    r->count = row ? sqlite3_column_int(s, 2) : 0;
    r->music_count = row ? sqlite3_column_int(s, 3) : 0;
    r->dir_count = row ? sqlite3_column_int(s, 4) : 0;
    r->m3u_count = row ? sqlite3_column_int(s, 5) : 0;
}

}  // namespace

int32_t qn_get_manager_record_by_path(qn_manager_record* record) {
    if (!record) return SQLITE_MISUSE;
    db_guard guard;
    sqlite3_stmt* s = stmt(205);
    if (!s) return SQLITE_ERROR;
    bind_text16(s, 1, record->path, 260, "qn_get_manager_record_by_path", "path");
    const int32_t step = sqlite3_step(s);
    // The columns must be read before the reset, which ends the row.
    read_counts(s, record, step == SQLITE_ROW);
    sqlite3_reset(s);
    return step;
}

// The answer is 0 whether or not the id exists. A lookup that finds no row sets record->id to 0,
// which tells the caller; without the statement the record is left untouched.
int32_t qn_get_manager_record_by_id(qn_manager_record* record) {
    if (!record) return 0;
    db_guard guard;
    sqlite3_stmt* s = stmt(206);
    if (!s) return 0;
    sqlite3_bind_int(s, 1, record->id);
    const bool row = sqlite3_step(s) == SQLITE_ROW;
    read_counts(s, record, row);
    if (row && sqlite3_column_type(s, 1) != SQLITE_NULL) column_text(s, 1, record->path);
    sqlite3_reset(s);
    return 0;
}

int32_t qn_insert_into_manager_table(const qn_manager_record* record) {
    db_guard guard;
    sqlite3_stmt* s = stmt(204);
    if (!s || !record) return 1;
    constexpr const char* kTag = "qn_insert_into_manager_table";
    check_bind(sqlite3_bind_int(s, 1, record->id), kTag, "id");
    bind_text16(s, 2, record->path, 260, kTag, "path");
    const int32_t counts[] = {record->count, record->music_count, record->dir_count,
                              record->m3u_count};
    // Parameters 3 to 6 take count, music_count, dir_count and m3u_count, in that order.
    for (int32_t i = 0; i < 4; ++i) check_bind(sqlite3_bind_int(s, 3 + i, counts[i]), kTag, "id");
    const int32_t step = sqlite3_step(s);
    mark_if_corrupt(step);
    sqlite3_reset(s);
    if (step == SQLITE_DONE) return 0;
    // The low byte is the primary code, so extended codes match as well: SQLITE_CONSTRAINT_UNIQUE
    // is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    return (step & 0xFF) == SQLITE_CONSTRAINT ? 2 : -1;
}

int32_t qn_register_list(int32_t n, const char16_t* key, int32_t count, int32_t music_count,
                         int32_t dir_count, int32_t m3u_count) {
    if (!key) return 1;
    qn_manager_record m{n, {}, count, music_count, dir_count, m3u_count};
    std::copy_n(key, text_length(key, 260), m.path);
    return qn_insert_into_manager_table(&m);
}

// An empty table and one that does not exist both give 0, and rows with a NULL id are not counted.
int32_t qn_get_list_table_count(int32_t n) {
    db_guard guard;
    one_shot q("SELECT COUNT(id) FROM " + list_table(n));
    if (!q.s) return 0;
    return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

int32_t qn_insert_list_table_records(int32_t n, const qn_media_record* record) {
    db_guard guard;
    // The INSERT names no columns, so the number and order of its values must follow kCreate; a
    // column added there needs a mark here and a bind in the writer.
    one_shot q("INSERT INTO " + list_table(n) +
               " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!q.s) return 2;
    return insert_into_all_data_table(q.s, record) == 0 ? 0 : 2;
}

// Answers 0 in every case: for a null key, for "all", which is passed over before any lookup, for
// a key without a list, and for an insert that failed.
int32_t qn_insert_into_list_by_key(const char16_t* key, const qn_media_record* record) {
    if (!key || std::u16string_view(key) == u"all") return 0;
    db_guard guard;
    const int32_t n = qn_get_table_id_by_path(key);
    if (n >= 0) qn_insert_list_table_records(n, record);
    return 0;
}

int32_t qn_delete_from_list_by_path(const char16_t* key, const qn_media_record* record) {
    int32_t removed = 0;
    return delete_from_list(key, record, true, &removed);
}

int32_t qn_delete_from_list_by_path_counted(const char16_t* key, const qn_media_record* record,
                                            int32_t* removed) {
    int32_t local = 0;
    // delete_from_list writes through the pointer unconditionally, so a null from the caller is
    // replaced by a local counter.
    return delete_from_list(key, record, true, removed ? removed : &local);
}

// Only record->id selects the row, but has_child_file must be right too, as it decides which count
// is lowered.
int32_t qn_delete_from_list_by_id(const char16_t* key, const qn_media_record* record) {
    int32_t removed = 0;
    return delete_from_list(key, record, false, &removed);
}

int32_t qn_delete_folder_list(const char16_t* key) {
    if (!key) return 0;
    db_guard guard;
    // The number has to be read before the registration goes, since that row is the only link from
    // the key to its table.
    const int32_t n = qn_get_table_id_by_path(key);
    if (n <= 0) return 0;
    qn_drop_list_table(n);
    if (sqlite3_stmt* s = stmt(207)) {
        bind_like(s, 1, key, 0x7FFFFFFF, "qn_delete_folder_list");
        mark_if_corrupt(sqlite3_step(s));
        sqlite3_reset(s);
    }
    return 0;
}

// The text may stand anywhere in the key, not just at its start. An empty text is found in every
// key, so it drops every registered list.
void qn_drop_list_tables_like(const char16_t* text) {
    if (!text) return;
    db_guard guard;
    const std::u16string part(text);
    drop_registered([&](std::u16string_view p) { return p.find(part) != p.npos; });
}

void qn_drop_list_tables_except(const char16_t* key) {
    // A null key becomes the empty text, which equals no key that has any characters, so all those
    // lists are dropped.
    const std::u16string kept = key ? key : u"";
    qn_log_debug("musicdb", "qn_drop_list_tables_except %s\n", utf8_of(kept).c_str());
    db_guard guard;
    drop_registered([&](std::u16string_view p) { return p != kept; });
}

// Also drops the list tables that no registration names.
void qn_drop_all_list_tables(void) {
    db_guard guard;
    drop_in_rounds([&](auto add) {
        one_shot q("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (q.s && sqlite3_step(q.s) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
            int32_t n = 0;
            // sscanf answers 1 only when the whole prefix matched and a number followed:
            // "list_tb_12" gives 12, while "m3u_3" fails at its first letter and is skipped.
            if (name && std::sscanf(name, "list_tb_%d", &n) == 1 && !add(n)) break;
        }
    });
}

int32_t qn_update_dir_list_tables(const qn_media_record* record, const char16_t* key) {
    if (!record || !key) return 0;
    db_guard guard;
    int32_t removed = 0;
    int32_t r = delete_from_list(key, record, false, &removed);
    if (removed == 0) return 0;  // nothing left the list: nothing above it changes
    // r is the list's new count, so 0 means the record just removed was the last one.
    if (r == 0) qn_delete_folder_list(key);
    std::u16string parent(key, text_length(key, 260));
    // Climb while a removal really emptied a list; a drive path is never climbed.
    while (r == 0 && removed > 0) {
        if (parent.find(u":\\") != std::u16string::npos) break;
        const auto cut = parent.rfind(u'\\');
        if (cut == std::u16string::npos) break;
        // Cuts the last part off: `a\b\c` becomes `a\b`, then `a`, where no backslash is left and
        // the climb ends.
        parent.resize(cut);
        qn_media_record work{};
        std::copy(parent.begin(), parent.end(), work.path);
        // -1 is no row kind, so lower_counts takes its default branch and lowers the total alone.
        work.has_child_file = -1;
        r = delete_from_list(parent.c_str(), &work, true, &removed);
        if (r == 0 && removed > 0) qn_delete_folder_list(parent.c_str());
    }
    return 0;
}

int32_t update_list_path(const char16_t* key, const char16_t* path, int32_t id) {
    if (!key || !path) return -1;
    db_guard guard;
    const int32_t n = qn_get_table_id_by_path(key);
    if (n < 0) return -1;
    sqlite3_stmt* s = nullptr;
    sqlite3* db = connection();
    if (!db) return -1;
    sqlite3_prepare_v2(db, ("UPDATE " + list_table(n) + " SET path = ? WHERE id = ?").c_str(), -1,
                       &s, nullptr);
    // The length is in bytes, two per UTF-16 unit, so 5 units pass 10. SQLITE_STATIC makes SQLite
    // use the caller's buffer without a copy, which holds because the statement is finalized
    // before this call returns.
    sqlite3_bind_text16(s, 1, path, text_length(path, 260) * 2, SQLITE_STATIC);
    sqlite3_bind_int(s, 2, id);
    mark_if_corrupt(sqlite3_step(s));
    // sqlite3_finalize repeats the error of the failed step, so the step's result need not be
    // kept. An id that matches no row is no error and gives 0.
    return sqlite3_finalize(s);
}
