// The framework's half of the internet radio lists: see radio_row.h.
#include "lists/listview/radio_row.h"

#include <string_view>

#include "quarn/activity/activity.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "quarn/system/list.h"

namespace {

// Starts with null hooks, so loads and row reads answer -1 until the radio module sets them.
qn_listview_radio_hooks g_hooks{};

}  // namespace

void qn_listview_set_radio_hooks(const qn_listview_radio_hooks* hooks) {
    // The hooks are copied, so the caller's struct need not outlive the call; null clears them.
    g_hooks = hooks ? *hooks : qn_listview_radio_hooks{};
}

int32_t qn_radio_listview_page_load(qn_touch_listview* view, qn_list** page, int32_t,
                                    int32_t* total) {
    // Unlike in the playlist loaders, total is required here.
    if (!view || !page || !total || !view->listview || !g_hooks.load) return -1;
    int32_t count = 0;
    if (g_hooks.load(view->listview, page, &count) != 0) return -1;
    // Read only after the hook has run, since the hook makes the list.
    view->data_list = *page;
    // The whole list is one page; the list view keeps at least its layout height.
    view->fixed_height = 1;
    qn_listview_set_counters(view, count, count);
    *total = count;
    // Set last, once the list and its counters are in place.
    qn_list_set_ready(view->listview->root, 1);
    return count;
}

int32_t qn_radio_listview_row_type(const char16_t* key) {
    // A null key counts as empty and so gives the station type.
    const std::u16string_view k = key ? key : u"";
    if (k == u"list_radio_province") return QN_RADIO_ROW_PROVINCE;
    if (k.starts_with(u"list_radio_self")) return QN_RADIO_ROW_OWN;
    return QN_RADIO_ROW_STATION;
}

void* qn_radio_listview_get_item(qn_listview* lv, qn_list* list, int32_t index, int32_t* type) {
    if (!lv || !list) return nullptr;
    // The type is set even when the index turns out to have no item.
    if (type) *type = qn_radio_listview_row_type(lv->key);
    return qn_list_get(list, index);
}

int32_t qn_radio_listview_row_record(qn_listview* lv, int32_t row, qn_media_record* out) {
    if (!lv || !out || row < 0 || !g_hooks.row_record) return -1;
    return g_hooks.row_record(lv, row, out);
}

int32_t qn_listview_row_fits(qn_view* view, const qn_listview_touch_record* touch) {
    if (!view || !touch || !touch->view_name) return -1;
    qn_view* found = qn_activity_find_view_by_name(view, touch->view_name);
    // With a height of 100, coordinate 100 passes and 101 is refused. A view that is not found
    // lets the tap through.
    if (found && touch->coordinate > found->content_rect.h) return -1;
    return 0;
}
