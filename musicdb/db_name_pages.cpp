// Pages of "all" in name order: MEDIA_TABLE in rowid order, the order the library update writes
// it in. A page at a deep offset has to step over every row before it (or, counted from the
// end, after it), which walks much of the table and drags its pages through the caches on each
// read, while a list scrolls through its worker. So each read leaves a mark, the rank and rowid
// of its last row, and a page near the mark is found by seeking to that rowid and stepping over
// only the rows in between:
//
//   rank    0 ............ mark.rank | mark.rank+1 .. offset-1 | offset .. offset+count-1
//   rows    rowid <= mark.rowid      | skipped                 | the page (rowid > mark.rowid)
//
// A page that starts before the mark first finds the rowid of the row just before it, counting
// back from the mark. The mark holds only while the table cannot have moved under it: it is
// taken and used outside transactions (a rollback undoes rows without moving the change count),
// with the connection's change count and the file's data version (another connection's commits)
// as they were. Without a usable mark, or when one end of the table is nearer, a page is read as
// it always was: from the start up to row 5000, else counted back from the end.
#include <algorithm>
#include <optional>

#include "musicdb/db_private.h"
#include "musicdb/music_db_read.h"

namespace qn_musicdb {
namespace {

constexpr int32_t kShallowRows = 5000;  // up to here a page is counted from the start

// What a mark is good for: the table as the connection saw it outside a transaction.
struct table_stamp {
    int64_t changes;
    int64_t data_version;
};

std::optional<table_stamp> stamp_now(sqlite3* db) {
    if (!db || !sqlite3_get_autocommit(db)) return std::nullopt;
    stmt_ptr s = prepare_statement(db, "PRAGMA data_version");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    return table_stamp{sqlite3_total_changes64(db), sqlite3_column_int64(s.get(), 0)};
}

bool mark_holds(const qn_music_db_row_mark& m, const std::optional<table_stamp>& now) {
    return now && m.valid && m.changes == now->changes && m.data_version == now->data_version;
}

// Reads a page through `sql`, whose last column is the rowid; `after` binds ?3 when set.
int32_t read_page(sqlite3* db, const char* sql, void* out, int32_t offset, int32_t count,
                  int32_t mode, const char16_t* key, std::optional<int64_t> after,
                  int64_t* last_rowid) {
    stmt_ptr s = prepare_statement(db, sql);
    if (!s) return 0;
    if (after) sqlite3_bind_int64(s.get(), 3, *after);
    const int32_t rows = select_media_rows(s.get(), out, offset, count, mode, key, last_rowid);
    return rows > 0 ? rows : 0;
}

// The page as it was always read: from the start when shallow, else counted from the end (the
// `count` rows that precede the last total - offset - count ones). Answers the rows read.
int32_t read_from_an_end(sqlite3* db, void* out, int32_t offset, int32_t count, int32_t mode,
                         const char16_t* key, int64_t* last_rowid) {
    if (offset <= kShallowRows)
        return read_page(db, "SELECT *, rowid FROM MEDIA_TABLE limit ? offset ?", out, offset,
                         count, mode, key, std::nullopt, last_rowid);
    const int32_t total = qn_get_table_record_count(u"all");
    int32_t skip = total - offset - count;
    int32_t limit = count;
    if (skip < 0) {
        limit += skip;
        skip = 0;
    }
    if (limit <= 0) return 0;
    return read_page(db,
                     "SELECT *, rowid FROM MEDIA_TABLE WHERE rowid IN(SELECT rowid FROM "
                     "MEDIA_TABLE ORDER BY rowid desc limit ? offset ?)",
                     out, skip, limit, mode, key, std::nullopt, last_rowid);
}

// The rowid of the row at `rank` below the mark; none when the table has fewer rows there.
std::optional<int64_t> rowid_before_mark(sqlite3* db, const qn_music_db_row_mark& m, int32_t rank) {
    stmt_ptr s = prepare_statement(
        db, "SELECT rowid FROM MEDIA_TABLE WHERE rowid <= ? ORDER BY rowid DESC LIMIT 1 OFFSET ?");
    if (!s) return std::nullopt;
    sqlite3_bind_int64(s.get(), 1, m.rowid);
    sqlite3_bind_int(s.get(), 2, m.rank - rank);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(s.get(), 0);
}

// The page from the mark; none when the rows below the mark are not there (the mark is stale).
std::optional<int32_t> read_from_mark(sqlite3* db, const qn_music_db_row_mark& m, void* out,
                                      int32_t offset, int32_t count, int32_t mode,
                                      const char16_t* key, int64_t* last_rowid) {
    constexpr const char* kAfter =
        "SELECT *, rowid FROM MEDIA_TABLE WHERE rowid > ?3 ORDER BY rowid LIMIT ?1 OFFSET ?2";
    if (offset > m.rank)
        return read_page(db, kAfter, out, offset - m.rank - 1, count, mode, key, m.rowid,
                         last_rowid);
    if (offset == 0)
        return read_page(db, "SELECT *, rowid FROM MEDIA_TABLE limit ? offset ?", out, 0, count,
                         mode, key, std::nullopt, last_rowid);
    const std::optional<int64_t> before = rowid_before_mark(db, m, offset - 1);
    if (!before) return std::nullopt;
    return read_page(db, kAfter, out, 0, count, mode, key, before, last_rowid);
}

// Rows stepped over to reach the page from an end, as read_from_an_end would.
int64_t cost_from_an_end(int32_t offset, int32_t count) {
    if (offset <= kShallowRows) return offset;
    return std::max<int64_t>(0, int64_t(qn_get_table_record_count(u"all")) - offset - count);
}

}  // namespace

void read_all_by_name(void* out, int32_t offset, int32_t count, int32_t mode,
                      const char16_t* key) {
    db_guard guard;
    qn_music_db_handle* h = current_handle();
    if (!h || !h->connection || !out) return;
    sqlite3* db = h->connection;
    qn_music_db_row_mark& mark = h->all_mark;
    // Odd requests (a negative offset, no limit) are read as they always were, and leave no mark.
    if (offset < 0 || count <= 0) {
        read_from_an_end(db, out, offset, count, mode, key, nullptr);
        return;
    }
    const std::optional<table_stamp> now = stamp_now(db);
    int64_t last = 0;
    std::optional<int32_t> rows;
    if (mark_holds(mark, now)) {
        const int64_t from_mark = offset > mark.rank ? offset - mark.rank - 1
                                                     : int64_t(mark.rank) - offset + 1;
        if (from_mark < cost_from_an_end(offset, count))
            rows = read_from_mark(db, mark, out, offset, count, mode, key, &last);
    }
    if (!rows) rows = read_from_an_end(db, out, offset, count, mode, key, &last);
    if (now && *rows > 0) mark = {now->changes, now->data_version, last, offset + *rows - 1, 1};
}

}  // namespace qn_musicdb
