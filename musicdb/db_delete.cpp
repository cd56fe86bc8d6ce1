// Emptying and pruning tables: the library tables before a scan, one table by kind, the songs
// of one album, artist or genre (the device link's list removal), and the category rows no song
// names any more with their counts. Each runs its statements in one transaction.
#include <initializer_list>
#include <string>
#include <vector>

#include "musicdb/db_private.h"

using namespace qn_musicdb;

namespace {

struct table_kind {
    int32_t kind, entry;
};
constexpr table_kind kTables[] = {
    {0, 62}, {1, 63}, {2, 64}, {6, 116}, {12, 119}, {15, 73}, {19, 79}, {22, 125}, {23, 253},
};

// One category pass: the orphan select, the delete by name, the distinct count, its row.
struct category_pass {
    int32_t orphans, remove, distinct, count_row;
};
constexpr category_pass kPasses[] = {
    {174, 107, 177, 3},  // artists
    {175, 108, 178, 2},  // albums
    {176, 106, 179, 4},  // genres
};

struct key_kind {
    const char16_t* prefix;
    int32_t length, entry;
};
constexpr key_kind kKeys[] = {
    {u"genre", 5, 195},
    {u"artist", 6, 194},
    {u"album", 5, 193},
};

}  // namespace

int32_t qn_musicdb::step_logged(sqlite3_stmt* s, const char* tag) {
    const int32_t step = sqlite3_step(s);
    mark_if_corrupt(step);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        qn_log_error(tag, "ret = %d   __LINE__ = %d\n", step, __LINE__);
    sqlite3_reset(s);
    return step;
}

namespace {

// Empties the tables of the numbered DELETE statements in one (nested) transaction: 0, 3 a
// failed step, 4 a failed reset.
int32_t empty_tables(std::initializer_list<int32_t> entries) {
    constexpr const char* kTag = "delete_music_db_table";
    write_scope scope;
    for (int32_t entry : entries) {
        sqlite3_stmt* s = stmt(entry);
        const int32_t step = sqlite3_step(s);
        if (step != SQLITE_DONE) {
            qn_log_error(kTag, "err!!! sqlite3_step stmt fail errcode:%d\n", step);
            mark_if_corrupt(step);
        }
        const int32_t reset = sqlite3_reset(s);
        if (step != SQLITE_DONE || reset != SQLITE_OK) return step != SQLITE_DONE ? 3 : 4;
    }
    return 0;
}

}  // namespace

int32_t delete_music_db_table(sqlite3* db) {
    if (!db) return 1;
    return empty_tables({62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79});
}

// The tables a library walk fills: the work tables, the playlist files, MEDIA3 with them.
int32_t qn_musicdb::empty_scan_work_tables(void) {
    return empty_tables({63, 64, 69, 70, 71, 74, 76});
}

// The tables the merge fills from the work tables, and the lists' scratch tables; the song
// table too unless the merge keeps the beginning of it.
int32_t qn_musicdb::empty_library_tables(bool songs) {
    if (songs && empty_tables({62}) != 0) return 3;
    return empty_tables({65, 66, 67, 68, 72, 73, 75, 77, 78, 79});
}

int32_t delete_table(int32_t kind) {
    for (const table_kind& t : kTables) {
        if (t.kind != kind) continue;
        db_guard guard;
        sqlite3_stmt* s = stmt(t.entry);
        const int32_t step = sqlite3_step(s);
        mark_if_corrupt(step);
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            qn_log_error("delete_table", "err!!! sqlite3_step stmt fail errcode:%d\n", step);
        sqlite3_reset(s);
        return 0;
    }
    return -1;
}

int32_t delete_media_table_data_update_ar_ab_gn(void) {
    constexpr const char* kTag = "delete_media_table_data_update_ar_ab_gn";
    write_scope scope;
    for (const category_pass& p : kPasses) {
        // Names are gathered first: deleting from the table the select walks is not defined.
        std::vector<std::u16string> names;
        sqlite3_stmt* select = stmt(p.orphans);
        while (sqlite3_step(select) == SQLITE_ROW)
            if (const void* t = sqlite3_column_text16(select, 0))
                names.emplace_back(static_cast<const char16_t*>(t));
        sqlite3_reset(select);
        sqlite3_stmt* remove = stmt(p.remove);
        for (const std::u16string& name : names) {
            bind_like(remove, 1, name.c_str(), 0x7FFFFFFF, kTag);
            step_logged(remove, kTag);
        }
        write_count(p.count_row, select_int(p.distinct));
    }
    return 0;
}

int32_t delete_record_from_ab_ar_gn(const char16_t* key) {
    if (!key) return -1;
    const key_kind* kind = nullptr;
    for (const key_kind& k : kKeys)
        if (std::u16string_view(key).substr(0, k.length) == k.prefix) kind = &k;
    if (!kind) return -1;
    const char16_t* name = u"";
    for (const char16_t* p = key; *p; ++p)
        if (*p == u'\\') name = p + 1;
    constexpr const char* kTag = "delete_record_from_ab_ar_gn";
    write_scope scope;
    sqlite3_stmt* s = stmt(kind->entry);
    bind_like(s, 1, name, 127, kTag);
    const int32_t step = sqlite3_step(s);
    mark_if_corrupt(step);
    sqlite3_reset(s);
    delete_media_table_data_update_ar_ab_gn();
    write_count(QN_COUNT_ROW_SONGS, select_int(126));
    qn_delete_folder_list(key);
    return step;
}
