// The layers laid over the pages, each with its kind: the modal rules (a tap beside a popup),
// the Back key and the tab bar all read this one table, so a popup or a text entry page acts the
// same in the three. A new one is a row here.
#include <cstdio>
#include <iterator>

#include "quarn/activity/activity_private.h"

using namespace qn_activity_impl;

namespace {

struct overlay_row {
    const char* layer;  // the name of its scene view
    int32_t kind;       // qn_overlay_kind
};

constexpr overlay_row kOverlays[] = {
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

}  // namespace

int32_t qn_overlay_kind_of(const char* layer_name) {
    for (const overlay_row& row : kOverlays)
        if (same(row.layer, layer_name)) return row.kind;
    return QN_OVERLAY_NONE;
}

const char* qn_overlay_name(int32_t row) {
    return row >= 0 && row < int32_t(std::size(kOverlays)) ? kOverlays[row].layer : nullptr;
}

int32_t qn_activity_close_popup(qn_activity* activity, const char* name) {
    const int32_t kind = qn_overlay_kind_of(name);
    if (!activity || (kind != QN_OVERLAY_POPUP && kind != QN_OVERLAY_LIST_POPUP)) return 0;
    // A copy: closing frees the layer and its name.
    char copy[QN_VIEW_NAME_SIZE];
    std::snprintf(copy, sizeof copy, "%s", name);
    if (kind == QN_OVERLAY_POPUP) {
        qn_activity_close_view(activity, copy);
    } else if (hooks().close_list_view) {
        // Its list goes with its layer.
        hooks().close_list_view(activity, copy);
    }
    return 1;
}

void qn_activity_close_text_entries(qn_activity* activity) {
    if (!activity) return;
    // The keyboard first: it edits a text of the page under it.
    for (const int32_t kind : {QN_OVERLAY_KEYBOARD, QN_OVERLAY_TEXT_ENTRY})
        for (const overlay_row& row : kOverlays)
            if (row.kind == kind) qn_activity_close_view(activity, row.layer);
}
