// The fixed-layout form of the system settings ("vg_sys_settings_orlo"): one row per setting,
// value texts refreshed one at a time by attribute name. The dialogs and the pull-down menu
// refresh it after every change; while the page is not shown a refresh does nothing. The page is
// taller than the screen: it scrolls vertically with elastic ends, and a sideways drag takes it
// and its title bar aside; released at the right end it closes with its title bar.
#include <cstdio>
#include <cstring>

#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "app/topbar/topbar.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Builds the settings page from one layout and keeps its rows in step with the stored values.
// qn_sys_settings_create opens the layer, hangs a page_record on its root view, binds gestures and
// row clicks, adds the title bar and fills in the values. A tap arrives at on_row, which opens a
// list or dialog or flips a switch; values reach the screen through qn_sys_settings_refresh, which
// picks the view and its source from the tables below. The gesture handlers share the activity's
// drag_axis, and destroy_live frees the record at the end.
constexpr const char* kGroup = "vg_sys_settings_orlo";
constexpr const char* kLayouts[] = {"orlo_sys_settings.view"};
constexpr int32_t kSnapMs = 180;
constexpr int32_t kSpringMs = 180;
constexpr int32_t kGlideSlowdown = 3;
constexpr int32_t kReleaseFraction = 391;
constexpr float kAxisRatio = 0.55f;

// Allocated zeroed, so title_bar is null until the bar has been created and code that follows it
// must test for that. The record does not own the bar: destroy_live frees the record and leaves
// title_bar alone.
struct page_record {
    wmt_view* view;
    qn_screen_layout layout;
    qn_activity* activity;
    qn_set_sub_back* title_bar;
};

// Text attributes that show the layout's key at the position of the stored value.
struct keyed_text {
    const char* name;
    uint32_t item;
};
constexpr keyed_text kKeyed[] = {
    {"sys_settings_tv_language_attr", SYS_DATA_LANGUAGE},
    {"sys_settings_tv_update_type_attr", SYS_DATA_UPDATE_TYPE},
    {"sys_settings_tv_usb_mode_attr", SYS_DATA_USB_MODE},
    {"sys_settings_tv_font_size_attr", SYS_DATA_FONT_SIZE},
    {"sys_settings_tv_clock_attr", SYS_DATA_CLOCK_24H},
};
// Text attributes that read like a row of the list.
struct row_text {
    const char* name;
    int32_t row;
};
constexpr row_text kRowTexts[] = {
    {"sys_settings_tv_brightness_attr", 2},
    {"sys_settings_tv_bkl_time_attr", 3},
    {"sys_settings_tv_powersave_time_attr", 10},
    {"sys_settings_tv_sleep_time_attr", 11},
};
// Switch pictures and the rows that flip them.
struct switch_row {
    const char* picture;
    const char* row;
    uint32_t item;
};
// The three members of an entry belong together: on_row matches the row, toggles the item, then
// passes the picture's name to the refresh.
constexpr switch_row kSwitches[] = {
    {"sys_settings_iv_lock_key", "sys_settings_vg_lock_key", SYS_DATA_LOCK_KEY},
    {"sys_settings_iv_battery_percent", "sys_settings_vg_battery_percent", SYS_DATA_BATTERY_PERCENT},
    {"sys_settings_iv_led", "sys_settings_vg_led", SYS_DATA_LED},
    {"sys_settings_iv_standby", "sys_settings_vg_standby", SYS_DATA_STANDBY},
    {"sys_settings_iv_line_control", "sys_settings_vg_line_control", SYS_DATA_LINE_CONTROL},
    {"sys_settings_iv_usb_current_limit", "sys_settings_vg_usb_current_limit", SYS_DATA_USB_CURRENT_LIMIT},
};
// Rows that open a dialog or screen (by its base name).
struct dialog_row {
    const char* row;
    const char* dialog;
};
constexpr dialog_row kDialogs[] = {
    {"sys_settings_vg_update_type", "settings_update_type"},
    {"sys_settings_vg_usb_mode", "settings_usb_mode"},
    {"sys_settings_vg_sleep_time", "settings_sleep_time"},
    {"sys_settings_vg_restore", "restore"},
    {"sys_settings_vg_screensaver", "screensaver_set"},
    {"sys_settings_vg_time_set", "settings_time_set"},
    {"sys_settings_vg_theme", "settings_theme"},
    {"sys_settings_vg_upgrade", "settings_upgrade_type"},
    {"sys_settings_vg_brightness", "settings_brightness"},
    {"sys_settings_vg_bkl_time", "settings_bkl_time"},
    {"sys_settings_vg_powersave_time", "settings_powersave_time"},
    {"sys_settings_vg_color", "settings_color"},
    {"sys_settings_vg_font_size", "settings_font_size"},
    {"sys_settings_vg_clock", "settings_clock"},
    {"sys_settings_vg_clock_set", "settings_clock_set"},
    {"sys_settings_vg_date_set", "date_set"},
};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Receives the record that was given to qn_settings_open_page. It must not destroy p->title_bar,
// because the bar closes this page from within its own destroy and would be destroyed twice.
void destroy_live(void* instance) {
    auto* p = static_cast<page_record*>(instance);
    if (!p) return;
    qn_activity* a = p->activity;
    // The language list opened from the page goes with it.
    qn_listview* language = nullptr;
    qn_activity_find_listview(a, "vg_listview_sys_set_language", &language);
    // With the list not open, language stays null, the lookup answers null and nothing is
    // destroyed. Otherwise destroying the bar also closes the list, which is its owner.
    if (qn_set_sub_back* bar = qn_settings_list_title_bar(language)) qn_set_sub_back_destroy(bar);
    char name[QN_SETTINGS_NAME_BYTES] = "";
    if (p->view && p->view->name) std::snprintf(name, sizeof name, "%s", p->view->name);
    qn_activity_take_down_layer(a, name);
    qn_free(p);
}

void set_text(qn_view* view, const char16_t* text, wmt_view* page) {
    auto* tv = reinterpret_cast<qn_textview*>(view);
    tv->set_text(tv, text);
    if (page) qn_view_invalidate(page, view);
}

// One click handler serves all the bound rows and tells them apart by view name: the two lists
// first, then dialogs, then switches. A tap while the layer is still scrolling is swallowed.
int32_t on_row(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || !qn_settings_scroll_finished(layer)) return 1;
    qn_activity* a = qn_activity_of(layer);
    if (same(view->name, "sys_settings_vg_language")) {
        qn_language_listview_open(a);
        return 1;
    }
    if (same(view->name, "sys_settings_vg_certificate")) {
        qn_certificate_listview_open(a);
        return 1;
    }
    for (const dialog_row& d : kDialogs)
        if (same(view->name, d.row)) {
            qn_settings_open(a, d.dialog);
            return 1;
        }
    for (const switch_row& s : kSwitches) {
        if (!same(view->name, s.row)) continue;
        // Flips the stored value: 0 gives (0 + 1) % 2 = 1, and 1 gives 2 % 2 = 0.
        const intptr_t value = (sys_data_get(s.item) + 1) % 2;
        sys_data_set(s.item, value);
        qn_sys_settings_refresh(a, layer, s.picture);
        // The standby notice appears when standby has just been switched on, not off; the USB
        // current limit shows its notice after either change.
        if (s.item == SYS_DATA_STANDBY && value == 1)
            qn_touch_dialog_show("step_standby_warning", a, 2000, nullptr);
        else if (s.item == SYS_DATA_USB_CURRENT_LIMIT)
            qn_touch_dialog_show("usb_reboot", a, 1000, nullptr);
        return 1;
    }
    return 1;
}

// ---- Scrolling and sideways closing ---------------------------------------------------------

page_record* record_of(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    // The result is null when the layer, its activity, the layout or the group is absent, so
    // callers have to test it.
    qn_view* group = a && a->layout ? qn_layout_find_view(a->layout, kGroup, QN_LAYOUT_KIND_VIEWGROUP) : nullptr;
    return group ? static_cast<page_record*>(group->user_data) : nullptr;
}

int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || !qn_scroll_is_free(layer)) return 1;
    int32_t dx = 0, dy = 0;
    // The axis picked for the gesture decides what follows: 1 is the sideways drag, anything else
    // scrolls vertically.
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    if (a->drag_axis != 1) {
        // The steps of the page's own spring-back or glide move it at full pace.
        if (layer->x == 0) qn_scroll_drag_y_elastic(layer, group, dy, qn_scroll_page_animating(a, layer));
        return 1;
    }
    int32_t min = 0, max = 0, step = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    // Page and title bar get the same clamped step, not the raw dx, so they stay together at the
    // ends of the range.
    const wmt_rect by = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    qn_set_sub_back_set_geometry(a, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    qn_topbar_update(a);
    return 1;
}

// Pushed fully right: the bar goes, and with it the page (on the activity's next turn).
void close_at_right_end(qn_activity* a, wmt_view* layer) {
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    page_record* p = record_of(layer);
    // The test max > 0 matters: with a range of 0 to 0, a page at rest has x = 0 >= 0 and would
    // close. With max = 480, x = 479 stays open and x = 480 closes.
    if (p && p->title_bar && max > 0 && layer->x >= max)
        if (wmt_view* bar = qn_set_sub_back_get_view(p->title_bar)) qn_activity_schedule_close(a, bar->name);
}

// A sideways fling snaps the page within its horizontal range; otherwise the page glides
// vertically, provided it is not standing aside.
int32_t on_fling(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || !qn_scroll_is_free(layer)) return 1;
    if (a->drag_axis == 1) {
        qn_scroll_snap2(layer, event, 1, 1, kSnapMs);
        // Dragged all the way, it has nowhere to snap to: no scroll end follows.
        if (wmt_scene_scroll_finished(a->scene)) close_at_right_end(a, layer);
    } else if (layer->x == 0) {
        qn_scroll_page_fling_y(a, layer, group, event, kSpringMs, kGlideSlowdown);
    }
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || a->drag_axis != 1) return 1;
    qn_scroll_snap2(layer, event, kReleaseFraction, 1, kSnapMs);
    close_at_right_end(a, layer);
    return 1;
}

int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }

}  // namespace

// The name is sought in the three tables in turn, and the first match ends the call even if its
// view does not exist; a name in none of them changes nothing. With a null page the content still
// changes, but no redraw is requested.
void qn_sys_settings_refresh(qn_activity* a, wmt_view* page, const char* name) {
    if (!a || !a->layout || !name) return;
    qn_layout* layout = a->layout;
    for (const keyed_text& k : kKeyed) {
        if (!same(name, k.name)) continue;
        auto* node = static_cast<qn_layout_textview_node*>(qn_layout_find_node(layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        if (!node || !node->view) return;
        const int32_t at = int32_t(sys_data_get(k.item));
        char16_t text[260] = {};
        // The stored value is the index: 2 shows text_keys[2]. A negative value, one past the
        // table or an empty key leaves text empty, and the view is then cleared rather than left
        // with its old text.
        if (at >= 0 && at < QN_LAYOUT_TEXT_KEYS && node->text_keys[at][0])
            qn_settings_text(node->text_file, node->text_keys[at], text, 260);
        set_text(node->view, text, page);
        return;
    }
    for (const row_text& r : kRowTexts) {
        if (!same(name, r.name)) continue;
        qn_view* view = qn_layout_find_view(layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!view) return;
        char16_t text[33] = {};
        qn_sys_set_row_value(r.row, text, 33);
        set_text(view, text, page);
        return;
    }
    for (const switch_row& s : kSwitches) {
        if (!same(name, s.picture)) continue;
        qn_view* view = qn_layout_find_view(layout, name, QN_LAYOUT_KIND_IMAGEVIEW);
        if (!view) return;
        auto* image = reinterpret_cast<qn_imageview*>(view);
        image->select(image, int32_t(sys_data_get(s.item)));
        if (page) qn_view_invalidate(page, view);
        return;
    }
}

void qn_sys_settings_refresh_item(qn_activity* a, const char* name) {
    wmt_view* page = a ? qn_activity_find_view(a, kGroup) : nullptr;
    if (page) qn_sys_settings_refresh(a, page, name);
}

void* qn_sys_settings_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    auto* p = static_cast<page_record*>(qn_malloc(sizeof(page_record)));
    if (!p) return nullptr;
    std::memset(p, 0, sizeof *p);
    p->activity = a;
    // p goes along as the argument for destroy_live, which frees it once the page has been opened.
    // If opening fails, it is freed here instead.
    qn_view* root = qn_settings_open_page(a, kLayouts, 1, name, kGroup, destroy_live, p, true, &p->layout, &p->view);
    if (!root) {
        qn_free(p);
        return nullptr;
    }
    // record_of depends on this link; without it a page pushed fully right would not close.
    qn_view_set_user_data(root, p);
    qn_view_gestures& page = p->layout.handler.handlers;
    page.drag = on_drag;
    page.fling = on_fling;
    page.scroll_end = on_scroll_end;
    page.up = consumed;
    qn_activity_bind_handlers(a, &p->layout.handler, 1);
    // One slot for each dialog row, each switch row and the two lists: 16 + 6 + 2 = 24. add() does
    // not check the bound, so another separate add() call needs a larger constant.
    qn_view_handler rows[std::size(kDialogs) + std::size(kSwitches) + 2] = {};
    size_t n = 0;
    auto add = [&](const char* row) {
        std::snprintf(rows[n].name, sizeof rows[n].name, "%s", row);
        rows[n++].handlers = qn_settings_button(on_row);
    };
    for (const dialog_row& d : kDialogs) add(d.row);
    for (const switch_row& s : kSwitches) add(s.row);
    add("sys_settings_vg_language");
    add("sys_settings_vg_certificate");
    qn_activity_bind_handlers(a, rows, int32_t(n));
    char16_t title[65];
    qn_settings_text("settings.ini", "sys_set", title, 65);
    // The page has to be open by now, as the bar takes its z from the owner named here. The 0 asks
    // for the unnumbered bar, the one that qn_set_sub_back_set_geometry moves along with a
    // sideways drag.
    p->title_bar = qn_set_sub_back_create(a, "orlo_set_sub_back", title, 0, kGroup);
    for (const keyed_text& k : kKeyed)
        if (!same(k.name, "sys_settings_tv_language_attr")) qn_sys_settings_refresh(a, p->view, k.name);
    for (const row_text& r : kRowTexts) qn_sys_settings_refresh(a, p->view, r.name);
    for (const switch_row& s : kSwitches) qn_sys_settings_refresh(a, p->view, s.picture);
    return p;
}
