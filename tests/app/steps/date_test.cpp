// The month picker's rows and offsets from today's date (a clock before the first year still
// gives one row), the month keys it asks the database for, and the snap after a slow release of
// a wheel.
#include <gtest/gtest.h>

#include <string>

#include "app/settings_dialogs/settings_dialogs.h"
#include "app/steps/steps.h"

namespace {

TEST(StepDate, RowsAndOffsetsFromTheDate) {
    struct row {
        int32_t year, month;
        int32_t year_rows, year_offset, month_offset;
    } rows[] = {
        {2018, 1, 1, 0, 0},
        {2026, 12, 9, 240, 330},
        {2017, 6, 1, 0, 150},  // before the first year: one row, never a negative offset
        {1970, 1, 1, 0, 0},
        {2100, 3, 53, 52 * 30, 60},  // the wheel ends at its 53rd year
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.year);
        qn_step_date_state s;
        qn_step_date_init(&s, r.year, r.month);
        EXPECT_EQ(s.year_rows, r.year_rows);
        EXPECT_EQ(s.year_offset, r.year_offset);
        EXPECT_EQ(s.month_offset, r.month_offset);
        EXPECT_EQ(s.month_rows, 12);
        EXPECT_EQ(s.row_height, 30);
        EXPECT_EQ(s.confirmed, 0);
    }
}

TEST(StepDate, MonthKeys) {
    qn_step_date_state s;
    qn_step_date_init(&s, 2026, 3);
    char16_t key[32];
    qn_step_month_key(&s, key, 32);
    EXPECT_EQ(std::u16string(key), u"step\\2026-03");
    s.year_offset = 0;
    s.month_offset = 11 * 30;
    qn_step_month_key(&s, key, 32);
    EXPECT_EQ(std::u16string(key), u"step\\2018-12");
    qn_step_month_key(&s, key, 6);
    EXPECT_EQ(std::u16string(key), u"step\\");
}

TEST(StepDate, SnapDistancesAfterASlowRelease) {
    // The wheel scrolls by minus the answer: forward settles on the next row, back on this one.
    struct row {
        int32_t offset, down_offset, moved;
    } rows[] = {
        {45, 30, 15},   // moved on: to 60
        {45, 60, -15},  // moved back: to 30
        {59, 59, 1},    // not moved back counts as forward
        {60, 30, 0},    // on a boundary
        {0, 0, 0},
        {1, 40, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.offset);
        const int32_t delta = qn_wheel_snap_delta(-30, 12, r.offset >= r.down_offset, r.offset);
        EXPECT_EQ(-delta, r.moved);
    }
}

}  // namespace
