// Reading a multi-select list's ticks out as songs (GUI thread). A tick names a song by its id
// in the list's table, and "select all" is a mark over the whole list less the songs unticked
// since (qn_listview_ticks): nothing here depends on which rows were drawn or where a song stood
// when it was ticked. When an operation starts, one pass over the list as it then stands, under
// the database lock so that no other job's removal moves rows between two of its reads, finds
// the ticked songs with their records and their positions. The loading dialog's thread then
// acts on these records, never on the ticks nor on the list view.
//
// A tick whose song has left the list (another job removed it) is dropped when the list is read
// again after that job, and before an operation is asked for, so the bar's count is the songs
// the operation will act on.
#include "lists/listview/ticked_rows.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

constexpr char kTag[] = "qn_listview_take_ticked";
// Rows one read of the list covers at most.
constexpr int32_t kReadRows = 512;

qn_listview_ticks ticks_of(qn_listview* lv) {
    qn_listview_lock_rows(lv);
    qn_listview_ticks t = lv->touch_state.ticks;
    qn_listview_unlock_rows(lv);
    return t;
}

bool is_ticked(const qn_listview_ticks& t, int32_t id) {
    return (t.ids.count(id) != 0) != (t.all != 0);
}

// Calls `each(position, record)` for every row of the key's list, first to last, a stretch at a
// time (`mode` QN_SELECT_IDS: records holding their id alone). The database lock is held for the
// whole walk: another thread's removal waits, so no row is met twice or passed over.
template <typename Each>
void for_each_row(const char16_t* key, int32_t mode, Each each) {
    qn_list* page = qn_list_create_default(kReadRows, int32_t(sizeof(qn_media_record)));
    if (!page) return;
    qn_music_db_lock();
    for (int32_t first = 0;; first += kReadRows) {
        qn_list_clear(page);
        qn_select_music_db(page, first, kReadRows, mode, key);
        const int32_t n = qn_list_get_count(page);
        for (int32_t i = 0; i < n; ++i)
            if (const auto* r = static_cast<const qn_media_record*>(qn_list_get(page, i)))
                each(first + i, *r);
        if (n < kReadRows) break;
    }
    qn_music_db_unlock();
    qn_list_destroy(page);
}

}  // namespace

qn_removal_list qn_removal_list_of(const qn_listview* lv) {
    qn_removal_list list{};
    std::memcpy(list.name, lv->name, sizeof list.name);
    std::memcpy(list.key, lv->key, sizeof list.key);
    list.row_offsets = lv->kind == 2 ? lv->folder.folders + lv->folder.files : 0;
    list.lays_out_rows = lv->touch ? 1 : 0;
    return list;
}

qn_ticked_rows* qn_listview_take_ticked(qn_listview* lv) {
    if (!lv) return nullptr;
    auto* t = new (std::nothrow) qn_ticked_rows{};
    if (!t) return nullptr;
    t->list = qn_removal_list_of(lv);
    const qn_listview_ticks ticks = ticks_of(lv);
    int32_t rows = 0;
    if (ticks.all || !ticks.ids.empty())
        for_each_row(t->list.key, QN_SELECT_APPEND, [&](int32_t position, const qn_media_record& r) {
            ++rows;
            if (is_ticked(ticks, r.id)) t->rows.push_back({position, r});
        });
    qn_log_debug(kTag, "%zu songs ticked of %d on %s\n", t->rows.size(), rows, lv->name);
    return t;
}

void qn_listview_drop_gone_ticks(qn_listview* lv) {
    if (!lv) return;
    const qn_listview_ticks ticks = ticks_of(lv);
    if (ticks.ids.empty()) return;
    std::unordered_set<int32_t> present;
    for_each_row(lv->key, QN_SELECT_IDS, [&](int32_t, const qn_media_record& r) {
        if (ticks.ids.count(r.id)) present.insert(r.id);
    });
    if (present.size() == ticks.ids.size()) return;
    qn_listview_lock_rows(lv);
    std::erase_if(lv->touch_state.ticks.ids, [&](int32_t id) { return !present.count(id); });
    qn_listview_unlock_rows(lv);
    qn_log_debug(kTag, "%zu ticks of songs gone from %s dropped\n",
                 ticks.ids.size() - present.size(), lv->name);
    qn_listview_mult_menu_count(lv);
}

void qn_listview_refresh_keeping_ticks(qn_listview* lv) {
    if (!lv) return;
    qn_listview_refresh_obj(lv->activity, lv);
    if (lv->multi_select_mode) {
        qn_listview_drop_gone_ticks(lv);
        qn_listview_mult_menu_count(lv);
    }
}

void qn_ticked_rows_free(qn_ticked_rows* rows) { delete rows; }
