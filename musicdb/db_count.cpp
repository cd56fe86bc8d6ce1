// Counts of a list, a record's position in its list, the A-Z letter index, membership and the
// largest and smallest id of a table.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "musicdb/db_private.h"
#include "musicdb/music_db_read.h"

using namespace qn_musicdb;

namespace {

using key_view = std::u16string_view;

// Steps a statement of the table once: column 0 of its row, `none` without one; then resets.
int32_t first_value(sqlite3_stmt* s, int32_t none = 0) {
    if (!s) return none;
    const int32_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : none;
    sqlite3_reset(s);
    return v;
}

// The slot must be a valid index into the handle's options, which is why the by-name lookup tests
// its slot for -1 before it asks. Without a current handle the answer is 0.
int32_t option(int32_t slot) {
    qn_music_db_handle* h = current_handle();
    return h ? h->options[slot] : 0;
}

// The test relies on the ctime and mtime sort constants forming one unbroken range. Code that
// passes it then takes values up to QN_SORT_CTIME_DESC as ctime and the rest as mtime, so a new
// constant must not be placed inside the range.
bool time_sort(int32_t sort) { return sort >= QN_SORT_CTIME_ASC && sort <= QN_SORT_MTIME_DESC; }

// Number of rows of `table` before the row that `where` finds.
std::string rank_sql(const std::string& table, const std::string& inner, const std::string& where) {
    // The answer is zero-based: if the row found has rowid 7 and the rows before it are 1 to 6,
    // the count is 6. If `where` finds nothing, the comparison is with NULL, no row passes and the
    // count is 0. `inner` may be another table that holds the sorted order; its rowid is then
    // compared with the rowids of `table`, so the result is a rank only while both number their
    // rows alike.
    return "SELECT count(id) FROM " + table + " WHERE rowid < (SELECT rowid FROM " + inner +
           " WHERE " + where + ")";
}

// The word may stand anywhere in the key. A key with ":\" is a file path, so a folder such as
// a:\search is not taken for a search list and goes on to the lookup by path.
bool is_search_key(key_view k) {
    return k.find(u"search") != key_view::npos && k.find(u":\\") == key_view::npos &&
           k.find(u"tidal") == key_view::npos && k.find(u"qobuz") == key_view::npos;
}

// The count of rows whose date begins with the prefix that follows "step" and a separator.
int32_t step_count(const char16_t* key) {
    sqlite3_stmt* s = stmt(239);
    if (!s) return 0;
    // A key too short to hold a prefix counts nothing rather than reading past its end.
    if (key_view(key).size() < 5) return 0;
    // "step" and its separator take five characters, so "step=2021" gives the pattern "2021%".
    // Wildcards inside the prefix are escaped; the added % stays active.
    std::u16string pattern = qn_music_db_like_escape(key + 5, 126) + u"%";
    const int32_t r = sqlite3_bind_text16(s, 1, pattern.c_str(), int(pattern.size() + 1) * 2,
                                          SQLITE_TRANSIENT);
    if (r != SQLITE_OK)
        qn_log_error("qn_get_table_record_count", "err!!! sqlite3_bind album fail errcode:%d\n", r);
    return first_value(s);
}

}  // namespace

// The tests run from exact names to looser forms: fixed names, playlist keys, book names,
// prefixes, the search test, and last a lookup by path. The order matters because the later tests
// would also accept some earlier keys. The lock is recursive, so the helpers called here may take
// it again.
int32_t qn_get_table_record_count(const char16_t* key) {
    if (!key) return 0;
    db_guard guard;
    const key_view k(key);
    // These keys must match whole. A bare "step" is therefore answered here, while "step" with a
    // prefix after it falls through to step_count. One entry, "m3u_max_id", asks for an id and not
    // a count.
    static constexpr struct {
        key_view key;
        int32_t entry;
    } kCounts[] = {{u"artist", 136}, {u"album", 137},    {u"genre", 138},  {u"collect", 152},
                   {u"m3u", 149},    {u"history", 154},  {u"recent", 251}, {u"manager", 210},
                   {u"m3u_max_id", 200}, {u"step", 238}, {u"format", 244}, {u"ctime", 247},
                   {u"mtime", 248}};
    static constexpr struct {
        key_view key;
        const char* operation;
    } kBooks[] = {{u"book", "book_table_count"},
                  {u"book_collect_max_id", "book_collect_max_id"},
                  {u"book_recent_max_id", "book_recent_max_id"},
                  {u"book_collect", "book_collect_table_count"},
                  {u"book_recent", "book_recent_table_count"}};
    if (k == u"all") {
        sqlite3_stmt* s = stmt(139);
        if (!s) return 0;
        // Bindings survive a reset, so both parameters are set on each call rather than left to
        // whatever was bound last.
        sqlite3_bind_int(s, 1, 1);
        sqlite3_bind_int(s, 2, 0);
        return first_value(s);
    }
    for (const auto& c : kCounts)
        if (k == c.key) return first_value(stmt(c.entry));
    if (qn_is_playlist_key(key)) return qn_get_playlist_song_count(key);
    for (const auto& b : kBooks)
        if (k == b.key) return qn_book_op(b.operation, nullptr);
    if (k.starts_with(u"bookmark=")) {
        // The book's path follows "bookmark=" and one type character.
        if (k.size() < 10) return 0;
        // "bookmark=" is nine characters and the type character the tenth, so "bookmark=1a:\x"
        // passes on "a:\x". The cast is there because qn_book_op takes a non-const pointer.
        return qn_book_op("bookmark_table_count_by_path", const_cast<char16_t*>(key + 10));
    }
    if (is_search_key(k)) return first_value(stmt(170));
    if (k.empty()) return 0;
    if (k == u"dlna") return 1;
    if (k.starts_with(u"step")) return step_count(key);
    // Any other key is looked up as a path. The count sits in column 2 of that row, so
    // first_value, which reads column 0, cannot be used. A path without a row counts 0.
    sqlite3_stmt* s = stmt(205);
    if (!s) return 0;
    bind_text16(s, 1, key, 0x7FFFFFFF, "qn_get_table_record_count", "path");
    const int32_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 2) : 0;
    sqlite3_reset(s);
    return v;
}

// Each branch chooses the SQL text and what `bound` points to, and one statement at the end runs
// it. A null `bound` means the id is already in the text and there is no parameter to fill. The
// result is zero-based, or -1 for a null argument or a statement that cannot be prepared or run.
int32_t qn_get_record_position(const char16_t* key, const qn_media_record* record) {
    if (!key || !record) return -1;
    db_guard guard;
    const key_view k(key);
    const std::string cue = std::to_string(record->cue_id);
    // The path alone may not settle the row, so cue_id is matched with it. It is an integer, so it
    // can go straight into the text.
    const std::string by_path = "path = ? and cue_id = " + cue;
    const char16_t* bound = record->path;
    std::string sql;
    auto id_table = [&](int32_t sort) {
        return sort <= QN_SORT_CTIME_DESC ? "CTIME_TABLE" : "MTIME_TABLE";
    };
    static constexpr struct {
        key_view key;
        const char* table;
        const char* column;
        int32_t slot;
    } kCategories[] = {{u"album", "ALBUM_TABLE", "album", QN_SLOT_ALBUM},
                       {u"artist", "ARTIST_TABLE", "artist", QN_SLOT_ARTIST},
                       {u"genre", "GENRE_TABLE", "genre", QN_SLOT_GENRE}};
    if (k == u"all") {
        const int32_t sort = option(QN_SLOT_ALL);
        // Time orders are kept in separate tables that refer to songs by media_id, so the record
        // is found there by id instead of by path.
        if (time_sort(sort)) {
            sql = rank_sql("MEDIA_TABLE", id_table(sort),
                           "media_id = " + std::to_string(record->id));
            bound = nullptr;
        } else {
            sql = rank_sql("MEDIA_TABLE", "MEDIA_TABLE", by_path);
        }
    } else if (k == u"collect") {
        sql = rank_sql("COLLECT_TABLE", "COLLECT_TABLE", by_path);
    } else if (k == u"history") {
        sql = rank_sql("HISTORY_TABLE", "HISTORY_TABLE", by_path);
    } else if (qn_is_playlist_key(key)) {
        const std::string t = "m3u_" + std::to_string(qn_get_playlist_id_by_path(key));
        sql = rank_sql(t, t, by_path);
    } else if (k == u"m3u") {
        sql = rank_sql("PLAYLIST_TABLE", "PLAYLIST_TABLE", "name like ? ESCAPE '^'");
        bound = record->name;
    } else if (k == u"format") {
        sql = rank_sql("FORMAT_TABLE", "FORMAT_TABLE", "format like ? ESCAPE '^'");
        bound = record->name;
    } else {
        for (const auto& c : kCategories) {
            if (k != c.key) continue;
            const int32_t sort = option(c.slot);
            // The sort table is filled before the rank is read, because a time sort looks the
            // record up in SORT_TABLE by s_id.
            fill_sort_table(sort, c.table, "");
            if (time_sort(sort)) {
                sql = rank_sql(c.table, "SORT_TABLE", "s_id = " + std::to_string(record->id));
                bound = nullptr;
            } else {
                sql = rank_sql(c.table, c.table, std::string(c.column) + " like ? ESCAPE '^'");
                bound = record->name;
            }
        }
        // An empty text means no named list matched, so the key is taken as a folder path and its
        // list_tb_ table is used.
        if (sql.empty()) {
            const std::string t = "list_tb_" + std::to_string(qn_get_table_id_by_path(key));
            const char16_t* p = record->path;
            // Only lower-case a:, b: and c: count as drives. For an empty path the first test
            // fails and p[1] is not read.
            const bool drive = (p[0] == u'a' || p[0] == u'b' || p[0] == u'c') && p[1] == u':';
            const int32_t sort = option(QN_SLOT_FOLDER);
            if (drive) fill_sort_table(sort, t.c_str(), "has_child_file desc,");
            if (drive && time_sort(sort)) {
                sql = rank_sql(t, "SORT_TABLE", "s_id = " + std::to_string(record->id));
                bound = nullptr;
            } else {
                sql = rank_sql(t, t, by_path);
            }
        }
    }
    one_shot q(sql);
    if (!q.s) return -1;
    constexpr const char* kTag = "qn_get_record_position";
    // This compares addresses, not text: it tells whether a branch left `bound` at the path, which
    // is matched with "=" and bound as it is. Names are matched with LIKE and go through
    // bind_like.
    if (bound == record->path)
        bind_text16(q.s, 1, bound, 260, kTag, "path");
    else if (bound)
        bind_like(q.s, 1, bound, 260, kTag);
    // A count yields one row even when nothing matches, so -1 here means the step itself failed.
    return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : -1;
}

// Unlike qn_get_record_position, failures and unknown names give 0, the same value as the first
// row, so a caller cannot tell them apart.
int32_t qn_get_record_position_by_name(const char* name, const qn_media_record* record) {
    if (!name || !record) return 0;
    db_guard guard;
    // Slot -1 marks a list without a sort option. "playlist" has a column although it is found by
    // path, which keeps it out of the branch that also matches cue_id.
    static constexpr struct {
        std::string_view name;
        const char* table;
        const char* column;  // null: the song tables, found by path
        int32_t slot;
    } kLists[] = {{"all", "MEDIA_TABLE", nullptr, QN_SLOT_ALL},
                  {"collect", "COLLECT_TABLE", nullptr, -1},
                  {"history", "HISTORY_TABLE", nullptr, -1},
                  {"artist", "ARTIST_TABLE", "artist", QN_SLOT_ARTIST},
                  {"album", "ALBUM_TABLE", "album", QN_SLOT_ALBUM},
                  {"genre", "GENRE_TABLE", "genre", QN_SLOT_GENRE},
                  {"playlist", "PLAYLIST_TABLE", "path", -1}};
    for (const auto& l : kLists) {
        if (l.name != name) continue;
        const int32_t sort = l.slot >= 0 ? option(l.slot) : 0;
        const std::string t = l.table;
        const char16_t* bound = record->path;
        std::string sql;
        if (!l.column && l.slot == QN_SLOT_ALL && time_sort(sort)) {
            sql = rank_sql(t, sort <= QN_SORT_CTIME_DESC ? "CTIME_TABLE" : "MTIME_TABLE",
                           "media_id = " + std::to_string(record->id));
            bound = nullptr;
        } else if (!l.column) {
            sql = rank_sql(t, t, "path like ? ESCAPE '^' and cue_id = " +
                                     std::to_string(record->cue_id));
        } else {
            const std::string column = l.column;
            bound = column == "artist"  ? record->artist
                    : column == "album" ? record->album
                    : column == "genre" ? record->genre
                                        : record->path;
            const std::string match = column + " like ? ESCAPE '^'";
            // The id is looked up by name inside the query, not taken from the record. SORT_TABLE
            // must already hold this table's order, since it is not filled here.
            sql = l.slot >= 0 && time_sort(sort)
                      ? rank_sql(t, "SORT_TABLE",
                                 "s_id = (select id from " + t + " where " + match + " )")
                      : rank_sql(t, t, match);
        }
        one_shot q(sql);
        if (!q.s) return 0;
        if (bound) {
            // The limits count characters before escaping, so the bound text can be longer than
            // 260 or 128. Here too the address comparison tells a path from a name.
            const std::u16string v = qn_music_db_like_escape(bound, bound == record->path ? 260 : 128);
            if (sqlite3_bind_text16(q.s, 1, v.c_str(), int(v.size() + 1) * 2, SQLITE_TRANSIENT) !=
                SQLITE_OK)
                return 0;
        }
        return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
    }
    return 0;
}

// A null key or one without a letter index gives -1. For an unknown key *count has already been
// set to 0, while a null key leaves it untouched.
int32_t qn_music_db_get_letter_position(const char16_t* key, char letter, int32_t* count) {
    if (!key) return -1;
    if (count) *count = 0;
    const key_view k(key);
    const int32_t table = k == u"all" ? 0 : k == u"artist" ? 1 : k == u"album" ? 2 : -1;
    if (table < 0) return -1;
    db_guard guard;
    const char16_t l = char16_t(static_cast<unsigned char>(letter));
    const char16_t first = u'A';
    // Each group holds three consecutive statements in the order all, artist, album, so the table
    // number is added to the group's start. Album with 'C' uses 224 for the position and 230 for
    // the count; artist with '#' uses 226 and 229.
    sqlite3_stmt* position = stmt((letter == '#' ? 225 : 222) + table);
    sqlite3_stmt* counted = stmt(228 + table);
    int32_t answer = 0;
    if (position) {
        // Letters are stored as one unit without a terminator and bound the same way.
        if (letter == '#') {
            sqlite3_bind_text16(position, 1, &l, 2, SQLITE_TRANSIENT);
        } else {
            // The lettered statements take two parameters, 'A' and the wanted letter, while those
            // for '#' take one.
            sqlite3_bind_text16(position, 1, &first, 2, SQLITE_TRANSIENT);
            sqlite3_bind_text16(position, 2, &l, 2, SQLITE_TRANSIENT);
        }
        answer = first_value(position);
    }
    if (counted) {
        sqlite3_bind_text16(counted, 1, &l, 2, SQLITE_TRANSIENT);
        const int32_t n = first_value(counted);
        if (count) *count = n;
    }
    return answer;
}

// The answer is 1 when a row has the record's path and cue_id, and 0 otherwise, including for
// unknown names and failed statements. The two book lists are handed to qn_book_op before any SQL
// is built.
int32_t qn_check_data_is_in_table(const char* name, const qn_media_record* record) {
    if (!name || !record) return 0;
    const std::string_view n(name);
    if (n == "book_collect")
        return qn_book_op("book_collect_check_data", const_cast<qn_media_record*>(record));
    if (n == "book_recent")
        return qn_book_op("book_recent_check_data", const_cast<qn_media_record*>(record));
    std::string table;
    if (n == "collect")
        table = "COLLECT_TABLE";
    else if (n == "history")
        table = "HISTORY_TABLE";
    else if (n.starts_with("m3u_") || n.starts_with("list_tb_"))
        table = n;
    else
        return 0;
    // A table name is the program's own: only letters, digits and '_' reach the SQL text.
    for (char c : table)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return 0;
    db_guard guard;
    // A table name cannot be a bound parameter, so it is joined into the text after the character
    // check above. The path and cue_id are bound.
    one_shot q("SELECT COUNT(id) FROM " + table + " WHERE path like ? ESCAPE '^' AND cue_id = ?");
    if (!q.s) return 0;
    constexpr const char* kTag = "qn_check_data_is_in_table";
    bind_like(q.s, 1, record->path, 260, kTag);
    sqlite3_bind_int(q.s, 2, record->cue_id);
    const int32_t step = sqlite3_step(q.s);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        qn_log_error(kTag, "err!!! sqlite3_bind path fail errcode:%d\n", step);
        mark_if_corrupt(step);
    }
    return step == SQLITE_ROW && sqlite3_column_int(q.s, 0) != 0 ? 1 : 0;
}

namespace {
// A negative n leaves the name as it is; otherwise n is appended, so "m3u_" with 12 reads m3u_12.
// On an empty table MAX and MIN give NULL, which reads as 0. The name goes into the SQL text
// unchecked, so it must be one of the program's own table names.
int32_t table_extreme(const char* function, int32_t n, const char* name) {
    if (!name) return 0;
    db_guard guard;
    std::string sql = std::string("SELECT ") + function + "(id) FROM " + name;
    if (n >= 0) sql += std::to_string(n);
    one_shot q(sql);
    return q.s && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}
}  // namespace

int32_t table_max_id(int32_t n, const char* name) { return table_extreme("MAX", n, name); }
int32_t table_min_id(int32_t n, const char* name) { return table_extreme("MIN", n, name); }
