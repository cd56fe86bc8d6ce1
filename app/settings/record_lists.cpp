// What the settings lists whose rows are device records (the Bluetooth and the Wi-Fi list)
// share: the page list filled from the records of a load, the row a touch landed on, the reload
// of the list on top, and a row text drawn at its place.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/settings/settings.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/graphics.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"

int32_t qn_settings_fill_record_page(qn_touch_listview* v, qn_list** slot, const void* records,
                                     int32_t count, int32_t record_bytes, int32_t* total) {
    if (!v || !slot || !total || count < 0 || record_bytes <= 0 || (count && !records)) return -1;
    // The framework's page items may be larger than a record: each begins with one, the rest zero.
    if (*slot && (*slot)->item_size < record_bytes) {
        qn_list_destroy(*slot);
        *slot = nullptr;
    }
    if (*slot)
        qn_list_clear(*slot);
    else
        *slot = qn_list_create(16, std::max(record_bytes, int32_t(sizeof(qn_media_record))), 64);
    if (!*slot) return -1;
    std::vector<uint8_t> item(size_t((*slot)->item_size), 0);
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(item.data(),
                    static_cast<const uint8_t*>(records) + size_t(i) * size_t(record_bytes),
                    size_t(record_bytes));
        qn_list_append(*slot, item.data());
    }
    v->row_count = count;
    v->page_start = 0;
    v->block_size = count;
    v->page_size = count;
    *total = count;
    return count;
}

int32_t qn_settings_touched_row(qn_view* group, wmt_view* layer, int32_t rows, qn_listview** out) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch || !out) return -1;
    qn_activity* a = qn_activity_of(layer);
    if (a && a->scene && !wmt_scene_scroll_finished(a->scene)) return -1;
    *out = lv;
    const int32_t row = lv->touch->selected_row;
    return row >= 0 && row < rows ? row : -1;
}

void qn_settings_refresh_top_list(qn_activity* activity, const char* name) {
    if (!activity || !name) return;
    qn_listview* top = nullptr;
    qn_activity_top_listview(activity, &top);
    if (!top || !top->view || !top->view->name || std::strcmp(top->view->name, name) != 0) return;
    if (top->view->x != 0) return;  // being swiped away
    qn_listview_refresh_obj(activity, top);
}

void qn_settings_draw_row_text_at(wmt_view* layer, qn_canvas* canvas, const qn_row_template* t,
                                  const char16_t* text, int32_t row_top, int32_t indent,
                                  int32_t width) {
    if (!t) return;
    const wmt_rect r = {t->rect.x + indent, row_top + t->rect.y, width > 0 ? width : t->rect.w,
                        t->rect.h};
    qn_settings_draw_row_text(layer, canvas, t, text, t->color, &r);
}
