// The Wi-Fi song transfer screen on a test activity with the real layouts and dialogs and a
// fake device: the address, the stop of a playing song, losing and regaining Wi-Fi, the disk
// ticked every 15 s, retry and cancel of "wifi_song", and the side menu's way in by name.
#include <string>

#include "app/settings/settings.h"
#include "app/wifi_song/wifi_song.h"
#include "quarn/sysdata/system_lister_private.h"
#include "quarn/system/timer.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

// What the fake device reports and what the screen did to it. Tests set the inputs before opening
// the screen or between watch calls, then read disk and polls back.
struct fake_network {
    int32_t connected = 1;
    std::string address = "192.168.1.1";
    // 2 is the stopped state, the one player_stop_and_clear leaves behind; the side menu test uses
    // 0 for a playing song.
    int32_t player = 2;
    int32_t failure = 0;  // a song has just failed, the step past it still to come
    int32_t disk = 0;
    int32_t polls = 0;
};
// Global because the fakes below capture nothing and have no other way to reach their state.
fake_network g_net;

const qn_wifi_song_services kFakes = {
    .wifi_connect_status = [] { return g_net.connected; },
    .get_ip = [](char* out) {
        // Fails without touching the buffer, so an address shown after this would not have come
        // from the device.
        if (g_net.address.empty()) return int32_t(-1);
        std::snprintf(out, 32, "%s", g_net.address.c_str());
        return int32_t(0);
    },
    .enable_netdisk = [] {
        g_net.disk = 1;
        return int32_t(0);
    },
    .disable_netdisk = [] {
        g_net.disk = 0;
        return int32_t(0);
    },
    .netdisk_poll = [] {
        ++g_net.polls;
        return int32_t(0);
    },
    .player_state = [] { return g_net.player; },
    .player_stop_and_clear = [] {
        // Also clears the pending failure, so after a stop the fake no longer reports a step to
        // the next song.
        g_net.player = 2;
        g_net.failure = 0;
        call("stop_and_clear");
    },
    .player_failure_pending = [] { return g_net.failure; },
};

class WifiSong : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        // The global outlives each test, so it goes back to the defaults before the screen can
        // read it.
        g_net = {};
        qn_wifi_song_set_services(&kFakes);
        // Has to exist before a screen opens, because blocking() reads the value the screen set
        // from this record.
        ASSERT_NE(system_lister_state_create(), nullptr);
        // Starts at 1 so that a test can see the screen turn it off and then restore it.
        activity->pull.enabled = 1;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // Closing the screen still calls the services, for one to turn the disk off, so it comes
        // before they and the lister state are taken away.
        qn_activity_close_view(activity, "vg_wifi_song_orlo");
        ::testing::internal::GetCapturedStdout();
        for (const char* d : {"wifi_song", "wifi_stop_play"}) close(d);
        system_lister_state_destroy();
        qn_wifi_song_set_services(nullptr);
        qn_settings_register_screen("orlo_wifi_song", nullptr);
        qn_guimain_free_fonts();
        MessageTest::TearDown();
    }
    qn_wifi_song* open() {
        ::testing::internal::CaptureStdout();
        qn_wifi_song* s = qn_wifi_song_create(activity, "orlo_wifi_song");
        ::testing::internal::GetCapturedStdout();
        return s;
    }
    // Looks the screen up afresh on each call, and gives null once the view is closed, so no test
    // holds a pointer to a freed screen.
    qn_wifi_song* screen() {
        qn_live_view* live = qn_activity_find_live(activity, "vg_wifi_song_orlo");
        return live ? static_cast<qn_wifi_song*>(live->instance) : nullptr;
    }
    void seconds(int n) {
        ::testing::internal::CaptureStdout();
        // Each watch call stands for one second. Tests drive the count themselves and do not wait
        // for the real timer.
        for (int i = 0; i < n; ++i) qn_wifi_song_watch(screen());
        ::testing::internal::GetCapturedStdout();
    }
    void tap(const char* name) {
        qn_view* v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->on_touch, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        // Calls the handler directly with a click, so no touch position is needed.
        v->on_touch(nullptr, v, &e);
    }
    // Parameter 20 is written only; the state thread reads it from its record.
    int32_t blocking() {
        system_lister_state* state = system_lister_state_get();
        // -1 matches neither 0 nor 1, so a missing state fails either expectation.
        return state ? state->blocking : -1;
    }
    void run_closes() {
        ::testing::internal::CaptureStdout();
        qn_activity_run_scheduled_close(activity);
        log = ::testing::internal::GetCapturedStdout();
    }
    std::string log;
};

TEST_F(WifiSong, TheSideMenuOpensItByNameWithTheAddressAndAPlayingSongStops) {
    qn_wifi_song_install();
    g_net.player = 0;
    ::testing::internal::CaptureStdout();
    // Goes through the registry by name, unlike open(), which creates the screen directly; this
    // checks that install registered it.
    qn_settings_open(activity, "orlo_wifi_song");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(text("wifi_song_tv_url"), "http://192.168.1.1:4399");
    EXPECT_EQ(g_net.disk, 1);
    EXPECT_TRUE(called("stop_and_clear"));
    int32_t ms = 0;
    EXPECT_NE(dialog("wifi_stop_play", &ms), nullptr);
    EXPECT_EQ(ms, 2000);
    EXPECT_EQ(blocking(), 1);
    EXPECT_EQ(activity->pull.enabled, 0);
    EXPECT_EQ(qn_timer_exists(QN_WIFI_SONG_TIMER_ID), 1);
    // The notice is closed first so that the comparison is of the screen without it.
    close("wifi_stop_play");
    show_backdrop();
    EXPECT_TRUE(screen_matches("wifi_song_screen"));

    ::testing::internal::CaptureStdout();
    // Closing has to undo what opening did: disk off, blocking cleared, pull enabled again and the
    // timer gone.
    qn_activity_close_view(activity, "vg_wifi_song_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_net.disk, 0);
    EXPECT_EQ(blocking(), 0);
    EXPECT_EQ(activity->pull.enabled, 1);
    EXPECT_EQ(qn_timer_exists(QN_WIFI_SONG_TIMER_ID), 0);
}

TEST_F(WifiSong, AStoppedPlayerAndNoAddressLeaveNothingToShow) {
    g_net.address.clear();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(text("wifi_song_tv_url"), "");
    EXPECT_FALSE(called("stop_and_clear"));
    EXPECT_EQ(dialog("wifi_stop_play"), nullptr);
}

TEST_F(WifiSong, AStoppedPlayerAboutToStepPastAFailedSongStops) {
    // The next song would start under the screen: the player is stopped as a playing one is.
    g_net.failure = 1;
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(called("stop_and_clear"));
    EXPECT_NE(dialog("wifi_stop_play"), nullptr);
    close("wifi_stop_play");
}

TEST_F(WifiSong, TheDiskIsTickedEveryFifteenSecondsWhileConnected) {
    ASSERT_NE(open(), nullptr);
    // One call short of the interval: 14 give no tick, the 15th gives the first and the 30th the
    // second.
    seconds(14);
    EXPECT_EQ(g_net.polls, 0);
    seconds(1);
    EXPECT_EQ(g_net.polls, 1);
    seconds(15);
    EXPECT_EQ(g_net.polls, 2);
    g_net.connected = 0;
    // Long enough for two more ticks if the connection were ignored.
    seconds(30);
    EXPECT_EQ(g_net.polls, 2) << "no ticks without Wi-Fi";
}

TEST_F(WifiSong, LosingWifiAsksAndRegainingItRewritesTheAddress) {
    ASSERT_NE(open(), nullptr);
    g_net.connected = 0;
    seconds(1);
    qn_touch_dialog* lost = dialog("wifi_song");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->timeout, 0);
    EXPECT_EQ(lost->keep_open, 1);
    close("wifi_song");
    // Closing the question does not remove the screen by itself; that happens when the activity
    // runs its scheduled closes.
    run_closes();
    ASSERT_EQ(screen(), nullptr) << "closing the question closes the screen";

    // Opened without Wi-Fi: the question at once; a connection later serves the new address.
    g_net.disk = 0;
    ASSERT_NE(open(), nullptr);
    EXPECT_NE(dialog("wifi_song"), nullptr);
    EXPECT_EQ(g_net.disk, 0);
    // Changed while disconnected, so the text below proves that the address is read again on
    // reconnecting.
    g_net.address = "10.0.0.7";
    g_net.connected = 1;
    seconds(1);
    EXPECT_EQ(text("wifi_song_tv_url"), "http://10.0.0.7:4399");
    EXPECT_EQ(g_net.disk, 1);
}

TEST_F(WifiSong, RetryOpensTheWifiListAndCancelOnlyCloses) {
    int32_t wifi_opened = 0;
    static int32_t* counter = nullptr;
    // The lambda captures nothing and reaches the local count through the static pointer, which is
    // set on each run because a static is initialised only once.
    counter = &wifi_opened;
    qn_settings_register_screen("wifi", [](qn_activity*, const char*) {
        ++*counter;
        return int32_t(1);
    });
    const struct {
        const char* button;
        int32_t wifi_list;
    } kButtons[] = {{"wifi_song_tv_cancel", 0}, {"wifi_song_tv_retry", 1}};
    for (const auto& b : kButtons) {
        SCOPED_TRACE(b.button);
        wifi_opened = 0;
        g_net.connected = 0;
        ASSERT_NE(open(), nullptr);
        ASSERT_NE(dialog("wifi_song"), nullptr);
        tap(b.button);
        // The dialog's thread sees the close; the loop frees it and the screen follows.
        ASSERT_TRUE(eventually([] { return qn_touch_dialog_reap() == 0; }));
        // By now the dialog is reaped, and the scheduled close takes the screen down, so the next
        // button starts with a new one.
        run_closes();
        EXPECT_EQ(screen(), nullptr);
        EXPECT_EQ(g_net.disk, 0);
        EXPECT_EQ(wifi_opened, b.wifi_list);
    }
    // The registered function writes through a pointer to a local of this test, so it must be gone
    // before the test returns.
    qn_settings_register_screen("wifi", nullptr);
}

}  // namespace
