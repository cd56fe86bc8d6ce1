// The public insert: one record handed in under an insert kind (5..31) finds or builds a list
// table, stores a favourite, a playlist or a search result, registers a list key, stores the
// steps of a day, or goes to the book database. One table of actions indexed by kind - 5.
//
// The whole call holds the database lock and (but for the steps, kind 27) runs in one
// transaction: a list's number is taken, filled and registered before another thread can
// create a table of its own.
#include <algorithm>
#include <iterator>
#include <memory>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"

using namespace qn_musicdb;

namespace {

using action = int32_t (*)(int32_t kind, void* list, qn_media_record* record, int32_t value);

sqlite3* connection() {
    qn_music_db_handle* h = current_handle();
    return h ? h->connection : nullptr;
}

// Kinds 5-9, 15, 17, 20, 21, 28: a registered key answers its list as it stands; otherwise a
// new table is filled and registered, and dropped again when the fill found no rows.
int32_t build_list(int32_t kind, void* list, qn_media_record* r, int32_t) {
    if (!r) return 1;
    int32_t n = qn_get_table_id_by_path(r->path);
    if (n >= 0) return n;
    n = create_list_table();
    if (n < 0) return n;  // the CREATE failed: nothing may be written under another's number
    if (qn_insert_into_list_table(kind, n, r, list) == 0) {
        qn_delete_folder_list(r->path);
        // A fill that refused its input registered nothing: its table goes by number.
        qn_drop_list_table(n);
    }
    return n;
}

int32_t fill_folder(int32_t, void* list, qn_media_record* r, int32_t) {
    if (!r) return 1;
    qn_insert_into_list_table(10, r->list_id, r, list);
    return r->list_id;
}

int32_t add_favourite(int32_t, void*, qn_media_record* r, int32_t) {
    if (!r) return 1;
    if (qn_check_data_is_in_table("collect", r) == 1) return -1;
    r->id = table_max_id(-1, "COLLECT_TABLE") + 1;
    return insert_into_music_db_by_kind(r, 6, nullptr, nullptr, nullptr);
}

int32_t add_collect_operation(int32_t, void*, qn_media_record* r, int32_t) {
    return insert_into_music_db_by_kind(r, 7, nullptr, nullptr, nullptr);
}

// The third argument is a qn_scan_track here.
int32_t add_m3u_row(int32_t, void*, qn_media_record* r, int32_t) {
    return insert_into_music_db_by_kind(r, 13, nullptr, nullptr, nullptr);
}

int32_t nothing(int32_t, void*, qn_media_record*, int32_t) { return 0; }

int32_t create_playlist(int32_t, void*, qn_media_record* r, int32_t) {
    const int32_t w = insert_into_music_db_by_kind(r, 14, nullptr, nullptr, nullptr);
    if (w == 0) create_playlist_table(r);
    return w;
}

// The pattern, wildcards included, is the caller's.
int32_t search(int32_t kind, void*, qn_media_record* r, int32_t) {
    insert_into_music_db(218 + (kind - 22), 0, r);
    return 0;
}

int32_t register_key(int32_t, void*, qn_media_record* r, int32_t) {
    if (!r) return 1;
    int32_t n = qn_get_table_id_by_path(r->path);
    if (n >= 0) return n;
    n = create_list_table();
    if (n < 0) return n;
    qn_register_list(n, r->path, 0, 0);
    return n;
}

// The date in `name`, the steps in `list_id`: a new day is stored, a known one updated.
int32_t store_steps(qn_media_record* r) {
    if (!r) return 1;
    db_guard guard;
    sqlite3_stmt* insert = stmt(234);
    if (!insert) return 1;
    constexpr const char* kTag = "qn_insert_record";
    bind_text16(insert, 1, r->name, 260, kTag, "date");
    sqlite3_bind_int(insert, 2, r->list_id);
    const int32_t step = sqlite3_step(insert);
    mark_if_corrupt(step);
    if ((step & 0xFF) != SQLITE_CONSTRAINT) return sqlite3_reset(insert);
    sqlite3_reset(insert);
    sqlite3_stmt* update = stmt(235);
    if (!update) return 1;
    sqlite3_bind_int(update, 1, r->list_id);
    bind_text16(update, 2, r->name, 260, kTag, "date");
    mark_if_corrupt(sqlite3_step(update));
    return sqlite3_reset(update);
}

int32_t book(int32_t kind, void*, qn_media_record* r, int32_t value) {
    static constexpr const char* kOps[] = {"bookmark_table_insert", "book_collect_table_insert",
                                           "book_recent_table_insert"};
    auto request = std::make_unique<qn_book_request>();
    request->item = r;
    request->mode = kind == 29 ? value : 0;
    const int32_t stored = qn_book_op(kOps[kind - 29], request.get());
    // Only a bookmark reports its refusal; favourites and recent books keep answering 0.
    return kind == 29 ? stored : 0;
}

// Indexed by kind - 5.
constexpr action kActions[] = {
    /* 5 */ build_list, build_list, build_list, build_list, build_list,
    /* 10 */ fill_folder, add_favourite, add_collect_operation, nothing, nothing,
    /* 15 */ build_list, add_m3u_row, build_list, create_playlist, nothing,
    /* 20 */ build_list, build_list, search, search, search,
    /* 25 */ search, register_key, nullptr, build_list, book,
    /* 30 */ book, book,
};
static_assert(std::size(kActions) == 27);

}  // namespace

int32_t qn_insert_record(int32_t kind, void* list, qn_media_record* record, int32_t value) {
    if (kind == 27) return store_steps(record);
    db_guard guard;
    sqlite3* db = connection();
    begin_transaction(db);
    const int32_t r = kind >= 5 && kind <= 31 ? kActions[kind - 5](kind, list, record, value) : 0;
    commit_transaction(db);
    return r;
}
