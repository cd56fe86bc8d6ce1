// The system start-up: the program's services in their fixed order, the data and GUI part, and
// the saved streaming logins. No step's failure stops start-up: it is logged (by the step or
// here) and the next step runs. Everything before the boot animation happens while nothing is
// drawn; the services, the data and the GUI part while it plays; the main screen after it.
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/explorer/explorer.h"
#include "app/link/link.h"
#include "app/music/covers.h"
#include "app/music/music.h"
#include "app/network/network.h"
#include "app/radio/radio.h"
#include "app/system/system.h"
#include "app/tidal_search/tidal_search.h"
#include "musicdb/musicdb.h"
#include "online/msg/msg.h"
#include "quarn/activity/activity.h"
#include "quarn/bootanim/bootanim.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/platform/platform.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kTag = "qn_system";
constexpr const char* kMusicDb = "..\\..\\data\\res\\usrlocal_media.db";
constexpr const char* kRadioDb = "..\\..\\data\\res\\radio.db";
// The file name the engine binding loads; the binding finds the library beside the program.
constexpr const char* kAudioEngine = "./OrloMusicD.dll";
constexpr int32_t kInfoTable = 23;
constexpr size_t kLoginBytes = 260;

// The engine binding is loaded here, before the graphics layer and the boot animation, so the
// player thread of the data part finds its entry points bound.
void load_audio_engine() { sa_library_load(kAudioEngine); }

void set_up_cover_folders(qn_system* system) {
    if (qfaccessW(u"a:\\get_cover_switch", 0) != 0) return;
    qfmkdir(u"a:\\list_cover");
    qfmkdir(u"a:\\plane_cover");
    system->cover_switch = 1;
}

void create_scene(qn_system* system) {
    wmt_init(0);
    system->scene = wmt_scene_create("main_scene");
    if (!system->scene) {
        qn_log_error(kTag, "wmt_scene_create failed.\n");
        return;
    }
    wmt_scene_set_option(system->scene, "render_all", 1);
    qn_log_error(kTag, "sys->scene:%p.\n", static_cast<void*>(system->scene));
    wmt_scene_set_display(system->scene, 0);
}

// The services, the data and the GUI part come up while the boot animation plays: the window
// may only be presented from this thread, so it shows the frames and a helper thread does the
// work. The main screen follows when both are done; this thread is the GUI thread again then.
void start_beside_animation(qn_system* system, void (*work)(qn_system*)) {
    qn_boot_animation_start(0);
    std::thread helper([system, work] {
        qn_thread_set_name("qn_system_start");
        work(system);
    });
    qn_boot_animation_wait();
    helper.join();
    qn_gui_thread_claim();
}

void start_services(qn_system* system) {
    system->folder_scanner = qn_explorer_scan_create(u"a:");
    // The saved share logins exist before the message thread, which replays them.
    smb_list_init();
    qn_message_thread_init();
    qn_dlna_init();
    system_if_seed_random();
    system_if_usb_init();
    sys_data_init();
    qfmount_table_create();
    qn_system_data_init(system);
    qn_skin_list_load();
}

// One service's saved login becomes a login request when both user and password are known;
// neither is ever logged.
void login_saved(void (*read)(char*, char*), void (*keep)(const char*, const char*),
                 int32_t request) {
    char user[kLoginBytes];
    char password[kLoginBytes];
    std::memset(user, 0, sizeof user);
    std::memset(password, 0, sizeof password);
    read(user, password);
    user[kLoginBytes - 1] = password[kLoginBytes - 1] = 0;
    keep(user, password);
    if (user[0] && password[0]) {
        qn_http_msg_set_status(request, 1);
        qn_http_msg_post(request, 0);
    }
    // The buffers held a password: leave nothing of it on the stack.
    std::memset(password, 0, sizeof password);
}

}  // namespace

void qn_system_login_saved_accounts(void) {
    login_saved(qn_tidal_read_login_info, qn_tidal_set_login_info, 0);
    login_saved(qn_qobuz_read_login_info, qn_qobuz_set_login_info, 5);
}

void qn_system_data_init(qn_system* system) {
    qn_app_cmn_init();
    sys_data_upgrade_music_db();
    qn_music_db_init("MEMORY", 1024, kMusicDb);
    qn_radio_create_table(kRadioDb);
    qn_music_player_init();
    system->context = qn_context_create();
    qn_gui_init(system);
    system_lister_start();
    sys_data_apply_timers();
    qn_log_debug(kTag, "qn_gui_init\n");
    pinyin_rank_table_init();
    sys_data_apply();
    if (auto* hooks = qn_activity_get_hooks(); hooks && hooks->touch_dialog_list_create)
        hooks->touch_dialog_list_create();
}

qn_system* qn_system_init(void) {
    auto* system = static_cast<qn_system*>(qn_malloc(sizeof(qn_system)));
    qn_log_debug(kTag, "build time: %s %s.\n", __DATE__, __TIME__);
    if (!system) return nullptr;
    std::memset(system, 0, sizeof *system);
    qn_system_set(system);
    // Before anything writes: what a run cut short left half-written goes.
    qf_temp_sweep();
    system_if_set_led(1);
    set_up_cover_folders(system);
    qn_theme_paths_init();
    load_audio_engine();
    create_scene(system);
    if (qn_event_init(0) < 0) qn_log_error(kTag, "event init fail\n");
    qn_platform_init();
    qn_http_msg_init();
    qn_http_msg_ota_setup();
    qn_log_debug(kTag, "qn_platform_init\n");
    start_beside_animation(system, start_services);
    qn_activity_mng_go_player();
    bluetooth_orlo_init();
    qn_airplay_init();
    qn_system_login_saved_accounts();
    qn_tidal_drop_list_tables(u"tidal");
    qn_tidal_drop_list_tables(u"qobuz");
    delete_table(kInfoTable);
    qn_orlolink_cover_init();
    return system;
}
