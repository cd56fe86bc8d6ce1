// The volume overlay opened from the committed "volume" dialogs: it shows the volume, turns the
// pull menus off (and back to rest) and closes the library overlays while open, answers itself
// when opened again, and puts the flags back when it closes; a touch holds it open, the bar's
// knob (bar form) or a vertical drag (fill form) sets the volume on a fake device.
#include <string>

#include "app/volume/volume.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/stage.h"

namespace {

using namespace activity_test;

int32_t g_output = 0;
int32_t g_applied = -1;
const qn_volume_device kFakeDevice = {
    .output_device = [] { return g_output; },
    .set_volume = [](int32_t left, int32_t right) {
        g_applied = left == right ? left : -2;
        return int32_t(0);
    },
};

class VolumeOverlay : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        qn_volume_dialog_register();
        qn_volume_set_device(&kFakeDevice);
        g_output = 0;
        sys_data_set(SYS_DATA_MAX_VOLUME, 60);
        sys_data_set(SYS_DATA_VOLUME, 24);
        a = make_activity();
        a->pull.enabled = 1;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        free_activity(a);
        qn_volume_set_device(nullptr);
        ActivityTest::TearDown();
    }
    std::string shown_text() {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, "volume_tv_vol", QN_LAYOUT_KIND_TEXTVIEW));
        std::string out;
        for (const char16_t* p = tv && tv->text ? tv->text : u""; *p; ++p) out += char(*p);
        return out;
    }
    qn_touch_dialog* show() {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = qn_volume_dialog_show(0, a);
        ::testing::internal::GetCapturedStdout();
        return d;
    }

    qn_activity_hooks hooks{};
    qn_activity* a = nullptr;
};

TEST_F(VolumeOverlay, OpensOnceAndRestoresTheFlagsWhenClosed) {
    qn_touch_dialog* d = show();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->timeout, 2000);
    EXPECT_EQ(a->volume_dialog, 1);
    EXPECT_EQ(a->pull.enabled, 0);
    EXPECT_EQ(shown_text(), "24");
    EXPECT_EQ(show(), d);  // the open one, unchanged

    // A refresh also ends a pull of the menus under way.
    a->pull.menu = QN_PULL_UP;
    a->pull.state = QN_PULL_PULLING;
    sys_data_set(SYS_DATA_VOLUME, 25);
    qn_volume_dialog_refresh(a, d);
    EXPECT_EQ(shown_text(), "25");
    EXPECT_EQ(a->pull.menu, QN_PULL_NONE);
    EXPECT_EQ(a->pull.state, QN_PULL_IDLE);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_touch_dialog_remove("volume"), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(a->volume_dialog, 0);
    EXPECT_EQ(a->pull.enabled, 1);
}

TEST_F(VolumeOverlay, TouchHoldsItOpenUntilTheFingerLifts) {
    qn_touch_dialog* d = show();
    ASSERT_NE(d, nullptr);
    wmt_event e{};
    qn_volume_dialog_handlers.down(d->root, d->scene_view, &e);
    EXPECT_EQ(d->timeout, 0);
    qn_volume_dialog_handlers.up(d->root, d->scene_view, &e);
    EXPECT_EQ(d->timeout, 2000);
}

// The bar form (every theme but 0): the knob at the top is the ceiling, at the bottom silence;
// a fixed-level output refuses the knob.
TEST_F(VolumeOverlay, TheBarKnobSetsTheVolumeUnlessTheOutputIsFixed) {
    sys_data_set(SYS_DATA_THEME, 1);
    qn_touch_dialog* d = show();
    ASSERT_NE(d, nullptr);
    auto* bar = reinterpret_cast<qn_progress_bar*>(
        qn_layout_find_view(a->layout, "volume_pb_vol", QN_LAYOUT_KIND_PROGRESS_BAR));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->track_image, nullptr);
    const int32_t track = bar->track_image->height;
    const int32_t top = bar->base.rect.y + bar->base.rect.h - track;
    // The knob stands where 24 of 60 puts it on the bar's height; the range is what it can travel.
    EXPECT_EQ(int32_t(bar->value), track - int32_t(24.0f / 60.0f * float(bar->base.rect.h)));
    EXPECT_EQ(int32_t(bar->range), track - bar->cursor_image->height);

    const struct {
        const char* what;
        int32_t output;
        int32_t y;  // below the track's top
        int32_t expected;
        const char* refusal;
    } kTouches[] = {
        {"at the top", 0, 0, 60, ""},
        {"above the bar", 0, -40, 60, ""},
        {"at the bottom", 0, track, 0, ""},
        {"fixed-level output", 1, 0, 24, "vol_not_adjust_s"},
    };
    for (const auto& t : kTouches) {
        SCOPED_TRACE(t.what);
        sys_data_set(SYS_DATA_VOLUME, 24);
        g_output = t.output;
        g_applied = -1;
        wmt_event e{};
        e.type = WMT_EV_ACTION_DOWN;
        e.y = top + t.y;
        ::testing::internal::CaptureStdout();
        bar->progress_view->base.on_touch(d->scene_view, &bar->progress_view->base, &e);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), t.expected);
        EXPECT_EQ(g_applied, t.expected == 24 ? -1 : t.expected) << "both channels";
        qn_touch_dialog* notice = nullptr;
        EXPECT_EQ(qn_touch_dialog_find("vol_not_adjust_s", &notice), t.refusal[0] ? 1 : 0);
        if (notice) {
            EXPECT_EQ(notice->timeout, 1000);
            ::testing::internal::CaptureStdout();
            qn_touch_dialog_remove("vol_not_adjust_s");
            ::testing::internal::GetCapturedStdout();
        }
        if (t.expected != 24) {
            EXPECT_EQ(shown_text(), std::to_string(t.expected));
        }
    }
}

// The fill form (theme 0): a vertical drag scrolls the fill and stores the volume it shows.
TEST_F(VolumeOverlay, TheFillFollowsAVerticalDrag) {
    sys_data_set(SYS_DATA_THEME, 0);
    qn_touch_dialog* d = show();
    ASSERT_NE(d, nullptr);
    int32_t low = -1, high = -1;
    qn_scroll_get_range_y(a, d->scene_view, &low, &high);
    ASSERT_EQ(low, 0);
    ASSERT_GT(high, 0);
    EXPECT_EQ(d->scene_view->scroll_y, int32_t(24.0f / 60.0f * float(high)));

    const struct {
        const char* what;
        int32_t ceiling, dx, dy;
        int32_t expected;
    } kDrags[] = {
        {"up to the top", 60, 0, -1000, 60},
        {"down to the bottom", 60, 0, 1000, 0},
        {"sideways: ignored", 60, 40, 2, 24},
        {"no ceiling", 0, 0, -30, 0},
    };
    for (const auto& r : kDrags) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_MAX_VOLUME, r.ceiling);
        sys_data_set(SYS_DATA_VOLUME, 24);
        qn_volume_dialog_refresh(a, d);
        a->drag_axis = 0;  // a new gesture
        wmt_event e{};
        e.type = WMT_EV_GESTURE_DRAG;
        e.x = r.dx;
        e.y = r.dy;
        qn_volume_dialog_handlers.drag(d->root, d->scene_view, &e);
        EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), r.expected);
    }
}

}  // namespace
