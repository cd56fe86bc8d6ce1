// The library lists, the folder explorer and the menu pages: page loaders by table key, the
// drill-down loaders that have the database build a list for their key, the folder loader, and
// the row reads and play of a row.
#include "lists/listview/library_lists.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "quarn/host/host.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"

// A fresh or emptied page list in the slot.
qn_list* qn_listview_page_list(qn_list** slot) {
    // A list already in the slot is emptied and kept, so its pointer stays the same from one load
    // to the next; only an empty slot gets a new list, which the slot then owns.
    if (!slot) return nullptr;
    if (*slot) {
        qn_list_clear(*slot);
        return *slot;
    }
    *slot = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    return *slot;
}

// Block and page size are set together because qn_listview_get_item tests a row against the block
// and then takes it modulo the page size. With a size of 50 and page start 0, rows 0 to 49 sit at
// their own index in the page list.
void qn_listview_set_counters(qn_touch_listview* v, int32_t rows, int32_t size) {
    v->row_count = rows;
    v->page_start = 0;
    v->block_size = size;
    v->page_size = size;
}

namespace {

constexpr char kTag[] = "qn_listview_instance";
// Longest text put() writes into a record field, without its closing zero.
constexpr int32_t kFieldChars = 127;

qn_listview* owner(qn_touch_listview* v) { return v ? v->listview : nullptr; }

qn_list* page_list(qn_list** slot) { return qn_listview_page_list(slot); }

// Cuts the part to room - 1 characters so that the closing zero still fits. The room must be at
// least 1, as room - 1 would wrap around for 0.
void copy_key(char16_t* out, size_t room, std::u16string_view part) {
    part = part.substr(0, room - 1);
    std::copy(part.begin(), part.end(), out);
    out[part.size()] = 0;
}

void set_counters(qn_touch_listview* v, int32_t rows, int32_t size) { qn_listview_set_counters(v, rows, size); }

// The cached edge rows belong to the rows loaded before. Left in place, they would still answer
// qn_listview_get_item for rows outside the new page.
void clear_cache(qn_touch_listview* v) {
    if (qn_listview* lv = owner(v); lv && lv->item_cache) qn_list_clear(lv->item_cache);
}

// Reads the first page of a table key: the rows read (the count follows them when it is lower).
int32_t load_by_key(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total,
                    const char16_t* key) {
    // The slot is made or emptied before the arguments are checked, so a call that returns -1 for
    // a missing view or total has still cleared the old page.
    qn_list* page = page_list(slot);
    if (!v || !page || !total) return -1;
    int32_t count = qn_get_table_record_count(key);
    set_counters(v, count, size);
    qn_select_music_db(page, 0, size, 0, key);
    const int32_t read = qn_list_get_count(page);
    // A count above the rows read is normal: with 200 rows and a size of 50, the total is 200 and
    // the return value 50. Only a lower count is replaced: a count of 3 with 5 rows read becomes
    // 5, in the view's row count as well as in the total.
    if (count < read) {
        qn_log_debug(kTag, "must to check the reason for list count is error\n");
        count = read;
        v->row_count = read;
    }
    *total = count;
    clear_cache(v);
    copy_key(v->key, std::size(v->key), key);
    return read;
}

// The library lists by name first apply their category's sort mode; by name (0) they offer the
// letter index, except genres.
int32_t load_sorted(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total,
                    const char16_t* key, int32_t category, bool letters) {
    // A negative mode is not applied. The mode is set before the load so that the rows are read
    // after it. The letter index is only switched on here, never off, and v is tested because
    // load_by_key checks it later.
    const int32_t mode = qn_listview_get_sort_mode(category);
    if (mode >= 0) qn_listview_set_sort_mode(category, mode);
    if (v && letters && mode == 0) qn_listview_set_letter_index(v, 1);
    return load_by_key(v, slot, size, total, key);
}

// A menu is a single page: the rows filled in also serve as block and page size, so every row lies
// inside the loaded page. An empty menu leaves a page size of 0, which qn_listview_get_item tests
// before its modulo.
int32_t load_menu(qn_touch_listview* v, qn_list** slot, int32_t* total,
                  int32_t (*fill)(qn_list* page)) {
    qn_list* page = page_list(slot);
    if (!v || !page || !total) return -1;
    const int32_t rows = fill(page);
    set_counters(v, rows, rows);
    *total = rows;
    return rows;
}

// A null key becomes an empty view, so callers can search or copy it without a test of their own.
std::u16string_view key_of(const char16_t* key) { return key ? std::u16string_view(key) : u""; }

void put(char16_t* field, std::u16string_view part) { copy_key(field, kFieldChars + 1, part); }

}  // namespace

int32_t qn_listview_load_all(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_sorted(v, p, size, total, u"all", 0, true);
}
int32_t qn_listview_load_artist(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_sorted(v, p, size, total, u"artist", 1, true);
}
int32_t qn_listview_load_album(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_sorted(v, p, size, total, u"album", 2, true);
}
int32_t qn_listview_load_genre(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_sorted(v, p, size, total, u"genre", 3, false);
}
// Unlike the four lists above, this one and the next two apply no sort mode and offer no letter
// index.
int32_t qn_listview_load_collect(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_by_key(v, p, size, total, u"collect");
}
int32_t qn_listview_load_history(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_by_key(v, p, size, total, u"history");
}
int32_t qn_listview_load_format(qn_touch_listview* v, qn_list** p, int32_t size, int32_t* total) {
    return load_by_key(v, p, size, total, u"format");
}

// The key is split at its first and last backslash. "x\Bach\Mass" gives the middle "Bach" and the
// tail "Mass"; "x\Bach" gives the tail "Bach" and an empty middle. Each return fills the record's
// fields first and then yields the kind through the comma operator.
int32_t qn_listview_drill_down_kind(const char* name, const char16_t* key, qn_media_record* r) {
    if (!name || !r) return -1;
    const std::u16string_view k = key_of(key);
    const size_t first = k.find(u'\\'), last = k.rfind(u'\\');
    const std::u16string_view tail = last == k.npos ? u"" : k.substr(last + 1);
    const std::u16string_view middle =
        first == last || first == k.npos ? u"" : k.substr(first + 1, last - first - 1);
    // Also true for a key without a backslash, where both searches give npos; the tail is then
    // empty.
    const bool one = first == last;
    const std::string_view n = name;
    auto is = [&](std::string_view list) { return n == list; };
    if (is("vg_listview_albums_of_an_artist")) return put(r->artist, tail), 9;
    if (is("vg_listview_albums_of_a_genre")) return put(r->genre, tail), 20;
    if (is("vg_listview_songs_of_an_album") || is("vg_listview_check_an_album"))
        return put(r->album, tail), 6;
    if (is("vg_listview_songs_of_a_genre")) return put(r->genre, tail), 7;
    if (is("vg_listview_songs_of_artist_all")) return put(r->artist, tail), 5;
    if (is("vg_listview_songs_of_format")) return put(r->name, tail), 28;
    // The key decides the kind here: with one backslash it names just an artist and gives kind 5,
    // as for all songs of an artist; with two it names artist and album and gives kind 8. The
    // genre list below works the same way with 7 and 21.
    if (is("vg_listview_songs_of_an_album_and_an_artist")) {
        if (one) return put(r->artist, tail), 5;
        return put(r->artist, middle), put(r->album, tail), 8;
    }
    if (is("vg_listview_songs_of_an_album_and_a_genre")) {
        if (one) return put(r->genre, tail), 7;
        return put(r->genre, middle), put(r->album, tail), 21;
    }
    return -1;
}

// Works from the list view's own key, which is copied to the touch view only at the end. Returns
// the table's full count, not the rows read into the page.
int32_t qn_listview_load_drill_down(qn_touch_listview* v, qn_list** slot, int32_t size,
                                    int32_t* total) {
    qn_listview* lv = owner(v);
    qn_list* page = page_list(slot);
    if (!lv || !page || !total) return -1;
    qn_media_record record{};
    // The list's name without an instance suffix picks the kind.
    char base[64];
    std::strncpy(base, lv->name, sizeof base - 1);
    base[sizeof base - 1] = 0;
    if (char* hash = std::strstr(base, "##")) *hash = 0;
    const int32_t kind = qn_listview_drill_down_kind(base, lv->key, &record);
    // A name that is no drill-down stops here, with the page already emptied but the counters,
    // cache and key of the touch view unchanged.
    if (kind < 0) return -1;
    copy_key(record.path, std::size(record.path), key_of(lv->key));
    v->page_start = 0;
    v->block_size = v->page_size = size;
    // Must come before the select and the count below: both read the table of this key, which the
    // insert has the database build from the record.
    qn_insert_record(kind, nullptr, &record, 0);
    qn_select_music_db(page, 0, size, 0, lv->key);
    const int32_t count = qn_get_table_record_count(lv->key);
    v->row_count = count;
    *total = count;
    clear_cache(v);
    copy_key(v->key, std::size(v->key), key_of(lv->key));
    return count;
}

int32_t qn_listview_load_folder(qn_touch_listview* v, qn_list** slot, int32_t size,
                                int32_t* total) {
    qn_listview* lv = owner(v);
    qn_list* page = page_list(slot);
    if (!lv || !page || !total) return -1;
    int32_t mode = 0;
    // The prefix match is case-sensitive and includes the closing backslash, so "a:\book" itself
    // does not count as a book folder.
    if (key_of(lv->key).starts_with(u"a:\\book\\")) {
        qn_listview_set_feature(lv, 10, 1);
        qn_listview_set_feature(lv, 8, 0);
        lv->multi_select = 0;
        mode = 4;
    }
    // The request only points at this scratch record and at the list's own counts, so both must
    // outlive the call below.
    qn_media_record work{};
    qn_folder_list_req request{};
    request.path = lv->key;
    request.counts = &lv->folder;
    request.record = &work;
    request.mode = mode;
    qn_get_folder_list_id(&request);
    qn_select_music_db(page, 0, size, 0, lv->key);
    // Filled through request.counts by the call above, hence the order. The folder and file counts
    // beside it are used again when a row is played.
    const int32_t rows = lv->folder.entries;
    set_counters(v, rows, size);
    *total = rows;
    clear_cache(v);
    copy_key(v->key, std::size(v->key), key_of(lv->key));
    return rows;
}

// The page size asked for is ignored, here and in the three menus below: load_menu takes the
// number of rows filled in instead.
int32_t qn_listview_load_category_menu(qn_touch_listview* v, qn_list** p, int32_t, int32_t* t) {
    return load_menu(v, p, t, qn_listview_fill_category_menu);
}
int32_t qn_listview_load_explorer_menu(qn_touch_listview* v, qn_list** p, int32_t, int32_t* t) {
    return load_menu(v, p, t, qn_listview_fill_explorer_menu);
}
int32_t qn_listview_load_songlist_menu(qn_touch_listview* v, qn_list** p, int32_t, int32_t* t) {
    return load_menu(v, p, t, qn_listview_fill_songlist_menu);
}
int32_t qn_listview_load_online_menu(qn_touch_listview* v, qn_list** p, int32_t, int32_t* t) {
    return load_menu(v, p, t, qn_listview_fill_online_menu);
}

// Copies the record out under the page lock, because a load on the worker may replace the page
// once the lock is released. On -1, out is left untouched.
int32_t qn_listview_get_item(qn_listview* lv, qn_media_record* out, int32_t row) {
    if (!lv || !out || !lv->touch || row < 0) return -1;
    qn_listview_lock_page(lv);
    int32_t result = -1;
    const qn_touch_listview* v = lv->touch;
    if (v->page_size > 0 && row >= v->page_start && row < v->page_start + v->block_size) {
        // With page start 50 and page size 50, row 73 is entry 23. This holds as long as the page
        // start is a multiple of the page size. A row inside the block with no entry gives -1
        // without a look in the cache.
        if (auto* r = static_cast<qn_media_record*>(qn_list_get(lv->page_list, row % v->page_size))) {
            *out = *r;
            result = 0;
        }
    } else if (qn_cached_item* c = qn_listview_find_cached_item(lv->item_cache, row);
               c && c->record.name[0]) {
        *out = c->record;
        result = 0;
    }
    qn_listview_unlock_page(lv);
    return result;
}

int32_t qn_activity_has_listview_key(qn_activity* activity, const char16_t* key) {
    qn_listview* lv = nullptr;
    return key && qn_activity_find_listview_by_key(activity, key, &lv) == 0 && lv ? 1 : 0;
}

// The row number alone decides what plays; the record serves only for the check that its path
// exists. Each hook may be absent.
int32_t qn_listview_play_online_row(qn_listview* lv, qn_media_record* record, int32_t row,
                                    wmt_view*) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (!lv || !record) return -1;
    const std::u16string_view k = key_of(lv->key);
    const bool online = k.starts_with(u"tidal_") || k.starts_with(u"qobuz_");
    // Rows of streaming lists skip this check, as their songs are not files to be found by path.
    if (!online && h->access && !h->access(record->path)) {
        if (h->notice) h->notice(lv->activity, "song_inexistence", 1000);
        return -1;
    }
    const bool folder = lv->kind == 2;
    // Compares the 28 characters of the prefix only, so names with an instance suffix match too.
    const bool recordings = std::strncmp(lv->name, "vg_listview_record_operation", 28) == 0;
    // The play hook below gets nothing but a row number, so the list it counts in has to be set
    // first.
    if (h->set_play_list)
        h->set_play_list(lv->key, lv->row_total, folder ? lv->folder.folders : 0,
                         folder ? lv->folder.files : 0, recordings ? 1 : 0);
    // An absent play hook counts as a failure: the result is -1 and the notice is shown.
    const int32_t played = h->play_list_item ? h->play_list_item(row) : -1;
    if (played < 0 && h->notice) h->notice(lv->activity, "playfail", 1000);
    return played;
}

// Opens the file-local loader to other modules; the key is handed on unchecked and must not be
// null.
int32_t qn_listview_load_by_key(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total,
                                const char16_t* key) {
    return load_by_key(v, slot, size, total, key);
}
