// Taking the ticked rows of a multi-select list when a bulk operation starts (GUI thread): the
// ticks are copied under the row lock, then each ticked row's record is read from the list's
// data key, a stretch of rows at a time. The loading dialog's thread then acts on these records,
// never on the selection (which every page load resizes by row number) nor on the list view.
#include "lists/listview/ticked_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_ops.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/list.h"

namespace {

// Rows one read of ticked records covers at most.
constexpr int32_t kReadRows = 512;

std::vector<int32_t> ticked_positions(qn_listview* lv) {
    std::vector<int32_t> positions;
    qn_listview_lock_rows(lv);
    const std::vector<qn_listview_selection_entry>& s = lv->touch_state.selection;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].selected) positions.push_back(int32_t(i));
    qn_listview_unlock_rows(lv);
    return positions;
}

// Reads the records of the positions (ascending) from the key: one read per stretch of rows
// that holds ticked ones. A position past the table's end is left out.
void read_records(qn_ticked_rows* t, const std::vector<int32_t>& positions) {
    qn_list* page = qn_list_create_default(kReadRows, int32_t(sizeof(qn_media_record)));
    if (!page) return;
    t->rows.reserve(positions.size());
    for (size_t i = 0; i < positions.size();) {
        const int32_t first = positions[i];
        size_t end = i;
        while (end < positions.size() && positions[end] < first + kReadRows) ++end;
        qn_list_clear(page);
        qn_select_music_db(page, first, positions[end - 1] - first + 1, QN_SELECT_APPEND,
                           t->list.key);
        for (; i < end; ++i) {
            if (auto* r = static_cast<qn_media_record*>(qn_list_get(page, positions[i] - first)))
                t->rows.push_back({positions[i], *r});
        }
    }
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
    read_records(t, ticked_positions(lv));
    return t;
}

void qn_ticked_rows_free(qn_ticked_rows* rows) { delete rows; }
