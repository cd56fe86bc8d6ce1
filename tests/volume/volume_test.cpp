// The volume overlay opened from the committed "volume" dialog: it shows the volume, turns the
// pull menus off (and back to rest) and closes the library overlays while open, answers itself
// when opened again, and puts the flags back when it closes; its gestures hold it open and
// change the volume.
#include <string>

#include "app/volume/volume.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/textview.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/stage.h"

namespace {

using namespace activity_test;

class VolumeOverlay : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        qn_volume_dialog_register();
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

TEST_F(VolumeOverlay, TouchHoldsItOpenAndDragChangesTheVolume) {
    qn_touch_dialog* d = show();
    ASSERT_NE(d, nullptr);
    wmt_event down{};
    down.x = 100;
    qn_volume_dialog_handlers.down(d->root, d->scene_view, &down);
    EXPECT_EQ(d->timeout, 0);
    wmt_event drag = down;
    drag.x = 100 + 3 * 8 + 5;  // three steps and a bit
    qn_volume_dialog_handlers.drag(d->root, d->scene_view, &drag);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 27);
    EXPECT_EQ(shown_text(), "27");
    drag.x = 100 - 1000;  // far left: stops at 0
    qn_volume_dialog_handlers.drag(d->root, d->scene_view, &drag);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 0);
    qn_volume_dialog_handlers.up(d->root, d->scene_view, &drag);
    EXPECT_EQ(d->timeout, 2000);
}

}  // namespace
