// The state thread's turn on a fake clock and a fake device: the idle timers and what they post,
// the battery notices, the charge control, the LED, the rotation, the daily step row; and the
// thread's life (a stop while the device sleeps, repeated starts).
#include <chrono>
#include <string>
#include <thread>

#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/sysdata/system_lister_private.h"
#include "sysdata_fixture.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait.h"

namespace {

// The fake device and the GUI side.
struct fake {
    // Atomic because the last test advances it while a real state thread reads it. The other tests
    // take their turns on the test's own thread.
    std::atomic<uint32_t> ms{1000000};
    int32_t charger = 0;
    int32_t level = 80;
    int32_t ac_charger = 0, ac_usb = 0;
    int32_t screen_on = 1;
    int32_t usb_state = 1;  // 0 data link, 2 no computer
    // The idle values differ: update_done and player_state are 1 at rest, the three busy flags 0.
    int32_t bt_busy = 0, wifi_busy = 0, online_busy = 0, update_done = 1, player_state = 1;
    int32_t orientation = 0;
    int32_t orientation_reads = 0;
    int32_t year = 2026, month = 12, day = 14;
    int32_t steps = 1234;
    // Is 1 only while the state thread is inside system_if_sleep; sleeps counts every request,
    // real or not.
    std::atomic<int32_t> asleep{0};
    std::atomic<int32_t> sleeps{0};
    // While 0, a sleep request returns at once. Tests that take turns on their own thread need
    // this, as nobody else could wake them.
    std::atomic<int32_t> use_real_sleep{0};
    std::vector<std::pair<int32_t, intptr_t>> posts;
    std::vector<int32_t> power_messages, leds;
    int32_t charge_controls = 0, screen_offs = 0, step_resets = 0, bt_restarts = 0;
    std::vector<std::pair<std::u16string, int32_t>> step_rows;
};
// The tables' lambdas capture nothing and reach the fake through this pointer, so they may be
// called only between SetUp and TearDown of StateThread.
fake* g = nullptr;

uint32_t fake_tick() { return g->ms.load(); }

const qn_sysdata::lister_services kFakeDevice = {
    .get_ac_status =
        [](int32_t* c, int32_t* u) {
            *c = g->ac_charger;
            *u = g->ac_usb;
            return 0;
        },
    .keep_awake = [] { return 0; },
    .backlight_status = [] { return g->screen_on; },
    .set_idle_state = [](int32_t) { return 0; },
    .wifi_connect_status = [] { return 0; },
    .set_date_time = [] {},
    .get_output_device = [] { return 3; },
    .orientation_get =
        [] {
            // Counted so that a test can tell how often the sensor is asked, not only what it
            // answers.
            ++g->orientation_reads;
            return g->orientation;
        },
    .led_query = [] { return 0; },
    .led_refresh = [] { return 0; },
    .set_led =
        [](int32_t c) {
            g->leds.push_back(c);
            return 0;
        },
    .charge_control = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t) { ++g->charge_controls; },
    .sleep =
        [] {
            ++g->sleeps;
            if (g->use_real_sleep) {
                // The flag is raised before the blocking call and lowered after it, so a test can
                // wait for the thread to fall asleep and then check that it came out.
                g->asleep = 1;
                system_if_sleep();
                g->asleep = 0;
            }
            return 0;
        },
    .wakeup = system_if_wakeup,
    .bt_restart =
        [] {
            ++g->bt_restarts;
            return 0;
        },
    .reset_steps = [] { ++g->step_resets; },
    .step_update = [] {},
    .get_steps = [] { return g->steps; },
    .post =
        [](int32_t code, intptr_t first, intptr_t) {
            // Only the code and the first argument are kept; the second is dropped.
            g->posts.emplace_back(code, first);
            return 0;
        },
    .power_message =
        [](int32_t level) {
            g->power_messages.push_back(level);
            return 0;
        },
    .usb_state = [] { return g->usb_state; },
    .bt_busy = [] { return g->bt_busy; },
    .wifi_busy = [] { return g->wifi_busy; },
    .bt_source_connected = [] { return 0; },
    .notify_power_state = [](uint8_t, uint16_t, uint16_t, uint16_t) { return 0; },
    .local_date =
        [](int32_t* y, int32_t* m, int32_t* d) {
            *y = g->year;
            *m = g->month;
            *d = g->day;
        },
    .insert_step_row =
        [](const char16_t* date, int32_t steps) {
            g->step_rows.emplace_back(date, steps);
            return 0;
        },
};

// The null insert_step_row means that the rows in step_rows come from the entry of that name in
// kFakeDevice.
const system_lister_hooks kFakeHooks = {
    .player_state = [] { return g->player_state; },
    .music_update_is_done = [] { return g->update_done; },
    .http_msg_is_busy = [] { return g->online_busy; },
    .dlna_state = [] { return 0; },
    .link_connected = [] { return 0; },
    .screen_off = [] { ++g->screen_offs; },
    .storage_info_refresh = [] {},
    .insert_step_row = nullptr,
};

// Drives the state thread's work by hand: each turn is an ordinary call on the test's thread and
// time moves only when a test moves it, so hundreds of seconds pass at once and the turn that acts
// is known exactly.
class StateThread : public qn_test::settings_store {
protected:
    void SetUp() override {
        settings_store::SetUp();
        // Must be set before the tables go in, because their lambdas dereference it.
        g = &f_;
        // Starts from a copy of the recorders, so that only the two battery queries are replaced
        // and the shared constant table stays as it is.
        device_ = qn_test::kRecordingServices;
        device_.check_battery = [](int32_t* c, int32_t* o) {
            *c = g->charger;
            *o = 0;
            return 0;
        };
        device_.get_power_info = [](int32_t* l) {
            *l = g->level;
            return 3;
        };
        qn_sysdata::set_services(&device_);
        qn_sysdata::set_lister_services(&kFakeDevice);
        system_lister_install_hooks(&kFakeHooks);
        qn_set_tick_source(fake_tick);
        // The base SetUp made its state with the recorders' battery answers and without the fake
        // clock. A new one is created so that it starts from the fakes.
        system_lister_state_destroy();
        state_ = system_lister_state_create();
        // Matches the fake date of 2026-12-14, so the first turn does not see a new day and reset
        // the steps.
        sys_data_set(SYS_DATA_STEP_DATE, 20261214);
        turn();  // the first turn reports the start state (rotation, LED)
        f_.posts.clear();
        f_.leds.clear();
    }
    void TearDown() override {
        // The state goes while the fake device, the hooks and g are still valid; g is cleared only
        // once nothing points at the lambdas that use it.
        system_lister_state_destroy();
        qn_set_tick_source(nullptr);
        qn_sysdata::set_lister_services(nullptr);
        system_lister_clear_hooks();
        g = nullptr;
        settings_store::TearDown();
    }
    void turn() { qn_sysdata::system_lister_turn(state_); }
    // One turn per second for `seconds` seconds.
    void seconds(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // The clock moves before the turn, so seconds(30) ends with a turn at exactly 30
            // seconds. A plain turn() leaves the clock alone.
            f_.ms += 1000;
            turn();
        }
    }
    int32_t shutdown_posts(intptr_t kind) const {
        int32_t n = 0;
        // Each match adds 1, the value of a true comparison. Kind 1 is posted by power save and
        // kind 2 by the sleep timer.
        for (auto [code, first] : f_.posts) n += code == QN_MSG_SHUTDOWN_TIMER && first == kind;
        return n;
    }

    fake f_;
    qn_sysdata::services device_{};
    // Not owned through this pointer: system_lister_state_destroy frees the state, and a test that
    // replaces it must store the new one here before calling turn.
    system_lister_state* state_ = nullptr;
};

TEST_F(StateThread, BacklightGoesOffAfterItsIdleTimeAndInputRestartsIt) {
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_TIME, 30);
    seconds(29);
    sys_data_reset_idle();  // a touch at second 29
    // 58 seconds have passed by now, but only 29 since the touch, one short of the 30.
    seconds(29);
    EXPECT_EQ(f_.screen_offs, 0);
    seconds(1);
    EXPECT_EQ(f_.screen_offs, 1);
    seconds(29);
    EXPECT_EQ(f_.screen_offs, 1) << "the count starts again after the screen went off";
}

TEST_F(StateThread, PendingWorkHoldsTheBacklightCount) {
    struct row {
        const char* what;
        // A pointer to member lets each row name the flag it raises, so one loop can set and
        // restore any of them.
        int32_t fake::*field;
        int32_t value;
    } const rows[] = {
        {"Bluetooth operation", &fake::bt_busy, 1},
        {"Wi-Fi operation", &fake::wifi_busy, 1},
        {"library update", &fake::update_done, 0},
        {"online request", &fake::online_busy, 1},
    };
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_TIME, 30);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t before = f_.*r.field;
        f_.*r.field = r.value;
        seconds(40);
        EXPECT_EQ(f_.screen_offs, 0);
        f_.*r.field = before;
        seconds(29);  // counted from 0 again once the work is done
        EXPECT_EQ(f_.screen_offs, 0);
        // The row ends with 29 idle seconds, one short of switching off. Zero is written so that
        // each row starts from the same count.
        system_lister_set(SYSTEM_LISTER_BACKLIGHT_COUNT, 0);
    }
}

TEST_F(StateThread, PowerSavePostsOnceWithoutStandbyAndSleepsTheDeviceWithIt) {
    system_lister_set(SYSTEM_LISTER_POWERSAVE_ON, 1);
    system_lister_set(SYSTEM_LISTER_POWERSAVE_TIME, 300);
    system_lister_set(SYSTEM_LISTER_STANDBY_ON, 0);
    seconds(299);
    EXPECT_EQ(shutdown_posts(1), 0);
    seconds(1);
    EXPECT_EQ(shutdown_posts(1), 1);
    EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_COUNT), 0);
    // The post set the count back to 0, so the next one would be due only after another 300
    // seconds.
    seconds(10);
    EXPECT_EQ(shutdown_posts(1), 1);
    EXPECT_EQ(f_.sleeps, 0);

    // Playback holds it.
    f_.player_state = 0;
    // Well beyond the 300 seconds, so a count that ran on during playback would have posted again.
    seconds(400);
    EXPECT_EQ(shutdown_posts(1), 1);
    f_.player_state = 1;

    // With standby on the device sleeps instead, and its Bluetooth comes back after.
    system_lister_set(SYSTEM_LISTER_STANDBY_ON, 1);
    // Puts standby's own time out of reach of the 300 seconds, so the one sleep below belongs to
    // power save.
    system_lister_set(SYSTEM_LISTER_STANDBY_TIME, 100000);
    seconds(300);
    EXPECT_EQ(shutdown_posts(1), 1);
    EXPECT_EQ(f_.sleeps, 1);
    EXPECT_EQ(f_.bt_restarts, 1);
}

TEST_F(StateThread, StandbySleepsTheDeviceOnlyWithTheScreenOff) {
    seconds(120);
    EXPECT_EQ(f_.sleeps, 0) << "screen on";
    f_.screen_on = 0;
    // The 120 seconds with the screen on do not count towards the 60 of standby; the full time
    // runs from when it goes off.
    seconds(59);
    EXPECT_EQ(f_.sleeps, 0);
    seconds(1);
    EXPECT_EQ(f_.sleeps, 1);
    f_.ac_usb = 1;  // external power holds standby
    seconds(120);
    EXPECT_EQ(f_.sleeps, 1);
}

TEST_F(StateThread, SleepTimerPostsEveryTurnUntilItsCountIsWritten) {
    for (int32_t external : {0, 1}) {
        SCOPED_TRACE(external);
        // External power makes no difference to the sleep timer, so both passes expect the same
        // posts.
        f_.ac_charger = external;
        f_.posts.clear();
        system_lister_set(SYSTEM_LISTER_SLEEP_ON, 1);
        // Writing the time restarts the count, so the second pass does not inherit the second
        // counted at the end of the first.
        system_lister_set(SYSTEM_LISTER_SLEEP_TIME, 600);
        seconds(599);
        EXPECT_EQ(shutdown_posts(2), 0);
        seconds(1);
        // These two turns run without moving the clock. With the one at second 600 they make three
        // posts, since a due timer posts on each turn.
        turn();
        turn();
        EXPECT_EQ(shutdown_posts(2), 3);
        system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 0);
        seconds(1);
        EXPECT_EQ(shutdown_posts(2), 3);
    }
}

TEST_F(StateThread, BothTimersDueInOneTurnPostNothingThenTheSleepTimer) {
    f_.ac_charger = 1;
    system_lister_set(SYSTEM_LISTER_POWERSAVE_ON, 1);
    system_lister_set(SYSTEM_LISTER_POWERSAVE_TIME, 300);
    system_lister_set(SYSTEM_LISTER_SLEEP_ON, 1);
    system_lister_set(SYSTEM_LISTER_SLEEP_TIME, 300);
    seconds(300);
    // On turn 300 both timers are due and neither posts. The next turn, at the same clock value,
    // posts for the sleep timer alone.
    EXPECT_TRUE(f_.posts.empty());
    turn();
    ASSERT_EQ(f_.posts.size(), 1u);
    EXPECT_EQ(shutdown_posts(2), 1);
}

TEST_F(StateThread, LowBatteryNoticesAtFifteenTenAndFive) {
    struct row {
        int32_t level;
        std::vector<int32_t> notices;
    } const rows[] = {
        {16, {}}, {15, {0}}, {12, {}}, {10, {0}}, {7, {}}, {5, {0}},
        {0, {1}}, {0, {1}},  {0, {1}}, {0, {1}},  {0, {}}, {0, {1}},
    };
    // Each level is held for five seconds. A warning, message 0, comes once on reaching 15, 10 and
    // 5, and not at 12 or 7 in between. At level 0 message 1 comes instead and repeats, apart from
    // the fifth time.
    for (const row& r : rows) {
        SCOPED_TRACE(r.level);
        f_.level = r.level;
        f_.power_messages.clear();
        seconds(5);
        EXPECT_EQ(f_.power_messages, r.notices);
        EXPECT_EQ(param(SYSTEM_LISTER_BATTERY_LEVEL), r.level);
    }
    // A full battery rearms the warnings; with the screen off nothing is said.
    f_.level = 16;
    seconds(5);
    f_.screen_on = 0;
    f_.level = 4;
    f_.power_messages.clear();
    seconds(5);
    EXPECT_TRUE(f_.power_messages.empty());
    f_.screen_on = 1;
    seconds(5);
    // The warning was held back while the screen was off, not lost. Level 4 lies below all three
    // marks and still gives a single notice.
    EXPECT_EQ(f_.power_messages, std::vector<int32_t>{0});
}

TEST_F(StateThread, ChargeControlOnceForAWallChargerNeverOnADataLink) {
    struct row {
        int32_t usb_state;
        int32_t controls;
    } const rows[] = {{2, 1}, {0, 0}, {1, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.usb_state);
        f_.charge_controls = 0;
        f_.usb_state = r.usb_state;
        f_.charger = 1;
        seconds(4);
        // Nothing happens in the first four seconds after plugging in; the single call for state 2
        // falls within the next thirty.
        EXPECT_EQ(f_.charge_controls, 0);
        seconds(30);
        EXPECT_EQ(f_.charge_controls, r.controls);
        f_.charger = 0;
        // One turn without the charger lets the state see it go, so that the next row counts as a
        // new connection.
        seconds(1);
    }
}

TEST_F(StateThread, LedShowsTheSampleRateAndGoesOffWithinASecond) {
    sys_data_set(SYS_DATA_LED, 1);
    system_lister_sample_rate_changed(96000);
    seconds(1);
    ASSERT_FALSE(f_.leds.empty());
    EXPECT_EQ(f_.leds.back(), 3);
    sys_data_set(SYS_DATA_LED, 0);
    seconds(1);
    EXPECT_EQ(f_.leds.back(), 0);
    f_.leds.clear();
    f_.charger = 1;  // a charger shows its own colour, but the LED stays off
    seconds(1);
    // The whole list is compared: the turn made one LED call, and it was the off value.
    EXPECT_EQ(f_.leds, std::vector<int32_t>{0});
}

TEST_F(StateThread, AutomaticRotationReadsTheSensorEveryThirtyTurns) {
    sys_data_set(SYS_DATA_ROTATION, 2);
    turn();
    ASSERT_EQ(f_.posts.size(), 1u);
    EXPECT_EQ(f_.posts[0].first, QN_MSG_ROTATION);
    const int32_t reads = f_.orientation_reads;
    // The clock stands still here, so the interval is counted in turns: 60 turns give two reads.
    for (int i = 0; i < 60; ++i) turn();
    EXPECT_EQ(f_.orientation_reads - reads, 2);
    EXPECT_EQ(f_.posts.size(), 1u) << "the sensor answered the same";
    f_.orientation = 1;
    for (int i = 0; i < 30; ++i) turn();
    // Thirty turns hold exactly one read, and its changed answer adds one post to the first.
    EXPECT_EQ(f_.posts.size(), 2u);
}

TEST_F(StateThread, ANewDayResetsTheStepsAndRecordsTheDay) {
    sys_data_set(SYS_DATA_STEP_RECORD, 1);
    seconds(5);
    EXPECT_EQ(f_.step_resets, 0);
    f_.day = 15;
    f_.steps = 42;
    seconds(5);
    EXPECT_EQ(f_.step_resets, 1);
    // The date is packed as year, month and day digits: 2026 * 10000 + 12 * 100 + 15.
    EXPECT_EQ(sys_data_get(SYS_DATA_STEP_DATE), 20261215);
    ASSERT_FALSE(f_.step_rows.empty());
    EXPECT_EQ(f_.step_rows.back().first, u"2026-12-15");
    EXPECT_EQ(f_.step_rows.back().second, 42);
    // A library update puts the bookkeeping off.
    f_.update_done = 0;
    f_.day = 16;
    seconds(5);
    EXPECT_EQ(f_.step_resets, 1);
}

TEST_F(StateThread, StopWakesASleepingDeviceAndRestartsLeaveNoThread) {
    // system_lister_start creates its own state, so the hand-driven one goes first, before the
    // threads are counted.
    system_lister_state_destroy();
    qn_set_tick_source(nullptr);
    const qn_test::thread_set threads = qn_test::settled_threads();
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(system_lister_start(), nullptr);
        system_lister_stop();
        EXPECT_EQ(system_lister_state_get(), nullptr);
    }

    // Standby on a fake clock: the thread falls asleep in the device.
    qn_set_tick_source(fake_tick);
    // A plain field that the state thread reads, so it is written before that thread starts.
    f_.screen_on = 0;
    f_.use_real_sleep = 1;
    ASSERT_NE(system_lister_start(), nullptr);
    system_lister_set(SYSTEM_LISTER_STANDBY_TIME, 1);
    // Moves the fake clock one second per attempt until the thread reports itself asleep; with the
    // screen off and a standby time of 1 that takes few steps.
    qn_test::eventually([&] {
        if (f_.asleep) return true;
        f_.ms += 1000;  // only this thread writes the clock; the state thread reads it
        return false;
    }, qn_test::kGuard, std::chrono::milliseconds(10));
    ASSERT_EQ(f_.asleep, 1);
    system_lister_stop();
    // Stop returned only after the thread had left the sleep call, so it must have woken the
    // device itself.
    EXPECT_EQ(f_.asleep, 0);
    EXPECT_EQ(system_lister_state_get(), nullptr);

    EXPECT_TRUE(qn_test::no_more_threads(threads));
    state_ = system_lister_state_create();  // for the tear-down
}

}  // namespace
