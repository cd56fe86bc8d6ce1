// The scroller: the spline table, the fling model's durations and distances, timed scrolls,
// clamped flings, the flywheel, snapped flings and the snap offset.
#include <gtest/gtest.h>

#include <cmath>

#include "quarn/graphics/graphics.h"

namespace {

class Scroller : public ::testing::Test {
protected:
    void SetUp() override {
        wmt_easing_init();
        s = wmt_scroller_create();
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override { wmt_scroller_destroy(s); }
    wmt_fling_params fling(uint32_t time, int32_t y, float vy, int32_t min_y = -1000000,
                           int32_t max_y = 1000000) {
        return {time, 0, y, 0, 0, min_y, max_y, 0.0f, vy};
    }
    wmt_scroller* s = nullptr;
};

TEST_F(Scroller, SplineTableRows) {
    const float* t = wmt_easing_table();
    struct row {
        int index;
        float value, tolerance;
    } rows[] = {{0, 0.0000229f, 0.000001f}, {10, 0.2740f, 0.0001f}, {25, 0.5838f, 0.0001f},
                {50, 0.8584f, 0.0001f},     {90, 0.9958f, 0.0001f}, {99, 0.99996f, 0.00001f},
                {100, 1.0f, 0.0f}};
    for (const auto& r : rows) EXPECT_NEAR(t[r.index], r.value, r.tolerance) << r.index;
    EXPECT_FLOAT_EQ(wmt_viscous_fluid(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(s->deceleration, 926.6107f);
    EXPECT_NEAR(s->physical_coeff, 51890.2f, 0.1f);
}

TEST_F(Scroller, FlingDurationsAndDistances) {
    struct fling_case {
        float speed;
        int32_t duration;
        int32_t distance;
    } cases[] = {{1000, 555, 194}, {3000, 1246, 1309}, {200, 169, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(wmt_fling_duration(s, c.speed), c.duration) << c.speed;
        EXPECT_EQ(wmt_fling_duration(s, -c.speed), c.duration) << c.speed;
        auto p = fling(0, 0, c.speed);
        wmt_scroller_fling(s, &p);
        EXPECT_EQ(s->duration, c.duration) << c.speed;
        EXPECT_EQ(s->final_y, c.distance) << c.speed;
        EXPECT_EQ(s->final_x, 0);
        EXPECT_EQ(s->distance, int32_t(wmt_fling_distance(s, c.speed))) << c.speed;  // truncated
        s->finished = 1;  // a fresh fling each time, without the flywheel
    }
}

TEST_F(Scroller, TimedScrollEasesAndFinishes) {
    wmt_scroller_start(s, 1000, 0, 50, 0, 100, 300);
    EXPECT_EQ(wmt_scroller_finished(s), 0);
    EXPECT_EQ(wmt_scroller_step(s, 1150), 0);
    EXPECT_EQ(wmt_scroller_cur_y(s), 50 + wmt_nearest(wmt_viscous_fluid(0.5f) * 100.0f));
    EXPECT_GT(wmt_scroller_cur_y(s), 100);     // eased: more than half the way at half the time
    EXPECT_EQ(wmt_scroller_step(s, 1300), 0);  // reaches the end: answers 0 with the final
    EXPECT_EQ(wmt_scroller_cur_y(s), 150);
    EXPECT_EQ(wmt_scroller_finished(s), 1);
    EXPECT_EQ(wmt_scroller_step(s, 1310), 1);

    wmt_scroller_start(s, 0, 0, 0, 10, 10, 0);  // a duration of 0 lands at the end at once
    EXPECT_EQ(wmt_scroller_step(s, 0), 0);
    EXPECT_EQ(wmt_scroller_cur_x(s), 10);
}

TEST_F(Scroller, FlingIsClampedToItsBounds) {
    auto p = fling(0, 100, 3000, 0, 400);
    wmt_scroller_fling(s, &p);
    EXPECT_EQ(s->final_y, 400);
    int32_t last = 100, steps = 0;
    for (uint32_t t = 16; !wmt_scroller_finished(s); t += 16, ++steps) {
        wmt_scroller_step(s, t);
        EXPECT_GE(wmt_scroller_cur_y(s), last);
        EXPECT_LE(wmt_scroller_cur_y(s), 400);
        last = wmt_scroller_cur_y(s);
    }
    EXPECT_EQ(last, 400);
    EXPECT_LT(steps * 16, s->duration);  // finished on reaching the bound, before the duration
    EXPECT_EQ(wmt_scroller_step(s, 5000), 1);

    wmt_scroller_abort(s);
    EXPECT_EQ(wmt_scroller_cur_y(s), 400);
}

TEST_F(Scroller, FlywheelAddsTheRunningSpeedOnlySameWay) {
    auto first = fling(0, 0, 1000);
    wmt_scroller_fling(s, &first);
    wmt_scroller_step(s, 50);
    auto again = fling(50, wmt_scroller_cur_y(s), 1000);
    wmt_scroller_fling(s, &again);
    EXPECT_GT(s->velocity, 1000.0f);

    s->finished = 1;
    wmt_scroller_fling(s, &first);
    wmt_scroller_step(s, 50);
    auto back = fling(50, wmt_scroller_cur_y(s), -1000);
    wmt_scroller_fling(s, &back);
    EXPECT_FLOAT_EQ(s->velocity, 1000.0f);
}

TEST_F(Scroller, SnapFlingEndsOnAPage) {
    struct snap_case {
        int32_t y;
        float vy;
        int32_t min_y, max_y;
        int32_t expected;
    } cases[] = {
        {0, -3000, -30, 0, -100},    // ends at -30, moving down: the page below
        {-60, 3000, -1000, -30, 0},  // ends at -30, moving up: the page above
        {0, -3000, -100, 0, -100},   // exactly on a page: no open interval holds it
        {0, -3000, -130, 0, -200},  {-300, 3000, -1000, -130, -100},
    };
    for (const auto& c : cases) {
        s->finished = 1;
        auto p = fling(0, c.y, c.vy, c.min_y, c.max_y);
        wmt_scroller_fling_snap(s, &p, -100, 3);
        EXPECT_EQ(s->final_y, c.expected) << c.y << " " << c.vy;
    }
}

TEST(SnapOffset, ThresholdByDirectionAndFraction) {
    const int32_t pos[] = {0, 360, 720};
    EXPECT_EQ(wmt_snap_offset(1, 1, 1, 3, pos), 359);
    EXPECT_EQ(wmt_snap_offset(0, 1, 1, 3, pos), -1);
    EXPECT_EQ(wmt_snap_offset(1, 100, 500, 3, pos), 220);    // threshold 395
    EXPECT_EQ(wmt_snap_offset(-1, 100, 500, 3, pos), -140);  // threshold 684
    EXPECT_EQ(wmt_snap_offset(1, 512, 720, 3, pos), 0);      // in no gap
    EXPECT_EQ(wmt_snap_offset(1, 512, -5, 3, pos), 0);
}

TEST_F(Scroller, FlingDirectionPerAxis) {
    int32_t dx = 9, dy = 9;
    EXPECT_EQ(wmt_scroller_fling_direction(s, &dx, &dy), -1);  // not a fling
    auto p = fling(0, 0, 1000, -1000, 300);                    // ends at 194, past the midpoint 150
    p.min_x = -100;  // x stays at its start, short of the midpoint -50
    p.max_x = 100;
    wmt_scroller_fling(s, &p);
    EXPECT_EQ(wmt_scroller_fling_direction(s, &dx, &dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 1);
    s->finished = 1;
    p = fling(0, 0, 1000, -1000, 1000);  // short of the midpoint 500: back to the start
    wmt_scroller_fling(s, &p);
    wmt_scroller_fling_direction(s, &dx, &dy);
    EXPECT_EQ(dy, 0);
}

TEST(ScrollerMath, NearestAndSign) {
    EXPECT_EQ(wmt_nearest(2.5), 3);
    EXPECT_EQ(wmt_nearest(-2.5), -3);
    EXPECT_EQ(wmt_nearest(-2.4), -2);
    EXPECT_EQ(wmt_sign(-0.5f), -1);
    EXPECT_EQ(wmt_sign(0.0f), 0);
    EXPECT_EQ(wmt_sign(3.0f), 1);
}

}  // namespace
