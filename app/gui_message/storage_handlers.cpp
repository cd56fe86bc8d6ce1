// Storage and USB messages: the memory card (drive a:), USB storage on the player (drive c:),
// the USB cable to a computer in its three USB modes and USB audio devices; the mode screens
// that take the player over, and the close of every list that shows a drive going away.
//
// USB storage with an external theme on the card takes two turns of the main activity:
//   USB_INSERT (theme in use) -> park the theme path (context 14), built-in theme 1, restart
//   with "usb_insert" -> the new activity posts USB_INSERT again -> no theme: the USB screen.
//   USB_REMOVE -> start argument "usb_remove"; SDCARD_MOUNT then mounts the parked theme once.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/gui_message/gui_message.h"
#include "app/music_update/music_update.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_ops.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kScreensaver = "vg_screensavers_orlo";
constexpr const char* kRecorder = "vg_record_orlo";
constexpr int32_t kNoticeMs = 1000;
constexpr uint32_t kModeSwitchPauseMs = 50;
constexpr uint32_t kRemountPauseMs = 200;
constexpr int32_t kAccessTries = 15;
constexpr uint32_t kAccessPauseMs = 100;
constexpr int32_t kPathChars = 260;
constexpr int32_t kListNameChars = 64;
constexpr const char* kCardFolders = "2#0@[06]\\a";

const qn_gui_message_services& services() { return qn_gui_message_services_get(); }

struct mode_screen {
    const char* mode;
    const char* group;
    const char* creation;
    void* (*qn_gui_message_services::*create)(qn_activity*, const char*);
};

constexpr mode_screen kModeScreens[] = {
    {"dac", "vg_dac_orlo", "orlo_dac", &qn_gui_message_services::dac_create},
    {"usb", "vg_usb_orlo", "orlo_usb", &qn_gui_message_services::usb_create},
    {"bt_input", "vg_bt_input_orlo", "orlo_bt_input", &qn_gui_message_services::bt_input_create},
    {"airplay", "vg_airplay_orlo", "orlo_airplay", &qn_gui_message_services::airplay_create},
};

// Closed, in this order, when a mode screen opens (except the one opening).
constexpr const char* kTakeOverScreens[] = {"vg_radio_orlo",   "vg_usb_orlo",
                                            "vg_dac_orlo",     "vg_bt_input_orlo",
                                            "vg_airplay_orlo", "vg_wifi_song_orlo"};

void notice(qn_activity* activity, const char* name) {
    qn_touch_dialog_show(name, activity, kNoticeMs, nullptr);
}

// The external theme's path, or null when the setting yields none.
const char16_t* extern_theme_path() {
    return reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
}

// Stops playback when the open track lies on the drive of that letter.
void stop_track_on_drive(char16_t letter) {
    const qn_gui_message_services& s = services();
    if (!s.player_is_open || !s.player_is_open()) return;
    char16_t path[kPathChars] = {};
    if (s.player_current_path) s.player_current_path(path);
    if (path[0] == letter && s.player_stop_and_clear) s.player_stop_and_clear();
}

void restart_main(const char* arg) {
    if (services().start_activity) services().start_activity(arg, "qn_activity_main");
}

void set_start_arg(qn_activity* activity, const char* arg) {
    // The activity keeps the pointer; the markers are constant texts.
    if (activity) activity->intent.arg = arg;
}

bool start_arg_is(qn_activity* activity, const char* arg) {
    return activity && activity->intent.arg && std::strcmp(activity->intent.arg, arg) == 0;
}

void start_update_after_card_notice(qn_activity* activity) {
    if (sys_data_get(SYS_DATA_UPDATE_TYPE) != 1 || qn_gui_message_mode_screen_shown(activity))
        return;
    const qn_gui_message_services& s = services();
    // The update starts even when the card stayed unreadable: its scan then finds nothing.
    for (int32_t i = 0; i < kAccessTries && s.drive_access && s.drive_access(u"a:\\", 0) == -1; ++i)
        qn_sleep(kAccessPauseMs);
    if (s.music_update_dialog_show) s.music_update_dialog_show(nullptr, activity, 1);
}

void card_notice_closed(qn_touch_dialog* d, void*) { start_update_after_card_notice(d->activity); }

// One pass over the registry: the first list view showing the drive.
struct drive_match {
    const char16_t* prefix;
    const std::vector<qn_listview*>* closed;  // closed already (a close may leave it listed)
    qn_listview* found;
};

bool key_starts_with(const char16_t* key, const char16_t* prefix) {
    for (; *prefix; ++prefix, ++key)
        if (*key != *prefix) return false;
    return true;
}

void match_drive(qn_listview* listview, void* user) {
    auto* m = static_cast<drive_match*>(user);
    if (m->found) return;
    if (std::find(m->closed->begin(), m->closed->end(), listview) != m->closed->end()) return;
    if (key_starts_with(listview->key, m->prefix) || key_starts_with(listview->key, u"bookmark="))
        m->found = listview;
}

void close_list(qn_activity* activity, qn_listview* listview) {
    char name[kListNameChars + 1] = {};
    const char* source =
        listview->view && listview->view->name ? listview->view->name : listview->name;
    std::strncpy(name, source, kListNameChars);
    if (std::strcmp(name, "vg_listview_book") == 0 ||
        std::strcmp(name, "vg_listview_bookmark") == 0) {
        qn_gui_list_facts facts{};
        if (qn_gui_message_list_hooks().facts) qn_gui_message_list_hooks().facts(listview, &facts);
        if (services().set_sub_back_destroy) services().set_sub_back_destroy(facts.title_bar);
    } else {
        qn_activity_close_view(activity, name);
    }
}

}  // namespace

// ---- Mode screens ----------------------------------------------------------------------------

void qn_gui_message_show_mode_screen(qn_activity* activity, const char* mode) {
    qn_music_update_stop();
    qn_activity_close_view(activity, kScreensaver);
    for (const mode_screen& m : kModeScreens) {
        if (!mode || std::strcmp(mode, m.mode) != 0) continue;
        const bool live = qn_activity_find_live(activity, m.group) != nullptr;
        for (const char* screen : kTakeOverScreens)
            if (std::strcmp(screen, m.group) != 0) qn_activity_close_view(activity, screen);
        qn_sleep(kModeSwitchPauseMs);
        auto create = services().*m.create;
        if (!live && create) create(activity, m.creation);
        break;
    }
    qn_activity_request_render_all();
}

int32_t qn_gui_message_mode_screen_shown(qn_activity* activity) {
    if (!activity) return 0;
    for (const char* name : {"vg_airplay_orlo", "vg_dac_orlo", "vg_usb_orlo", "vg_bt_input_orlo"})
        if (qn_activity_find_view(activity, name)) return 1;
    return 0;
}

void qn_gui_message_close_drive_lists(qn_activity* activity, const char16_t* prefix) {
    // A list its close left registered would be found forever: each is closed once.
    std::vector<qn_listview*> closed;
    for (;;) {
        drive_match m{prefix, &closed, nullptr};
        qn_activity_foreach_listview(activity, match_drive, &m);
        if (!m.found) break;
        closed.push_back(m.found);
        close_list(activity, m.found);
    }
    if (services().drop_list_tables_like) services().drop_list_tables_like(prefix);
}

// ---- Memory card -----------------------------------------------------------------------------

int32_t qn_gui_msg_tf_insert(qn_activity* activity, const qn_gui_msg*) {
    qn_activity_close_view(activity, kScreensaver);
    if (qn_activity_find_view(activity, kRecorder)) {
        qn_activity_close_view(activity, "vg_listview_record_operation");
        if (services().record_operation_listview_create)
            services().record_operation_listview_create(activity, u"a:\\record_operation\\*");
    }
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = card_notice_closed;
    qn_touch_dialog_show_ex("tf_insert", 0, activity, kNoticeMs, &callbacks);
    if (services().link_reset_data) services().link_reset_data(kCardFolders);
    return 0;
}

int32_t qn_gui_msg_tf_remove(qn_activity* activity, const qn_gui_msg*) {
    const char16_t* theme = extern_theme_path();
    const bool theme_in_use = theme && theme[0];
    stop_track_on_drive(u'a');
    qn_loading_drive_gone(u'a');  // a bulk removal or addition on the card stops
    qn_music_update_set_break(1);
    qn_activity_close_view(activity, kScreensaver);
    notice(activity, "tf_remove");
    qn_activity_close_view(activity, kRecorder);
    qn_gui_message_close_drive_lists(activity, u"a:\\");
    if (services().link_reset_data) services().link_reset_data(kCardFolders);
    if (theme_in_use) {
        if (services().set_theme) services().set_theme(1);
        restart_main("qn_activity_main");
    }
    return 0;
}

int32_t qn_gui_msg_sdcard_mount(qn_activity* activity, const qn_gui_msg*) {
    qn_log_debug("qn_gui_message_instance", "sdcard mount\n");
    const char16_t* theme = extern_theme_path();
    if (!theme) return 0;
    if (theme[0]) {
        qn_sleep(kRemountPauseMs);
        if (services().set_extern_theme) services().set_extern_theme(theme, 2);
        return 0;
    }
    if (!start_arg_is(activity, "usb_remove")) return 0;
    char16_t parked[kPathChars] = {};
    qn_context_get(QN_CONTEXT_PARKED_THEME, parked, kPathChars);
    if (parked[0]) {
        qn_sleep(kRemountPauseMs);
        qn_activity_close_view(activity, kRecorder);
        if (services().set_extern_theme) services().set_extern_theme(parked, 2);
        qn_context_set(QN_CONTEXT_PARKED_THEME, u"");
        restart_main("qn_activity_main");
    }
    set_start_arg(activity, "qn_activity_main");
    return 0;
}

// ---- USB storage and audio on the player -----------------------------------------------------

int32_t qn_gui_msg_otg_insert(qn_activity* activity, const qn_gui_msg*) {
    notice(activity, "otg_insert");
    return 0;
}

int32_t qn_gui_msg_otg_remove(qn_activity* activity, const qn_gui_msg*) {
    stop_track_on_drive(u'c');
    qn_loading_drive_gone(u'c');
    qn_gui_message_close_drive_lists(activity, u"c:\\");
    notice(activity, "otg_remove");
    return 0;
}

int32_t qn_gui_msg_usb_audio_insert(qn_activity* activity, const qn_gui_msg*) {
    notice(activity, "usb_audio_insert");
    return 0;
}

int32_t qn_gui_msg_usb_audio_remove(qn_activity* activity, const qn_gui_msg*) {
    notice(activity, "usb_audio_remove");
    return 0;
}

// ---- The USB cable to a computer -------------------------------------------------------------

int32_t qn_gui_msg_usb_insert(qn_activity* activity, const qn_gui_msg*) {
    const intptr_t mode = sys_data_get(SYS_DATA_USB_MODE);
    if (mode == 1) {
        const char16_t* theme = extern_theme_path();
        qn_activity_close_view(activity, kRecorder);
        qn_log_debug("qn_gui_message_instance", "usb insert \n");
        if (theme && theme[0]) {
            qn_context_set(QN_CONTEXT_PARKED_THEME, theme);
            if (services().set_theme) services().set_theme(1);
            restart_main("usb_insert");
        } else {
            // The computer takes the card over.
            qn_loading_drive_gone(u'a');
            qn_gui_message_show_mode_screen(activity, "usb");
            qn_gui_message_close_drive_lists(activity, u"a:\\");
        }
    } else if (mode == 0) {
        qn_gui_message_show_mode_screen(activity, "dac");
    } else if (services().set_adb_status) {
        services().set_adb_status(1);
    }
    return 0;
}

int32_t qn_gui_msg_usb_remove(qn_activity* activity, const qn_gui_msg*) {
    const intptr_t mode = sys_data_get(SYS_DATA_USB_MODE);
    if (mode == 1) {
        set_start_arg(activity, "usb_remove");
        qn_activity_close_view(activity, "vg_usb_orlo");
    } else if (mode == 0) {
        qn_activity_close_view(activity, "vg_dac_orlo");
    } else if (services().set_adb_status) {
        services().set_adb_status(0);
    }
    return 0;
}

int32_t qn_gui_msg_music_update(qn_activity* activity, const qn_gui_msg*) {
    if (!qn_gui_message_mode_screen_shown(activity) && services().music_update_dialog_show)
        services().music_update_dialog_show(nullptr, activity, 1);
    return 0;
}
