// Shared inside the music database module: the lock guard, the handle and statement access
// without the lock, the corrupt mark, and the bind helpers every writer uses.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "musicdb/musicdb.h"
#include "quarn/host/host.h"

namespace qn_musicdb {

// A prepared statement that finalizes itself.
struct stmt_finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using stmt_ptr = std::unique_ptr<sqlite3_stmt, stmt_finalizer>;

// One statement prepared on `db`; null when SQLite refuses the text.
inline stmt_ptr prepare_statement(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return stmt_ptr(s);
}
inline stmt_ptr prepare_statement(sqlite3* db, const std::string& sql) {
    return prepare_statement(db, sql.c_str());
}

// The tag of the module's own log lines.
inline constexpr const char* kFileTag = "musicdb/music_db.cpp";

// Holds the database lock for a scope.
class db_guard {
public:
    db_guard() { qn_music_db_lock(); }
    ~db_guard() { qn_music_db_unlock(); }
    db_guard(const db_guard&) = delete;
    db_guard& operator=(const db_guard&) = delete;
};

// The rows of a media-shaped statement as select_from_media_table reads them; with
// `last_rowid`, the statement's last column is the rowid and the last row's is kept there.
int32_t select_media_rows(sqlite3_stmt* s, void* out, int32_t offset, int32_t count,
                          int32_t mode, const char16_t* key, int64_t* last_rowid);
// A page of "all" in name order (rowid order), found near the last page's end where it can be.
void read_all_by_name(void* out, int32_t offset, int32_t count, int32_t mode,
                      const char16_t* key);

// Handle storage; the lock must be held.
qn_music_db_handle* current_handle();
sqlite3_stmt* stmt(int32_t entry);
// Sets the handle's corrupt mark when a step answered SQLITE_CORRUPT.
void mark_if_corrupt(int32_t step);
// sqlite3_exec with a failure logged as `format` (function, line, SQLite's message).
int32_t exec_logged(sqlite3* db, const char* sql, const char* tag, const char* function,
                    int32_t line, const char* format);
// Steps and resets; an answer other than a row or done is logged with its code.
int32_t step_logged(sqlite3_stmt* s, const char* tag);
// The library scan's two halves of delete_music_db_table: the tables its walk fills (emptied
// before the walk) and those the merge fills (emptied at the merge, so the old library stays
// readable until then). 0, or 3 / 4 as delete_music_db_table answers.
int32_t empty_scan_work_tables(void);
int32_t empty_library_tables(bool songs = true);
// Forgets the transaction depth of a connection about to close.
void forget_transactions(sqlite3* db);
// Whether a transaction of the connection is open (what is written now is committed with it).
bool transaction_open(sqlite3* db);
// Whether the calling thread holds the database lock.
bool db_lock_held(void);
// Deletions of files noted beside the database (removal_notes.cpp): the outermost commit
// settles the notes whose rows it wrote; each open first finishes what a crash left noted, and
// the close leaves the journal holding only what is still to finish.
void removals_committed(void);
void finish_noted_removals(void);
void removals_closed(void);
// Removals while a library update runs (library_remove.cpp): the update notes them from before
// it reads any file until it commits (on), and its merge, after writing the library tables,
// takes out again the rows it wrote for a noted song or folder that is gone from the drive.
void watch_removals(bool on);
void remove_again_after_merge(void);

// Rows kept across the rebuild of a damaged file (db_salvage.cpp): the favourites, the
// playlists and their songs, read from the old file before it is removed.
struct salvage;
struct salvage_free {
    void operator()(salvage* s) const;
};
using salvage_ptr = std::unique_ptr<salvage, salvage_free>;
// The readable rows of the kept tables of the file (never null; empty when nothing was read).
salvage_ptr salvage_read(const char* host_path);
// Writes them into the new file's tables (a playlist's song table is made first): rows written.
int32_t salvage_restore(sqlite3* db, const salvage* saved);

// Characters before the terminator, at most capacity - 1 (a field may be full).
template <typename Char>
int32_t text_length(const Char* text, int32_t capacity) {
    int32_t n = 0;
    while (n < capacity - 1 && text[n]) ++n;
    return n;
}

inline void check_bind(int32_t result, const char* tag, const char* column) {
    if (result != SQLITE_OK)
        qn_log_error(tag, "err!!! sqlite3_bind %s fail errcode:%d\n", column, result);
}

// UTF-16 text bound with its terminator, without a copy.
inline void bind_text16(sqlite3_stmt* s, int32_t index, const char16_t* text, int32_t capacity,
                        const char* tag, const char* column) {
    check_bind(
        sqlite3_bind_text16(s, index, text, (text_length(text, capacity) + 1) * 2, SQLITE_STATIC),
        tag, column);
}
// UTF-8 text bound with its terminator, without a copy.
inline void bind_text8(sqlite3_stmt* s, int32_t index, const char* text, int32_t capacity,
                       const char* tag, const char* column) {
    check_bind(sqlite3_bind_text(s, index, text, text_length(text, capacity) + 1, SQLITE_STATIC),
               tag, column);
}
// The index letter of a name, one character, no terminator.
inline void bind_letter(sqlite3_stmt* s, int32_t index, const char16_t* name, const char* tag) {
    const char16_t letter = qn_get_index_letter(name);
    check_bind(sqlite3_bind_text16(s, index, &letter, 2, SQLITE_TRANSIENT), tag, "character");
}
// A LIKE value naming one row, escaped, bound with its terminator (a copy).
inline void bind_like(sqlite3_stmt* s, int32_t index, const char16_t* text, int32_t max_chars,
                      const char* tag) {
    const std::u16string v = qn_music_db_like_escape(text, max_chars);
    check_bind(sqlite3_bind_text16(s, index, v.c_str(), int(v.size() + 1) * 2, SQLITE_TRANSIENT),
               tag, "like");
}

// A UTF-16 text (a built pattern) bound with its terminator, copied.
inline void bind_text16_copy(sqlite3_stmt* s, int32_t index, const std::u16string& text,
                             const char* tag, const char* column) {
    check_bind(sqlite3_bind_text16(s, index, text.c_str(), int(text.size() + 1) * 2,
                                   SQLITE_TRANSIENT),
               tag, column);
}

// A statement prepared for one call on the handle's connection, finished on every path.
struct one_shot {
    sqlite3_stmt* s = nullptr;
    explicit one_shot(const std::string& sql) {
        qn_music_db_handle* h = current_handle();
        if (h && h->connection) sqlite3_prepare_v2(h->connection, sql.c_str(), -1, &s, nullptr);
    }
    ~one_shot() { sqlite3_finalize(s); }
    one_shot(const one_shot&) = delete;
    one_shot& operator=(const one_shot&) = delete;
};

// Copies a text column into a field: at most the field less its terminator, ending at the
// stored terminator.
template <typename Char, int32_t N>
void column_text(const Char* text, int32_t stored_chars, Char (&out)[N]) {
    int32_t i = 0;
    for (; text && i < stored_chars && i < N - 1 && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
}

// The text is fetched before its size: fetching converts it, and the size is of the converted
// form.
template <int32_t N>
void column_text(sqlite3_stmt* stmt, int32_t column, char16_t (&out)[N]) {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    column_text(text, sqlite3_column_bytes16(stmt, column) / 2, out);
}

template <int32_t N>
void column_text(sqlite3_stmt* stmt, int32_t column, char (&out)[N]) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    column_text(text, sqlite3_column_bytes(stmt, column), out);
}

// COUNT_TABLE's rows by row number.
inline constexpr int32_t QN_COUNT_ROW_SONGS = 1;
inline constexpr int32_t QN_COUNT_ROW_ALBUMS = 2;
inline constexpr int32_t QN_COUNT_ROW_ARTISTS = 3;
inline constexpr int32_t QN_COUNT_ROW_GENRES = 4;

// Holds the lock and a (nested) transaction on the handle's connection for a scope.
class write_scope {
public:
    write_scope() : guard_(), db_(qn_get_music_db_connection()) { begin_transaction(db_); }
    ~write_scope() { commit_transaction(db_); }
    write_scope(const write_scope&) = delete;
    write_scope& operator=(const write_scope&) = delete;

private:
    db_guard guard_;
    sqlite3* db_;
};

// Column 0 of the first row of a statement of the table (0 without one); resets it.
inline int32_t select_int(int32_t entry) {
    sqlite3_stmt* s = stmt(entry);
    if (!s) return 0;
    const int32_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_reset(s);
    return value;
}

// Rewrites one COUNT_TABLE row.
inline void write_count(int32_t row, int32_t value) {
    sqlite3_stmt* s = stmt(160);
    if (!s) return;
    sqlite3_bind_int(s, 1, value);
    sqlite3_bind_int(s, 2, row);
    step_logged(s, "update_count_table");
}

}  // namespace qn_musicdb
