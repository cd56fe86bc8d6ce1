// Opening lists from rows, and the small tests the row taps use.
#include "lists/listview/openers.h"
#include "lists/listview/rows.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/context.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"

namespace {

// Turns taps on rows into newly opened lists. The two row openers find the list under the tapped
// layer, read the touched row's record and append its name to a data key, then hand over to a
// shared step that closes what is open under the target name before creating. Opening a storage
// clears the folder lists first, then tries to reopen a path or starts a fresh explorer.
constexpr int32_t kMaxFolderLists = 30;


}  // namespace

int32_t qn_listview_layer_at_home(qn_view* group, wmt_view* layer) {
    if (!group || !layer || !layer->name) return -1;
    qn_view* own = qn_activity_find_view_by_name(group, layer->name);
    if (!own) return 0;
    // Only x is compared, so a layer moved up or down still counts as at home.
    return own->rect.x == layer->x ? 0 : -1;
}

int32_t qn_listview_in_menu_zone(int32_t x, int32_t width) {
    // Integer division can leave the zone short of the edge: width 480 gives 400 to 480, but width
    // 100 gives 83 to 99.
    const int32_t from = width * 5 / 6;
    return x >= from && x <= from + width / 6 ? 1 : 0;
}

int32_t qn_listview_own_tap(qn_listview* lv, wmt_view* layer, wmt_event*) {
    if (!lv) return 1;
    qn_view* group = lv->root;
    if (!group || !group->gestures.click) return 0;
    return group->gestures.click(group, layer, nullptr) ? 1 : 0;
}

int32_t qn_listview_own_row_action(qn_activity* activity, qn_listview* lv, int32_t row) {
    const qn_listview_touch_hooks* h = qn_listview_get_touch_hooks();
    if (!lv) return 1;
    switch (lv->kind) {
    case 26:
    case 34:
    case 47:
    case 48:
    case 49:
    case 50:
        if (h->own_row_action) h->own_row_action(activity, lv, row);
        break;
    default:
        break;
    }
    return 1;
}

void qn_listview_close_folder_lists(qn_activity* activity) {
    if (!activity) return;
    // Each pass closes one list and searches again; the bound ends the loop even if a list does
    // not go away.
    for (int32_t i = 0; i < kMaxFolderLists; ++i) {
        qn_listview* found = nullptr;
        qn_activity_foreach_listview(
            activity,
            [](qn_listview* lv, void* user) {
                auto** out = static_cast<qn_listview**>(user);
                // The 20 characters are the whole prefix, so numbered copies such as
                // "vg_listview_explorer##1" match too. The walk only notes the first match, as it
                // holds the registry lock.
                if (!*out && std::strncmp(lv->name, "vg_listview_explorer", 20) == 0) *out = lv;
            },
            &found);
        if (!found) break;
        // Closing by name fits only when the view of that name is the list's own; otherwise the
        // list itself is destroyed.
        if (found->view && qn_activity_find_view(activity, found->name) == found->view)
            qn_activity_close_view(activity, found->name);
        else
            qn_listview_destroy(found);
    }
}

int32_t qn_explorer_open_storage(qn_activity* activity, const char16_t* pattern) {
    if (!activity || !pattern) return -1;
    qn_listview_close_folder_lists(activity);
    int32_t reopened = 0;
    // Without a table id for the pattern no path is reopened, and a fresh list is created below.
    if (qn_get_table_id_by_path(pattern) >= 0) reopened = qn_explorer_reopen_path(activity);
    qn_context_set(QN_CONTEXT_EXPLORER_PATH, u"");
    if (!reopened) qn_listview_create(activity, "vg_listview_explorer", pattern);
    return 0;
}

qn_listview* qn_listview_reopen(qn_activity* activity, const char* name, const char16_t* key) {
    if (!activity || !name) return nullptr;
    if (qn_activity_find_view(activity, name)) {
        qn_activity_close_view(activity, name);
    } else {
        // A list that shows in no view of its own closes by itself.
        for (qn_listview* open = nullptr;
             qn_activity_find_listview(activity, name, &open) == 0 && open; open = nullptr)
            qn_listview_destroy(open);
    }
    // A view that survived the close keeps its name, so no second list is created and the caller
    // gets null.
    if (qn_activity_find_view(activity, name)) return nullptr;
    return qn_listview_create(activity, name, key);
}

int32_t qn_listview_open_row_list(qn_view* group, wmt_view* layer, wmt_event*, const char* name) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv || !lv->activity) return -1;
    const int32_t row = qn_listview_touched_row(lv);
    qn_media_record record{};
    if (row < 0 || qn_listview_row_record(lv, row, &record) != 0) return 1;
    char16_t key[260] = {};
    // The copy writes no terminator; the zeroed buffer supplies it, and the append needs it to
    // find the end. Key "artist" with record "Blue" becomes "artist\Blue".
    std::char_traits<char16_t>::copy(key, lv->key, std::char_traits<char16_t>::length(lv->key));
    qn_listview_key_append(key, record.name);
    qn_activity* a = lv->activity;
    qn_listview_reopen(a, name, key);
    qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t qn_listview_open_record_list(qn_view* group, wmt_view* layer, wmt_event*, const char* name,
                                     char16_t* key) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv || !lv->activity || !key) return -1;
    qn_media_record record{};
    const int32_t row = qn_listview_touched_row(lv);
    if (row < 0 || qn_listview_row_record(lv, row, &record) != 0) return 1;
    // The caller's buffer itself grows, and only once a row's record has been read.
    qn_listview_key_append(key, record.name);
    qn_listview_reopen(lv->activity, name, key);
    qn_listview_start_cover_timer(lv);
    return 1;
}
