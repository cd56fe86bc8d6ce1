// The network settings page "vg_net_settings_orlo": a Bluetooth and a Wi-Fi row showing "on" or
// "off" and opening their lists, a row opening the network shares' server list, and three switches (DLNA renderer, AirPlay receiver, the
// remote-control link) that store their setting and post the GUI message that does the work.
// The page scrolls vertically with elastic ends (it springs back when let go beyond one) and
// closes sideways like the other settings pages: dragged right past the snap point, or all the
// way, it destroys its title bar, which closes the page.
#include <cstdio>
#include <cstring>

#include "app/net_settings/net_settings.h"
#include "app/net_settings/net_settings_private.h"
#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "app/topbar/topbar.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

// Keeps the network page in step with the settings store and turns gestures into setting changes,
// opened screens or a sideways close. The tables of texts, switches and lists drive both the
// binding of rows and the refreshing of views, and handlers recognise a row by its view name. Each
// handler gets back to the page's record through the user data of the group view, which creation
// sets before binding. Values are not cached in the record: a tap writes the store, and
// qn_net_settings_refresh reads it again to update the view. The page ends through its title bar,
// and the registered destroy function frees the record last.
struct qn_net_settings {
    qn_activity* activity;
    wmt_view* view;
    qn_screen_layout layout;
    qn_set_sub_back* title_bar;
};

namespace {

constexpr const char* kGroup = "vg_net_settings_orlo";
constexpr const char* kLayouts[] = {"orlo_net_settings.view"};
constexpr int32_t kSnapMs = 180;
constexpr int32_t kSpringMs = 180;
constexpr int32_t kGlideSlowdown = 3;
constexpr int32_t kReleaseFraction = 391;
constexpr float kAxisRatio = 0.55f;
constexpr int32_t kOnOffChars = 64;

// Text views that read "on" or "off" by a setting.
struct on_off_text {
    const char* name;
    uint32_t item;
};
// Adding an entry here is enough for the text to be filled at creation and refreshed by name; the
// name has to match a text view in the layout.
constexpr on_off_text kTexts[] = {
    {"net_settings_tv_bt_attr", SYS_DATA_BLUETOOTH},
    {"net_settings_tv_wifi_attr", SYS_DATA_WIFI},
};

// The switches: their row, picture, setting and the messages for on and off (0: none).
struct switch_row {
    const char* row;
    const char* picture;
    uint32_t item;
    int32_t message_on;
    int32_t message_off;
};
constexpr switch_row kSwitches[] = {
    {"net_settings_vg_dlna", "net_settings_iv_dlna", SYS_DATA_DLNA, QN_MSG_DLNA_TURN_ON,
     QN_MSG_DLNA_TURN_OFF},
    {"net_settings_vg_airplay", "net_settings_iv_airplay", SYS_DATA_AIRPLAY, QN_MSG_AIRPLAY_TURN_ON,
     QN_MSG_AIRPLAY_TURN_OFF},
    {"net_settings_vg_orlolink", "net_settings_iv_orlolink", SYS_DATA_ORLOLINK, 0, 0},
};

// The rows that open a list, by the name its module registered.
struct list_row {
    const char* row;
    const char* screen;
};
constexpr list_row kLists[] = {{"net_settings_vg_bt", "bt"},
                               {"net_settings_vg_wifi", "wifi"},
                               {"net_settings_vg_smb", "smb"}};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// One handler serves all rows, trying the list table first and then the switches by view name. A
// tap that arrives while the layer is still scrolling is swallowed, so stopping a glide does not
// flip a switch.
int32_t on_row(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || !qn_settings_scroll_finished(layer)) return 1;
    qn_activity* a = qn_activity_of(layer);
    for (const list_row& l : kLists)
        if (same(view->name, l.row)) {
            qn_settings_open(a, l.screen);
            return 1;
        }
    for (const switch_row& s : kSwitches) {
        if (!same(view->name, s.row)) continue;
        // Flips the setting between 0 and 1: a stored 0 gives (0 + 1) % 2 = 1, and a stored 1
        // gives 2 % 2 = 0.
        const intptr_t value = (sys_data_get(s.item) + 1) % 2;
        sys_data_set(s.item, value);
        // The message follows the value read back from the store, so the store must be written
        // first. The link switch has 0 for both messages and posts nothing.
        const int32_t message = sys_data_get(s.item) == 1 ? s.message_on : s.message_off;
        if (message) qn_gui_post_message(message);
        // The warning appears just when the link has been switched on while Bluetooth is off and
        // the Wi-Fi status is 0. It does not undo the switch: the setting stays on.
        if (s.item == SYS_DATA_ORLOLINK && value == 1 && sys_data_get(SYS_DATA_BLUETOOTH) == 0 &&
            qn_net_settings_svc().wifi_connect_status() == 0)
            qn_touch_dialog_show("ol_warning", a, 0, nullptr);
        qn_net_settings_refresh(a, layer, s.picture);
        return 1;
    }
    return 1;
}

// ---- Scrolling and sideways closing -----------------------------------------------------------------------

qn_net_settings* record_of(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    qn_view* group =
        a && a->layout ? qn_layout_find_view(a->layout, kGroup, QN_LAYOUT_KIND_VIEWGROUP) : nullptr;
    return group ? static_cast<qn_net_settings*>(group->user_data) : nullptr;
}

int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || !qn_scroll_is_free(layer)) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    // Axis 1 is the sideways drag. Any other value scrolls vertically, and just while the page
    // sits at x 0, so a page already pushed aside does not move on both axes.
    if (a->drag_axis != 1) {
        // The steps of the page's own spring-back or glide move it at full pace.
        if (layer->x == 0) qn_scroll_drag_y_elastic(layer, group, dy, qn_scroll_page_animating(a, layer));
        return 1;
    }
    int32_t min = 0, max = 0, step = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    // Page and title bar are separate views, so both are moved by the same clamped step to stay
    // aligned. The geometry is relative and touches x alone, leaving the vertical scroll position
    // as it is.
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
    qn_net_settings* p = record_of(layer);
    // The max > 0 test matters: with an empty range max would be 0, and a page resting at x 0
    // would count as pushed fully right and close.
    if (p && p->title_bar && max > 0 && layer->x >= max)
        if (wmt_view* bar = qn_set_sub_back_get_view(p->title_bar))
            qn_activity_schedule_close(a, bar->name);
}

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

// Finishes a sideways movement: it snaps the page, then closes it if it has reached the right end.
// Vertical movement leaves at the axis test, so the end of a glide never closes the page.
int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || a->drag_axis != 1) return 1;
    qn_scroll_snap2(layer, event, kReleaseFraction, 1, kSnapMs);
    close_at_right_end(a, layer);
    return 1;
}

int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }

// Closes a list through its title bar. lv starts as null so that a failed search does not leave it
// indeterminate, and without a bar nothing is destroyed.
void close_list(qn_activity* a, const char* name) {
    qn_listview* lv = nullptr;
    qn_activity_find_listview(a, name, &lv);
    if (qn_set_sub_back* bar = qn_settings_list_title_bar(lv)) qn_set_sub_back_destroy(bar);
}

void bind(qn_net_settings* p) {
    qn_view_handler& root = p->layout.handler;
    root.handlers.drag = on_drag;
    root.handlers.fling = on_fling;
    root.handlers.scroll_end = on_scroll_end;
    root.handlers.up = consumed;
    qn_activity_bind_handlers(p->activity, &root, 1);
    // The array is sized from the two tables, three switches and three lists making six entries,
    // so a new table row gets its slot without a change here.
    qn_view_handler rows[std::size(kSwitches) + std::size(kLists)] = {};
    size_t n = 0;
    auto add = [&](const char* row) {
        std::snprintf(rows[n].name, sizeof rows[n].name, "%s", row);
        rows[n++].handlers = qn_settings_button(on_row);
    };
    for (const list_row& l : kLists) add(l.row);
    for (const switch_row& s : kSwitches) add(s.row);
    qn_activity_bind_handlers(p->activity, rows, int32_t(n));
}

int32_t open_by_name(qn_activity* a, const char* name) {
    return qn_net_settings_create(a, name) ? 1 : 0;
}

}  // namespace

// The name alone decides what is refreshed: a text view is looked for first, then a switch
// picture. A null page updates the view without asking for a redraw, which is how creation fills
// the views.
void qn_net_settings_refresh(qn_activity* a, wmt_view* page, const char* name) {
    if (!a || !a->layout || !name) return;
    for (const on_off_text& t : kTexts) {
        if (!same(name, t.name)) continue;
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        if (!tv) return;
        // One element more than the capacity passed on, and zeroed, so the text stays terminated
        // even if all 64 characters are used.
        char16_t text[kOnOffChars + 1] = {};
        qn_settings_text("exception.ini", sys_data_get(t.item) ? "on" : "off", text, kOnOffChars);
        tv->set_text(tv, text);
        if (page) qn_view_invalidate(page, &tv->base);
        return;
    }
    for (const switch_row& s : kSwitches) {
        if (!same(name, s.picture)) continue;
        auto* image = reinterpret_cast<qn_imageview*>(
            qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
        if (!image) return;
        // The stored value is itself the picture index, which works because on_row stores just 0
        // or 1.
        image->select(image, int32_t(sys_data_get(s.item)));
        if (page) qn_view_invalidate(page, &image->base);
        return;
    }
}

// Needs no record or page pointer from the caller; when the page is not open in this activity, the
// call has no effect.
void qn_net_settings_refresh_item(qn_activity* a, const char* name) {
    wmt_view* page = a ? qn_activity_find_view(a, kGroup) : nullptr;
    if (page) qn_net_settings_refresh(a, page, name);
}

qn_set_sub_back* qn_net_settings_get_title_bar(qn_net_settings* p) {
    return p ? p->title_bar : nullptr;
}

qn_net_settings* qn_net_settings_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    auto* p = static_cast<qn_net_settings*>(qn_malloc(sizeof(qn_net_settings)));
    if (!p) return nullptr;
    // Zeroing leaves title_bar null until the bar exists, and close_at_right_end and the getter's
    // callers can tell that state apart.
    std::memset(p, 0, sizeof *p);
    p->activity = a;
    qn_view* root = qn_settings_open_page(a, kLayouts, 1, name, kGroup, qn_net_settings_destroy, p,
                                          true, &p->layout, &p->view);
    // Until the page has opened, the record belongs to this function, so it is freed here;
    // afterwards qn_net_settings_destroy frees it.
    if (!root) {
        qn_free(p);
        return nullptr;
    }
    qn_view_set_user_data(root, p);
    for (const on_off_text& t : kTexts) qn_net_settings_refresh(a, nullptr, t.name);
    for (const switch_row& s : kSwitches) qn_net_settings_refresh(a, nullptr, s.picture);
    char16_t title[65] = {};
    qn_settings_text("settings.ini", "net_set", title, 64);
    p->title_bar = qn_set_sub_back_create(a, "orlo_set_sub_back", title, 0, kGroup);
    bind(p);
    return p;
}

// The lists opened from this page are closed before its own layer is taken down. The record is
// freed last, since the layer's name is still read through p->view.
void qn_net_settings_destroy(void* instance) {
    auto* p = static_cast<qn_net_settings*>(instance);
    if (!p) return;
    qn_activity* a = p->activity;
    close_list(a, "vg_listview_wifi");
    close_list(a, "vg_listview_bt");
    char name[QN_SETTINGS_NAME_BYTES] = "";
    if (p->view && p->view->name) std::snprintf(name, sizeof name, "%s", p->view->name);
    qn_activity_take_down_layer(a, name);
    qn_free(p);
}

void qn_net_settings_install(void) {
    qn_settings_register_screen("orlo_net_settings", open_by_name);
}
