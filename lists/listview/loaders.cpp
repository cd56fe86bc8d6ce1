// The page loaders a list worker runs, the item cache of edge rows and the loader table.
//
// A loader reads its page into a fresh list without holding the list view's page lock, then
// takes the lock only to keep the edge rows, swap the page in and set the counters; the GUI
// thread takes the same lock to read them. The worker's queue lock is held around the whole
// load (lock order: queue lock, page lock, database lock).
#include "lists/listview/loaders.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "musicdb/music_db_read.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "lists/listview/listview.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"

namespace {

constexpr uint32_t kScanPollMs = 50;
constexpr int32_t kInfoRowCapacity = 16;
// Screens of rows a list of database pages asks ahead of the rows it shows: a page read takes
// a few frames, and a fling moves well under a screen a frame.
constexpr int32_t kAheadScreens = 2;

qn_listview_services g_services{};

const qn_listblock_loader kLoaders[] = {
    {"vg_listview_all", qn_listblock_load_db},
    {"vg_listview_explorer", qn_listblock_load_db},
    {"vg_listview_album", qn_listblock_load_db},
    {"vg_listview_artist", qn_listblock_load_db},
    {"vg_listview_genre", qn_listblock_load_db},
    {"vg_listview_albums_of_an_artist", qn_listblock_load_db},
    {"vg_listview_songs_of_an_album", qn_listblock_load_db},
    {"vg_listview_check_an_album", qn_listblock_load_db},
    {"vg_listview_collect", qn_listblock_load_db},
    {"vg_listview_history", qn_listblock_load_db},
    {"vg_listview_bt", qn_listblock_load_none},
    {"vg_listview_wifi", qn_listblock_load_none},
    {"vg_listview_m3u", qn_listblock_load_none},
    {"vg_listview_add_m3u", qn_listblock_load_none},
    {"vg_listview_m3ulist", qn_listblock_load_db},
    {"vg_listview_tidal_item", qn_listblock_load_online},
    {"vg_listview_cur_songlist", qn_listblock_load_playing},
    {"vg_listview_step", qn_listblock_load_db},
    {"vg_listview_book", qn_listblock_load_book},
    {"vg_listview_tidal_play_info", qn_listblock_load_play_info},
    {"vg_listview_recent_add", qn_listblock_load_recent_add},
    {"vg_listview_qobuz_item", qn_listblock_load_online},
    {nullptr, nullptr},
};
static_assert(std::size(kLoaders) == QN_LOADER_ROWS + 1);

struct page_guard {
    explicit page_guard(qn_listview* lv) : lv_(lv) { qn_listview_lock_page(lv); }
    ~page_guard() { qn_listview_unlock_page(lv_); }
    page_guard(const page_guard&) = delete;
    page_guard& operator=(const page_guard&) = delete;

private:
    qn_listview* lv_;
};

qn_listview* find_listview(qn_list_thread* t, const qn_listblock_req* r) {
    return qn_activity_find_request_listview(t->owner, r->list_name, r->listview);
}

// Whether rows start .. start + count are all in the loaded page, or beside it in the item cache
// of the page before: a list shown across the seam of two pages does not swap back and forth
// between them. Under the page lock.
bool rows_loaded(const qn_touch_listview* v, int32_t start, int32_t count) {
    if (!v->data_list || qn_list_get_count(v->data_list) == 0) return false;
    const int32_t end = v->page_start + v->block_size;
    if (start >= v->page_start && end >= start + count) return true;
    qn_list* cache = v->listview ? v->listview->item_cache : nullptr;
    if (!cache || qn_list_get_count(cache) == 0) return false;
    for (int32_t row = start; row < start + count; ++row) {
        if (row >= v->page_start && row < end) continue;
        if (!qn_listview_find_cached_item(cache, row)) return false;
    }
    return true;
}

// Rows one load reads.
int32_t page_rows(const qn_listblock_req* r) { return r->page_size > 0 ? r->page_size : r->count; }

// Where the next page starts: a block back when the user scrolls back, else at the request. A
// rounded page far back (a fling or a jump past the block before) starts at the request too,
// else the rows asked for would come only a block a load later.
int32_t new_page_start(const qn_touch_listview* v, const qn_listblock_req* r, bool rounded) {
    const int32_t back = std::max(0, v->page_start - v->block_size);
    if (v->page_start > r->start && (!rounded || r->start >= back)) return back;
    const int32_t p = page_rows(r);
    return rounded && p > 0 ? p * (r->start / p) : r->start;
}

qn_list* read_page(const char16_t* key, int32_t start, int32_t rows) {
    qn_list* page = qn_list_create_default(std::max(1, rows), int32_t(sizeof(qn_media_record)));
    if (page) qn_select_music_db(page, start, rows, QN_SELECT_APPEND, key);
    return page;
}

// Under the page lock: the new page replaces the old one in the list view and its touch list
// view; the window moves to it.
void swap_page(qn_listview* lv, qn_list* page, int32_t start, int32_t rows) {
    qn_touch_listview* v = lv->touch;
    qn_list* old = lv->page_list;
    lv->page_list = page;
    if (v->data_list == old || !v->data_list) v->data_list = page;
    qn_list_destroy(old);
    v->page_start = start;
    v->block_size = rows;
}

// The edge rows of the page about to be replaced go into the item cache: a request asked
// ahead of the rows on screen keeps as many as may still be on screen when the page swaps.
void keep_edges(qn_listview* lv, const qn_listblock_req* r) {
    qn_touch_listview* v = lv->touch;
    const int32_t keep = std::min(r->keep > 0 ? r->keep : r->count, v->block_size);
    qn_list_clear(lv->item_cache);
    qn_listview_keep_rows(lv, lv->page_list, v->page_start, v->page_start + keep - 1);
    const int32_t tail = v->page_start + v->block_size - keep;
    if (tail > v->page_start)
        qn_listview_keep_rows(lv, lv->page_list, tail, v->page_start + v->block_size - 1);
}

// Whether a load is needed, and where its page starts, read under the page lock.
bool plan_page(qn_list_thread* t, qn_listblock_req* r, qn_listview* lv, bool rounded,
               int32_t* start) {
    page_guard g(lv);
    *start = new_page_start(lv->touch, r, rounded);
    return qn_listblock_needs_load(t, r, lv->touch) == 1;
}

bool db_request_bad(qn_list_thread* t, const qn_listblock_req* r) {
    return !t || !r || r->start < 0 || r->count <= 0 || r->start > r->total;
}

// The common loader of database pages; `key` is the table read.
int32_t load_db_page(qn_list_thread* t, qn_listblock_req* r, const char16_t* key, bool cache) {
    qn_listview* lv = find_listview(t, r);
    if (!lv || !lv->touch) return -1;
    int32_t start;
    if (plan_page(t, r, lv, true, &start)) {
        const int32_t rows = page_rows(r);
        qn_list* page = read_page(key, start, rows);
        page_guard g(lv);
        if (cache) keep_edges(lv, r);
        swap_page(lv, page, start, rows);
    }
    qn_list_set_ready(lv->root, 1);
    return 0;
}

// The stored-list loaders: an unrounded page of the list view's own key, then the refresh
// message when the list still shows the request's key.
int32_t load_stored_page(qn_list_thread* t, qn_listblock_req* r, bool recount) {
    if (!r) return -1;
    qn_listview* lv = t ? find_listview(t, r) : nullptr;
    if (!lv || !lv->touch) return 0;
    int32_t start;
    if (plan_page(t, r, lv, false, &start)) {
        const int32_t rows = page_rows(r);
        qn_list* page = read_page(lv->key, start, rows);
        const int32_t total = recount ? qn_get_table_record_count(lv->key) : 0;
        page_guard g(lv);
        swap_page(lv, page, start, rows);
        if (recount) {
            lv->row_total = qn_list_get_count(page);
            r->total = total;
            lv->touch->row_count = total;
        }
    }
    if (qn_list_key_equal(lv->key, r->key)) {
        // Ready before the refresh, so the redraw it asks for shows the rows without spinners.
        qn_list_set_ready(lv->root, 1);
        qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_FIRST, r->list_name, 0);
    }
    return -2;
}

}  // namespace

void qn_listblock_install_loaders(void) {
    qn_list_thread_set_loaders(kLoaders);
    qn_online_edits_install();
}

const qn_listblock_loader* qn_listblock_loader_table(void) { return kLoaders; }

void qn_listview_set_services(const qn_listview_services* services) {
    g_services = services ? *services : qn_listview_services{};
}

int32_t qn_listview_page_state_create(qn_listview* lv) {
    if (!lv) return -1;
    lv->page_list = qn_list_create_default(16, int32_t(sizeof(qn_media_record)));
    lv->item_cache = qn_list_create_default(16, int32_t(sizeof(qn_cached_item)));
    lv->page_lock = qn_mutex_create(1);
    if (lv->page_list && lv->item_cache && lv->page_lock) return 0;
    qn_listview_page_state_free(lv);
    return -1;
}

void qn_listview_page_state_free(qn_listview* lv) {
    if (!lv) return;
    qn_list_destroy(lv->page_list);
    qn_list_destroy(lv->item_cache);
    qn_mutex_destroy(lv->page_lock);
    lv->page_list = lv->item_cache = nullptr;
    lv->page_lock = nullptr;
}

void qn_listview_lock_page(qn_listview* lv) {
    if (lv && lv->page_lock) qn_mutex_lock(lv->page_lock, QN_WAIT_FOREVER);
}

void qn_listview_unlock_page(qn_listview* lv) {
    if (lv && lv->page_lock) qn_mutex_unlock(lv->page_lock);
}

int32_t qn_listblock_needs_load(qn_list_thread* t, qn_listblock_req* r, qn_touch_listview* v) {
    if (!t || !r || !v) return 0;
    return rows_loaded(v, r->start, r->count) ? 0 : 1;
}

void qn_listview_keep_rows(qn_listview* lv, qn_list* list, int32_t first, int32_t last) {
    if (!lv || !lv->item_cache || !list || first < 0 || !lv->touch) return;
    const int32_t count = qn_list_get_count(list);
    if (count == 0) return;
    const int32_t p = lv->touch->page_size > 0 ? lv->touch->page_size : count;
    int32_t from = first % p;
    int32_t to = last % p;
    if (to == 0 && last != 0) to = p;
    if (from >= count) from = 0;
    if (to >= count) to = count - 1;
    for (int32_t i = from, n = 0; i <= to; ++i, ++n) {
        auto* record = static_cast<qn_media_record*>(qn_list_get(list, i));
        if (!record) continue;
        qn_cached_item entry;
        entry.record = *record;
        entry.row = first + n;
        qn_list_append(lv->item_cache, &entry);
    }
}

qn_cached_item* qn_listview_find_cached_item(qn_list* cache, int32_t row) {
    const int32_t n = qn_list_get_count(cache);
    for (int32_t i = 0; i < n; ++i) {
        auto* entry = static_cast<qn_cached_item*>(qn_list_get(cache, i));
        if (entry->row == row) return entry;
    }
    return nullptr;
}

int32_t qn_listview_plan_ahead(qn_listview* lv, int32_t scroll_y, int32_t height,
                               qn_listblock_req* r) {
    if (!lv || !lv->touch || !r || lv->row_height <= 0) return 0;
    const int32_t direction = scroll_y - lv->ahead_y;
    lv->ahead_y = scroll_y;
    const int32_t rows = lv->touch->row_count;
    if (rows <= 0) return 0;
    const int32_t rh = lv->row_height;
    const int32_t screen = std::max(1, lv->visible_rows);
    const int32_t margin = screen * kAheadScreens;
    int32_t first = std::clamp(scroll_y / rh, 0, rows - 1);
    int32_t last = std::clamp((scroll_y + std::max(1, height) - 1) / rh, 0, rows - 1);
    if (direction > 0) last = std::min(rows - 1, last + margin);
    if (direction < 0) first = std::max(0, first - margin);
    // The first row missing in the direction of travel; a page asked backwards ends there.
    const int32_t step = direction < 0 ? -1 : 1;
    int32_t missing = -1;
    {
        page_guard g(lv);
        for (int32_t row = step > 0 ? first : last; row >= first && row <= last; row += step) {
            if (!rows_loaded(lv->touch, row, 1)) {
                missing = row;
                break;
            }
        }
    }
    if (missing < 0) return 0;
    r->count = screen;
    r->start = step > 0 ? missing : std::max(0, missing - screen + 1);
    // The rows of the old page that may still be on screen when the new one swaps in.
    r->keep = margin + 2 * screen;
    return 1;
}

int32_t qn_listblock_load_db(qn_list_thread* t, qn_listblock_req* r) {
    if (db_request_bad(t, r)) return -1;
    return load_db_page(t, r, r->key, true);
}

void qn_listview_playing_key(char16_t* out, int32_t chars) {
    if (g_services.playing_key) g_services.playing_key(out, chars);
}

int32_t qn_listblock_load_playing(qn_list_thread* t, qn_listblock_req* r) {
    if (db_request_bad(t, r)) return -1;
    char16_t key[QN_LIST_KEY_CHARS] = {};
    qn_listview_playing_key(key, QN_LIST_KEY_CHARS);
    return load_db_page(t, r, key, false);
}

int32_t qn_listblock_load_book(qn_list_thread* t, qn_listblock_req* r) {
    if (db_request_bad(t, r)) return -1;
    qn_listview* lv = find_listview(t, r);
    if (!lv || !lv->touch) return -1;
    {
        page_guard g(lv);
        if (qn_listblock_needs_load(t, r, lv->touch) == 1) {
            lv->touch->page_start = new_page_start(lv->touch, r, false);
            lv->touch->block_size = page_rows(r);
        }
    }
    if (qn_list_key_equal(lv->key, r->key)) qn_list_set_ready(lv->root, 1);
    return 0;
}

int32_t qn_listblock_load_online(qn_list_thread* t, qn_listblock_req* r) {
    return load_stored_page(t, r, false);
}

int32_t qn_listblock_load_recent_add(qn_list_thread* t, qn_listblock_req* r) {
    return load_stored_page(t, r, true);
}

int32_t qn_listblock_load_play_info(qn_list_thread* t, qn_listblock_req* r) {
    if (!t || !r) return -1;
    qn_listview* lv = find_listview(t, r);
    if (!lv) return -1;
    if (qn_list_key_equal(lv->key, r->key)) {
        // 6: the GUI thread redraws the list from its first row.
        qn_list_set_ready(lv->root, 1);
        qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_FIRST, r->list_name, 6);
    }
    return 0;
}

// The list's rows come from its own page loader, nothing is read here; the list is ready all
// the same, so one with no rows shows as an empty list.
int32_t qn_listblock_load_none(qn_list_thread* t, qn_listblock_req* r) {
    if (!t || !r) return 0;
    qn_listview* lv = find_listview(t, r);
    if (lv && qn_list_key_equal(lv->key, r->key)) qn_list_set_ready(lv->root, 1);
    return 0;
}

int32_t qn_recent_add_init(qn_list_thread* t, qn_listblock_req* r) {
    if (!t || !r || !find_listview(t, r)) return 0;
    // The recently added rows are those the folder scanner wrote: wait until it is idle (or
    // the worker is asked to stop).
    while (qn_list_thread_explorer_busy() == 1 && !t->thread.quit.load()) qn_sleep(kScanPollMs);
    return -2;
}

int32_t qn_play_info_fetch(qn_list_thread* t, qn_listblock_req* r) {
    if (!r) return -1;
    qn_list* rows = qn_list_create_default(kInfoRowCapacity, QN_INFO_LINE_SIZE);
    if (!rows) return -1;
    void* track = nullptr;
    qn_context_get(QN_CONTEXT_MENU_RECORD, &track);
    if (g_services.track_info) {
        const bool qobuz = std::u16string_view(r->key).find(u"qobuz_") != std::u16string_view::npos;
        g_services.track_info(qobuz ? 1 : 0, static_cast<const qn_media_record*>(track), rows);
    }
    qn_list_thread_lock(t);
    qn_listview* lv = t ? find_listview(t, r) : nullptr;
    if (lv) {
        page_guard g(lv);
        const int32_t n = qn_list_get_count(rows);
        lv->row_total = n;
        // The page list of a play-information list holds information lines.
        if (lv->page_list && lv->page_list->item_size == QN_INFO_LINE_SIZE) {
            for (int32_t i = 0; i < n; ++i) qn_list_append(lv->page_list, qn_list_get(rows, i));
        }
        if (lv->touch) lv->touch->row_count = n;
    }
    qn_list_thread_unlock(t);
    qn_list_destroy(rows);
    return 0;
}
