// The volume overlay. Its dialog is the "volume" row of the dialog table; the text view
// "volume_tv_vol" shows SYS_DATA_VOLUME. Two forms, chosen by the theme at opening:
//
//   bar form (theme != 0)  the bar "volume_pb_vol" stands vertical, its knob at the top means
//                          SYS_DATA_MAX_VOLUME; moving the knob stores the volume at once
//   fill form (theme 0)    the dialog's layer scrolls a tall fill picture: scroll y in [L, H]
//                          of the layer's range, y = H is the maximum; a drag stores at once
//
// Every handler runs on the GUI thread; the dialog's data is reached through its lock.
#include <cstdio>
#include <cstdlib>

#include "app/pull_menu/pull_menu.h"
#include "app/topbar/topbar.h"
#include "app/volume/volume.h"
#include "quarn/device/device.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kShowMs = 2000;
constexpr int32_t kRefusalMs = 1000;
constexpr float kAxisRatio = 0.55f;
constexpr const char* kText = "volume_tv_vol";
constexpr const char* kBar = "volume_pb_vol";
constexpr const char* kRefusal = "vol_not_adjust_s";
constexpr const char* kClosedByOverlay[] = {"vg_main_category_orlo", "vg_main_songlist_orlo"};

constexpr qn_volume_device kDeviceLayer = {
    .output_device = system_if_get_output_device,
    .set_volume = system_if_set_volume,
};
qn_volume_device g_device = kDeviceLayer;

// One overlay at a time: its data lives here from opening to closing (GUI thread).
qn_volume_data g_data{};

// The bar's own touch handlers, which the overlay's refusal check runs before (GUI thread).
qn_view_touch_fn g_bar_track_touch = nullptr;
qn_view_touch_fn g_bar_cursor_touch = nullptr;

int32_t setting(uint32_t item) { return int32_t(sys_data_get(item)); }

qn_volume_data* data_of(qn_touch_dialog* d) {
    if (!d) return nullptr;
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    auto* data = reinterpret_cast<qn_volume_data*>(d->user);
    qn_mutex_unlock(d->lock);
    return data;
}

qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(qn_view_get_user_data(view)) : nullptr;
}

qn_activity* activity_of(qn_touch_dialog* d) {
    if (!d) return nullptr;
    qn_activity* a = d->scene_view ? qn_activity_of(d->scene_view) : nullptr;
    return a ? a : d->activity;
}

qn_view* find(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = activity_of(d);
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

void write_text(qn_touch_dialog* d, int32_t volume) {
    auto* text = reinterpret_cast<qn_textview*>(find(d, kText, QN_LAYOUT_KIND_TEXTVIEW));
    if (!text) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", volume);
    char16_t wide[16];
    qn_utf8_to_utf16(digits, wide, 16);
    text->set_text(text, wide);
    if (d->scene_view) qn_view_invalidate(d->scene_view, &text->base);
}

// Stores a new volume and applies it to both channels; the same volume does nothing.
void store(qn_touch_dialog* d, int32_t volume) {
    if (volume == setting(SYS_DATA_VOLUME)) return;
    sys_data_set(SYS_DATA_VOLUME, volume);
    write_text(d, volume);
    if (g_device.set_volume) g_device.set_volume(volume, volume);
    qn_topbar_show_volume(d->activity);
}

// ---- Bar form --------------------------------------------------------------------------------

qn_progress_bar* bar_of(qn_touch_dialog* d) {
    return reinterpret_cast<qn_progress_bar*>(find(d, kBar, QN_LAYOUT_KIND_PROGRESS_BAR));
}

// The knob at y (canvas rows): the bar keeps value and range as its own touch would.
void place_knob(qn_touch_dialog* d, qn_progress_bar* bar, int32_t y) {
    const int32_t track = bar->track_image ? bar->track_image->height : 0;
    const int32_t knob = bar->cursor_image ? bar->cursor_image->height : 0;
    const int32_t range = track - knob > 0 ? track - knob : 0;
    int32_t value = y - bar->base.rect.y - (bar->base.rect.h - track);
    value = value < 0 ? 0 : value > range ? range : value;
    bar->value = float(value);
    bar->range = float(range);
    write_text(d, setting(SYS_DATA_VOLUME));
    if (d->scene_view) qn_view_invalidate(d->scene_view, &bar->base);
}

void place_knob_for_volume(qn_touch_dialog* d, qn_progress_bar* bar) {
    const int32_t ceiling = setting(SYS_DATA_MAX_VOLUME);
    const int32_t volume = setting(SYS_DATA_VOLUME);
    const int32_t h = bar->base.rect.h;
    // Without a ceiling there is nothing to show but silence: the knob rests at the bottom.
    const int32_t filled = ceiling > 0 ? int32_t(float(volume) / float(ceiling) * float(h)) : 0;
    int32_t y = bar->base.rect.y + h - filled;
    if (y < bar->base.rect.y) y = bar->base.rect.y;
    place_knob(d, bar, y);
}

// The bar reports the knob as a fraction from the top: the top is the ceiling.
void knob_moved(qn_progress_bar* bar, float fraction) {
    auto* d = static_cast<qn_touch_dialog*>(bar ? bar->base.user_data : nullptr);
    if (!d) return;
    store(d, int32_t(float(setting(SYS_DATA_MAX_VOLUME)) * (1.0f - fraction)));
}

// A fixed-level output takes no volume: the press is refused before the bar moves.
int32_t refused(qn_view* child, wmt_event* event) {
    if (!event || (event->type != WMT_EV_ACTION_DOWN && event->type != WMT_EV_ACTION_MOVE))
        return 0;
    if (!g_device.output_device || g_device.output_device() != 1) return 0;
    auto* bar = static_cast<qn_progress_bar*>(child ? child->user_data : nullptr);
    auto* d = static_cast<qn_touch_dialog*>(bar ? bar->base.user_data : nullptr);
    if (d) qn_touch_dialog_show(kRefusal, d->activity, kRefusalMs, nullptr);
    return 1;
}

int32_t track_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (refused(view, event)) return 1;
    return g_bar_track_touch ? g_bar_track_touch(layer, view, event) : 1;
}

int32_t cursor_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (refused(view, event)) return 1;
    return g_bar_cursor_touch ? g_bar_cursor_touch(layer, view, event) : 1;
}

void wrap_touch(qn_imageview* child, qn_view_touch_fn* saved, qn_view_touch_fn wrapper) {
    if (!child) return;
    if (child->base.on_touch != wrapper) *saved = child->base.on_touch;
    qn_view_set_on_touch(&child->base, wrapper);
}

void set_up_bar(qn_touch_dialog* d) {
    qn_progress_bar* bar = bar_of(d);
    if (!bar) return;
    bar->base.user_data = d;
    bar->touch_enabled = 1;
    bar->on_change = knob_moved;
    bar->on_release = knob_moved;
    wrap_touch(bar->progress_view, &g_bar_track_touch, track_touch);
    wrap_touch(bar->cursor_view, &g_bar_cursor_touch, cursor_touch);
    place_knob_for_volume(d, bar);
}

// ---- Fill form -------------------------------------------------------------------------------

void fill_range(qn_touch_dialog* d, int32_t* low, int32_t* high) {
    *low = *high = 0;
    if (qn_activity* a = activity_of(d)) qn_scroll_get_range_y(a, d->scene_view, low, high);
}

void set_fill_position(qn_touch_dialog* d) {
    if (!d->scene_view) return;
    int32_t low = 0, high = 0;
    fill_range(d, &low, &high);
    const int32_t ceiling = setting(SYS_DATA_MAX_VOLUME);
    const int32_t y = ceiling > 0
                          ? int32_t(float(setting(SYS_DATA_VOLUME)) / float(ceiling) * float(high))
                          : high;
    const wmt_rect at = {d->scene_view->scroll_x, y, 0, 0};
    wmt_view_set_geometry(d->scene_view, &at, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
    write_text(d, setting(SYS_DATA_VOLUME));
}

void set_up_form(qn_touch_dialog* d, const qn_volume_data* data) {
    if (data->theme != 0)
        set_up_bar(d);
    else
        set_fill_position(d);
}

// ---- The dialog's callbacks and gestures -----------------------------------------------------

void write_opening_text(qn_touch_dialog* d, void*) { write_text(d, setting(SYS_DATA_VOLUME)); }

void closed(qn_touch_dialog* d, void*) {
    if (!d) return;
    d->user = 0;  // the close callback runs under the dialog's lock
    if (!d->activity) return;
    d->activity->volume_dialog = 0;
    d->activity->pull.enabled = 1;
}

int32_t on_down(qn_view* view, wmt_view*, wmt_event*) {
    // Held open while the finger is on it.
    qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_TIMEOUT, 0);
    return 1;
}

int32_t on_up(qn_view* view, wmt_view*, wmt_event*) {
    qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_TIMEOUT, kShowMs);
    return 1;
}

int32_t on_click(qn_view* view, wmt_view*, wmt_event*) {
    qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_CLOSE, 0);
    return 1;
}

int32_t on_drag(qn_view* view, wmt_view* layer, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    const qn_volume_data* data = data_of(d);
    if (!d || !data || !event) return 1;
    if (data->theme != 0) {
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, kShowMs);
        return 1;
    }
    qn_activity* a = activity_of(d);
    if (!a || !layer || layer != d->scene_view) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
    if (a->drag_axis != 2) return 1;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, kShowMs);
    int32_t low = 0, high = 0;
    fill_range(d, &low, &high);
    int32_t step = 0;
    qn_scroll_clamp_sy(layer, low, high, -dy, &step);
    const wmt_rect by = {0, step, 0, 0};
    wmt_view_set_geometry(layer, &by, 0, WMT_GEOM_SCROLL | WMT_GEOM_RELATIVE | WMT_GEOM_Y);
    const int32_t ceiling = setting(SYS_DATA_MAX_VOLUME);
    const int32_t volume =
        ceiling > 0 && high > 0 ? int32_t(float(ceiling) * float(layer->scroll_y) / float(high)) : 0;
    store(d, volume);
    return 1;
}

int32_t consume(qn_view*, wmt_view*, wmt_event*) { return 1; }

}  // namespace

const qn_view_gestures qn_volume_dialog_handlers = {
    .drag = on_drag,
    .fling = consume,
    .click = on_click,
    .down = on_down,
    .long_press = nullptr,
    .scroll_end = consume,
    .up = on_up,
    .move = nullptr,
};

void qn_volume_set_device(const qn_volume_device* device) {
    g_device = kDeviceLayer;
    if (!device) return;
    if (device->output_device) g_device.output_device = device->output_device;
    if (device->set_volume) g_device.set_volume = device->set_volume;
}

qn_touch_dialog* qn_volume_dialog_show(int32_t, qn_activity* activity) {
    if (!activity) return nullptr;
    activity->pull.enabled = 0;
    for (const char* name : kClosedByOverlay) qn_activity_close_view(activity, name);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = write_opening_text;
    callbacks.on_close = closed;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("volume", 0, activity, kShowMs, &callbacks);
    if (!d) {
        activity->pull.enabled = activity->volume_dialog ? 0 : 1;
        return nullptr;
    }
    if (!data_of(d)) {
        g_data = {0, setting(SYS_DATA_VOLUME), setting(SYS_DATA_THEME)};
        qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
        d->user = reinterpret_cast<intptr_t>(&g_data);
        qn_mutex_unlock(d->lock);
        set_up_form(d, &g_data);
        if (d->root) qn_view_set_user_data(d->root, d);
    }
    activity->volume_dialog = 1;
    // The status bar's number says what the overlay says (the loop leaves the bar alone while
    // the overlay is open).
    qn_topbar_show_volume(activity);
    return d;
}

void qn_volume_dialog_refresh(qn_activity* activity, qn_touch_dialog* dialog) {
    if (!activity || !dialog) return;
    if (const qn_volume_data* data = data_of(dialog)) {
        if (data->theme != 0) {
            if (qn_progress_bar* bar = bar_of(dialog)) place_knob_for_volume(dialog, bar);
        } else {
            set_fill_position(dialog);
        }
    }
    qn_topbar_show_volume(activity);
    // The overlay stands over everything: a menu pulled half way goes back to rest.
    qn_pull_down_menu_reset(activity);
    qn_pull_up_menu_reset(activity);
}

void qn_volume_dialog_register(void) {
    qn_dialog_table_register_handlers("volume", &qn_volume_dialog_handlers);
}

void qn_volume_dialog_fill_hooks(qn_activity_hooks* hooks) {
    if (!hooks) return;
    hooks->volume_dialog_show = [](qn_activity* a) -> void* { return qn_volume_dialog_show(0, a); };
    hooks->volume_dialog_refresh = [](qn_activity* a, void* d) {
        qn_volume_dialog_refresh(a, static_cast<qn_touch_dialog*>(d));
    };
    hooks->touch_dialog_control = [](void* d, int32_t op, int32_t argument) {
        return qn_touch_dialog_control(static_cast<qn_touch_dialog*>(d), op, argument);
    };
}
