// A scripted "settle" waits for the screen to rest. A frame that changes a pixel outside the
// ambient rectangle (the playing icon's), or a frame shown again unchanged, holds it until its
// guard; a frame changed only inside that rectangle does not. Nor does it end while the loop still
// has a change to draw or a worker a result to hand it, however long the last frame is past. The
// clock is the test's own, so the verdict does not depend on how fast the machine is.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/scripted_window.h"

namespace {

uint32_t g_now = 1000;
uint32_t fake_tick() { return g_now; }

constexpr uint32_t kSettleMs = 200, kGuardMs = 2000, kFrameMs = 50;
constexpr int32_t kIcon[4] = {300, 40, 24, 24};

struct settle_case {
    const char* what;
    int32_t x, y;      // the pixel each frame writes
    bool changes;      // a new colour each frame, else the same one
    bool holds;        // the settle runs to its guard
};

std::string settle_then_tap() {
    return "settle " + std::to_string(kSettleMs) + " " + std::to_string(kGuardMs) +
           "\ntap 20 300\n";
}

// Frames every kFrameMs, each writing one pixel, until the tap queued behind the settle comes
// in; the ms from the first frame to the tap.
uint32_t ms_until_tap(const settle_case& c) {
    // The clock runs on from the case before, as a program's clock would.
    qn_test::scripted_window window("settle", settle_then_tap(), fake_tick);
    EXPECT_TRUE(window.started());
    qn_window_set_ambient_rect(kIcon[0], kIcon[1], kIcon[2], kIcon[3]);
    const uint32_t start = g_now;
    uint32_t arrived = UINT32_MAX;
    for (uint32_t colour = 1; arrived == UINT32_MAX && g_now - start <= 2 * kGuardMs; ++colour) {
        g_now += kFrameMs;
        uint32_t pixel = 0xFF000000u | (c.changes ? colour : 1u);
        qn_blit_rect rect = {c.x, c.y, 1, 1, &pixel, 0, 4, 0};
        qn_display_flush(0, 1, &rect);
        wmt_event ev{};
        for (int i = 0; i < 4; ++i) {
            if (qn_display_poll_event(&ev) == 0 && ev.type == WMT_EV_TOUCH) arrived = g_now - start;
        }
    }
    return arrived;
}

TEST(ScriptSettle, OnlyChangesOutsideTheAmbientRectangleHoldIt) {
    const settle_case cases[] = {
        {"a pixel of the list changing", 20, 300, true, true},
        {"the playing icon changing", kIcon[0] + 5, kIcon[1] + 5, true, false},
        {"the same frame shown again", 20, 300, false, true},
    };
    for (const settle_case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t ms = ms_until_tap(c);
        ASSERT_NE(ms, UINT32_MAX) << "the tap never came";
        if (c.holds) {
            EXPECT_GE(ms, kGuardMs);
        } else {
            EXPECT_LT(ms, kSettleMs + 3 * kFrameMs);
        }
    }
}

bool g_work_waiting = false;
uint32_t advisor(uint32_t until_tick) { return g_work_waiting ? 0 : until_tick + 100; }

// A change logged but not yet drawn (a view closed, its region queued), or work under way on
// another thread whose result will change the screen (a list's rows being read), when the loop
// comes to the settle long after the last frame: the settle waits until it is drawn and rested.
TEST(ScriptSettle, AChangeStillComingHoldsIt) {
    struct {
        const char* what;
        void (*set)(bool coming);
    } const cases[] = {
        {"a change waiting to be drawn", [](bool coming) { g_work_waiting = coming; }},
        {"a worker's result still to come",
         [](bool coming) { coming ? qn_window_work_begin() : qn_window_work_end(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qn_test::scripted_window window("settle_busy", settle_then_tap(), fake_tick);
        ASSERT_TRUE(window.started());
        qn_window_set_idle_hook(advisor);
        auto tap_in = [](int polls) {
            wmt_event ev{};
            for (int i = 0; i < polls; ++i)
                if (qn_display_poll_event(&ev) == 0 && ev.type == WMT_EV_TOUCH) return true;
            return false;
        };
        c.set(true);
        g_now += 10 * kSettleMs;  // long past any frame and any input
        EXPECT_FALSE(tap_in(8)) << "the settle ended with a change still to come";
        // The change drawn: a frame, then rest.
        c.set(false);
        uint32_t pixel = 0xFF00FF00u;
        qn_blit_rect rect = {20, 300, 1, 1, &pixel, 0, 4, 0};
        qn_display_flush(0, 1, &rect);
        g_now += kFrameMs;
        EXPECT_FALSE(tap_in(4)) << "the settle ended right after the frame";
        g_now += 2 * kSettleMs;
        EXPECT_TRUE(tap_in(8)) << "the settle did not end once the screen rested";
        qn_window_set_idle_hook(nullptr);
    }
}

}  // namespace
