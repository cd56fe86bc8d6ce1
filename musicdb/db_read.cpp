// Paged reads by list key, the row readers, SORT_TABLE refills and the single-record reads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "musicdb/db_private.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/list.h"

using namespace qn_musicdb;

namespace {

using key_view = std::u16string_view;

// The statement of a text: the handle's own when its table holds the same text (prepared once
// at open, only reset here), else one prepared for this call and finished when it goes out of
// scope.
struct call_stmt {
    sqlite3_stmt* s = nullptr;
    bool own = false;
    explicit call_stmt(const char* sql) {
        for (int32_t n = 0; n < QN_MUSIC_DB_STATEMENTS; ++n) {
            if (std::strcmp(qn_music_db_sql(n), sql) == 0 && (s = stmt(n))) return;
        }
        qn_music_db_handle* h = current_handle();
        if (h && h->connection) own = sqlite3_prepare_v2(h->connection, sql, -1, &s, nullptr) == SQLITE_OK;
    }
    ~call_stmt() {
        if (own) sqlite3_finalize(s);
    }
    call_stmt(const call_stmt&) = delete;
    call_stmt& operator=(const call_stmt&) = delete;
};

int32_t option(int32_t slot) {
    qn_music_db_handle* h = current_handle();
    return h ? h->options[slot] : 0;
}

bool time_sort(int32_t sort) { return sort >= QN_SORT_CTIME_ASC && sort <= QN_SORT_MTIME_DESC; }

// The ORDER BY words of a time sort.
const char* time_order(int32_t sort) {
    switch (sort) {
        case QN_SORT_CTIME_ASC: return "ctime asc";
        case QN_SORT_CTIME_DESC: return "ctime desc";
        case QN_SORT_MTIME_ASC: return "mtime asc";
        default: return "mtime desc";
    }
}

std::string format(const char* fmt, const char* a, int32_t n = 0, const char* b = "") {
    char text[512];
    std::snprintf(text, sizeof text, fmt, a, n, b);
    return text;
}

bool is_search_key(key_view k) {
    return k.find(u"search") != key_view::npos && k.find(u":\\") == key_view::npos &&
           k.find(u"tidal") == key_view::npos && k.find(u"qobuz") == key_view::npos;
}

// Binds limit and offset; a failure is logged and resets the statement.
bool bind_page(sqlite3_stmt* s, int32_t offset, int32_t count, const char* tag, bool retry) {
    int32_t r = sqlite3_bind_int(s, 1, count);
    if (r != SQLITE_OK) {
        qn_log_error(tag, "err!!!line =%d sqlite3_bind limit fail errcode:%d:%d\n", __LINE__, r,
                     count);
        if (retry && r == SQLITE_MISUSE) {
            const int32_t reset = sqlite3_reset(s);
            qn_log_error(tag, "err!!!line =%d try_again errcode:%d:%d\n", __LINE__, reset, count);
            r = sqlite3_bind_int(s, 1, count);
        }
        if (r != SQLITE_OK) {
            sqlite3_reset(s);
            return false;
        }
    }
    r = sqlite3_bind_int(s, 2, offset);
    if (r != SQLITE_OK) {
        qn_log_error(tag, "err!!!line =%d sqlite3_bind limit fail errcode:%d:%d\n", __LINE__, r,
                     offset);
        sqlite3_reset(s);
        return false;
    }
    return true;
}

void finish_rows(sqlite3_stmt* s, const char* tag) {
    const int32_t r = sqlite3_reset(s);
    if (r != SQLITE_OK && r != SQLITE_CONSTRAINT)
        qn_log_error(tag, "err!!! sqlite3_reset stmt fail errcode:%d\n", r);
}

// A record with an empty name shown under its list's key.
void name_from_key(qn_media_record* r, const char16_t* key) {
    if (r->name[0] || !key) return;
    int32_t i = 0;
    for (; i < 259 && key[i]; ++i) r->name[i] = key[i];
    r->name[i] = 0;
}

int32_t read_category(sqlite3_stmt* s, void* out, int32_t offset, int32_t count, int32_t mode,
                      const char* tag, bool playlist, const char16_t* key) {
    if (!out || !s) return 1;
    if (!bind_page(s, offset, count, tag, false)) return -1;
    auto work = std::make_unique<qn_media_record>();
    int32_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        qn_media_record* r = work.get();
        std::memset(r, 0, sizeof *r);
        r->id = sqlite3_column_int(s, 0);
        column_text(s, 1, r->path);
        if (playlist) {
            column_text(s, 2, r->name);
            r->cue_id = -3;
        } else {
            column_text(s, 1, r->name);
            r->ck_id = sqlite3_column_int(s, 3);
            r->mqa = sqlite3_column_count(s) > 6 ? sqlite3_column_int(s, 6) : 0;
        }
        if (mode == QN_SELECT_APPEND) {
            qn_list* list = static_cast<qn_list*>(out);
            list->append(list, r);
        } else if (mode == QN_SELECT_RECORD) {
            auto* dest = static_cast<qn_media_record*>(out);
            if (playlist) {
                name_from_key(r, key);
                *dest = *r;
            } else {
                dest->id = r->id;
                std::memcpy(dest->name, r->name, sizeof dest->name);
            }
        }
    }
    finish_rows(s, tag);
    return rows;
}

// Reads "all" (MEDIA_TABLE) by the sort of slot 0.
void read_all(void* out, int32_t offset, int32_t count, int32_t mode, const char16_t* key) {
    const int32_t sort = option(QN_SLOT_ALL);
    if (time_sort(sort)) {
        const bool ctime = sort <= QN_SORT_CTIME_DESC;
        const bool desc = sort == QN_SORT_CTIME_DESC || sort == QN_SORT_MTIME_DESC;
        if (mode == QN_SELECT_RECORD) {
            // One row: its id at that rank of the ascending id table.
            const std::string sql = format(
                "select * from MEDIA_TABLE where id = (select media_id from %s limit ? offset ?)",
                ctime ? "CTIME_TABLE" : "MTIME_TABLE");
            call_stmt s(sql.c_str());
            const int32_t at = desc ? qn_get_table_record_count(u"all") - offset - 1 : offset;
            if (at >= 0) select_from_media_table(s.s, out, at, count, mode, key);
            return;
        }
        const std::string sql =
            format("select * from MEDIA_TABLE order by %s limit ? offset ?", time_order(sort));
        call_stmt s(sql.c_str());
        select_from_media_table(s.s, out, offset, count, mode, key);
        return;
    }
    read_all_by_name(out, offset, count, mode, key);
}

// "album", "artist", "genre" by the sort of their slot; a time-sorted mode-1 read follows the
// order SORT_TABLE keeps of the list last read whole.
void read_category_table(const char* table, int32_t slot, void* out, int32_t offset,
                         int32_t count, int32_t mode) {
    const int32_t sort = option(slot);
    std::string sql;
    if (!time_sort(sort))
        sql = format("SELECT * FROM %s limit ? offset ?", table);
    else if (mode == QN_SELECT_RECORD)
        sql = format("select * from %s where id = (select s_id from SORT_TABLE limit ? offset ?)",
                     table);
    else
        sql = "select * from " + std::string(table) + " order by " + time_order(sort) +
              " limit ? offset ?";
    {
        call_stmt s(sql.c_str());
        select_from_ar_ab_gn_table(s.s, out, offset, count, mode);
    }
    if (time_sort(sort) && mode == QN_SELECT_APPEND) fill_sort_table(sort, table, "");
}

// A list table (a folder, a category's songs, a streaming list) named by its key.
int32_t read_list_table(void* out, int32_t offset, int32_t count, int32_t mode,
                        const char16_t* key) {
    const int32_t n = qn_get_table_id_by_path(key);
    if (n < 0) return -1;
    const key_view k(key);
    const bool drive = k.size() >= 2 && (k[0] == u'a' || k[0] == u'b' || k[0] == u'c') &&
                       k[1] == u':';
    const int32_t sort = drive ? option(QN_SLOT_FOLDER)
                         : k.starts_with(u"album") ? option(QN_SLOT_ALBUM)
                                                   : 0;
    const std::string table = "list_tb_" + std::to_string(n);
    std::string sql = "SELECT * FROM " + table;
    if (time_sort(sort))
        sql += std::string(" order by ") + (drive ? "has_child_file desc," : "") +
               time_order(sort);
    sql += " limit ? offset ?";
    {
        call_stmt s(sql.c_str());
        select_from_media_table(s.s, out, offset, count, mode, key);
    }
    if (drive && time_sort(sort) && mode == QN_SELECT_APPEND)
        fill_sort_table(sort, table.c_str(), "has_child_file desc,");
    return 0;
}

void read_info(qn_info_record* info) {
    sqlite3_stmt* s = stmt(255);
    if (!s || !info) return;
    sqlite3_bind_int(s, 1, info->id);
    if (sqlite3_step(s) == SQLITE_ROW) {
        info->released_at = sqlite3_column_int(s, 1);
        char** fields[] = {&info->artists, &info->album_id, &info->album_description};
        for (int32_t c = 0; c < 3; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c + 2));
            if (!text) continue;
            const size_t n = size_t(sqlite3_column_bytes(s, c + 2));
            char* copy = static_cast<char*>(qn_malloc(n + 1));
            if (!copy) continue;
            std::memcpy(copy, text, n);
            copy[n] = 0;
            *fields[c] = copy;
        }
    }
    sqlite3_reset(s);
}

// The book database's request for a page of one of its lists.
void read_book(const char* operation, void* out, int32_t offset, int32_t count, int32_t mode,
               const char16_t* key) {
    auto request = std::make_unique<qn_book_request>();
    *request = qn_book_request{out, count, offset, mode, {}};
    for (int32_t i = 0; key && i < 259 && key[i]; ++i) request->key[i] = key[i];
    qn_book_op(operation, request.get());
}

}  // namespace

int32_t select_from_media_table(sqlite3_stmt* s, void* out, int32_t offset, int32_t count,
                                int32_t mode, const char16_t* key) {
    return select_media_rows(s, out, offset, count, mode, key, nullptr);
}

int32_t qn_musicdb::select_media_rows(sqlite3_stmt* s, void* out, int32_t offset, int32_t count,
                                      int32_t mode, const char16_t* key, int64_t* last_rowid) {
    constexpr const char* kTag = "select_from_media_table";
    if (!out || !s) return 1;
    db_guard guard;
    if (!bind_page(s, offset, count, kTag, true)) return -1;
    auto work = std::make_unique<qn_media_record>();
    qn_media_record* r = work.get();
    std::memset(r, 0, sizeof *r);
    int32_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        if (last_rowid) *last_rowid = sqlite3_column_int64(s, sqlite3_column_count(s) - 1);
        if (mode == QN_SELECT_APPEND) {
            read_media_record(s, r);
            qn_list* list = static_cast<qn_list*>(out);
            list->append(list, r);
        } else if (mode == QN_SELECT_RECORD) {
            read_media_record(s, r);
            name_from_key(r, key);
            *static_cast<qn_media_record*>(out) = *r;
        } else if (mode == QN_SELECT_IDS) {
            r->id = sqlite3_column_int(s, 0);
            qn_list* list = static_cast<qn_list*>(out);
            list->append(list, r);
        } else if (mode == QN_SELECT_KEYS) {
            const auto* sink = static_cast<const qn_key_sink*>(out);
            const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(s, 1));
            // As a record holds it: ending at a stored terminator, at most its field's length.
            int32_t units = 0;
            const int32_t stored = std::min(sqlite3_column_bytes16(s, 1) / 2,
                                            int32_t(std::size(r->path)) - 1);
            while (path && units < stored && path[units]) ++units;
            if (sink->each) sink->each(sink->user, path ? path : u"", path ? units : 0,
                                       sqlite3_column_int(s, 12));
        }
    }
    finish_rows(s, kTag);
    return rows;
}

int32_t select_from_ar_ab_gn_table(sqlite3_stmt* s, void* out, int32_t offset, int32_t count,
                                   int32_t mode) {
    db_guard guard;
    return read_category(s, out, offset, count, mode, "select_from_ar_ab_gn_table", false,
                         nullptr);
}

int32_t select_from_m3u_table(sqlite3_stmt* s, void* out, int32_t offset, int32_t count,
                              int32_t mode, const char16_t* key) {
    db_guard guard;
    return read_category(s, out, offset, count, mode, "select_from_m3u_table", true, key);
}

int32_t fill_sort_table(int32_t sort, const char* table, const char* prefix) {
    db_guard guard;
    qn_music_db_handle* h = current_handle();
    if (!h || !h->connection) return SQLITE_MISUSE;
    qn_sqlite3_exec(h->connection, "DELETE FROM SORT_TABLE");
    if (!time_sort(sort)) return SQLITE_OK;
    const std::string sql = std::string("insert into SORT_TABLE select id from ") + table +
                            " order by " + prefix + " " + time_order(sort);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h->connection, sql.c_str(), -1, &s, nullptr);
    sqlite3_step(s);
    return sqlite3_finalize(s);
}

int32_t qn_select_music_db(void* out, int32_t offset, int32_t count, int32_t mode,
                           const char16_t* key) {
    if (!key) return 0;
    db_guard guard;
    const key_view k(key);
    if (k == u"all") {
        read_all(out, offset, count, mode, key);
    } else if (k == u"album") {
        read_category_table("ALBUM_TABLE", QN_SLOT_ALBUM, out, offset, count, mode);
    } else if (k == u"artist") {
        read_category_table("ARTIST_TABLE", QN_SLOT_ARTIST, out, offset, count, mode);
    } else if (k == u"genre") {
        read_category_table("GENRE_TABLE", QN_SLOT_GENRE, out, offset, count, mode);
    } else if (k == u"format") {
        call_stmt s("SELECT * FROM FORMAT_TABLE limit ? offset ?");
        select_from_ar_ab_gn_table(s.s, out, offset, count, mode);
    } else if (k == u"m3u") {
        select_from_m3u_table(stmt(148), out, offset, count, mode, key);
    } else if (k == u"book") {
        read_book("book_table_get_data", out, offset, count, mode, nullptr);
    } else if (k == u"book_collect") {
        read_book("book_collect_table_get_data", out, offset, count, mode, nullptr);
    } else if (k == u"book_recent") {
        read_book("book_recent_table_get_data", out, offset, count, mode, nullptr);
    } else if (k.starts_with(u"bookmark=")) {
        read_book("bookmark_table_get_data", out, offset, count, mode, key);
    } else if (qn_is_playlist_key(key)) {
        const int32_t n = qn_get_playlist_id_by_path(key);
        if (n >= 0) {
            const std::string sql = "SELECT * FROM m3u_" + std::to_string(n) + " limit ? offset ?";
            call_stmt s(sql.c_str());
            select_from_media_table(s.s, out, offset, count, mode, key);
        }
    } else if (k == u"collect") {
        const int32_t sort = option(QN_SLOT_COLLECT);
        std::string sql = "SELECT * FROM COLLECT_TABLE";
        if (time_sort(sort)) sql += std::string(" order by ") + time_order(sort);
        sql += " limit ? offset ?";
        call_stmt s(sql.c_str());
        select_from_media_table(s.s, out, offset, count, mode, key);
    } else if (k == u"history") {
        select_from_media_table(stmt(153), out, offset, count, mode, key);
    } else if (is_search_key(k)) {
        select_from_media_table(stmt(169), out, offset, count, mode, key);
    } else if (k.starts_with(u"step")) {
        const int32_t entry = k == u"step" ? 236 : k == u"step_max" ? 240 : 237;
        select_from_step_table(stmt(entry), out, offset, count, mode, key);
    } else if (k == u"recent") {
        select_from_media_table(stmt(249), out, offset, count, mode, key);
    } else if (k == u"info_table") {
        read_info(static_cast<qn_info_record*>(out));
    } else {
        return read_list_table(out, offset, count, mode, key);
    }
    return 0;
}

// ---- Single records ---------------------------------------------------------------------------

int32_t qn_select_record_by_path(const char16_t* key, qn_media_record* record) {
    if (!key || !record) return -1;
    db_guard guard;
    const key_view k(key);
    sqlite3_stmt* s = nullptr;
    std::unique_ptr<call_stmt> own;
    if (k == u"all") {
        s = stmt(215);
    } else if (k == u"collect") {
        s = stmt(217);
    } else if (k == u"history") {
        s = stmt(216);
    } else if (k == u"recent") {
        own = std::make_unique<call_stmt>("SELECT * FROM RECENT_TABLE WHERE path = ? and cue_id = ?");
        s = own->s;
    } else {
        const bool playlist = qn_is_playlist_key(key);
        const int32_t n = playlist ? qn_get_playlist_id_by_path(key) : qn_get_table_id_by_path(key);
        if (n > 0) {
            const std::string sql = std::string(playlist ? "SELECT * FROM m3u_" : "SELECT * FROM list_tb_") +
                                    std::to_string(n) + " WHERE path = ? and cue_id = ?";
            own = std::make_unique<call_stmt>(sql.c_str());
            s = own->s;
        }
    }
    if (!s) return -1;
    constexpr const char* kTag = "qn_select_record_by_path";
    bind_text16(s, 1, record->path, 260, kTag, "path");
    check_bind(sqlite3_bind_int(s, 2, record->cue_id), kTag, "cue_id");
    // A miss clears the record: callers recognise it by its empty path.
    qn_media_record* r = record;
    if (sqlite3_step(s) == SQLITE_ROW) {
        read_media_record(s, r);
    } else {
        std::memset(r, 0, sizeof *r);
    }
    sqlite3_reset(s);
    return 0;
}

int32_t qn_take_library_row(qn_media_record* record) {
    if (!record || !record->path[0]) return 0;
    db_guard guard;
    auto found = std::make_unique<qn_media_record>();
    std::copy_n(record->path, 260, found->path);
    found->cue_id = record->cue_id;
    if (qn_select_record_by_path(u"all", found.get()) != 0 || !found->path[0]) return 0;
    found->id = record->id;
    found->list_id = record->list_id;
    *record = *found;
    return 1;
}

int32_t qn_select_record_by_id(qn_media_record* out, int32_t id, const char16_t* key) {
    if (!out || !key) return -1;
    db_guard guard;
    const key_view k(key);
    static constexpr struct {
        std::u16string_view key;
        const char* table;
    } kTables[] = {{u"all", "MEDIA_TABLE"},   {u"album", "ALBUM_TABLE"},
                   {u"artist", "ARTIST_TABLE"}, {u"genre", "GENRE_TABLE"},
                   {u"m3u", "M3U_TABLE"},       {u"collect", "COLLECT_TABLE"},
                   {u"history", "HISTORY_TABLE"}};
    std::string table;
    for (const auto& t : kTables)
        if (k == t.key) table = t.table;
    if (table.empty()) {
        const bool playlist = qn_is_playlist_key(key);
        const int32_t n = playlist ? qn_get_playlist_id_by_path(key) : qn_get_table_id_by_path(key);
        if (n < 0) return playlist ? 0 : -1;
        table = (playlist ? "m3u_" : "list_tb_") + std::to_string(n);
    }
    const std::string sql = "SELECT * FROM " + table + " WHERE id=" + std::to_string(id);
    call_stmt s(sql.c_str());
    if (!s.s) return 0;
    auto work = std::make_unique<qn_media_record>();
    while (sqlite3_step(s.s) == SQLITE_ROW) {
        read_media_record(s.s, work.get());
        name_from_key(work.get(), key);
        *out = *work;
    }
    return 0;
}

int32_t qn_get_song_tags_by_path(const qn_media_record* record, char16_t* artist,
                                 char16_t* album) {
    if (!record || !artist || !album) return 0;
    db_guard guard;
    sqlite3_stmt* s = stmt(143);
    if (!s) return 0;
    constexpr const char* kTag = "qn_get_song_tags_by_path";
    bind_like(s, 1, record->path, 260, kTag);
    check_bind(sqlite3_bind_int(s, 2, record->cue_id), kTag, "cue_id");
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL)
            continue;
        char16_t a[128], b[128];
        column_text(s, 0, a);
        column_text(s, 1, b);
        std::memcpy(artist, a, sizeof a);
        std::memcpy(album, b, sizeof b);
    }
    sqlite3_reset(s);
    return 0;
}

int32_t qn_get_recent_times(int32_t position, int64_t* ctime, int64_t* mtime) {
    if (position < 0) return -1;
    if (ctime) *ctime = 0;
    if (mtime) *mtime = 0;
    db_guard guard;
    sqlite3_stmt* s = stmt(249);
    if (!s) return 0;
    sqlite3_bind_int(s, 1, 1);
    sqlite3_bind_int(s, 2, position);
    if (sqlite3_step(s) == SQLITE_ROW) {
        if (ctime) *ctime = sqlite3_column_int(s, 25);
        if (mtime) *mtime = sqlite3_column_int(s, 26);
    }
    sqlite3_reset(s);
    return 0;
}
