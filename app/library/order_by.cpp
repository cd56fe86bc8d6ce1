// The sort order of the library lists, one value per list category kept in the settings
// record, and the "order_by" dialog that picks name or date-added order for one list: a row
// changes the order at once, "done" keeps it and reopens the list in its new order, any other
// close puts the opening order back.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/library/library.h"
#include "app/library/library_private.h"
#include "musicdb/music_db_read.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr const char* kBack = "order_by_vg_back";
// Must stay equal to the value qn_sort_category_of_key gives for an unknown key; get, set and the
// row handler compare against it.
constexpr int32_t kNoCategory = 13;
constexpr int32_t kUpdatePleaseMs = 2000;
constexpr uint32_t kScrollOrigin = WMT_GEOM_SCROLL | WMT_GEOM_Y;

// Ties a tappable row to its check mark and to the sort value it stores.
struct order_row {
    const char* group;
    const char* mark;
    int32_t order;
};

// on_create names the three rows by index, so a new entry here also needs its group added there,
// or its taps go unheard.
constexpr order_row kRows[] = {
    {"order_by_name_vg", "order_by_name_iv_select", 0},
    {"order_by_ctime_asc_vg", "order_by_ctime_asc_iv_select", 3},
    {"order_by_ctime_desc_vg", "order_by_ctime_desc_iv_select", 4},
};

// Null for a group that picks no order, such as the "done" row.
const order_row* row_of(const char* group) {
    for (const order_row& r : kRows)
        if (std::strcmp(r.group, group) == 0) return &r;
    return nullptr;
}

// Looks at the drive letter and colon alone, so "a:" counts here although qn_sort_category_of_key
// also wants the backslash. An empty key fails on its first unit and key[1] is not read.
bool is_folder_key(const char16_t* key) {
    return key && (key[0] == u'a' || key[0] == u'b' || key[0] == u'c') && key[1] == u':';
}

qn_order_by_record* record_of(qn_touch_dialog* d) {
    return d ? reinterpret_cast<qn_order_by_record*>(d->user) : nullptr;
}

void on_create(qn_touch_dialog* d, void* data) {
    if (!d || !d->activity || !d->activity->layout) return;
    // The dialog holds the record from here on. qn_order_by_show compares this field after opening
    // to learn whether the record was taken over.
    d->user = reinterpret_cast<intptr_t>(data);
    for (const char* name : {kRows[0].group, kRows[1].group, kRows[2].group, kBack}) {
        qn_view* v = qn_layout_find_view(d->activity->layout, name, QN_LAYOUT_KIND_VIEWGROUP);
        if (!v) continue;
        // The rows carry the dialog, and through it the record; qn_order_by_row_touch has no other
        // way to find them.
        v->user_data = d;
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", name);
        // One function takes the four gestures and tells them apart by event type.
        h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click =
            qn_order_by_row_touch;
        qn_activity_bind_view(v, &h);
    }
    // Marks the row of the order in force. An order of -1, or one without a row, leaves the dialog
    // without a mark.
    const int32_t order = static_cast<qn_order_by_record*>(data)->opening_order;
    for (const order_row& r : kRows)
        if (r.order == order) {
            auto* iv = reinterpret_cast<qn_imageview*>(
                qn_layout_find_view(d->activity->layout, r.mark, QN_LAYOUT_KIND_IMAGEVIEW));
            if (iv) iv->set_focus(iv, 1);
        }
}

// Settles the outcome from the two flags the row handler left, then frees the record. The no_data
// case comes first because that close is not a cancel but leads to the message.
void on_close(qn_touch_dialog* d, void* data) {
    auto* record = static_cast<qn_order_by_record*>(data);
    if (!record) return;
    qn_activity* a = d ? d->activity : nullptr;
    if (record->no_data) {
        qn_touch_dialog_show("update_please", a, kUpdatePleaseMs, nullptr);
    } else if (!record->confirmed) {
        // Rows store their order as soon as they are tapped, so leaving without "done" has to
        // write the old value back.
        qn_sort_order_set(record->key, record->opening_order);
    } else if (qn_sort_order_get(record->key) != record->opening_order &&
               !is_folder_key(record->key)) {
        qn_order_by_reopen_list(a, record->key);
    }
    // Cleared before the record is freed, so a late touch finds no record and is ignored.
    if (d) d->user = 0;
    qn_free(record);
}

}  // namespace

int32_t qn_sort_order_get(const char16_t* key) {
    const int32_t category = qn_sort_category_of_key(key);
    return category == kNoCategory ? -1 : qn_listview_get_sort_mode(category);
}

int32_t qn_sort_order_set(const char16_t* key, int32_t order) {
    const int32_t category = qn_sort_category_of_key(key);
    if (category == kNoCategory) return -1;
    qn_listview_set_sort_mode(category, order);
    return 0;
}

// Opens the dialog for one list. The new record is shared by both callbacks and freed by on_close.
qn_touch_dialog* qn_order_by_show(qn_activity* a, const char16_t* key) {
    if (!a || !key) return nullptr;
    qn_touch_dialog* open = nullptr;
    // An open dialog that still has its record is returned as it is; the new key is not applied to
    // it.
    if (qn_touch_dialog_find("order_by", &open) == 1 && record_of(open)) return open;
    auto* record = static_cast<qn_order_by_record*>(qn_malloc(sizeof(qn_order_by_record)));
    if (!record) return nullptr;
    std::memset(record, 0, sizeof *record);
    // At most 259 units are copied, and the zeroed record supplies the terminator. A key of 300
    // units is cut to 259, leaving key[259] at 0.
    const size_t units = std::u16string_view(key).substr(0, std::size(record->key) - 1).size();
    std::memcpy(record->key, key, units * sizeof(char16_t));
    record->opening_order = qn_sort_order_get(key);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    callbacks.create_data = record;
    callbacks.close_data = record;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("order_by", 0, a, 0, &callbacks);
    if (!d || record_of(d) != record) qn_free(record);  // not opened: nobody holds it
    return d;
}

void qn_order_by_mark(qn_activity* a, wmt_view* dialog_view, const char16_t* key, const char* mark) {
    if (!a || !a->layout) return;
    const int32_t order = qn_sort_order_get(key);
    for (const order_row& r : kRows) {
        auto* iv = reinterpret_cast<qn_imageview*>(
            qn_layout_find_view(a->layout, r.mark, QN_LAYOUT_KIND_IMAGEVIEW));
        if (!iv) continue;
        // The mark needs both the asked name and the stored order to agree, so an order that was
        // not stored is not shown as chosen. The other rows lose their mark in the same pass.
        iv->set_focus(iv, mark && std::strcmp(mark, r.mark) == 0 && order == r.order ? 1 : 0);
        if (dialog_view) qn_view_invalidate(dialog_view, &iv->base);
    }
}

// Closes and recreates one of the four sorted library lists, so that it loads in the new order.
// Another key gives -1 before anything is closed.
int32_t qn_order_by_reopen_list(qn_activity* a, const char16_t* key) {
    static const struct {
        const char16_t* key;
        const char* list;
    } kLists[] = {{u"all", "vg_listview_all"},
                  {u"artist", "vg_listview_artist"},
                  {u"album", "vg_listview_album"},
                  {u"genre", "vg_listview_genre"}};
    const char* list = nullptr;
    for (const auto& l : kLists)
        if (key && std::u16string_view(key) == l.key) list = l.list;
    if (!a || !list) return -1;
    // The view is moved to y 0 first, but not while the scene is still scrolling.
    if (wmt_view* view = qn_activity_find_view(a, list);
        view && wmt_scene_scroll_finished(a->scene)) {
        const wmt_rect top = {0, 0, 0, 0};
        wmt_view_set_geometry(view, &top, 0, kScrollOrigin);
    }
    qn_listview* lv = nullptr;
    // The old list has to go before the new one is created, since both use the same name.
    if (qn_activity_find_listview(a, list, &lv) == 0 && lv) qn_listview_destroy(lv);
    qn_listview_create(a, list, key);
    return 0;
}

int32_t qn_order_by_row_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    auto* d = view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
    qn_order_by_record* record = record_of(d);
    if (!record || !event) return 1;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN:
        qn_library_press(view, layer, 1);
        return 1;
    case WMT_EV_ACTION_UP:
    case WMT_EV_ACTION_MOVE:
        // A move drops the pressed look as a release does, so a finger sliding off does not leave
        // the row lit.
        if (view->highlight) qn_library_press(view, layer, 0);
        return 1;
    case WMT_EV_GESTURE_CLICK:
        break;
    default:
        return 1;
    }
    if (std::strcmp(view->name, kBack) == 0) {
        // Set before the close is asked for, because on_close reads it to decide between keeping
        // and restoring.
        record->confirmed = 1;
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE, 0);
        return 1;
    }
    const order_row* r = row_of(view->name);
    // A list without a sort category has nowhere to store an order, so its rows do nothing.
    if (!r || qn_sort_category_of_key(record->key) == kNoCategory) return 1;
    // Date order over all songs needs entries in the "ctime" table. The cheaper tests come first,
    // so picking name order, or another list, does not query the database.
    if (r->order != 0 && std::u16string_view(record->key) == u"all" &&
        qn_get_table_record_count(u"ctime") <= 0) {
        // The dialog closes without storing the tapped order, and on_close shows the message.
        record->no_data = 1;
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE, 0);
        return 1;
    }
    // Stored before the marks are drawn, since qn_order_by_mark reads the order back from the
    // settings.
    qn_sort_order_set(record->key, r->order);
    qn_order_by_mark(d->activity, layer, record->key, r->mark);
    return 1;
}
