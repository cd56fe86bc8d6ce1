// The setting dialogs as a person sees them, from the committed layouts, pictures, texts and
// fonts: a slider dialog with its switch on and off, the colour editor with the tint on, the
// date wheels and a countdown, compared with reference pictures.
#include <cstring>
#include <functional>

#include "app/settings/settings.h"
#include "app/settings_dialogs/settings_dialogs.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace {

using namespace activity_test;

::testing::AssertionResult screen_matches(const std::string& name) {
    // The front buffer is copied before it is changed, so the window's own pixels stay as they
    // were drawn. The size is fixed at 360 by 480, the same as the backdrop view that SetUp
    // writes.
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    // Alpha is forced to 0xFF so that the comparison depends on the colours alone, whatever alpha
    // the drawing left behind.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
}

class SettingsDialogPictures : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        qn_font_log_register();
        qn_font_ft2_register();
        // The backdrop has to exist in the test tree before qn_layout_add_file reads it further
        // down. Its flat colour fills the 360 by 480 screen behind each dialog.
        tree.write("layout/theme1/backdrop.view",
                   R"({"viewgroup": {"name": "vg_backdrop", "type": "wmt_view", "wmtview_w": 360,
                       "wmtview_h": 480, "w": 360, "h": 480, "color": "0x111317",
                       "viewgroup": true}, "add_layout": true})");
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        tree.set_word(data_tree::SYS_DATA_WORD_LANGUAGE, 2);
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        a = make_activity();
        ::testing::internal::CaptureStdout();
        qn_layout_add_file(a->layout, "z:\\layout\\theme1\\backdrop.view", nullptr);
        wmt_view* page = qn_activity_create_view(a, nullptr, nullptr);
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(page, nullptr);
        qn_layout_find_view(a->layout, "vg_backdrop", QN_LAYOUT_KIND_VIEWGROUP)->tag = 1;
        qn_activity_attach_view(a, page);
        // A fixed clock keeps the date picture the same on every run. tm_year counts from 1900 and
        // tm_mon from 0, so these fields mean 9 March 2024, at midnight.
        qn_settings_set_local_time([](std::tm* out) {
            *out = {};
            out->tm_year = 2024 - 1900;
            out->tm_mon = 2;
            out->tm_mday = 9;
        });
    }
    // Dialogs go first, while the activity they were opened on and the fonts still exist; the
    // activity and the fonts are freed after them.
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        free_activity(a);
        qn_guimain_free_fonts();
        qn_settings_set_local_time(nullptr);
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        ActivityTest::TearDown();
    }
    // Opens one dialog, renders it and compares the screen. `name` is the name the dialog is
    // removed by, `reference` the name of the picture. The dialog is then removed and the scene
    // rendered again, so the next check starts from the bare backdrop.
    void check(const char* name, const char* reference, const std::function<void*()>& open) {
        SCOPED_TRACE(reference);
        ::testing::internal::CaptureStdout();
        ASSERT_NE(open(), nullptr);
        wmt_scene_render(system.scene, 1);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The log of the opening and the first render must not hold "lost path"; the whole log is
        // printed if it does.
        EXPECT_EQ(log.find("lost path"), std::string::npos) << log;
        EXPECT_TRUE(screen_matches(reference));
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_remove(name);
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
    }
    qn_activity_hooks hooks{};
    qn_activity* a = nullptr;
};

TEST_F(SettingsDialogPictures, SlidersColourDateAndCountdown) {
    sys_data_set(SYS_DATA_BACKLIGHT_TIME, 45);
    // The stored time stays at 45 for both rounds, so the two pictures differ only by what the
    // switch changes.
    for (int32_t on : {1, 0}) {
        sys_data_set(SYS_DATA_BACKLIGHT_TIMER, on);
        check("settings_bkl_time", on ? "set_dialog_bkl_time_on" : "set_dialog_bkl_time_off",
              [&] { return qn_settings_bkl_time_dialog_show(nullptr, a); });
    }
    // The tint, hue and saturation are stored before the dialog opens, because the editor takes
    // its starting values from the settings.
    sys_data_set(SYS_DATA_COLOR, 1);
    sys_data_set(SYS_DATA_COLOR_HUE, 111);
    sys_data_set(SYS_DATA_COLOR_SATURATION, 142);
    check("settings_color", "set_dialog_color", [&] { return qn_settings_color_dialog_show(nullptr, a); });
    check("date_set", "set_dialog_date", [&] { return qn_date_set_dialog_show(nullptr, a); });
    check("sleep_shutdown_timer", "set_dialog_countdown",
          [&] { return qn_sleep_shutdown_timer_dialog_show(nullptr, a); });
}

}  // namespace
