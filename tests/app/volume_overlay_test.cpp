// The volume overlay reached the way the keys reach it: the volume keys' messages through the
// main message table, the activity's volume display and the real "volume" dialogs of theme 1
// (bar form) and theme 0 (fill form), each looked at as a picture; a second press keeps the
// one overlay and restarts its time-out, and the time-out gives the pull menus back.
#include <thread>

#include "app/keys/keys.h"
#include "app/volume/volume.h"
#include "quarn/input/input.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

const qn_key_services kLitScreen = {
    .backlight_status = [] { return int32_t(1); },
    .output_device = [] { return int32_t(0); },
    .display_is_flipped = [] { return int32_t(0); },
};
const qn_volume_device kQuietDevice = {
    .output_device = [] { return int32_t(0); },
    .set_volume = [](int32_t, int32_t) { return int32_t(0); },
};

class VolumeKeys : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        qn_volume_dialog_fill_hooks(&hooks);
        hooks.check_locked_volume = [](qn_activity*) { return int32_t(0); };
        qn_activity_set_hooks(&hooks);
        qn_volume_dialog_register();
        qn_volume_set_device(&kQuietDevice);
        qn_key_services_set(&kLitScreen);
        qn_keys_reset();
        sys_data_set(SYS_DATA_MAX_VOLUME, 60);
        sys_data_set(SYS_DATA_VOLUME, 30);
        activity->pull.enabled = 1;
    }
    void TearDown() override {
        close("volume");
        qn_key_services_set(nullptr);
        qn_volume_set_device(nullptr);
        qn_guimain_free_fonts();
        MessageTest::TearDown();
    }
    // Right raises, Left lowers: the host's keys become these key messages.
    void press(uint32_t key) { turn(QN_MSG_KEY_UP, key); }
};

TEST_F(VolumeKeys, RightAndLeftShowTheOverlayInTheThemesForm) {
    const struct {
        int32_t theme;
        uint32_t key;
        int32_t volume;
        const char* picture;
        bool bar;
    } kForms[] = {{1, QN_KEY_VOL_UP, 31, "volume_overlay_bar", true},
                  {0, QN_KEY_VOL_DOWN, 29, "volume_overlay_fill", false}};
    show_backdrop();
    for (const auto& f : kForms) {
        SCOPED_TRACE(f.picture);
        sys_data_set(SYS_DATA_THEME, f.theme);
        sys_data_set(SYS_DATA_VOLUME, 30);
        press(f.key);
        EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), f.volume);
        qn_touch_dialog* d = dialog("volume");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->timeout, 2000);
        EXPECT_EQ(text("volume_tv_vol"), std::to_string(f.volume));
        EXPECT_EQ(qn_layout_find_view(activity->layout, "volume_pb_vol",
                                      QN_LAYOUT_KIND_PROGRESS_BAR) != nullptr,
                  f.bar);
        EXPECT_EQ(activity->pull.enabled, 0);
        EXPECT_TRUE(screen_matches(f.picture));
        close("volume");
        EXPECT_EQ(activity->pull.enabled, 1);
    }
}

TEST_F(VolumeKeys, ASecondPressKeepsTheOverlayAndRestartsItsTimeOut) {
    sys_data_set(SYS_DATA_THEME, 1);
    press(QN_KEY_VOL_UP);
    qn_touch_dialog* first = dialog("volume");
    ASSERT_NE(first, nullptr);
    const uint32_t opened = first->start_tick;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    press(QN_KEY_VOL_UP);
    EXPECT_EQ(dialog("volume"), first);
    int32_t open = 0;
    qn_touch_dialog_count(&open);
    EXPECT_EQ(open, 1);
    EXPECT_GT(first->start_tick, opened);
    EXPECT_EQ(first->timeout, 2000);
    EXPECT_EQ(text("volume_tv_vol"), "32");

    // Its time-out (shortened here) closes it, and the pull menus work again.
    qn_touch_dialog_control(first, QN_DIALOG_CTRL_TIMEOUT, 10);
    ASSERT_TRUE(eventually([] { return qn_touch_dialog_reap() == 0; }));
    EXPECT_EQ(dialog("volume"), nullptr);
    EXPECT_EQ(activity->pull.enabled, 1);
    EXPECT_EQ(activity->volume_dialog, 0);
}

}  // namespace
