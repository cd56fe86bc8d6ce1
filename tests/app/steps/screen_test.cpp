// The step screen over the staged theme: the device's count and the warning icon by the standby
// setting, the tap on the warning, the refresh timer named by the screen record, the reset and
// month dialogs, and the history list of a fixture step table.
#include <gtest/gtest.h>

#include <string>

#include "app/settings/settings.h"
#include "app/settings_dialogs/settings_dialogs.h"
#include "app/steps/steps.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "musicdb/musicdb.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"

namespace {

using namespace page_test;

// Opens the step page on the activity of PageTest and clicks its pictures by calling their
// handlers, so no position or visibility is taken into account.
class StepScreen : public PageTest {
protected:
    qn_step_screen* open() {
        ::testing::internal::CaptureStdout();
        qn_step_screen* s = qn_step_create(a, "orlo_step");
        ::testing::internal::GetCapturedStdout();
        return s;
    }
    qn_view* view(const char* name, const char* kind) { return qn_layout_find_view(a->layout, name, kind); }
    void click(const char* name) {
        qn_view* v = view(name, QN_LAYOUT_KIND_IMAGEVIEW);
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->gestures.click, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        // The scene view is looked up at the time of the click, so the page has to be open.
        v->gestures.click(v, qn_activity_find_view(a, "vg_step_orlo"), &e);
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(StepScreen, CountWarningAndTimerFollowTheDeviceAndStandby) {
    sys_data_set(SYS_DATA_STANDBY, 1);
    qn_step_screen* s = open();
    ASSERT_NE(s, nullptr);
    auto* count = reinterpret_cast<qn_textview*>(view("step_tv_step", QN_LAYOUT_KIND_TEXTVIEW));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(narrow(count->get_text(count)), "16988");
    qn_view* warning = view("step_iv_warning", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->hidden, 0);
    EXPECT_TRUE(qn_test::matches_reference("step_screen_standby", frame({"vg_step_orlo", "vg_topbar"}).data(), 360, 480, 360));
    click("step_iv_warning");
    EXPECT_TRUE(dialog_open("step_standby_warning"));
    // The refresh timer carries the whole record address as its id.
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(s)), 1);
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_step_orlo");
    ::testing::internal::GetCapturedStdout();
    // s serves only as a number here: the page is closed and its record is not read again.
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(s)), 0);

    // The warning from the first half has to be gone, or the check below that no warning opens
    // would find the old one.
    qn_touch_dialog_remove("step_standby_warning");
    sys_data_set(SYS_DATA_STANDBY, 0);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(view("step_iv_warning", QN_LAYOUT_KIND_IMAGEVIEW)->hidden, 1);
    // The handler is called although the icon is hidden, which shows that hiding the icon is not
    // all that keeps the warning away.
    click("step_iv_warning");
    EXPECT_FALSE(dialog_open("step_standby_warning"));
    click("step_iv_reset");
    EXPECT_TRUE(dialog_open("step_reset"));
}

// The page closes by its back arrow, and when let go resting at the far end of its sideways
// range; let go short of it, it stays.
TEST_F(StepScreen, BackAndReleaseAtTheEndCloseThePage) {
    ASSERT_NE(open(), nullptr);
    click("step_iv_back");
    // The click only schedules the close; the page goes when the scheduled work runs.
    run_scheduled_close();
    EXPECT_EQ(qn_activity_find_view(a, "vg_step_orlo"), nullptr);

    for (const bool at_end : {false, true}) {
        ASSERT_NE(open(), nullptr);
        wmt_view* layer = qn_activity_find_view(a, "vg_step_orlo");
        qn_view* root = view("vg_step_orlo", QN_LAYOUT_KIND_VIEWGROUP);
        ASSERT_TRUE(layer && root && root->gestures.scroll_end);
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, layer, &min, &max);
        ASSERT_GT(max, 0) << "the page is swiped aside to the right";
        // A quarter of the way is short of the end: with a range up to 360 that is 90. Only the x
        // is applied, so the zeros for the rest do not shrink the page.
        const wmt_rect to = {at_end ? max : max / 4, 0, 0, 0};
        wmt_view_set_geometry(layer, &to, 0, WMT_GEOM_X);
        wmt_event e{};
        e.type = WMT_EV_ACTION_UP;  // the finger lifts
        quiet([&] { root->gestures.scroll_end(root, layer, &e); });
        run_scheduled_close();
        EXPECT_EQ(qn_activity_find_view(a, "vg_step_orlo") == nullptr, at_end) << at_end;
        // After the short release the page is still open and has to go before the next pass opens
        // it anew; after the other one it is already closed.
        quiet([&] { qn_activity_close_view(a, "vg_step_orlo"); });
    }
}

TEST_F(StepScreen, OpensFromTheSettingsPageByName) {
    qn_steps_install();
    ::testing::internal::CaptureStdout();
    qn_settings_open(a, "orlo_step");
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(qn_activity_find_view(a, "vg_step_orlo"), nullptr);
    // Takes the name back out, so that the registration does not reach into other tests.
    qn_settings_register_screen("orlo_step", nullptr);
}

std::tm in_2026() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so this is March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    return t;
}

TEST_F(StepScreen, AnEmptyMonthIsRefusedAndTheHistoryListsTheFixtureTable) {
    ::testing::internal::CaptureStdout();
    qn_music_db_init("MEMORY", 1024, "a:\\music.db");
    ::testing::internal::GetCapturedStdout();
    const struct {
        const char16_t* date;
        int32_t steps;
    } kDays[] = {{u"2026-02-27", 5120}, {u"2026-02-28", 7300}};
    for (const auto& d : kDays) {
        qn_media_record r{};
        // A step row keeps its day in name and its step count in list_id.
        std::u16string(d.date).copy(r.name, 259);
        r.list_id = d.steps;
        ASSERT_EQ(qn_insert_record(27, nullptr, &r, 0), 0);
    }
    EXPECT_EQ(qn_get_table_record_count(u"step"), 2);
    // The month behind the backslash narrows the count: both days are in February, so "2026-02"
    // gives 2 and "2026-03" gives 0.
    EXPECT_EQ(qn_get_table_record_count(u"step\\2026-02"), 2);
    EXPECT_EQ(qn_get_table_record_count(u"step\\2026-03"), 0);

    // Must be set before the picker opens, which takes its rows and offsets from this date.
    qn_step_set_today(in_2026);
    ::testing::internal::CaptureStdout();
    qn_step_date_dialog_open(nullptr, a);
    ::testing::internal::GetCapturedStdout();
    qn_touch_dialog* d = nullptr;
    ASSERT_EQ(qn_touch_dialog_find("step_date", &d), 1);
    auto* state = static_cast<qn_step_date_state*>(d->create_data);
    ASSERT_NE(state, nullptr);
    // The wheel begins in 2018, so 2026 is its 9th row: 8 rows of 30 above it give an offset of
    // 240, and March, with 2 months above it, gives 60.
    EXPECT_EQ(state->year_rows, 9);
    EXPECT_EQ(state->year_offset, 8 * 30);
    EXPECT_EQ(state->month_offset, 2 * 30);
    // March has no rows: refused, the picker stays.
    qn_view* yes = view("step_date_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    ASSERT_NE(yes, nullptr);
    wmt_event e{};
    e.type = WMT_EV_GESTURE_CLICK;
    ::testing::internal::CaptureStdout();
    yes->on_touch(qn_activity_find_view(a, "vg_dialog_step_date"), yes, &e);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dialog_open("no_record"));
    EXPECT_TRUE(dialog_open("step_date"));
    // Puts the real date back, as the function would otherwise stay in place for later tests.
    qn_step_set_today(nullptr);

    qn_steps_install();
    ::testing::internal::CaptureStdout();
    qn_step_history_open(a, u"step\\2026-02");
    const std::string opened = ::testing::internal::GetCapturedStdout();
    qn_listview* lv = nullptr;
    qn_activity_find_listview(a, "vg_listview_step", &lv);
    ASSERT_NE(lv, nullptr) << opened;
    EXPECT_EQ(lv->row_total, 2);
    ::testing::internal::CaptureStdout();
    qn_music_db_close();
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
