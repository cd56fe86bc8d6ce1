// The step history: the music database's step rows of a key ("step" or "step\YYYY-MM") in a
// settings list with its title bar, newest day first; each row the date and the day's count.
#include <cstdio>
#include <cstring>

#include "app/settings/settings.h"
#include "app/steps/steps_private.h"
#include "musicdb/musicdb.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/rows.h"

namespace {

// Shows recorded steps as a list of days, loading rows by key and painting each from its record
// and the list's row templates. qn_steps_install puts the loader and the row callbacks into the
// QN_STEP_LIST descriptor, so it has to run before a history is opened. qn_step_history_open then
// passes the key to the titled list, qn_step_list_load fetches pages for the key held in the list
// view, and bind_rows leaves the painting of the visible rows to draw_row.
constexpr int32_t kEmptyScrollMax = 360;

// The history takes the radio page along when one is open beside it.
void move_companion(qn_listview* lv, const wmt_rect* rect, uint32_t flags) {
    if (!lv || !rect) return;
    if (wmt_view* radio = qn_activity_find_view(lv->activity, "vg_radio_orlo"))
        wmt_view_set_geometry(radio, rect, 0, flags);
}

bool named(const qn_row_template& t, const char* fragment) { return std::strstr(t.name, fragment) != nullptr; }

void draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    qn_media_record r{};
    if (qn_listview_row_record(lv, n, &r) != 0) return;
    const int32_t row_y = canvas->origin_y + n * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        // An empty kind marks the end of the templates in use.
        if (!t.kind[0]) break;
        if (named(t, "_iv_line")) {
            qn_settings_draw_row_picture(canvas, &t, 0, row_y);
            continue;
        }
        // Zeroed in full, so the copy loop below need not write a terminator; an int32_t prints as
        // at most 11 characters, which fits both buffers.
        char16_t count[16] = {};
        const char16_t* text = r.name;
        // The day's count travels in list_id: 8500 there is drawn as "8500". A text template
        // without "_tv_step" in its name shows r.name instead.
        if (named(t, "_tv_step")) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", int32_t(r.list_id));
            for (int32_t i = 0; digits[i]; ++i) count[i] = char16_t(digits[i]);
            text = count;
        }
        const wmt_rect at = {t.rect.x, n * lv->row_height + t.rect.y, t.rect.w, t.rect.h};
        qn_settings_draw_row_text(layer, canvas, &t, text, t.color, &at);
    }
}

int32_t bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, INT32_MAX, draw_row);
}

int32_t do_nothing(qn_view*, wmt_view*, wmt_event*) { return 1; }

}  // namespace

int32_t qn_step_list_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* total) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv || !page || !total) return -1;
    return qn_listview_load_by_key(v, page, size, total, lv->key);
}

void qn_step_history_open(qn_activity* a, const char16_t* key) {
    if (!a || !key) return;
    qn_listview* lv = qn_settings_open_titled_list(a, QN_STEP_LIST, key, "step.ini", "step_recrod");
    if (lv) {
        lv->geometry_hook = move_companion;
        return;
    }
    // Nothing to show: the empty-state page can still be swiped away.
    if (auto* node = static_cast<qn_layout_viewgroup_node*>(
            qn_layout_find_node(a->layout, "vg_exception_orlo", QN_LAYOUT_KIND_VIEWGROUP)))
        node->scroll_max_x = kEmptyScrollMax;
}

void qn_steps_install(void) {
    qn_listview_fill_desc(QN_STEP_LIST, qn_step_list_load, nullptr);
    // do_nothing is given here and for the long press, so a day's row leads nowhere further.
    qn_listview_fill_desc_rows(QN_STEP_LIST, nullptr, bind_rows, do_nothing);
    qn_listview_fill_desc_long_press(QN_STEP_LIST, do_nothing);
    // The lambda answers 1 when qn_step_create returned a screen and 0 when it returned null.
    qn_settings_register_screen("orlo_step", [](qn_activity* a, const char* name) {
        return qn_step_create(a, name) ? int32_t(1) : int32_t(0);
    });
}
