// The pull-down menu: its layout with the ten toggles, the movement of the panel and its own
// status bar (drags, flings as 180 ms timed scrolls, the snap at the scroll end, the tap outside
// the panel), the toggles' setting writes and the images kept in step with the settings.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "app/network/network.h"
#include "app/pull_menu/pull_menu_private.h"
#include "app/settings/settings.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"

using namespace qn_pull_menu_impl;

namespace {

// Builds the pull-down panel, moves it with the finger and turns taps on its toggles into setting
// writes or dialogs. Creation loads the layout, selects the first pictures, shows the view and
// binds the gestures, then records root, view, rest and open positions in the activity, where the
// movement code looks them up. Drags, flings and taps share one g_motion: press and release
// heights settle the way of a slow fling, and its direction tells the scroll end where to snap. A
// toggle writes its setting before refreshing its pictures, because a refresh reads the value back
// from sysdata.
constexpr const char* kRoot = "vg_pull_down_menu_orlo";
constexpr const char* kPrefix = "pull_down_menu_iv_";
// Below this vertical speed a fling goes by the finger's path from press to release instead of by
// the sign of its speed.
constexpr float kFastFling = 300.0f;
// Stands for a panel not pulled yet: on_drag takes a last_y at or below this as still at rest.
constexpr int32_t kLastYStart = -152;

// Direction: 1 opening, -1 closing.
constexpr motion kMotionStart = {0, 0, 0, kLastYStart};
// One record for the whole process, not one per menu, so creation has to put it back to the start
// values.
motion g_motion = kMotionStart;

// ---------------------------------------------------------------------------------------------
// Views.

std::string_view word_of(const char* name) {
    // Cuts the prefix off: "pull_down_menu_iv_bt_bg" gives "bt_bg". Null, a foreign name and the
    // bare prefix all give an empty word, on which a refresh does nothing. The result points into
    // `name`, so it must not outlive it.
    const size_t n = std::strlen(kPrefix);
    if (!name || std::strncmp(name, kPrefix, n) != 0) return {};
    return std::string_view(name + n);
}

// Finds a toggle's picture by its short word. The lookup asks for the image view kind, which the
// cast relies on; callers must expect null.
qn_imageview* image(qn_activity* a, const char* word) {
    char name[QN_VIEW_NAME_SIZE];
    if (std::snprintf(name, sizeof name, "%s%s", kPrefix, word) < 0) return nullptr;
    return reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
}

// Selects a picture and sets its visibility. A null view is passed over, so an item the layout
// lacks does no harm. With a null layer the view is only marked as changed and the caller has to
// invalidate it.
void show(wmt_view* layer, qn_imageview* v, int32_t value, int32_t hidden) {
    if (!v) return;
    if (v->select) v->select(v, value);
    v->base.hidden = static_cast<uint8_t>(hidden);
    qn_view_mark_changed(&v->base);
    if (layer) qn_view_invalidate(layer, &v->base);
}

// Changes the picture only: the view's present hidden state is handed back to it.
void select_plain(qn_activity* a, wmt_view* layer, const char* word, int32_t value) {
    qn_imageview* v = image(a, word);
    if (v) show(layer, v, value, v->base.hidden);
}

// A toggle with a greyed twin: the twin stands in while the item is locked on this output.
void select_shaded(qn_activity* a, wmt_view* layer, const char* word, uint32_t item,
                   bool shade_first) {
    // Both views get the same picture value and opposite hidden flags, so exactly one shows. With
    // "gain" locked, "gain_shade" gets hidden 0 and "gain" gets hidden 1. `shade_first` changes
    // only the order in which the two are updated.
    const int32_t value = static_cast<int32_t>(sys_data_get(item));
    const int32_t locked = svc().item_locked(static_cast<int32_t>(item)) ? 1 : 0;
    char shade[48];
    std::snprintf(shade, sizeof shade, "%s_shade", word);
    qn_imageview* toggle = image(a, word);
    qn_imageview* twin = image(a, shade);
    if (shade_first) {
        show(layer, twin, value, !locked);
        show(layer, toggle, value, locked);
    } else {
        show(layer, toggle, value, locked);
        show(layer, twin, value, !locked);
    }
}

// Ties a view's word to the setting that picks its picture. Without on_when_set the setting's
// value is itself the picture index.
struct plain_rule {
    const char* word;
    uint32_t item;
    bool on_when_set;  // 1 for any value other than 0
};

// "gain", "output" and their shades are left out on purpose: they depend on the lock as well and
// go through select_shaded. Several rows may share one setting, but each word stands here once.
const plain_rule kPlain[] = {
    {"wifi", SYS_DATA_WIFI, false},
    {"wifi_bg", SYS_DATA_WIFI, false},
    {"bt", SYS_DATA_BLUETOOTH, false},
    {"bt_bg", SYS_DATA_BLUETOOTH, false},
    {"dlna", SYS_DATA_DLNA, false},
    {"dlna_bg", SYS_DATA_DLNA, false},
    {"airplay", SYS_DATA_AIRPLAY, false},
    {"airplay_bg", SYS_DATA_AIRPLAY, false},
    {"gain_bg", SYS_DATA_GAIN, false},
    {"replaygain", SYS_DATA_REPLAYGAIN, true},
    {"replaygain_bg", SYS_DATA_REPLAYGAIN, true},
    {"spdif", SYS_DATA_SPDIF, false},
    {"spdif_bg", SYS_DATA_SPDIF, false},
    {"output_bg", SYS_DATA_LINE_OUT, false},
    {"usb", SYS_DATA_USB_MODE, false},
    {"sleep", SYS_DATA_SLEEP_TIMER, true},
    {"sleep_bg", SYS_DATA_SLEEP_TIMER, true},
};

// Refreshed at creation. The spdif, output and usb pictures are not in it; they come with
// kDragList when the panel is pulled.
const char* const kFirstList[] = {"wifi",       "wifi_bg",       "bt",         "bt_bg", "dlna",
                                  "dlna_bg",    "airplay",       "airplay_bg", "gain",  "gain_bg",
                                  "replaygain", "replaygain_bg", "sleep_bg",   "sleep"};
const char* const kDragList[] = {
    "wifi",    "wifi_bg",    "bt",     "bt_bg",     "dlna",       "dlna_bg",
    "airplay", "airplay_bg", "gain",   "gain_bg",   "replaygain", "replaygain_bg",
    "spdif",   "spdif_bg",   "output", "output_bg", "gain_shade", "output_shade",
    "usb",     "sleep_bg",   "sleep"};

// Goes through the public refresh by full name, so the lists may mix plain and shaded words.
// `layer` may be null when the caller redraws by itself.
void refresh_words(qn_activity* a, wmt_view* layer, const char* const* words, size_t count) {
    char name[QN_VIEW_NAME_SIZE];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%s%s", kPrefix, words[i]);
        qn_pull_down_menu_refresh_item(a, layer, name);
    }
}

// ---------------------------------------------------------------------------------------------
// Movement.

qn_pull_down_menu* menu_of(qn_activity* a) {
    // The record hangs on the root group's user_data, put there by show_menu. The slot is empty
    // before creation and after close_menu, and null comes back then.
    qn_view* root = a ? a->pull.root[QN_PULL_DOWN] : nullptr;
    return root ? static_cast<qn_pull_down_menu*>(root->user_data) : nullptr;
}

// The panel's own status bar is found by name, one z step above the panel: a panel with z 4 has
// "vg_topbar##5". The bar is a separate scene view, so each move here has to be applied to it too.
wmt_view* bar_of(qn_activity* a, wmt_view* view) {
    char name[QN_VIEW_NAME_SIZE];
    std::snprintf(name, sizeof name, "vg_topbar##%d", view->z + 1);
    return qn_activity_find_view(a, name);
}

// Shifts panel and bar by the same distance, which keeps their offset during a drag.
void move_by(qn_activity* a, wmt_view* view, int32_t dy) {
    const wmt_rect r = {0, dy, 0, 0};
    wmt_view_set_geometry(view, &r, 0, WMT_GEOM_RELATIVE | WMT_GEOM_Y);
    if (wmt_view* bar = bar_of(a, view))
        wmt_view_set_geometry(bar, &r, 0, WMT_GEOM_RELATIVE | WMT_GEOM_Y);
}

// Sets an absolute y on both views, so any offset between panel and bar is gone afterwards.
void move_to(qn_activity* a, wmt_view* view, int32_t y) {
    const wmt_rect r = {0, y, 0, 0};
    wmt_view_set_geometry(view, &r, 0, WMT_GEOM_Y);
    if (wmt_view* bar = bar_of(a, view)) wmt_view_set_geometry(bar, &r, 0, WMT_GEOM_Y);
}

// Follows the finger within the scroll range. A step of 0, at a range end for example, still runs
// the check below and updates last_y.
int32_t on_drag(qn_view*, wmt_view* view, wmt_event* e) {
    qn_activity* a = qn_activity_of(view);
    if (!a || !e) return 1;
    const int32_t step = drag_step(a, view, e);
    if (step != 0) move_by(a, view, step);
    // True when the panel has left rest but last_y still says otherwise. With rest at -152 and a
    // first step of 10, last_y is -152 and y is -142, so the pictures are refreshed; the next
    // event finds last_y at -142 and skips the work.
    if (g_motion.last_y <= kLastYStart && view->y > a->pull.rest_y[QN_PULL_DOWN]) {
        // Leaving rest: every toggle catches up with settings changed elsewhere, drawn once.
        refresh_words(a, nullptr, kDragList, std::size(kDragList));
        // The refresh got no layer, so no picture invalidated itself; this single call covers the
        // whole root group.
        qn_view_invalidate(view, a->pull.root[QN_PULL_DOWN]);
    }
    g_motion.last_y = view->y;
    return 1;
}

// Chooses opening or closing and starts the timed scroll. A fast fling goes by the sign of its
// speed, negative (upward) meaning close; a slow one goes by the finger's path.
int32_t on_fling(qn_view*, wmt_view* view, wmt_event* e) {
    qn_activity* a = qn_activity_of(view);
    if (!a || !e) return 1;
    const float vy = wmt_event_float(e->v[1]);
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(a, view, &min, &max);
    const bool slow = std::fabs(vy) < kFastFling;
    // A slow release with the panel already fully open needs no scroll.
    if (slow && view->y >= max) return 1;
    bool closing;
    if (slow) {
        // A press at 400 released at 250 gives -150, so the panel closes; released at 500 it
        // opens. Without a recorded press (down_y 0) a slow fling opens.
        closing = g_motion.down_y != 0 && g_motion.up_y - g_motion.down_y < 0;
    } else {
        closing = vy < 0;
    }
    if (closing) {
        // Set before the scroll starts, since on_scroll_end reads it to choose the final position.
        g_motion.direction = -1;
        timed_scroll(a, view, e, min);
    } else {
        g_motion.direction = 1;
        // The panel's height is passed whatever its present y; the exact open position is set by
        // on_scroll_end.
        timed_scroll(a, view, e, view->h);
    }
    return 1;
}

// Corrects the final position after a timed scroll, moving the status bar along with the panel.
// The press and release heights are cleared first, so the next slow fling cannot judge by an old
// path.
int32_t on_scroll_end(qn_view*, wmt_view* view, wmt_event*) {
    qn_activity* a = qn_activity_of(view);
    if (!a) return 1;
    g_motion.down_y = 0;
    g_motion.up_y = 0;
    const int32_t open = a->pull.open_y[QN_PULL_DOWN];
    const int32_t rest = a->pull.rest_y[QN_PULL_DOWN];
    if (g_motion.direction == 1 && view->y != open) move_to(a, view, open);
    if (g_motion.direction == -1 && view->y != rest) move_to(a, view, rest);
    return 1;
}

int32_t on_click(qn_view*, wmt_view* view, wmt_event* e) {
    qn_activity* a = qn_activity_of(view);
    if (!a) return 1;
    // Drops the press, the release and the direction but keeps last_y, which on_drag needs to know
    // whether the pictures were already refreshed for this pull.
    g_motion = {0, 0, 0, g_motion.last_y};
    const int32_t x = a->raw_x, y = a->raw_y;
    // The right edge lies outside, the bottom edge inside: on a panel at 0,0 of 480 by 600, x 480
    // misses while y 600 still hits.
    const bool inside =
        x >= view->x && x < view->x + view->w && y >= view->y && y <= view->y + view->h;
    if (!inside) {
        int32_t min = 0, max = 0;
        qn_scroll_get_range_y(a, view, &min, &max);
        timed_scroll(a, view, e, min);
    }
    return 1;
}

int32_t on_touch_down(qn_view*, wmt_view* view, wmt_event*) { return note_press(g_motion, view); }
int32_t on_touch_up(qn_view*, wmt_view* view, wmt_event*) { return note_release(g_motion, view); }

int32_t on_touch_move(qn_view*, wmt_view*, wmt_event*) { return 1; }

// ---------------------------------------------------------------------------------------------
// Toggles.

int32_t next_of(uint32_t item) { return next_toggle(sys_data_get(item)); }

// Updates the background and then the icon of one toggle; both read the setting, so it must be
// written before this call.
void refresh_pair(qn_activity* a, wmt_view* view, const char* word) {
    char name[QN_VIEW_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%s_bg", kPrefix, word);
    qn_pull_down_menu_refresh_item(a, view, name);
    std::snprintf(name, sizeof name, "%s%s", kPrefix, word);
    qn_pull_down_menu_refresh_item(a, view, name);
}

// Network toggles: the setting's side effect switches the service; the page and list follow.
int32_t toggle_net(qn_activity* a, wmt_view* view, uint32_t item, const char* word,
                   const char* mirror) {
    // Computed once, as the value written also picks the on or off message below; reading the
    // setting again after the write would give the following state.
    const int32_t value = next_of(item);
    sys_data_set(item, value);
    if (item == SYS_DATA_WIFI) svc().wifi_list_refresh(a);
    if (item == SYS_DATA_BLUETOOTH) svc().bt_list_refresh(a);
    if (item == SYS_DATA_DLNA) {
        svc().post_message(value ? QN_MSG_DLNA_TURN_ON : QN_MSG_DLNA_TURN_OFF);
    }
    if (item == SYS_DATA_AIRPLAY) {
        svc().post_message(value ? QN_MSG_AIRPLAY_TURN_ON : QN_MSG_AIRPLAY_TURN_OFF);
    }
    refresh_pair(a, view, word);
    // The settings page is refreshed only while its view exists in the activity.
    if (qn_activity_find_view(a, "vg_net_settings_orlo")) svc().net_settings_refresh(a, mirror);
    return 1;
}

// Like toggle_net for the sound settings, but the new value also goes to the volume mode service,
// and the play settings refresh is called without looking for the page first.
int32_t toggle_sound(qn_activity* a, wmt_view* view, uint32_t item, const char* word,
                     const char* mirror) {
    const int32_t value = next_of(item);
    sys_data_set(item, value);
    svc().set_volume_mode(value);
    refresh_pair(a, view, word);
    svc().play_settings_refresh(a, mirror);
    return 1;
}

struct toggle_ctx {
    qn_activity* activity;
    wmt_view* view;
};

// The event's layer is replaced by the menu's own view when the menu is live, so the refreshed
// pictures are invalidated on the panel. The activity may come back null; each click handler tests
// it.
toggle_ctx ctx_of(wmt_view* layer) {
    qn_activity* a = qn_activity_of(layer);
    qn_pull_down_menu* m = menu_of(a);
    return {a, m ? m->view : layer};
}

int32_t click_wifi(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    return a ? toggle_net(a, v, SYS_DATA_WIFI, "wifi", "net_settings_tv_wifi_attr") : 1;
}

int32_t click_bt(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    return a ? toggle_net(a, v, SYS_DATA_BLUETOOTH, "bt", "net_settings_tv_bt_attr") : 1;
}

int32_t click_dlna(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    return a ? toggle_net(a, v, SYS_DATA_DLNA, "dlna", "net_settings_iv_dlna") : 1;
}

int32_t click_airplay(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    return a ? toggle_net(a, v, SYS_DATA_AIRPLAY, "airplay", "net_settings_iv_airplay") : 1;
}

int32_t click_gain(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    // A locked item ignores the tap: the setting stays as it is.
    if (!a || svc().item_locked(SYS_DATA_GAIN)) return 1;
    return toggle_sound(a, v, SYS_DATA_GAIN, "gain", "play_settings_iv_gain");
}

int32_t click_spdif(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    return a ? toggle_sound(a, v, SYS_DATA_SPDIF, "spdif", "play_settings_iv_spdif") : 1;
}

int32_t click_output(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    if (!a || svc().item_locked(SYS_DATA_LINE_OUT)) return 1;
    // Only switching on takes the dialog. Switching off falls through to toggle_sound and acts at
    // once.
    if (next_of(SYS_DATA_LINE_OUT) == 1) {
        // Line out on needs the user's confirmation first: the dialog writes the setting.
        svc().output_select_dialog(a);
        qn_pull_down_menu_reset(a);
        return 1;
    }
    return toggle_sound(a, v, SYS_DATA_LINE_OUT, "output", "play_settings_iv_lo");
}

int32_t click_usb(qn_view*, wmt_view* layer, wmt_event*) {
    auto [a, v] = ctx_of(layer);
    if (!a) return 1;
    sys_data_set(SYS_DATA_USB_MODE, next_of(SYS_DATA_USB_MODE));
    // The usb item has no "_bg" twin, so its one view is refreshed instead of a pair.
    qn_pull_down_menu_refresh_item(a, v, "pull_down_menu_iv_usb");
    if (qn_activity_find_view(a, "vg_sys_settings_orlo")) {
        svc().sys_settings_refresh(a, "sys_settings_tv_usb_mode_attr");
    }
    return 1;
}

// Writes no setting here: it opens the dialog and puts the panel back to rest. click_sleep works
// the same way.
int32_t click_replaygain(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    if (!a) return 1;
    svc().replaygain_dialog(a);
    qn_pull_down_menu_reset(a);
    return 1;
}

int32_t click_sleep(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    if (!a) return 1;
    svc().sleep_time_dialog(a);
    qn_pull_down_menu_reset(a);
    return 1;
}

// Makes a handler entry with a click only; the value initialisation leaves every other gesture
// null.
qn_view_handler record(const char* name, qn_view_gesture_fn click) {
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.click = click;
    return h;
}

// Must match the list in bind_all: a larger number would pass empty entries to the binding, a
// smaller one does not compile.
constexpr int32_t kToggles = 10;

void bind_all(qn_activity* a) {
    qn_view_handler root{};
    std::snprintf(root.name, sizeof root.name, "%s", kRoot);
    // Filled by position, so the order has to follow the handler struct's fields; the fifth
    // gesture stays unhandled.
    root.handlers = {on_drag, on_fling,      on_click,    on_touch_down,
                     nullptr, on_scroll_end, on_touch_up, on_touch_move};
    qn_activity_bind_handlers(a, &root, 1);
    const qn_view_handler toggles[kToggles] = {
        record("pull_down_menu_iv_wifi", click_wifi),
        record("pull_down_menu_iv_bt", click_bt),
        record("pull_down_menu_iv_dlna", click_dlna),
        record("pull_down_menu_iv_airplay", click_airplay),
        record("pull_down_menu_iv_gain", click_gain),
        record("pull_down_menu_iv_replaygain", click_replaygain),
        record("pull_down_menu_iv_spdif", click_spdif),
        record("pull_down_menu_iv_output", click_output),
        record("pull_down_menu_iv_usb", click_usb),
        record("pull_down_menu_iv_sleep", click_sleep),
    };
    qn_activity_bind_handlers(a, toggles, kToggles);
}

// ---------------------------------------------------------------------------------------------
// Life.

void destroy_live(void* instance) {
    qn_pull_down_menu_destroy(static_cast<qn_pull_down_menu*>(instance));
}

}  // namespace

// Maps a full view name to its rule and selects the picture; an unknown name does nothing and the
// result is 0 in every case. The shaded words are handled first and match no row of kPlain. Either
// word of a shaded pair updates both views.
int32_t qn_pull_down_menu_refresh_item(qn_activity* a, wmt_view* layer, const char* name) {
    const std::string_view word = word_of(name);
    if (!a || !a->layout || word.empty()) return 0;
    if (word == "gain") select_shaded(a, layer, "gain", SYS_DATA_GAIN, true);
    if (word == "gain_shade") select_shaded(a, layer, "gain", SYS_DATA_GAIN, false);
    if (word == "output") select_shaded(a, layer, "output", SYS_DATA_LINE_OUT, true);
    if (word == "output_shade") select_shaded(a, layer, "output", SYS_DATA_LINE_OUT, false);
    for (const plain_rule& r : kPlain) {
        if (word != r.word) continue;
        const intptr_t value = sys_data_get(r.item);
        // A sleep timer value of 30 becomes picture 1, whereas a usb mode of 2 selects picture 2.
        select_plain(a, layer, r.word, r.on_when_set ? (value != 0) : static_cast<int32_t>(value));
    }
    return 0;
}

void qn_pull_down_menu_refresh_all(qn_pull_down_menu* m) {
    if (m) refresh_words(m->activity, m->view, kFirstList, std::size(kFirstList));
}

qn_pull_down_menu* qn_pull_down_menu_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    auto* m = static_cast<qn_pull_down_menu*>(std::calloc(1, sizeof(qn_pull_down_menu)));
    if (!m) return nullptr;
    m->activity = a;
    menu_parts parts;
    if (!load_menu(a, "orlo_pull_down_menu.view", kRoot, destroy_live, m, &parts)) {
        std::free(m);
        return nullptr;
    }
    m->screen = parts.screen;
    m->view = parts.view;
    // Wipes the direction and heights left by an earlier menu, so the new panel starts as not
    // pulled.
    g_motion = kMotionStart;
    qn_pull_down_menu_refresh_all(m);
    show_menu(a, parts, m);
    bind_all(a);
    a->pull.root[QN_PULL_DOWN] = parts.root;
    a->pull.view[QN_PULL_DOWN] = m->view;
    // Rest and open come from the layout's scroll range, so changing that range in the layout
    // moves both snap positions.
    a->pull.rest_y[QN_PULL_DOWN] = parts.node->scroll_min_y;
    a->pull.open_y[QN_PULL_DOWN] = parts.node->scroll_max_y;
    m->topbar = qn_topbar_attach(a, "topbar", m->view);
    return m;
}

// Detaches the status bar while the panel still exists, then closes the view. close_menu also
// frees the screen path, so only the record itself is left to free here.
int32_t qn_pull_down_menu_destroy(qn_pull_down_menu* m) {
    if (!m) return -1;
    qn_activity* a = m->activity;
    qn_topbar_detach_if_live(a, m->topbar);
    close_menu(a, m->view, QN_PULL_DOWN, m->screen);
    std::free(m);
    return 0;
}

void qn_pull_down_menu_reset(qn_activity* a) {
    // Done before the early returns, so a recorded press is forgotten even when the panel is
    // already at rest.
    g_motion.down_y = 0;
    g_motion.up_y = 0;
    if (!a) return;
    wmt_view* view = a->pull.view[QN_PULL_DOWN];
    const int32_t rest = a->pull.rest_y[QN_PULL_DOWN];
    if (!view || view->y == rest) return;
    // Puts last_y back to rest along with the panel; when rest is at or below kLastYStart, the
    // next pull refreshes the pictures again.
    g_motion.last_y = rest;
    move_to(a, view, rest);
    a->pull.menu = QN_PULL_NONE;
    a->pull.state = QN_PULL_IDLE;
}
