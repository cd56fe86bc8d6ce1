// The touch translator and the gesture detector: slop, click, long press on the tick, drags,
// and the release velocity fitted over the last 200 ms.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

int32_t collect(void* user, wmt_event* e) {
    static_cast<std::vector<wmt_event>*>(user)->push_back(*e);
    return 0;
}

class Gestures : public ::testing::Test {
protected:
    void SetUp() override {
        t = wmt_translator_create();
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override { wmt_translator_destroy(t); }

    int32_t raw(int32_t type, uint32_t time, int32_t x = 0, int32_t y = 0, int32_t w4 = 0) {
        wmt_event e{};
        e.type = type;
        e.time = time;
        e.x = x;
        e.y = y;
        e.v[0] = w4;
        return wmt_gesture_feed(t, &e, collect, &out);
    }
    int32_t touch(uint32_t time, int32_t x, int32_t y, int32_t w4 = 0) {
        return raw(WMT_EV_TOUCH, time, x, y, w4);
    }
    // The touch end carries the position of the press or move before it.
    int32_t release(uint32_t time) {
        return raw(WMT_EV_TOUCH_END, time, t->last_touch.x, t->last_touch.y, t->last_touch.v[0]);
    }
    int32_t tick(uint32_t time) { return raw(WMT_EV_TICK, time); }
    std::vector<int32_t> types() const {
        std::vector<int32_t> r;
        for (const auto& e : out) r.push_back(e.type);
        return r;
    }
    const wmt_event& last() const { return out.back(); }

    wmt_translator* t = nullptr;
    std::vector<wmt_event> out;
};

TEST_F(Gestures, TapGivesDownUpAndClick) {
    EXPECT_EQ(touch(1000, 50, 60, 3), 0);
    EXPECT_EQ(touch(1010, 51, 61, 3), 0);  // inside the slop: a move, no drag
    EXPECT_EQ(release(1100), 0);
    EXPECT_EQ(types(), (std::vector<int32_t>{WMT_EV_ACTION_DOWN, WMT_EV_ACTION_MOVE,
                                             WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}));
    EXPECT_EQ(last().time, 1100u);
    EXPECT_EQ(last().x, 50);
    EXPECT_EQ(last().y, 60);
    EXPECT_EQ(last().v[0], 3);
    EXPECT_EQ(out[2].x, 51);  // the up is a copy of the raw touch end
}

TEST_F(Gestures, SlopCircleOfSquaredRadius18) {
    touch(0, 100, 100);
    out.clear();
    touch(10, 103, 103);  // squared distance 18: still a tap
    EXPECT_EQ(types(), (std::vector<int32_t>{WMT_EV_ACTION_MOVE}));
    out.clear();
    touch(20, 103, 104);  // 25: a drag of the whole distance from the down position
    ASSERT_EQ(types(), (std::vector<int32_t>{WMT_EV_ACTION_MOVE, WMT_EV_GESTURE_DRAG}));
    EXPECT_EQ(last().x, 3);
    EXPECT_EQ(last().y, 4);
    out.clear();
    touch(30, 110, 100);  // then steps since the last report
    EXPECT_EQ(last().x, 7);
    EXPECT_EQ(last().y, -4);
    out.clear();
    EXPECT_EQ(touch(40, 110, 100), -1);  // an unchanged position produces nothing at all
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(touch(50, 110, 100, 1), 0);  // word 4 counts as a change
}

TEST_F(Gestures, LongPressFiresOnTheTickAndSwallowsThePress) {
    touch(1000, 10, 10);
    tick(1399);
    EXPECT_EQ(types().back(), WMT_EV_TICK);
    out.clear();
    tick(1400);
    ASSERT_EQ(types(), (std::vector<int32_t>{WMT_EV_TICK, WMT_EV_GESTURE_LONG_PRESS}));
    EXPECT_EQ(last().time, 1400u);
    EXPECT_EQ(last().x, 10);
    out.clear();
    touch(1450, 60, 60);  // far beyond the slop: no drag after a long press
    tick(2000);           // and no second long press
    release(2100);        // neither click nor fling
    EXPECT_EQ(types(), (std::vector<int32_t>{WMT_EV_ACTION_MOVE, WMT_EV_TICK, WMT_EV_ACTION_UP}));
}

TEST_F(Gestures, LeavingTheSlopDisarmsTheLongPress) {
    touch(0, 10, 10);
    touch(100, 40, 10);
    out.clear();
    tick(600);
    EXPECT_EQ(types(), (std::vector<int32_t>{WMT_EV_TICK}));
}

TEST_F(Gestures, FlingVelocityFromTheLast200Ms) {
    struct fling_case {
        const char* what;
        std::vector<std::array<int32_t, 3>> moves;  // time, x, y after a down at (100,100) at 0
        float vx, vy;
    } cases[] = {
        {"two samples: the slope of their line", {{100, 100, 150}}, 0.0f, 500.0f},
        {"only the newest within 200 ms", {{300, 160, 100}}, 0.0f, 0.0f},
        {"steady motion",
         {{10, 110, 100}, {20, 120, 100}, {30, 130, 100}, {40, 140, 100}},
         1000.0f,
         0.0f},
    };
    for (const auto& c : cases) {
        out.clear();
        touch(0, 100, 100);
        for (const auto& m : c.moves) touch(uint32_t(m[0]), m[1], m[2]);
        release(1000);
        ASSERT_EQ(last().type, WMT_EV_GESTURE_FLING) << c.what;
        EXPECT_EQ(last().x, 100);
        EXPECT_EQ(last().y, 100);
        EXPECT_NEAR(wmt_event_float(last().v[0]), c.vx, 0.5f) << c.what;
        EXPECT_NEAR(wmt_event_float(last().v[1]), c.vy, 0.5f) << c.what;
    }
}

TEST_F(Gestures, RestingFingerCountsBackFromTheLastRealMove) {
    touch(0, 0, 0);
    for (int i = 1; i <= 10; ++i) touch(uint32_t(i * 10), 0, i * 10);  // 1000 px/s
    touch(500, 0, 100);                                                // rests: dropped
    release(700);
    ASSERT_EQ(last().type, WMT_EV_GESTURE_FLING);
    EXPECT_NEAR(wmt_event_float(last().v[1]), 1000.0f, 1.0f);
}

TEST_F(Gestures, RingKeepsTheNewestTwentySamples) {
    touch(0, 0, 0);
    for (int i = 1; i <= 30; ++i) touch(uint32_t(i * 5), 0, i * i);  // accelerating
    EXPECT_EQ(t->detector->count, 20);
    release(200);
    EXPECT_EQ(t->detector->degree, 2);
    // y = (t/5)^2 with t in ms: dy/dt at the newest sample (t = 150 ms) is 2*30/5 px/ms.
    EXPECT_NEAR(wmt_event_float(last().v[1]), 12000.0f, 20.0f);
}

TEST_F(Gestures, TouchEndWithoutPressStartsOne) {
    EXPECT_EQ(raw(WMT_EV_TOUCH_END, 5, 7, 8), 0);
    EXPECT_EQ(types(), (std::vector<int32_t>{WMT_EV_ACTION_DOWN}));
    EXPECT_EQ(t->pressed, 1);
    EXPECT_EQ(raw(42, 6), -1);  // an unknown raw type
    EXPECT_EQ(wmt_gesture_feed(nullptr, &out[0], collect, &out), -1);
}

TEST(LeastSquares, ExactLineAndDegenerateFit) {
    const float t[] = {0.0f, -0.01f, -0.02f};
    const float v[] = {30.0f, 20.0f, 10.0f};
    float c[3] = {};
    ASSERT_EQ(wmt_least_squares(t, v, 3, 2, c), 0);
    EXPECT_NEAR(c[0], 30.0f, 0.01f);
    EXPECT_NEAR(c[1], 1000.0f, 0.5f);
    const float same_time[] = {0.0f, 0.0f};
    EXPECT_EQ(wmt_least_squares(same_time, v, 2, 2, c), -1);
}

}  // namespace
