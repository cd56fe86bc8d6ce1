// The preset menu: one row per preset, the current one marked (the custom row also for a stored
// preset without a row of its own). A click on a row makes it the current preset, loads it into
// the graph, applies it and closes the menu.
#include <cstdio>
#include <cstring>

#include "app/equalizer/eq_private.h"
#include "quarn/dialog/dialog.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Ties the menu's views to preset numbers through one table of rows. When the dialog is created,
// bind_rows finds each row's picture and text by name, attaches the shared touch handler and
// leaves the dialog in the view's user data. A touch then works back from the view's name to its
// row and from the user data to the dialog and its activity.
struct menu_row {
    const char* key;      // "eq_menu_iv_<key>", "eq_menu_tv_<key>"
    const char* handler;  // the name the row's touch trace carries
    int32_t value;
};

// The values are indices into the preset table. Preset 9 exists there but has no row here.
constexpr menu_row kRows[] = {
    {"custom", "custom_on_touch", 0}, {"pop", "pop_on_touch", 1},     {"blues", "blues_on_touch", 2},
    {"classic", "classic_on_touch", 3}, {"jazz", "jazz_on_touch", 4}, {"rock", "rock_on_touch", 5},
    {"dance", "dance_on_touch", 6},   {"metal", "metal_on_touch", 7}, {"voice", "voice_on_touch", 8},
};

// Picture and text of a row both lead to the same entry; a name that fits neither gives null, and
// the touch is then ignored.
const menu_row* row_of(const char* view_name) {
    for (const menu_row& r : kRows) {
        char iv[64], tv[64];
        std::snprintf(iv, sizeof iv, "eq_menu_iv_%s", r.key);
        std::snprintf(tv, sizeof tv, "eq_menu_tv_%s", r.key);
        if (std::strcmp(view_name, iv) == 0 || std::strcmp(view_name, tv) == 0) return &r;
    }
    return nullptr;
}

// The first letter of kind chooses the view class, so kind has to be "iv" or "tv".
qn_view* find(qn_activity* a, const char* kind, const char* key) {
    char name[64];
    std::snprintf(name, sizeof name, "eq_menu_%s_%s", kind, key);
    return qn_layout_find_view(a->layout, name, kind[0] == 'i' ? QN_LAYOUT_KIND_IMAGEVIEW : QN_LAYOUT_KIND_TEXTVIEW);
}

int32_t on_row_touch(qn_view* view, wmt_view*, wmt_event* e) {
    const menu_row* row = view ? row_of(view->name) : nullptr;
    auto* d = view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
    if (!row || !d || !e) return 1;
    qn_log_debug(qn_eq::kScreenTag, "%s %d  on_touch  %d  (%d,%d)\n", row->handler, __LINE__, e->type, e->x, e->y);
    if (e->type != WMT_EV_GESTURE_CLICK) return 1;
    qn_activity* a = d->activity;
    // The type is stored first because the steps below work on the current preset: the reload
    // takes its values, and applying reads its level.
    sys_data_set(SYS_DATA_EQ_TYPE, row->value);
    auto* s = a ? static_cast<qn_eq_band_state*>(a->eq_page) : nullptr;
    qn_eq::reload_band_state(s);
    qn_set_equalizer(row->value);
    // The redraw must follow the reload. Drawing writes the state's values into the current
    // preset, so old values would overwrite the one just chosen.
    if (s) qn_eq::redraw_band_page(s->page);
    qn_eq::title_refresh(a, "eq_title_iv_preset", qn_activity_find_view(a, "vg_eq_title_orlo"));
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE, 0);
    return 1;
}

void bind_rows(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    if (!a || !a->layout) return;
    const int32_t current = int32_t(sys_data_get(SYS_DATA_EQ_TYPE));
    bool marked = false;
    // A first pass learns whether any row matches, which the custom row needs to know before it is
    // reached. With preset 9 stored nothing matches and custom is shown as marked.
    for (const menu_row& r : kRows) marked = marked || r.value == current;
    for (const menu_row& r : kRows) {
        for (const char* kind : {"iv", "tv"}) {
            qn_view* v = find(a, kind, r.key);
            if (!v) continue;
            // on_row_touch needs the dialog to close it and to reach the activity, and refuses a
            // touch without it.
            v->user_data = d;
            qn_view_handler h{};
            std::snprintf(h.name, sizeof h.name, "%s", v->name);
            h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = on_row_touch;
            qn_activity_bind_view(v, &h);
        }
        if (qn_view* mark = find(a, "iv", r.key))
            qn_view_set_hidden(mark, r.value == current || (!marked && r.value == 0) ? 0 : 1);
    }
}

}  // namespace

qn_touch_dialog* qn_eq_menu_show(qn_view*, qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    // The rows are bound from the creation callback, where the dialog to store in them is at hand.
    // The page's touch handler looks the menu up under the same name, "equalizer_menu".
    callbacks.on_create = bind_rows;
    return qn_touch_dialog_show_ex("equalizer_menu", 0, a, 0, &callbacks);
}
