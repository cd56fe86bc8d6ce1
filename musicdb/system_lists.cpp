// Favourites, play history and recently added: the delete by key, the bounded updates of the
// history and the recently-added list, and adding a list row's songs to the favourites.
#include <functional>
#include <memory>
#include <string_view>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "musicdb/rows_leaving.h"
#include "musicdb/system_lists.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

using namespace qn_musicdb;

namespace {

// Turns list keys into deletes on the favourites, history and recently-added tables, or into book
// requests. Both bounded updates share one path: take out the song's earlier row, drop the oldest
// row if the table is still full, then insert the song. They call the key dispatcher directly,
// while the public delete wraps it so that rows leaving a song list are told. Adding to the
// favourites walks a folder, imports a playlist file or inserts one song, asking the library for
// its row before the completion hook. The hooks are the shared state.
constexpr const char* kDeleteTag = "qn_delete_music_db";
constexpr int32_t kFolderBlock = 500;

qn_system_list_hooks g_hooks{};  // guarded by the database lock

// A song's rows of one table: path (an exact value, escaped) and cue_id.
int32_t delete_song_rows(int32_t entry, const qn_media_record* r) {
    sqlite3_stmt* s = stmt(entry);
    if (!s || !r) return SQLITE_MISUSE;
    bind_like(s, 1, r->path, 260, kDeleteTag);
    // Songs can share a path and differ only in cue_id, so matching the path alone would take the
    // others' rows too.
    sqlite3_bind_int(s, 2, r->cue_id);
    return step_logged(s, kDeleteTag);
}

// The oldest row in storage order.
int32_t delete_oldest(int32_t entry) {
    sqlite3_stmt* s = stmt(entry);
    if (!s) return SQLITE_MISUSE;
    sqlite3_bind_int(s, 1, 1);
    sqlite3_bind_int(s, 2, 0);
    return step_logged(s, kDeleteTag);
}

// The request is freed on return, so the pointer given to qn_book_op is good only during that
// call.
int32_t book_delete(const char* operation, const qn_media_record* r) {
    auto request = std::make_unique<qn_book_request>();
    request->item = const_cast<qn_media_record*>(r);
    qn_book_op(operation, request.get());
    return 0;
}

// Both ways a step can succeed become 0 and any other code passes through: SQLITE_DONE (101) gives
// 0, SQLITE_BUSY (5) stays 5.
int32_t answer(int32_t step) { return step == SQLITE_DONE || step == SQLITE_ROW ? 0 : step; }

int32_t delete_by_key(const char16_t* key, const qn_media_record* record);

// The bounded update shared by the history and the recently-added list.
struct bounded_table {
    // The fields must all mean the same table: this is its SQL name, key finds a song's rows in
    // delete_by_key, and offset_key its oldest row.
    const char* table;
    const char16_t* key;
    const char16_t* offset_key;
    int32_t insert_kind;
};

// With limit 100 and 100 rows, a known song's delete leaves 99, so no other row goes and the
// insert makes 100 again. A new song's delete finds nothing, the oldest row goes instead, and the
// insert again makes 100. A null record answers 1.
int32_t update_bounded(const bounded_table& t, const qn_media_record* record, int32_t limit,
                       int32_t* ctime, int32_t* mtime) {
    if (!record) return 1;
    write_scope scope;
    // The id is changed on a copy, so the caller's record stays as it came.
    auto copy = std::make_unique<qn_media_record>(*record);
    copy->id = table_min_id(-1, t.table);
    const int32_t count = qn_get_table_record_count(t.key);
    // The song's earlier row moves to the newest place: no row leaves for good, so no one is told.
    delete_by_key(t.key, copy.get());
    const qn_media_record* stored = copy.get();
    // This tests the count from before the delete. Below the limit the copy with its new id is
    // inserted; at or over it, the caller's record with its own id.
    if (count >= limit) {
        // A known song's earlier row made room; otherwise the oldest row goes.
        if (qn_get_table_record_count(t.key) >= limit) delete_by_key(t.offset_key, copy.get());
        stored = record;
    }
    insert_into_music_db_by_kind(stored, t.insert_kind, ctime, mtime, nullptr);
    return 0;
}

int32_t delete_by_key(const char16_t* key, const qn_media_record* record) {
    // A view cannot be built from a null pointer; an empty one matches no key and ends in
    // SQLITE_MISUSE.
    const std::u16string_view k = key ? key : u"";
    // qn_delete_music_db already holds the lock when it comes here, so the lock must let the same
    // thread in again.
    db_guard guard;
    static constexpr struct {
        std::u16string_view key;
        int32_t entry;
    } kSongRows[] = {{u"history", 120}, {u"recent", 252}, {u"collect", 117}, {u"collect_op", 118}};
    for (const auto& e : kSongRows)
        if (k == e.key) return record ? answer(delete_song_rows(e.entry, record)) : SQLITE_MISUSE;
    if (k == u"history_offset") return answer(delete_oldest(121));
    if (k == u"recent_offset") return answer(delete_oldest(250));
    static constexpr struct {
        std::u16string_view key;
        const char* operation;
    } kBooks[] = {{u"book", "book_table_delete_by_path"},
                  {u"book_collect", "book_collect_table_delete_by_path"},
                  {u"book_recent", "book_recent_table_delete_by_path"}};
    // Only the prefix is tested. What follows it is not read; the record picks the bookmark.
    if (k.starts_with(u"bookmark=")) return book_delete("bookmark_table_delete_by_id", record);
    for (const auto& e : kBooks)
        if (k == e.key) return book_delete(e.operation, record);
    qn_log_error(kDeleteTag, "ret = %d   __LINE__ = %d\n", SQLITE_MISUSE, __LINE__);
    return SQLITE_MISUSE;
}

}  // namespace

void qn_system_list_set_hooks(const qn_system_list_hooks* hooks) {
    db_guard guard;
    // The struct is copied, so the caller's own need not outlive the call.
    g_hooks = hooks ? *hooks : qn_system_list_hooks{};
}

int32_t qn_delete_music_db(const char16_t* key, const qn_media_record* record) {
    // A song's rows leaving one of the song lists are told; the oldest row and the books not.
    static constexpr const char16_t* kLists[] = {u"history", u"recent", u"collect"};
    const std::u16string_view k = key ? key : u"";
    db_guard guard;
    for (const char16_t* list : kLists) {
        if (k != list || !record) continue;
        // Must be made before the delete, and lives until the answer is there, so it spans the
        // moment the rows go.
        rows_leaving told(record, list);
        return delete_by_key(key, record);
    }
    return delete_by_key(key, record);
}

int32_t qn_update_history_table(const qn_media_record* record, int32_t limit) {
    if (record) {
        char narrow[1040] = "";
        qn_utf16_to_utf8(record->path, narrow, sizeof narrow);
        qn_log_debug("musicdb", "qn_update_history_table %s %d\n", narrow, limit);
    }
    return update_bounded({"HISTORY_TABLE", u"history", u"history_offset", 12}, record, limit,
                          nullptr, nullptr);
}

int32_t qn_update_recent_table(const qn_media_record* record, int32_t limit, int64_t ctime,
                               int64_t mtime) {
    // Only the low 32 bits are kept: 4294967301 becomes 5.
    int32_t c = static_cast<int32_t>(ctime & 0xFFFFFFFF);
    int32_t m = static_cast<int32_t>(mtime & 0xFFFFFFFF);
    return update_bounded({"RECENT_TABLE", u"recent", u"recent_offset", 22}, record, limit, &c, &m);
}

int32_t qn_add_list_to_collect(qn_media_record* record) {
    if (!record) return 0;
    db_guard guard;
    switch (record->has_child_file) {
    case 3: {
        // Each insert overwrites it, so an earlier song's failure is not seen in the answer; an
        // empty folder leaves 0.
        int32_t last = 0;
        qn_for_each_folder_song(record->path, [&](qn_media_record* item) {
            last = qn_insert_record(11, nullptr, item, 0);
        });
        return last;
    }
    case 4:
        qn_system_list_import_file(record->path, -1);
        return 0;
    case 0:
    case 1:
    case 2:
        if (!qn_take_library_row(record) && g_hooks.complete_record)
            g_hooks.complete_record(record);
        // Set last, because the two calls above may rewrite the record. With 41 as the highest id,
        // the song gets 42.
        record->id = table_max_id(-1, "COLLECT_TABLE") + 1;
        return qn_insert_record(11, nullptr, record, 0);
    default:
        return 0;
    }
}

void qn_for_each_folder_song(const char16_t* folder,
                             const std::function<void(qn_media_record*)>& each) {
    if (!folder) return;
    // Held for the whole walk, so other threads cannot shift rows between blocks; each callback
    // runs under it too.
    db_guard guard;
    // Asked before qn_get_folder_list_id, which may build the list; afterwards a list built here
    // could not be told from one already there.
    const bool had_list = qn_get_table_id_by_path(folder) >= 0;
    qn_folder_counts counts{};
    auto work = std::make_unique<qn_media_record>();
    qn_folder_list_req request{};
    request.path = folder;
    request.counts = &counts;
    request.record = work.get();
    if (qn_get_folder_list_id(&request) != 0) return;
    const int32_t total = qn_get_table_record_count(folder);
    qn_list* rows = qn_list_create(kFolderBlock, sizeof(qn_media_record), 16);
    for (int32_t offset = 0; rows && offset < total; offset += kFolderBlock) {
        // The select appends, so without this the second block would hand out the first block's
        // songs again. 1200 rows are read at offsets 0, 500 and 1000.
        qn_list_clear(rows);
        qn_select_music_db(rows, offset, kFolderBlock, QN_SELECT_APPEND, folder);
        for (int32_t i = 0; i < qn_list_get_count(rows); ++i) {
            auto* item = static_cast<qn_media_record*>(qn_list_get(rows, i));
            if (!item || item->has_child_file < 0 || item->has_child_file > 2) continue;
            if (!qn_take_library_row(item) && item->has_child_file == 0 && g_hooks.complete_record)
                g_hooks.complete_record(item);
            // The item lies in the list, which is cleared for the next block, so the callback must
            // not keep the pointer.
            each(item);
        }
    }
    if (rows) qn_list_destroy(rows);
    // Drops only a list built by this call; one that was there before stays.
    if (!had_list) qn_delete_folder_list(folder);
}

int32_t qn_system_list_import_file(const char16_t* path, int32_t id) {
    decltype(g_hooks.m3ulist_import_to_playlist_table) import = nullptr;
    {
        db_guard guard;
        import = g_hooks.m3ulist_import_to_playlist_table;
    }
    // Not under the lock: a long import takes it block by block, and the screens go on.
    return import ? import(path, id) : -1;
}
