// The whole system on the null host in a throw-away data tree: the start-up order, a power-off
// by SIGTERM through the shutdown order to the end of the run (also with a charger in), the cover
// folders, and the saved streaming logins that become login requests.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/system/message_thread_private.h"
#include "app/system/system.h"
#include "app/music/music.h"
#include "app/tidal_search/tidal_search.h"
#include "online/msg/msg.h"
#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/system_lister.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/private_loopback.h"
#include "tests/support/wait.h"

namespace {

// True when `needles` appear in `log` in this order (other lines may stand between them).
::testing::AssertionResult in_order(const std::string& log, const std::vector<std::string>& needles) {
    size_t at = 0;
    for (const std::string& n : needles) {
        const size_t found = log.find(n, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << n;
        at = found + n.size();
    }
    return ::testing::AssertionSuccess();
}

// The main activity's layout of the committed tree, so the activity has its screen.
void copy_main_layout(const qn_test::temp_data_root& tree) {
    const std::string from = std::string(getenv("QN_SOURCE_DIR")) + "/data/res/MIREL/layout";
    std::filesystem::copy(from, tree.path("res/MIREL/layout"),
                          std::filesystem::copy_options::recursive);
}

// The whole run; with `stop` a SIGTERM first, which the first loop turn takes: the run ends with
// a power-off.
std::string run_system(const qn_test::temp_data_root& tree, bool stop = true) {
    copy_main_layout(tree);
    qn_null_host_clear();
    EXPECT_EQ(qn_window_init(360, 480), 0);
    if (stop) std::raise(SIGTERM);
    ::testing::internal::CaptureStdout();
    system_main_thread();
    std::string log = ::testing::internal::GetCapturedStdout();
    qn_window_done();
    return log;
}

TEST(SystemTest, StartsInOrderAndShutsDownInOrderOnSigterm) {
    qn_test::temp_data_root tree;
    tree.write("sys/get_cover_switch", "");
    const std::string log = run_system(tree);

    EXPECT_TRUE(in_order(log, {
        "qn_system: build time:", "qn_system: sys->scene:",
        // The request thread names itself; the update client announces itself.
        "win32: qn_http_msg", "OTA_SERVICE: version(1.0)", "qn_system: qn_platform_init",
        "win32: qn_explore", "smbparse: smb_list_init",
        // The system message thread names itself when it starts.
        "win32: qn_message_thread",
        "qn_guimain: qn_topbar_init",
        "qn_guimain: qn_activity_mng_init", "qn_guimain: qn_ial_init",
        // So does the system state thread.
        "win32: system_lister", "qn_system: qn_gui_init", "bluetooth_orlo: bluetooth_orlo_init",
        "airplay-server-init", "streaming_lists: drop list tables tidal",
        "streaming_lists: drop list tables qobuz", "running activity qn_activity_main"}));
    EXPECT_TRUE(in_order(log, {
        "running activity qn_activity_main", "qn_power_off", "bluetooth_orlo: bluetooth_orlo_deinit",
        // The player's shutdown drops the temporary list tables.
        "musicdb: qn_drop_list_tables_except", "qn_guimain: qn_ial_done",
        "qn_guimain: qn_activity_mng_done", "qn_guimain: qn_messager_close",
        "smbparse: smb_list_done",
        "killall"}));
    // Start-up builds the station catalogue beside the resource drive.
    EXPECT_TRUE(std::filesystem::exists(tree.path("res/radio.db")));
    // The player, the system message thread and the shared helpers were started and are ended
    // again.
    EXPECT_EQ(qn_message_thread_mailbox(), nullptr);
    EXPECT_EQ(system_lister_state_get(), nullptr);
    EXPECT_EQ(qn_music_player_get_instance()->lock, nullptr);
    EXPECT_EQ(qn_app_get_scan_roots(), nullptr);
    // The activity ran once, and the settings were saved at shutdown.
    EXPECT_EQ(log.find("running activity", log.find("running activity") + 1), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(tree.path("res/MIREL/user.ini")));
    // The music database was opened (and made) where the start-up names it.
    EXPECT_TRUE(std::filesystem::exists(tree.path("res/usrlocal_media.db")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("sys/list_cover")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("sys/plane_cover")));
    EXPECT_EQ(qn_system_get(), nullptr);
}

TEST(SystemTest, NoCoverFoldersWithoutTheSwitchFile) {
    qn_test::temp_data_root tree;
    run_system(tree);
    EXPECT_FALSE(std::filesystem::exists(tree.path("sys/list_cover")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("sys/plane_cover")));
}

TEST(SystemTest, SavedLoginsQueueOnlyCompleteLogins) {
    struct row {
        const char* what;
        const char* tidal_user;
        const char* tidal_password;
        const char* qobuz_user;
        const char* qobuz_password;
        bool tidal_request, qobuz_request;
    } const rows[] = {
        {"tidal without password, complete qobuz", "ann", "", "bob", "secret-q", false, true},
        {"complete tidal, no qobuz login", "ann", "secret-t", nullptr, nullptr, true, false},
        {"no logins at all", nullptr, nullptr, nullptr, nullptr, false, false},
    };
    qn_test::temp_data_root tree;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(tree.path("res/MIREL/tidal_info"));
        std::filesystem::remove(tree.path("res/MIREL/qobuz_info"));
        if (r.tidal_user) qn_tidal_write_login_info(r.tidal_user, r.tidal_password);
        if (r.qobuz_user) qn_qobuz_write_login_info(r.qobuz_user, r.qobuz_password);
        qn_http_msg_set_status(QN_HTTP_MSG_TIDAL_LOGIN, 0);
        qn_http_msg_set_status(QN_HTTP_MSG_QOBUZ_LOGIN, 0);
        ::testing::internal::CaptureStdout();
        qn_system_login_saved_accounts();
        const std::string log = ::testing::internal::GetCapturedStdout();
        // No request thread runs here: a request that was marked and posted finds no queue
        // and ends as a failed login.
        EXPECT_EQ(qn_http_msg_get_status(QN_HTTP_MSG_TIDAL_LOGIN) == -2, r.tidal_request);
        EXPECT_EQ(qn_http_msg_get_status(QN_HTTP_MSG_QOBUZ_LOGIN) == -2, r.qobuz_request);
        // Neither the user nor the password ever reaches the log.
        EXPECT_EQ(log.find("secret"), std::string::npos);
        EXPECT_EQ(log.find("ann"), std::string::npos);
    }
}

// With a charger in, the power key's power-off leads to the battery screen, and a stop signal
// there ends the run (the simulated power is unplugged, so the next tick powers off); a stop
// signal on the main screen ends the run at once, whatever is plugged in.
TEST(SystemTest, StopSignalWithTheChargerInEndsTheRun) {
    struct road {
        const char* what;
        bool power_key;  // powered off as the held power key does, not by the stop signal
        bool charges;    // the battery screen comes before the end
    } const roads[] = {
        {"a stop signal on the main screen", false, false},
        {"the power key, then a stop signal on the battery screen", true, true},
    };
    const auto running = [](const char* name) {
        return qn_activity_mng_current() && std::string(qn_activity_mng_current_name()) == name;
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.what);
        qn_test::temp_data_root tree;
        system_if_set_charger(1);
        std::atomic<bool> ended{false};
        std::thread helper([&] {
            if (r.power_key) {
                if (!qn_test::eventually([&] { return running("qn_activity_main"); })) return;
                qn_gui_post_message(QN_MSG_POWER_OFF);
            }
            // A run that reaches the battery screen is ended there by a stop signal.
            if (qn_test::eventually([&] { return ended || running("qn_activity_charge"); }) &&
                !ended)
                std::raise(SIGTERM);
        });
        const std::string log = run_system(tree, !r.power_key);
        ended = true;
        helper.join();
        system_if_set_charger(0);
        const size_t charge = log.find("running activity qn_activity_charge");
        EXPECT_EQ(charge != std::string::npos, r.charges);
        if (r.charges) {
            EXPECT_TRUE(in_order(log, {"running activity qn_activity_main", "qn_power_off",
                                       "running activity qn_activity_charge", "qn_power_off",
                                       "bluetooth_orlo: bluetooth_orlo_deinit"}));
            EXPECT_EQ(log.find("running activity qn_activity_charge", charge + 1),
                      std::string::npos);
        } else {
            EXPECT_TRUE(in_order(log, {"running activity qn_activity_main", "qn_power_off",
                                       "bluetooth_orlo: bluetooth_orlo_deinit"}));
        }
        EXPECT_EQ(system_lister_state_get(), nullptr);
        EXPECT_EQ(qn_system_get(), nullptr);
    }
}

}  // namespace
