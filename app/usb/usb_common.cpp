// What the USB storage and USB DAC screens share: the services table, the full-screen mode
// layers (also the Wi-Fi song transfer screen's) and the close of the settings lists.
#include <cstdio>
#include <cstring>

#include "app/music/music.h"
#include "app/topbar/topbar.h"
#include "app/usb/usb_private.h"
#include "quarn/device/device.h"
#include "quarn/layout/layout.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sys_data_side.h"

namespace qn_usb_impl {

namespace {

// Holds the table through which the screens reach the device and the player, and builds and
// removes their page layers. Opening loads the layout, finds the root group, makes the layer and
// then binds the gestures, with each step relying on the one before. The record stays the caller's
// to free: closing removes only the status bar and the layer.
constexpr qn_usb_services kReal = {
    .audio_input_rate = system_if_audio_input_rate,
    .backlight_status = system_if_backlight_status,
    .connect_usb_dac = sytem_if_connect_usb_dac,
    .disconnect_usb_dac = sytem_if_disconnect_usb_dac,
    .usb_set_detached = system_if_usb_set_detached,
    .player_stop_and_clear = qn_music_player_stop_and_clear,
};
qn_usb_services g_services = kReal;

template <typename F>
void take(F* slot, F given) {
    if (given) *slot = given;
}

}  // namespace

const qn_usb_services& services() { return g_services; }

void close_setting_lists(qn_activity* a) {
    for (const char* list : {"vg_listview_bt", "vg_listview_dac_set"}) {
        qn_listview* open = nullptr;
        // A list that is not open is passed over, so this can be called at any time, both before a
        // page opens and while it closes.
        if (qn_activity_find_listview(a, list, &open) != 0 || !open) continue;
        if (qn_set_sub_back* bar = qn_settings_list_title_bar(open)) qn_set_sub_back_destroy(bar);
    }
}

}  // namespace qn_usb_impl

bool qn_mode_layer_open(qn_activity* a, const char* name, const char* file, const char* root_name,
                        bool raise, void* record, qn_live_destroy_fn destroy,
                        const qn_mode_click* clicks, size_t count, qn_mode_layer* layer) {
    // The name may be shortened: "orlo_dac" matches "orlo_dac.view", and an empty name matches
    // every file. The file itself is not tested and must not be null.
    if (!a || !a->layout || !name || !layer || std::strncmp(file, name, std::strlen(name)) != 0)
        return false;
    if (!sys_data_layout_path(layer->screen.path, file)) return false;
    qn_layout_add_file(a->layout, layer->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, root_name, QN_LAYOUT_KIND_VIEWGROUP);
    // The result of adding the file is not looked at; a layout that failed to load shows up here
    // as a missing root group.
    if (!root) return false;
    // Above whatever the user had open, under the dialogs.
    if (auto* node = static_cast<qn_layout_viewgroup_node*>(
            raise ? qn_layout_find_node(a->layout, root_name, QN_LAYOUT_KIND_VIEWGROUP) : nullptr))
        node->zorder = qn_activity_top_zorder(a) + 1;
    layer->view = qn_activity_create_view(a, destroy, record);
    if (!layer->view) {
        // Without a layer nothing would later take the group down, so it is removed from the
        // layout again.
        qn_layout_remove_viewgroup(a->layout, root_name);
        return false;
    }
    root->user_data = record;
    qn_activity_attach_view(a, layer->view);
    qn_canvas_create(&a->canvases, layer->view, 0, nullptr);
    // Only the name is filled in here. The caller sets any root gestures in the same record before
    // the call.
    std::snprintf(layer->screen.handler.name, sizeof layer->screen.handler.name, "%s", root_name);
    qn_activity_bind_handlers(a, &layer->screen.handler, 1);
    for (size_t i = 0; i < count; ++i) {
        // Zeroed for each button, so a view gets its click and no other gesture.
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", clicks[i].view);
        h.handlers.click = clicks[i].click;
        qn_activity_bind_handlers(a, &h, 1);
    }
    layer->topbar = qn_topbar_attach(a, "topbar", layer->view);
    return true;
}

void qn_mode_layer_close(qn_activity* a, qn_mode_layer* layer) {
    if (!layer) return;
    // The status bar was attached to this layer's view, so it goes while that view still exists.
    // It may be null, since opening succeeds without one.
    if (layer->topbar) qn_topbar_detach_if_live(a, layer->topbar);
    // The name belongs to the view about to be taken down, so the call works from a copy.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (layer->view && layer->view->name) std::snprintf(name, sizeof name, "%s", layer->view->name);
    if (name[0]) qn_activity_take_down_layer(a, name);
}

void qn_usb_set_services(const qn_usb_services* s) {
    using namespace qn_usb_impl;
    // Starting from the real table each time keeps entries of an earlier call from lingering: a
    // table with only a rate function, followed by one with only a backlight function, leaves the
    // real rate function in force.
    g_services = kReal;
    if (!s) return;
    take(&g_services.audio_input_rate, s->audio_input_rate);
    take(&g_services.backlight_status, s->backlight_status);
    take(&g_services.connect_usb_dac, s->connect_usb_dac);
    take(&g_services.disconnect_usb_dac, s->disconnect_usb_dac);
    take(&g_services.usb_set_detached, s->usb_set_detached);
    take(&g_services.player_stop_and_clear, s->player_stop_and_clear);
}
