// The application's layers that the framework and the list framework must tell apart: the
// popups, text entry pages and keyboard laid over the pages (the modal rules, Back and the tab
// bar treat them by kind), the tab bar with its playing icon, the status bars and the
// screensaver, and the layers the lists stack over or move along with. The lower
// modules know none of these names of their own; they are registered here at start-up.
#include <iterator>

#include "app/system/system.h"
#include "lists/listview/operations.h"
#include "quarn/activity/activity.h"

namespace {

constexpr qn_overlay kOverlays[] = {
    // Popups: a tap beside them or Back closes them.
    {"vg_listview_menu", QN_OVERLAY_LIST_POPUP},  // a list row's menu
    {"lv_vg_info_orlo", QN_OVERLAY_POPUP},        // song information
    {"lv_vg_tidal_track_info_orlo", QN_OVERLAY_POPUP},
    {"vg_play_menu_orlo", QN_OVERLAY_POPUP},  // now playing's menu
    // Text entry pages: Back presses their Cancel; a module opened from the tab bar closes them.
    {"vg_tidal_login_orlo", QN_OVERLAY_TEXT_ENTRY},  // both services' login
    {"vg_manual_ssid_orlo", QN_OVERLAY_TEXT_ENTRY},
    {"vg_wifi_password_orlo", QN_OVERLAY_TEXT_ENTRY},
    {"vg_playlist_name_orlo", QN_OVERLAY_TEXT_ENTRY},
    {"vg_vsef_name_orlo", QN_OVERLAY_TEXT_ENTRY},
    {"vg_dns_set_orlo", QN_OVERLAY_TEXT_ENTRY},
    {"vg_smb_login_orlo", QN_OVERLAY_TEXT_ENTRY},
    // The on-screen keyboard serves a page: the tab bar closes it with the pages.
    {"vg_keyboard_orlo", QN_OVERLAY_KEYBOARD},
};
constexpr qn_activity_layers kActivityLayers = {
    .overlays = kOverlays,
    .overlay_count = int32_t(std::size(kOverlays)),
    .tab_bar = "vg_module_label_orlo",
    .tab_bar_playing_icon = "module_label_iv_playing",
    .status_bar = "vg_topbar",
    .screensaver = "vg_screensavers_orlo",
};

constexpr const char* kLaunchers[] = {"vg_launcher_orlo", "vg_launcher_index_orlo", nullptr};
constexpr const char* kNotices[] = {"vg_where_songs_orlo", "vg_exception_orlo", nullptr};
// In the order they move.
constexpr const char* kPageOverlays[] = {
    "vg_edit_down",     "vg_exception_orlo", "vg_tidal_login_orlo",   "vg_where_songs_orlo",
    "vg_keyboard_orlo", "vg_radio_orlo",     "vg_playlist_name_orlo", nullptr};
constexpr qn_listview_layer_names kListLayers = {
    .playing_plane = "vg_playing_plane_orlo",
    .launchers = kLaunchers,
    .search_label = "vg_tidal_search_label_orlo",
    .notices = kNotices,
    .page_overlays = kPageOverlays,
};

}  // namespace

void qn_system_register_layers(void) {
    qn_activity_set_layers(&kActivityLayers);
    qn_listview_set_layer_names(&kListLayers);
}
