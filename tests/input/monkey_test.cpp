/*
 * Drives the random-touch monkey with hand-made events and a fake clock, and checks when it
 * starts, when it stops and what it puts out. Its state outlives a test, so the fixture's `stop`
 * runs both before and after each one. Time moves only where the code raises `g_now`, which makes
 * the waits exact. Events are changed in place: a tick handed in may come back as a touch.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "quarn/host/host.h"
#include "quarn/input/input.h"

namespace {

uint32_t g_now = 100000;
uint32_t fake_tick() { return g_now; }

wmt_event touch_end(int32_t x, int32_t y) { return {WMT_EV_TOUCH_END, g_now, x, y, {0, 0, 0}, nullptr}; }

class Monkey : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_tick);
        qn_monkey_set_area(300, 0, 340, 20);
        stop();
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // Needs the fake clock still installed, as ending a running monkey depends on `g_now`
        // having moved on.
        stop();
        log = ::testing::internal::GetCapturedStdout();
        qn_set_tick_source(nullptr);
    }
    void tap(int32_t x, int32_t y) {
        wmt_event e = touch_end(x, y);
        // Stop is checked first, so the fifth tap, which starts the monkey in the call below, is
        // not also taken as a tap to stop it.
        qn_monkey_check_stop(&e);
        qn_monkey_check_start(&e);
    }
    void stop() {
        if (!qn_monkey_is_active()) {
            tap(0, 400);  // resets the count
            return;
        }
        // Well past the 2000 ticks during which a running monkey ignores a tap.
        g_now += 5000;
        tap(310, 10);
    }
    std::string log;
};

TEST_F(Monkey, FiveTapsInsideStartItAndATapOutsideResetsTheCount) {
    for (int i = 0; i < 4; ++i) tap(310, 10);
    tap(100, 100);
    // Eight inside taps by now but no start: the outside one cleared the first four.
    for (int i = 0; i < 4; ++i) tap(320, 5);
    EXPECT_FALSE(qn_monkey_is_active());
    tap(320, 5);
    EXPECT_TRUE(qn_monkey_is_active());
    g_now += 1999;
    tap(320, 5);  // too soon to stop
    EXPECT_TRUE(qn_monkey_is_active());
    // 1999 + 1 = 2000 ticks, counted from the start; the refused tap did not begin the wait again.
    g_now += 1;
    tap(320, 5);
    EXPECT_FALSE(qn_monkey_is_active());
}

// Taps made through the host window, each polled into a fresh record as the activity loop does:
// the touch ends carry where they were, so five on the area start random touches.
TEST_F(Monkey, FiveTapsThroughTheHostStartIt) {
    ASSERT_TRUE(qn_host_is_null());
    qn_null_host_clear();
    qn_null_host_set_client_size(360, 480);
    ASSERT_EQ(qn_window_init(360, 480), 0);
    for (int i = 0; i < 5; ++i) {
        qn_null_host_push_mouse(QN_WM_LBUTTONDOWN, 320, 10);
        qn_null_host_push_mouse(QN_WM_LBUTTONUP, 320, 10);
        // Button down and up give two touches; ticks and failed polls use up the 100 too, so a
        // lost event cannot hang the test.
        for (int touches = 0, polls = 0; touches < 2 && polls < 100; ++polls) {
            wmt_event e{};
            if (qn_display_poll_event(&e) != 0 || e.type == WMT_EV_TICK) continue;
            qn_monkey_check_stop(&e);
            qn_monkey_check_start(&e);
            ++touches;
        }
    }
    EXPECT_TRUE(qn_monkey_is_active());
    qn_window_done();
}

TEST_F(Monkey, TicksBecomeScriptedGesturesInsideTheScreen) {
    std::srand(7);
    for (int i = 0; i < 5; ++i) tap(310, 10);
    ASSERT_TRUE(qn_monkey_is_active());
    int touches = 0, ends = 0;
    for (int turn = 0; turn < 4000; ++turn) {
        g_now += 7;
        wmt_event e = {WMT_EV_TICK, g_now, 0, 0, {0, 0, 0}, nullptr};
        qn_monkey_check_stop(&e);
        qn_monkey_check_start(&e);
        // Still a tick: no scripted touch came this turn.
        if (e.type == WMT_EV_TICK) continue;
        ASSERT_TRUE(e.type == WMT_EV_TOUCH || e.type == WMT_EV_TOUCH_END);
        ASSERT_GE(e.x, 0);
        ASSERT_LE(e.x, 359);
        ASSERT_GE(e.y, 0);
        ASSERT_LE(e.y, 479);
        EXPECT_EQ(e.time, g_now);
        if (e.type == WMT_EV_TOUCH) ++touches;
        else ++ends;
    }
    EXPECT_GT(ends, 5);
    EXPECT_GT(touches, ends);
}

TEST_F(Monkey, EveryGestureIsLoggedAsATapOrASlide) {
    std::srand(3);
    for (int i = 0; i < 5; ++i) tap(310, 10);
    for (int turn = 0; turn < 3000; ++turn) {
        g_now += 5;
        wmt_event e = {WMT_EV_TICK, g_now, 0, 0, {0, 0, 0}, nullptr};
        qn_monkey_check_start(&e);
    }
    stop();
    // Taking the output ends the capture, so another must begin for TearDown to take.
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    EXPECT_NE(out.find("(GUI:D)MONKEY: "), std::string::npos);
    bool tap_seen = out.find("MONKEY: Tap\n") != std::string::npos;
    bool slide_seen = out.find("MONKEY: Slip ") != std::string::npos;
    EXPECT_TRUE(tap_seen || slide_seen);
    EXPECT_NE(out.find("WMT_EV_TOUCH x:"), std::string::npos);
    EXPECT_NE(out.find("WMT_EV_TOUCH_END time:"), std::string::npos);
}

}  // namespace
