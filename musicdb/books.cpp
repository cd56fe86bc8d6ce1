// The book database "book.db" beside the music database (books found by the book update,
// favourite and recent books, bookmarks and reading positions), opened for each operation;
// the step counter's reader; removing a book.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/pinyin_compare.h"
#include "quarn/fs/fs.h"
#include "quarn/system/list.h"

using namespace qn_musicdb;

namespace {

using view = std::u16string_view;

// Runs each named operation on its own short-lived connection: qn_book_op compares the name with
// literals, prepares the matching statement, binds it from the argument and answers with an SQLite
// code or a count. What the argument points at depends on the name: mostly a qn_book_request, but
// a scan track, a bare record or a path for some. Rows read do not come back as the answer; they
// go through deliver into the request's item. The tables must have been made by "table_create"
// before the other operations can work. The step reader instead runs a statement its caller
// prepared, and removing a book works on the music database's lists and the file.
constexpr const char* kCreate[] = {
    "CREATE TABLE IF NOT EXISTS BOOK_TABLE(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE "
    "NOCASE,character TEXT COLLATE NOCASE,PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS BOOK_COLLECT_TABLE(id INT,path TEXT COLLATE NOCASE,name TEXT "
    "COLLATE NOCASE,character TEXT COLLATE NOCASE,PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS BOOK_RECENT_TABLE(id INT,path TEXT COLLATE NOCASE,name TEXT "
    "COLLATE NOCASE,character TEXT COLLATE NOCASE,PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS BOOKMARK_TABLE(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE "
    "NOCASE, filepos INT, type INT, PRIMARY KEY(path, filepos, type))",
};

// One connection for one operation.
struct book_db {
    // Stays null after any failure in the constructor, which is how qn_book_op learns that there
    // is no database; closing null does nothing.
    sqlite3* db = nullptr;
    book_db() {
        const std::string music = qn_music_db_path();
        const auto cut = music.rfind('\\');
        if (cut == std::string::npos) return;
        // Keeps the folder with its backslash and swaps the file name: "C:\x\music.db" gives
        // "C:\x\book.db".
        const std::string path = music.substr(0, cut + 1) + "book.db";
        char host[1024];
        if (path.size() > 259 || qf_map_host_path(host, path.c_str(), sizeof host) != 0) return;
        if (sqlite3_open(host, &db) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, so it must be closed
            // here; the null then keeps the destructor from closing it twice.
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        // Collations belong to a connection, so this is needed after every open; without it the
        // statement ordering by "collate pinyin" would not prepare.
        qn_music_db_register_collation(db);
    }
    ~book_db() { sqlite3_close(db); }
};

// Owns one statement; s is null when the SQL could not be prepared. Declare it after the book_db,
// so that it is finalised first: sqlite3_close refuses a connection that still has statements.
struct prepared {
    sqlite3_stmt* s = nullptr;
    prepared(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~prepared() { sqlite3_finalize(s); }
    // 0 when the statement ran, SQLite's code when its step failed.
    int32_t finish() {
        // Finalising returns the error of the latest run, if any. Clearing s keeps the destructor
        // from finalising the same statement again.
        const int32_t r = sqlite3_finalize(s);
        s = nullptr;
        return r;
    }
};

// For operations that write or delete, the request's item is the record to work on; for reads the
// same field is the destination instead.
qn_media_record* item_of(void* argument) {
    return argument ? static_cast<qn_media_record*>(static_cast<qn_book_request*>(argument)->item)
                    : nullptr;
}

// A text bound without its terminator (bookmark rows are stored so).
void bind_plain(sqlite3_stmt* s, int32_t i, const char16_t* text, const char* tag) {
    // The length is in bytes, two per unit: a path of 8 units binds 16 bytes. Saving and lookup
    // must both bind this way, since a text with an extra 0 unit would not compare equal.
    check_bind(sqlite3_bind_text16(s, i, text, text_length(text, 260) * 2, SQLITE_TRANSIENT), tag,
               "path");
}

// MAX over an empty table yields NULL, which reads as 0, the same answer as for a statement that
// cannot be prepared.
int32_t count_of(sqlite3* db, const char* sql) {
    prepared q(db, sql);
    return q.s && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

// In mode 1 each row overwrites the one record, so the last row read remains. Any other mode but 0
// delivers nothing, though the row is still counted.
void deliver(int32_t mode, void* item, const qn_media_record& r) {
    if (mode == 0)
        qn_list_append(static_cast<qn_list*>(item), &r);
    else if (mode == 1)
        *static_cast<qn_media_record*>(item) = r;
}

// Every row of a book or bookmark read: id, path and name into a zeroed record, then `finish`.
template <typename F>
int32_t read_rows(sqlite3_stmt* s, F&& finish) {
    int32_t rows = 0;
    auto r = std::make_unique<qn_media_record>();
    // The loop ends alike on the last row and on an error; the caller's finish() tells them apart.
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::memset(r.get(), 0, sizeof *r);
        // Columns are taken by position from SELECT *, so the tables must keep id, path and name
        // as their first three columns.
        r->id = sqlite3_column_int(s, 0);
        column_text(s, 1, r->path);
        column_text(s, 2, r->name);
        finish(*r);
        ++rows;
    }
    return rows;
}

// Expects a statement whose first placeholder is the limit and second the offset: count 10 with
// offset 20 reads the 21st to 30th rows.
int32_t select_books(sqlite3_stmt* s, void* item, int32_t offset, int32_t count, int32_t mode) {
    if (!item) return 1;
    if (!s || sqlite3_bind_int(s, 1, count) != SQLITE_OK ||
        sqlite3_bind_int(s, 2, offset) != SQLITE_OK) {
        qn_log_error("select_from_book_table", "err!!! sqlite3_bind album fail errcode:%d\n", 1);
        return -1;
    }
    return read_rows(s, [&](qn_media_record& r) {
        // No column holds this value, so it is set on every book row; bookmark rows leave the
        // field 0.
        r.cue_id = -4;
        deliver(mode, item, r);
    });
}

int32_t select_bookmarks(sqlite3_stmt* s, qn_book_request* q) {
    if (!q->item) return 1;
    const view key(q->key, text_length(q->key, 260));
    if (key.size() < 10) return 0;  // no type character and path: nothing to read
    // The key is nine units of prefix, one type character, then the path. In a key of 18 units,
    // unit 9 is the type and units 10 to 17 are the path.
    const char16_t type = key[9];
    bind_plain(s, 1, q->key + 10, "select_from_bookmark_table");
    // One unit is bound as text; the column's integer affinity converts it for the comparison, so
    // the character '0' matches a stored 0.
    sqlite3_bind_text16(s, 2, &type, 2, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, q->count);
    sqlite3_bind_int(s, 4, q->offset);
    return read_rows(s, [&](qn_media_record& r) {
        // Column 3 is filepos; begin_time carries the position both here and when a bookmark is
        // saved.
        r.begin_time = sqlite3_column_int(s, 3);
        // In mode 1 a row without a name takes the whole key as its name, prefix and type
        // character included.
        if (q->mode == 1 && !r.name[0]) std::copy_n(key.data(), key.size(), r.name);
        deliver(q->mode, q->item, r);
    });
}

// Fills the four placeholders id, path, name and character, the last derived from the name.
// Success answers SQLITE_DONE (101), not 0; missing input answers 1 and an unexpected failure 3.
int32_t insert_book(sqlite3_stmt* s, int32_t id, const char16_t* path, const char16_t* name,
                    const char* tag) {
    if (!s || !path || !name) return 1;
    check_bind(sqlite3_bind_int(s, 1, id), tag, "id");
    bind_text16(s, 2, path, 260, tag, "path");
    bind_text16(s, 3, name, 260, tag, "name");
    bind_letter(s, 4, name, tag);
    const int32_t step = sqlite3_step(s);
    sqlite3_reset(s);
    // A path already in the table is an expected refusal, so it is not logged and the old row
    // stays. The mask drops the extended part of the code: 1555 (primary key) becomes 19,
    // SQLITE_CONSTRAINT.
    if (step == SQLITE_DONE || (step & 0xFF) == SQLITE_CONSTRAINT) return step & 0xFF;
    qn_log_error(tag, "err!!! sqlite3_step stmt fail errcode:%d\n", step);
    if (step == SQLITE_CORRUPT) {
        db_guard guard;
        mark_if_corrupt(step);
    }
    return 3;
}

// The SQL must have the path as its only placeholder. Deleting a path that has no row still counts
// as success and answers 0.
int32_t delete_by_path(sqlite3* db, const char* sql, void* argument) {
    const qn_media_record* r = item_of(argument);
    prepared q(db, sql);
    if (!q.s || !r) return SQLITE_MISUSE;
    bind_text16(q.s, 1, r->path, 260, "qn_book_op", "path");
    sqlite3_step(q.s);
    return q.finish();
}

// The SQL needs a limit and an offset placeholder, in that order. The number of rows is dropped:
// the caller gets only SQLite's code and finds the rows in the request's item.
int32_t read_list(sqlite3* db, const char* sql, void* argument) {
    auto* q = static_cast<qn_book_request*>(argument);
    if (!q) return 1;
    prepared p(db, sql);
    select_books(p.s, q->item, q->offset, q->count, q->mode);
    return p.finish();
}

}  // namespace

// Type 0 holds one row per path, which moves; other types add a row per position. Saving positions
// 500 and then 900 for a book leaves one row at 900 with type 0, but two rows with type 1.
int32_t qn_bookmark_save(sqlite3* db, const qn_media_record* r, int32_t type) {
    if (!db || !r) return -1;
    constexpr const char* kTag = "qn_bookmark_save";
    if (type == 0) {
        prepared find(db, "SELECT * FROM BOOKMARK_TABLE WHERE path = ? AND type = ? limit ? offset ?");
        bind_plain(find.s, 1, r->path, kTag);
        sqlite3_bind_int(find.s, 2, 0);
        sqlite3_bind_int(find.s, 3, 1);
        sqlite3_bind_int(find.s, 4, 0);
        if (find.s && sqlite3_step(find.s) == SQLITE_ROW) {
            // Only the position changes; the row keeps its id and name. The search statement is
            // still open on its row, which SQLite allows on the same connection.
            prepared update(db, "UPDATE BOOKMARK_TABLE SET filepos = ? WHERE path = ? and type = 0");
            sqlite3_bind_int(update.s, 1, r->begin_time);
            bind_plain(update.s, 2, r->path, kTag);
            return update.s && sqlite3_step(update.s) == SQLITE_DONE ? 0 : -1;
        }
    }
    // An empty table gives 0 + 1 = 1, and ids 1, 2 and 5 give 6. The table does not enforce unique
    // ids, yet deleting by id relies on them; the highest id is used again once its row is gone.
    const int32_t id = count_of(db, "SELECT MAX(id) FROM BOOKMARK_TABLE") + 1;
    prepared insert(db,
                    "INSERT INTO BOOKMARK_TABLE(id, path, name, filepos, type) VALUES (?,?,?,?,?)");
    if (!insert.s) return -1;
    sqlite3_bind_int(insert.s, 1, id);
    bind_plain(insert.s, 2, r->path, kTag);
    bind_plain(insert.s, 3, r->name, kTag);
    sqlite3_bind_int(insert.s, 4, r->begin_time);
    sqlite3_bind_int(insert.s, 5, type);
    // The primary key covers path, position and type together, so an exact repeat fails the step
    // and answers -1.
    return sqlite3_step(insert.s) == SQLITE_DONE ? 0 : -1;
}

// A 0 has several meanings: success, a count of nothing, a null operation or an unknown name. A
// database that cannot be opened answers -1 before the name is looked at.
int32_t qn_book_op(const char* operation, void* argument) {
    if (!operation) return 0;
    book_db b;
    if (!b.db) return -1;
    sqlite3* db = b.db;
    const std::string_view op(operation);
    if (op == "table_create") {
        // Existing tables are left alone, so this can run again at any time. It stops at the first
        // failure, and tables made before it remain.
        for (const char* sql : kCreate) {
            char* message = nullptr;
            const int32_t r = sqlite3_exec(db, sql, nullptr, nullptr, &message);
            if (r != SQLITE_OK) {
                qn_log_error(kFileTag, "error!!! func:%s line = %d error code= %s \n",
                             "qn_book_op", __LINE__, message ? message : "");
                // The message is allocated by SQLite and must go back through its own free
                // function, after it has been logged.
                sqlite3_free(message);
                return r;
            }
        }
        return 0;
    }
    if (op == "book_insert") {
        const auto* t = static_cast<const qn_scan_track*>(argument);
        if (!t) return 1;
        prepared q(db, "INSERT INTO BOOK_TABLE(id, path, name, character) VALUES (?,?,?,?)");
        insert_book(q.s, t->id, t->path, t->name, "insert_into_book_table");
        return q.finish();
    }
    if (op == "book_table_delete")
        return sqlite3_exec(db, "DELETE FROM BOOK_TABLE", nullptr, nullptr, nullptr);
    if (op == "book_table_get_data")
        return read_list(db, "SELECT * FROM BOOK_TABLE ORDER BY name collate pinyin limit ? offset ?",
                         argument);
    // The rowid grows with each insert, so descending order lists the latest added first; the
    // recent books use the same order.
    if (op == "book_collect_table_get_data")
        return read_list(
            db, "SELECT * FROM BOOK_COLLECT_TABLE ORDER BY rowid DESC limit ? offset ?", argument);
    if (op == "book_recent_table_get_data")
        return read_list(db, "SELECT * FROM BOOK_RECENT_TABLE ORDER BY rowid DESC limit ? offset ?",
                         argument);
    static constexpr struct {
        std::string_view op;
        const char* sql;
    } kCounts[] = {{"book_table_count", "SELECT COUNT(id) FROM BOOK_TABLE"},
                   {"book_collect_table_count", "SELECT COUNT(id) FROM BOOK_COLLECT_TABLE"},
                   {"book_recent_table_count", "SELECT COUNT(id) FROM BOOK_RECENT_TABLE"},
                   {"book_collect_max_id", "SELECT MAX(id) FROM BOOK_COLLECT_TABLE"},
                   {"book_recent_max_id", "SELECT MAX(id) FROM BOOK_RECENT_TABLE"}};
    // The max_id operations also go through count_of, so an empty table answers 0.
    for (const auto& c : kCounts)
        if (op == c.op) return count_of(db, c.sql);
    if (op == "book_collect_check_data") {
        // The membership test hands the book's record itself.
        const auto* r = static_cast<const qn_media_record*>(argument);
        if (!r) return 0;
        // LIKE ignores the case of ASCII letters, and '^' is the escape character for wildcards
        // that occur in a path.
        prepared q(db, "SELECT COUNT(id) FROM BOOK_COLLECT_TABLE WHERE path like ? ESCAPE '^'");
        bind_like(q.s, 1, r->path, 260, "qn_book_op");
        return q.s && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
    }
    if (op == "book_collect_table_insert" || op == "book_recent_table_insert") {
        const qn_media_record* r = item_of(argument);
        if (!r) return 1;
        const bool recent = op == "book_recent_table_insert";
        // The path is the primary key, so an old row would block the insert. Deleting it first
        // also gives the book a new highest rowid: after A, B, C and A again, the list reads A, C,
        // B.
        if (recent) delete_by_path(db, "DELETE FROM BOOK_RECENT_TABLE WHERE path = ?", argument);
        prepared q(db, recent ? "INSERT INTO BOOK_RECENT_TABLE(id, path, name, character) "
                                "VALUES (?,?,?,?)"
                              : "INSERT INTO BOOK_COLLECT_TABLE(id, path, name, character) "
                                "VALUES (?,?,?,?)");
        if (!q.s) return sqlite3_errcode(db);
        const int32_t r2 = insert_book(q.s, r->id, r->path, r->name, "insert_into_book_table_common");
        // A recent book answers with the insert's own code, 101 when stored; a favourite answers 0
        // even when its path was already in the table.
        return recent ? r2 : 0;
    }
    if (op == "book_table_delete_by_path")
        return delete_by_path(db, "DELETE FROM BOOK_TABLE WHERE path = ?", argument);
    if (op == "book_collect_table_delete_by_path")
        return delete_by_path(db, "DELETE FROM BOOK_COLLECT_TABLE WHERE path = ?", argument);
    if (op == "book_recent_table_delete_by_path")
        return delete_by_path(db, "DELETE FROM BOOK_RECENT_TABLE WHERE path = ?", argument);
    if (op == "bookmark_table_insert") {
        // A refused bookmark (the same line of the same book again) answers non-zero.
        auto* q = static_cast<qn_book_request*>(argument);
        // Here the request's mode is the bookmark type to store, not a way of delivering rows.
        return q ? qn_bookmark_save(db, item_of(q), q->mode) : 1;
    }
    if (op == "bookmark_table_get_data") {
        auto* q = static_cast<qn_book_request*>(argument);
        if (!q) return 1;
        prepared p(db, "SELECT * FROM BOOKMARK_TABLE WHERE path = ? AND type = ? limit ? offset ?");
        if (p.s) select_bookmarks(p.s, q);
        return p.finish();
    }
    if (op == "bookmark_table_delete_by_id") {
        const qn_media_record* r = item_of(argument);
        prepared q(db, "DELETE FROM BOOKMARK_TABLE WHERE id = ?");
        if (!q.s || !r) return SQLITE_MISUSE;
        sqlite3_bind_int(q.s, 1, r->id);
        sqlite3_step(q.s);
        return q.finish();
    }
    if (op == "bookmark_table_count_by_path") {
        // The path of a bookmark key; the type character stands just before it.
        const auto* path = static_cast<const char16_t*>(argument);
        if (!path) return 0;
        prepared q(db, "SELECT COUNT(id) FROM BOOKMARK_TABLE WHERE path like ? ESCAPE '^' AND type = ?");
        const std::u16string like = qn_music_db_like_escape(path, 259);
        sqlite3_bind_text16(q.s, 1, like.c_str(), int(like.size()) * 2, SQLITE_TRANSIENT);
        // Reads the unit before the pointer, so the argument must point into a full bookmark key
        // and never at the start of a separate path string.
        sqlite3_bind_text16(q.s, 2, path - 1, 2, SQLITE_TRANSIENT);
        return q.s && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
    }
    return 0;
}

// Column 0 goes into the name and column 1, when the statement has one, into list_id. The caller's
// statement must fit the key: "step" and "step_max" take only limit and offset, other keys a date
// pattern before them. Answers the number of rows.
int32_t select_from_step_table(sqlite3_stmt* s, void* out, int32_t offset, int32_t count,
                               int32_t mode, const char16_t* key) {
    if (!out) return 1;
    if (!s || !key) return -1;
    const view k(key);
    int32_t i = 1;
    if (k != u"step" && k != u"step_max") {
        if (k.size() < 5) return 0;  // too short to hold a prefix: reads nothing
        // Skips the five units of prefix and matches by beginning: "step_2024" binds "2024%".
        // Since i moves on, limit and offset become placeholders 2 and 3 instead of 1 and 2.
        bind_text16_copy(s, i++, qn_music_db_like_escape(key + 5, 126) + u"%",
                         "select_from_step_table", "date");
    }
    sqlite3_bind_int(s, i++, count);
    sqlite3_bind_int(s, i, offset);
    int32_t rows = 0;
    auto r = std::make_unique<qn_media_record>();
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::memset(r.get(), 0, sizeof *r);
        column_text(s, 0, r->name);
        r->list_id = sqlite3_column_count(s) > 1 ? sqlite3_column_int(s, 1) : 0;
        if (mode == 1 && !r->name[0]) std::copy_n(key, text_length(key, 260), r->name);
        deliver(mode, out, *r);
        ++rows;
    }
    // Reset rather than finalised, because the statement belongs to the caller.
    sqlite3_reset(s);
    return rows;
}

// Removes the record from the music database, then from the list named by key, then deletes the
// file. Without a key the list step is skipped. The answer is 0 even if the file could not be
// removed.
int32_t qn_music_db_remove_book(const qn_media_record* record, const char16_t* key) {
    if (!record) return -1;
    qn_delete_music_db(u"book", record);
    if (key) {
        int32_t removed = 0;
        int32_t left = qn_delete_from_list_by_path_counted(key, record, &removed);
        std::u16string k(key);
        // Climb only after a row really left a list; a drive folder's list ends the walk.
        while (left == 0 && removed > 0) {
            qn_delete_folder_list(k.c_str());
            // Tested after the deletion, so an emptied drive folder's list is itself deleted
            // before the climb stops.
            if (k.find(u":\\") != std::u16string::npos) break;
            const auto cut = k.rfind(u'\\');
            if (cut == std::u16string::npos) break;
            // Cuts the last path part, so a key ending in "\a\b" now ends in "\a", and the next
            // round works on the parent.
            k.resize(cut);
            auto parent = std::make_unique<qn_media_record>();
            std::copy_n(k.c_str(), k.size(), parent->path);
            parent->has_child_file = -1;
            // Cleared for each level, so that a removal lower down cannot keep the loop climbing.
            removed = 0;
            left = qn_delete_from_list_by_path_counted(k.c_str(), parent.get(), &removed);
        }
    }
    qfremove(record->path);
    return 0;
}
