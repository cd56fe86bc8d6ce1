// The settings side menu and the icon strip beside it: two pages of the main activity that
// follow the module tab bar at a tenth of its travel. Each of the twelve entries closes the
// screen it opens when that is already shown, then opens a fresh one.
#include <cstdio>
#include <cstring>

#include "app/about/about.h"
#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Builds the menu and its icon strip from layout files, binds the taps and keeps both pages placed
// by the tab bar. Whether the menu is open is stored nowhere: it is read from the x of the tab
// bar, which also gives the pages their own x. A tap on an entry runs the action at the same
// index, while a tap on the pane that slid aside sends the pane home. A page belongs to its view
// once that exists, and destroy_page then frees it.
constexpr const char* kTag = "qn_settings";
constexpr const char* kMenu = "vg_settings_orlo";
constexpr const char* kStrip = "vg_icon_orlo";
constexpr const char* kModuleBar = "vg_module_label_orlo";
constexpr int32_t kExternalTheme = 2;
constexpr int32_t kSpringMs = 180;
constexpr int32_t kStartModeKey = 12;

struct page {
    qn_screen_layout layout;
    wmt_view* view;
    qn_bitmap* background;  // the old packages' side-menu picture, or null
};

void destroy_page(void* instance) {
    auto* p = static_cast<page*>(instance);
    if (!p) return;
    if (p->view) {
        // The name is copied out first because the layer being taken down is the one that holds
        // it. The picture is released only after the layer has gone.
        char name[QN_SETTINGS_NAME_BYTES];
        std::snprintf(name, sizeof name, "%s", p->view->name);
        qn_activity_take_down_layer(qn_activity_of(p->view), name);
    }
    qn_bitmap_release(p->background);
    qn_free(p);
}

qn_activity* activity_of(wmt_view* layer) { return layer ? qn_activity_of(layer) : nullptr; }

// Closes the named screen when shown, then opens the screen of another module.
void reopen(qn_activity* a, const char* view, const char* screen) {
    qn_activity_close_view(a, view);
    qn_settings_open(a, screen);
}

int32_t on_music_update(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = activity_of(layer);
    if (qfaccessW(u"a:\\", 0) == -1) {
        qn_touch_dialog_show("no_tf", a, 2000, nullptr);
        return 1;
    }
    if (qn_settings_hooks_get().music_update) qn_settings_hooks_get().music_update(a);
    return 1;
}

int32_t on_wifi_song(qn_view*, wmt_view* l, wmt_event*) {
    reopen(activity_of(l), "vg_wifi_song_orlo", "orlo_wifi_song");
    return 1;
}
int32_t on_eq(qn_view*, wmt_view* l, wmt_event*) {
    reopen(activity_of(l), "vg_equalizer_orlo", "orlo_equalizer");
    return 1;
}
int32_t on_net_set(qn_view*, wmt_view* l, wmt_event*) {
    reopen(activity_of(l), "vg_net_settings_orlo", "orlo_net_settings");
    return 1;
}
// Unlike the entries that use reopen, this one closes nothing itself before it opens its screen.
int32_t on_play_set(qn_view*, wmt_view* l, wmt_event*) {
    qn_settings_open(activity_of(l), "play_set");
    return 1;
}
int32_t on_sys_set(qn_view*, wmt_view* l, wmt_event*) {
    qn_sys_set_listview_open(activity_of(l));
    return 1;
}
int32_t on_step(qn_view*, wmt_view* l, wmt_event*) {
    reopen(activity_of(l), "vg_step_orlo", "orlo_step");
    return 1;
}
int32_t on_about(qn_view*, wmt_view* l, wmt_event*) {
    qn_activity* a = activity_of(l);
    qn_activity_close_view(a, "vg_about_orlo");
    qn_about_dev_create(a, "orlo_about_dev");
    return 1;
}
int32_t on_vsef(qn_view*, wmt_view* l, wmt_event*) {
    reopen(activity_of(l), "vg_tune_orlo", "orlo_tune");
    return 1;
}
int32_t on_exit(qn_view*, wmt_view*, wmt_event*) {
    qn_context_set(kStartModeKey, "launcher");
    qn_activity_mng_start("qn_activity_main", "qn_activity_main");
    return 1;
}
int32_t on_bt(qn_view*, wmt_view* l, wmt_event*) {
    // The Bluetooth list waits for the menu to come to rest.
    if (qn_settings_scroll_finished(l)) qn_settings_open(activity_of(l), "bt");
    return 1;
}
int32_t on_ebook(qn_view*, wmt_view* l, wmt_event*) {
    qn_listview_create(activity_of(l), "vg_listview_main_book", u"book");
    return 1;
}

// Index i here serves kEntries[i], for example on_eq and "settings_vg_eq" at 2. The assert below
// compares only the lengths, so two swapped lines would compile and open the wrong screens.
constexpr qn_view_gesture_fn kActions[] = {on_music_update, on_wifi_song, on_eq,  on_net_set,
                                           on_play_set,     on_sys_set,   on_step, on_about,
                                           on_vsef,         on_exit,      on_bt,  on_ebook};
constexpr const char* kEntries[] = {
    "settings_vg_music_update", "settings_vg_wifi_rev_song", "settings_vg_eq",
    "settings_vg_net_set",      "settings_vg_play_set",      "settings_vg_sys_set",
    "settings_vg_step",         "settings_vg_about",         "settings_vg_vsef",
    "settings_vg_exit",         "settings_vg_bt",            "settings_vg_ebook"};
static_assert(std::size(kActions) == std::size(kEntries));

// The menu scrolls vertically with elastic ends while it rests at its home x. The steps of its
// own spring-back or fling arrive as drags too: those move it at full pace, or a spring-back
// would leave it short of its end.
int32_t on_menu_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = activity_of(layer);
    if (!a || !group || !event || !qn_scroll_is_free(layer)) return 0;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_lock(a, event, &dx, &dy, 0.55f);
    // drag_axis is read only after qn_scroll_axis_lock has seen this event. A layer whose x is not
    // 0 is away from its home position, as while the pane slides, and does not scroll.
    if (a->drag_axis != 2 || layer->x != 0) return 0;
    if (std::strcmp(group->name, kMenu) != 0) return 0;
    const bool animated = wmt_scene_scroll_target(a->scene) == layer;
    qn_scroll_drag_y_elastic(layer, group, dy, animated ? 1 : 0);
    return 0;
}

int32_t on_menu_fling(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = activity_of(layer);
    if (!a || !event || !qn_scroll_is_free(layer) || !(layer->flags & WMT_VIEW_SCROLL_Y)) return 0;
    // The layer keeps no content size of its own: the menu's height is its view group's.
    const int32_t content = group ? group->content_rect.h : layer->content_h;
    const int32_t y = layer->scroll_y;
    const int32_t bottom = content - layer->h;
    // Past either end the overshoot is what springs back: with a content of 700 and a height of
    // 400, bottom is 300, so y = -30 passes -30 and y = 340 passes 40. In between the layer
    // flings.
    if (y < 0) {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y, kSpringMs);
    } else if (bottom >= y) {
        const float vy = wmt_event_float(event->v[1]) / 6.0f;
        // The fling counts the other way round from scroll_y, so start and limits are negated: y =
        // 120 and bottom = 300 give -120 within -300 to 0. Both x limits equal the present
        // scroll_x, which holds the layer still sideways.
        const wmt_fling_params p = {event->time, layer->scroll_x, -y, layer->scroll_x,
                                    layer->scroll_x, -bottom, 0, 0.0f, vy};
        wmt_scene_fling(a->scene, layer, &p);
    } else {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y - bottom, kSpringMs);
    }
    return 0;
}

int32_t on_menu_scroll_end(qn_view*, wmt_view*, wmt_event*) { return 0; }

int32_t on_nothing(qn_view*, wmt_view*, wmt_event*) { return 1; }

page* create_page(qn_activity* a, const char* file, const char* group, bool menu) {
    auto* p = static_cast<page*>(qn_malloc(sizeof(page)));
    if (!p) return nullptr;
    std::memset(p, 0, sizeof *p);
    if (!qn_settings_find_layout(&file, 1, file, group, &p->layout)) {
        qn_free(p);
        return nullptr;
    }
    void* newest = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_add_file(a->layout, p->layout.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, group, QN_LAYOUT_KIND_VIEWGROUP);
    // An unchanged last node means that the file added no group and that root, if found, belongs
    // to an older page.
    if (!root || qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) {
        qn_free(p);
        return nullptr;
    }
    // Until this call succeeds p is freed here on each failure; afterwards the view owns it
    // through destroy_page, and no code here may free it.
    p->view = qn_activity_create_view(a, destroy_page, p);
    if (!p->view) {
        qn_layout_remove_viewgroup(a->layout, group);
        qn_free(p);
        return nullptr;
    }
    if (menu) qn_activity_apply_font_offset(root, sys_data_font_offset());
    qn_view_set_on_refresh(root, qn_settings_fill_canvas);
    // Packages from before 1.0 bring the menu's background as a picture of their own.
    if (menu && sys_data_get(SYS_DATA_THEME) == kExternalTheme &&
        sys_data_get(SYS_DATA_THEME_VERSION) < sys_data_version_number("1.0")) {
        // p holds the picture for as long as the page lives, and destroy_page releases it. If it
        // cannot be loaded, the background from the layout stays.
        p->background = qn_bitmap_load_theme("v0:\\theme\\side_menu\\bg.png", 0, 0);
        if (p->background) qn_view_set_background(root, p->background);
    }
    qn_activity_attach_view(a, p->view);
    qn_canvas_create(&a->canvases, p->view, 0, nullptr);
    return p;
}

}  // namespace

void* qn_settings_create(qn_activity* a, const char* name) {
    qn_log_debug(kTag, "qn_settings_create %s\n", name ? name : "");
    if (!a || !a->layout || !name) return nullptr;
    const int32_t language = int32_t(sys_data_get(SYS_DATA_LANGUAGE));
    // Languages 0 and 1 share one layout and the others get the English one. The name parameter
    // has no part in the choice; it is only tested and logged.
    const char* file = language == 0 || language == 1 ? "orlo_settings.view" : "orlo_settings_english.view";
    page* p = create_page(a, file, kMenu, true);
    if (!p) return nullptr;
    qn_view_gestures& root = p->layout.handler.handlers;
    root.drag = on_menu_drag;
    root.fling = on_menu_fling;
    root.scroll_end = on_menu_scroll_end;
    qn_activity_bind_handlers(a, &p->layout.handler, 1);
    qn_view_handler entries[std::size(kEntries)] = {};
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        std::snprintf(entries[i].name, sizeof entries[i].name, "%s", kEntries[i]);
        entries[i].handlers = qn_settings_button(kActions[i]);
    }
    qn_activity_bind_handlers(a, entries, int32_t(std::size(entries)));
    // The page takes its x from where the tab bar stands now, so a menu made while the pane is
    // open does not wait for the next slide to be placed.
    qn_settings_set_geometry(a, WMT_GEOM_X);
    return p;
}

void* qn_icon_create(qn_activity* a, const char* name) {
    qn_log_debug(kTag, "qn_icon_create %s\n", name ? name : "");
    if (!a || !a->layout || !name) return nullptr;
    page* p = create_page(a, "orlo_icon.view", kStrip, false);
    if (!p) return nullptr;
    // The handler still has no gestures here, since the layout lookup cleared it; only the icon
    // inside gets a click.
    qn_activity_bind_handlers(a, &p->layout.handler, 1);
    qn_view_handler icon{};
    std::snprintf(icon.name, sizeof icon.name, "icon_iv_orlo");
    icon.handlers.click = on_nothing;
    qn_activity_bind_handlers(a, &icon, 1);
    qn_settings_set_geometry(a, WMT_GEOM_X);
    return p;
}

int32_t qn_settings_side_menu_shown(qn_activity* a) {
    wmt_view* bar = a ? qn_activity_find_view(a, kModuleBar) : nullptr;
    // The menu counts as shown from the first pixel the tab bar stands to the right of 0, also
    // while it still slides.
    return bar && bar->x > 0 && qn_activity_find_view(a, kMenu) ? 1 : 0;
}

int32_t qn_settings_side_menu_close(qn_activity* a) {
    if (!qn_settings_side_menu_shown(a)) return 0;
    qn_log_debug(kTag, "side menu closes\n");
    wmt_event now{};
    now.time = qn_get_tick_count();
    qn_listview_slide_home(a, &now);
    return 1;
}

int32_t qn_settings_side_menu_touch(qn_activity* a, wmt_view* layer, int32_t type) {
    if (type != WMT_EV_GESTURE_CLICK || !layer || layer->x <= 0) return 0;
    if (!qn_settings_side_menu_shown(a)) return 0;
    // The pane's layers (lists, tab and label bars, notices) slide as one with the tab bar; a
    // dialog or a page opened from the menu stands elsewhere and keeps its taps.
    wmt_view* bar = qn_activity_find_view(a, kModuleBar);
    // With the tab bar at 300, a list layer at 300 closes the menu and uses up the tap, while a
    // dialog at 40 keeps its own.
    if (!bar || layer->x != bar->x) return 0;
    qn_settings_side_menu_close(a);
    return 1;
}

void qn_settings_set_geometry(qn_activity* a, int32_t flags) {
    qn_log_debug(kTag, "qn_settings_set_geometry %d\n", flags);
    if (!a) return;
    wmt_view* bar = qn_activity_find_view(a, kModuleBar);
    // The pages move a tenth as far as the bar: bar x 0 gives -20, 100 gives -10 and 200 gives 0.
    // From there on x is held at 0, so bar x 300 does not push them to 10. Without a bar they
    // stand at 0.
    int32_t x = bar ? bar->x / 10 - 20 : 0;  // C++ division truncates toward zero
    if (x > 0) x = 0;
    // Only x is filled in; flags must keep the zeros from being applied, and the callers in this
    // file pass WMT_GEOM_X for that.
    const wmt_rect r = {x, 0, 0, 0};
    for (const char* name : {kMenu, kStrip})
        if (wmt_view* view = qn_activity_find_view(a, name)) wmt_view_set_geometry(view, &r, 0, uint32_t(flags));
}
