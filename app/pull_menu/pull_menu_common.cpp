// The pull menus' shared pieces: the replaceable services table, the canvas fill, the close of
// a menu's scene view and the timed scroll that opens and closes both menus.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/music/music.h"
#include "app/network/network.h"
#include "app/pull_menu/pull_menu_private.h"
#include "app/settings/settings.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sysdata.h"

namespace qn_pull_menu_impl {

namespace {

// Holds what both menus need to appear, move and go away. A menu calls load_menu, which leaves
// either a complete set of parts or none, then show_menu, which ties its record to the root group,
// and at the end close_menu, which clears the activity's slots. The gesture helpers take the
// finger's height from the activity and keep it in the caller's motion record. Calls to the
// outside go through svc(), a table that starts as a copy of the built-in entries.
constexpr int32_t kScrollMs = 180;
constexpr float kAxisRatio = 0.55f;

void play_refresh(qn_activity* a, const char* name) { qn_play_settings_refresh_item(a, name); }
void sys_refresh(qn_activity* a, const char* name) { qn_sys_settings_refresh_item(a, name); }
void net_refresh(qn_activity* a, const char* name) { qn_net_settings_refresh_item(a, name); }
// Supplies the dialog call's fourth argument as null, which the table's three-argument form has no
// place for.
void notice(const char* name, qn_activity* a, int32_t ms) {
    qn_touch_dialog_show(name, a, ms, nullptr);
}

// Every entry is filled, which is why callers use svc() without a null test. The designated
// initialisers have to keep the struct's field order.
const qn_pull_menu_services kBuiltIn = {
    .item_locked = qn_play_settings_item_locked,
    .output_select_dialog = [](qn_activity* a) { qn_output_select_dialog_show(nullptr, a); },
    .replaygain_dialog = [](qn_activity* a) { qn_settings_replaygain_dialog_show(nullptr, a); },
    .sleep_time_dialog = [](qn_activity* a) { qn_settings_sleep_time_dialog_show(nullptr, a); },
    .usb_mode_dialog = [](qn_activity* a) { qn_settings_usb_mode_dialog_show(nullptr, a); },
    .net_settings_refresh = net_refresh,
    .play_settings_refresh = play_refresh,
    .sys_settings_refresh = sys_refresh,
    .wifi_list_refresh = qn_wifi_listview_refresh,
    .bt_list_refresh = qn_bt_listview_refresh,
    .post_message = qn_gui_post_message,
    .set_volume_mode = system_if_set_volume_mode,
    .output_device = system_if_get_output_device,
    .set_volume = system_if_set_volume,
    .locked_volume = qn_app_check_locked_volume,
    .notice = notice,
    .player_state = qn_music_player_get_state,
    .player_param = qn_music_player_get_param,
    .player_post = [](int32_t code, intptr_t value) { qn_music_player_post(code, value); },
    .dlna_track = qn_dlna_get_track,
};
qn_pull_menu_services g_services = kBuiltIn;

}  // namespace

// Gives the live table, not a copy, so entries replaced later are seen by the next call.
const qn_pull_menu_services& svc() { return g_services; }

// Refresh hook of a menu's root group: reports the canvas to the activity, then paints it in the
// group's background colour. The report goes out even when there is nothing to paint.
int32_t fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    qn_activity* a = qn_activity_of(layer);
    if (a) qn_activity_canvas_ready(a, canvas);
    if (!group || !canvas || !canvas->pixels) return 0;
    const uint32_t c = group->bg_color;
    // The stride counts pixels, not bytes, so the fill covers any padding at the row ends.
    const size_t count = static_cast<size_t>(canvas->stride) * static_cast<size_t>(canvas->height);
    if (canvas->format == 2) {
        // Format 2 packs 5-6-5 bits and drops the top byte: 0xFF8040 gives red 31, green 32, blue
        // 8 and the pixel 0xFC08.
        const auto r = static_cast<uint16_t>((c >> 19) & 0x1F);
        const auto g = static_cast<uint16_t>((c >> 10) & 0x3F);
        const auto b = static_cast<uint16_t>((c >> 3) & 0x1F);
        const uint16_t pixel = static_cast<uint16_t>((r << 11) | (g << 5) | b);
        auto* p = reinterpret_cast<uint16_t*>(canvas->pixels);
        for (size_t i = 0; i < count; ++i) p[i] = pixel;
    } else {
        for (size_t i = 0; i < count; ++i) canvas->pixels[i] = c;
    }
    return 0;
}

bool load_menu(qn_activity* a, const char* file, const char* root_name, qn_live_destroy_fn destroy,
               void* record, menu_parts* out) {
    *out = {};
    char path[260];
    if (!sys_data_layout_path(path, file)) return false;
    // The result is not looked at; a file that failed to load shows up as a missing root or node
    // below.
    qn_layout_add_file(a->layout, path, nullptr);
    out->view = qn_activity_create_view(a, destroy, record);
    out->root = qn_layout_find_view(a->layout, root_name, QN_LAYOUT_KIND_VIEWGROUP);
    out->node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, root_name, QN_LAYOUT_KIND_VIEWGROUP));
    // Doubles as the success mark: it is set only when view, root and node all exist, so a failed
    // copy of the path also counts as failure. The menu owns the string until close_menu frees it.
    out->screen = out->view && out->root && out->node ? strdup(path) : nullptr;
    if (out->screen) return true;
    // Takes back what was added, scene view first and layout group second, and leaves `out` empty.
    if (out->view) qn_activity_remove_view(a, root_name);
    qn_layout_remove_viewgroup(a->layout, root_name);
    *out = {};
    return false;
}

void show_menu(qn_activity* a, const menu_parts& parts, void* record) {
    // This link is how a menu's record is found again from the activity's root slot.
    parts.root->user_data = record;
    qn_view_set_on_refresh(parts.root, fill_canvas);
    qn_activity_attach_view(a, parts.view);
    qn_canvas_create(&a->canvases, parts.view, 0, nullptr);
}

void close_menu(qn_activity* a, wmt_view* view, int32_t slot, char* screen) {
    if (a && view) {
        char name[QN_VIEW_NAME_SIZE];
        // A copy, so the name stays valid should the view go away while its layer is taken down.
        std::snprintf(name, sizeof name, "%s", view->name);
        qn_activity_take_down_layer(a, name);
    }
    if (a) {
        // Cleared slots make later lookups and resets find no menu instead of a dead one.
        a->pull.root[slot] = nullptr;
        a->pull.view[slot] = nullptr;
    }
    std::free(screen);
}

// Starts a new press: the old release height is cleared so it cannot be paired with this press.
// Without an activity down_y keeps its former value.
int32_t note_press(motion& m, wmt_view* view) {
    if (qn_activity* a = qn_activity_of(view)) m.down_y = a->raw_y;
    m.up_y = 0;
    return 1;
}

int32_t note_release(motion& m, wmt_view* view) {
    if (qn_activity* a = qn_activity_of(view)) m.up_y = a->raw_y;
    return 1;
}

// Turns a drag event into the vertical step the range still allows. The sideways part is dropped,
// and the caller does the moving.
int32_t drag_step(qn_activity* a, wmt_view* view, wmt_event* e) {
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_lock(a, e, &dx, &dy, kAxisRatio);
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(a, view, &min, &max);
    int32_t step = 0;
    qn_scroll_clamp_y(view, min, max, dy, &step);
    return step;
}

// Vertical only, timed from the event that caused it, or from 0 when there is none.
void timed_scroll(qn_activity* a, wmt_view* view, const wmt_event* e, int32_t dy) {
    wmt_scene_scroll_start(a->scene, view, e ? e->time : 0, 0, dy, kScrollMs);
}

}  // namespace qn_pull_menu_impl

void qn_pull_menu_set_services(const qn_pull_menu_services* s) {
    using qn_pull_menu_impl::g_services;
    // Starts from the built-ins each time, so replacements do not add up: a table with only
    // `notice`, followed by one with only `post_message`, leaves `notice` built in again.
    g_services = qn_pull_menu_impl::kBuiltIn;
    if (!s) return;
#define TAKE(f) \
    if (s->f) g_services.f = s->f
    // A field added to the table needs its own line here, or its replacement is ignored.
    TAKE(item_locked);
    TAKE(output_select_dialog);
    TAKE(replaygain_dialog);
    TAKE(sleep_time_dialog);
    TAKE(usb_mode_dialog);
    TAKE(net_settings_refresh);
    TAKE(play_settings_refresh);
    TAKE(sys_settings_refresh);
    TAKE(wifi_list_refresh);
    TAKE(bt_list_refresh);
    TAKE(post_message);
    TAKE(set_volume_mode);
    TAKE(output_device);
    TAKE(set_volume);
    TAKE(locked_volume);
    TAKE(notice);
    TAKE(player_state);
    TAKE(player_param);
    TAKE(player_post);
    TAKE(dlna_track);
#undef TAKE
}

// Any value other than the two menus does nothing.
void qn_pull_menu_reset(qn_activity* a, int32_t menu) {
    if (menu == QN_PULL_DOWN) qn_pull_down_menu_reset(a);
    if (menu == QN_PULL_UP) qn_pull_up_menu_reset(a);
}
