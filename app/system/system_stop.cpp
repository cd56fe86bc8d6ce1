// The run of the activities until power-off, then either the charge activity (a charger is
// present and the power-off was the user's, not a stop signal from the desktop) or the ordered
// shutdown, and the stop of the remaining services.
//
//   run activities --power-off--> dialogs' work ended and their closes run
//        |
//        +--> charger, no stop signal? --yes--> shutdown animation, radios off, resume point
//        |                                      saved, charge activity pending, run again
//        +--no--> online requests cancelled, shutdown animation, link ended, shutdown, done
#include "app/explorer/explorer.h"
#include "app/link/link.h"
#include "app/music/covers.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "app/network/network.h"
#include "app/system/system.h"
#include "app/tidal_search/tidal_search.h"
#include "musicdb/musicdb.h"
#include "online/http/http.h"
#include "online/msg/msg.h"
#include "quarn/activity/activity.h"
#include "quarn/bootanim/bootanim.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"
#include "quarn/platform/platform.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kTag = "qn_system";
constexpr int32_t kRadioWaits = 31;
constexpr uint32_t kRadioWaitMs = 100;

enum : int32_t {
    SLOT_WIFI_ON = 0,
    SLOT_WIFI_OFF = 1,
    SLOT_BT_ON = 11,
    SLOT_BT_OFF = 12,
    STATE_PENDING = 0,  // which-bit arguments of the slot state query
    STATE_DONE = 2,
};

void show_shutdown_animation() {
    qn_boot_animation_start(1);
    qn_boot_animation_wait();
}

// Switches one radio off when it was on and waits, bounded, until the device confirms.
void radio_off(int32_t on_slot, int32_t off_slot, void (*turn_off)(void)) {
    if (!qn_message_thread_req_state(STATE_DONE, on_slot)) return;
    turn_off();
    for (int32_t i = 0; i < kRadioWaits && qn_message_thread_req_state(STATE_PENDING, off_slot);
         ++i)
        qn_sleep(kRadioWaitMs);
}

// Read from the device again: the charger may have come or gone while the activities ran.
bool charger_present() {
    int32_t charger = 0;
    system_lister_get(SYSTEM_LISTER_CHARGER_NOW, &charger);
    return charger != 0;
}

// The screens have ended (power-off): work that outlived its screen, such as a bulk removal
// that power-off stopped between two rows, may still be on its last row, and no loop turn is
// left to reap its dialog. It ends here and its dialog's close runs, before the player saves
// its resume point and before the link and the other services it uses go.
void end_dialog_work() {
    qn_loading_jobs_stop();
    qn_touch_dialog_end_all();
}

}  // namespace

void qn_system_radios_off(void) {
    radio_off(SLOT_BT_ON, SLOT_BT_OFF, [] { system_if_bluetooth_turn_off(); });
    radio_off(SLOT_WIFI_ON, SLOT_WIFI_OFF, [] { system_if_wifi_turn_off(); });
}

void qn_system_run(qn_system* system) {
    for (;;) {
        system_lister_set(SYSTEM_LISTER_BACKLIGHT_COUNT, 0);
        int32_t unused = 0;
        system_lister_get(SYSTEM_LISTER_CHARGER_NOW, &unused);
        qn_gui_run_activities(system);
        end_dialog_work();
        // A SIGINT or SIGTERM ends the program whatever is plugged in; the battery screen is
        // what the power key gives with a charger in.
        if (charger_present() && !qn_host_stop_requested()) {
            av_close();
            show_shutdown_animation();
            qn_system_radios_off();
            qn_music_player_save_breakpoint();
            qn_activity_mng_start("qn_activity_charge", "qn_activity_charge");
            continue;
        }
        // Nothing online may hold the power-off: every request that runs ends now, whatever its
        // server does (the shutdown's own last requests are bounded by their time limit).
        http_cancel_all(1);
        qn_playlist_import_stop(1);  // any playlist import still running ends at its next entry
        show_shutdown_animation();
        bluetooth_orlo_deinit();
        system->power_off_kind = 0;
        qn_system_shutdown(system);
        return;
    }
}

void qn_system_shutdown(qn_system* system) {
    if (auto* hooks = qn_activity_get_hooks(); hooks && hooks->touch_dialog_list_destroy)
        hooks->touch_dialog_list_destroy();
    if (qn_gui_usb_state() == 0) {
        system_if_usb_set_detached();
        qn_gui_usb_message(1);
    }
    system_lister_stop();
    qn_music_player_done();
    qn_gui_done(system);
    qn_music_db_close();
    sys_data_deinit();
    qn_app_cmn_done();
    qn_context_free(system->context);
    system->context = nullptr;
}

int32_t qn_system_done(qn_system* system) {
    if (!system) return 0;
    qn_explorer_scan_destroy(static_cast<qn_explorer_scan*>(system->folder_scanner));
    system->folder_scanner = nullptr;
    qfmount_table_free();
    qn_streaming_logout_at_shutdown();
    qn_orlolink_cover_free(nullptr);
    wmt_deinit(0);
    qn_dlna_done();
    qn_message_thread_done();
    // The saved share logins outlive the message thread, which reads them until it stops.
    smb_list_done();
    qn_platform_done();
    // The engine's threads end with it; nothing plays after the platform is down.
    sa_library_unload();
    qn_http_msg_ota_stop();
    qn_http_msg_deinit();
    qn_skin_list_free();
    // The device's launcher script is not ours to end: the call only leaves its trace.
    qn_log_debug(kTag, "killall orlo_player.sh: nothing to end on this host\n");
    if (system->scene) wmt_scene_destroy(system->scene);
    qn_system_set(nullptr);
    qn_free(system);
    return 0;
}

void system_main_thread(void) {
    qn_os_init();
    qn_thread_set_name("system_main_thread");
    qn_system_install_hooks();
    qn_system* system = qn_system_init();
    if (system) {
        qn_system_run(system);
        qn_system_done(system);
    }
    qn_os_done();
}
