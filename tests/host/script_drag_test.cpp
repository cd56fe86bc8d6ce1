// A scripted drag moves at the speed it names however late a busy loop takes its steps: each
// move and the release carry the time the drag planned for it (a finger's speed does not depend
// on the machine's load). The clock is the test's own, and the loop comes round only every
// 200 ms, four times the drag's whole length. A tap's release likewise keeps its time, and comes
// before the tick a late loop owes, which would otherwise find the press held past a long
// press's time.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/scripted_window.h"

namespace {

uint32_t g_now = 5000;
uint32_t fake_tick() { return g_now; }

struct touch {
    int32_t type;
    uint32_t time;
    int32_t x;
};

TEST(ScriptDrag, MovesCarryThePlannedTimesWhenTheLoopIsLate) {
    std::vector<touch> touches;
    {
        qn_test::scripted_window window("drag", "drag 100 300 0 300 50 5\n", fake_tick);
        ASSERT_TRUE(window.started());
        for (int turn = 0;
             turn < 40 && (touches.empty() || touches.back().type != WMT_EV_TOUCH_END); ++turn) {
            g_now += 200;
            // One turn of the loop: what is due now, then on to its next (late) turn.
            for (int i = 0; i < 4; ++i) {
                wmt_event ev{};
                if (qn_display_poll_event(&ev) == 0 &&
                    (ev.type == WMT_EV_TOUCH || ev.type == WMT_EV_TOUCH_END))
                    touches.push_back({ev.type, ev.time, ev.x});
            }
        }
    }

    ASSERT_EQ(touches.size(), 7u);  // the press, five moves, the release
    const uint32_t pressed = touches[0].time;
    for (size_t i = 0; i < touches.size(); ++i) {
        SCOPED_TRACE(i);
        const uint32_t step = uint32_t(i < 6 ? i : 5);
        EXPECT_EQ(touches[i].time - pressed, step * 10) << "not at the drag's own pace";
        EXPECT_EQ(touches[i].x, 100 - int32_t(step) * 20);
    }
    EXPECT_EQ(touches.back().type, WMT_EV_TOUCH_END);
}

TEST(ScriptDrag, ATapsReleaseComesBeforeTheTickOfALateLoop) {
    std::vector<touch> events;  // touches and ticks, in the order the loop gets them
    {
        qn_test::scripted_window window("tap", "tap 100 300\n", fake_tick);
        ASSERT_TRUE(window.started());
        for (int turn = 0;
             turn < 40 && (events.empty() || events.back().type != WMT_EV_TOUCH_END); ++turn) {
            g_now += 600;  // later than a long press's 400 ms
            for (int i = 0; i < 4; ++i) {
                wmt_event ev{};
                if (qn_display_poll_event(&ev) == 0 &&
                    (ev.type == WMT_EV_TOUCH || ev.type == WMT_EV_TOUCH_END ||
                     ev.type == WMT_EV_TICK))
                    events.push_back({ev.type, ev.time, ev.x});
            }
        }
    }
    size_t press = 0;
    while (press < events.size() && events[press].type != WMT_EV_TOUCH) ++press;
    ASSERT_LT(press + 1, events.size());
    EXPECT_EQ(events[press + 1].type, WMT_EV_TOUCH_END) << "a tick came between press and release";
    EXPECT_EQ(events[press + 1].time - events[press].time, 80u);
}

}  // namespace
