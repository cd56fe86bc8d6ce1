// Taking the ticked rows of a multi-select list when a bulk operation starts (GUI thread): the
// ticks are copied under the row lock, then each ticked row's record is read from the list's
// data key, a stretch of rows at a time. The loading dialog's thread then acts on these records,
// never on the selection (which every page load resizes by row number) nor on the list view.
//
// A tick stands at a row number, and each row drawn leaves its record's id beside the tick.
// Rows may go from the list's table while its rows are shown (another bulk job, which outlived
// the screen it started on, still removing rows): a row read at a tick's number with another id
// is then found again by its id, and a row that went meanwhile is left out. The same holds when
// a list in multi-select is read again after rows went: its ticks stay on their rows.
#include "lists/listview/ticked_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/list.h"

namespace {

// Rows one read of ticked records covers at most.
constexpr int32_t kReadRows = 512;

struct tick {
    int32_t position;
    int32_t id;  // of the record drawn at that row; 0 before the row was drawn
};

std::vector<tick> ticks_of(qn_listview* lv) {
    std::vector<tick> ticks;
    qn_listview_lock_rows(lv);
    const std::vector<qn_listview_selection_entry>& s = lv->touch_state.selection;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].selected) ticks.push_back({int32_t(i), s[i].id});
    qn_listview_unlock_rows(lv);
    return ticks;
}

// Reads the records of the ticked rows (ascending) from the key: one read per stretch of rows
// that holds ticked ones. A position past the table's end is left out; so is a row whose id is
// not the id drawn there, which is noted in `moved` by that id.
void read_records(qn_ticked_rows* t, const std::vector<tick>& ticks, std::vector<int32_t>* moved) {
    qn_list* page = qn_list_create_default(kReadRows, int32_t(sizeof(qn_media_record)));
    if (!page) return;
    t->rows.reserve(ticks.size());
    for (size_t i = 0; i < ticks.size();) {
        const int32_t first = ticks[i].position;
        size_t end = i;
        while (end < ticks.size() && ticks[end].position < first + kReadRows) ++end;
        qn_list_clear(page);
        qn_select_music_db(page, first, ticks[end - 1].position - first + 1, QN_SELECT_APPEND,
                           t->list.key);
        for (; i < end; ++i) {
            auto* r = static_cast<qn_media_record*>(qn_list_get(page, ticks[i].position - first));
            if (r && (ticks[i].id == 0 || r->id == ticks[i].id))
                t->rows.push_back({ticks[i].position, *r});
            else if (ticks[i].id != 0)
                moved->push_back(ticks[i].id);
        }
    }
    qn_list_destroy(page);
}

// Walks the whole list of the key, a stretch at a time, and calls `found` with the position and
// record of each id among `ids` that one row of the list holds. An id that no row holds went; one
// that several rows hold (rows that share an id) names none of them for sure and is passed by:
// no row the person did not tick is ever acted on.
template <typename Found>
void find_by_id(const char16_t* key, const std::vector<int32_t>& ids, Found found) {
    if (ids.empty()) return;
    struct seen {
        int32_t rows = 0;
        int32_t position = -1;
        qn_media_record record{};
    };
    std::unordered_map<int32_t, seen> wanted;
    for (int32_t id : ids) wanted.emplace(id, seen{});
    qn_list* page = qn_list_create_default(kReadRows, int32_t(sizeof(qn_media_record)));
    if (!page) return;
    const int32_t rows = qn_get_table_record_count(key);
    for (int32_t first = 0; first < rows; first += kReadRows) {
        qn_list_clear(page);
        qn_select_music_db(page, first, kReadRows, QN_SELECT_APPEND, key);
        const int32_t n = qn_list_get_count(page);
        for (int32_t i = 0; i < n; ++i) {
            const auto* r = static_cast<const qn_media_record*>(qn_list_get(page, i));
            const auto it = r ? wanted.find(r->id) : wanted.end();
            if (it == wanted.end() || ++it->second.rows > 1) continue;
            it->second.position = first + i;
            it->second.record = *r;
        }
        if (n < kReadRows) break;
    }
    qn_list_destroy(page);
    for (const auto& [id, s] : wanted)
        if (s.rows == 1) found(s.position, s.record);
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
    std::vector<int32_t> moved;
    read_records(t, ticks_of(lv), &moved);
    if (moved.empty()) return t;
    find_by_id(t->list.key, moved, [t](int32_t position, const qn_media_record& r) {
        const auto at = [position](const qn_ticked_row& row) { return row.position == position; };
        if (std::none_of(t->rows.begin(), t->rows.end(), at)) t->rows.push_back({position, r});
    });
    std::sort(t->rows.begin(), t->rows.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    return t;
}

void qn_listview_refresh_keeping_ticks(qn_listview* lv) {
    if (!lv) return;
    const std::vector<tick> before = ticks_of(lv);
    const bool every_row =
        !before.empty() && int32_t(before.size()) == qn_listview_selection_size(lv);
    qn_listview_refresh_obj(lv->activity, lv);
    if (before.empty() || !lv->multi_select_mode) return;
    if (every_row) {
        qn_listview_select_all_quiet(lv, 1);
        return;
    }
    std::vector<int32_t> ids;
    for (const tick& k : before)
        if (k.id != 0) ids.push_back(k.id);
    qn_listview_select_all_quiet(lv, 0);
    find_by_id(lv->key, ids, [lv](int32_t position, const qn_media_record& r) {
        qn_listview_lock_rows(lv);
        std::vector<qn_listview_selection_entry>& s = lv->touch_state.selection;
        if (size_t(position) < s.size()) s[size_t(position)] = {r.id, 1};
        qn_listview_unlock_rows(lv);
    });
}

void qn_ticked_rows_free(qn_ticked_rows* rows) { delete rows; }
