// The settings screens as a person sees them, compared with reference pictures: the side menu
// resting beside the module pages, the system settings page in the dark and the light theme
// and the certificate view.
#include <gtest/gtest.h>

#include <string>

#include "app/settings/settings.h"
#include "quarn/activity/activity.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace {

using activity_test::ActivityTest;

// Renders settings screens into the window's front buffer and compares each frame with a stored
// picture found by name. SetUp registers the fonts and stages the data; a test then calls start
// with a theme before it creates any screen, because start makes the activity. shot draws the
// whole scene as it stands, so everything open at that moment is in the picture. The activity
// belongs to the fixture, and TearDown frees it if start ever ran.
class SettingsPictures : public ActivityTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
    }
    void TearDown() override {
        if (a) free_activity(a);
        ActivityTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    void start(int32_t theme) {
        sys_data_set(SYS_DATA_THEME, theme);
        sys_data_set(SYS_DATA_LANGUAGE, 2);
        ::testing::internal::CaptureStdout();
        // Theme and language are stored first, so the rebuilt fonts and the new activity both
        // start from these values and not from those of an earlier test.
        qn_guimain_free_fonts();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        a = make_activity();
    }
    ::testing::AssertionResult shot(const std::string& name) {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // The alpha byte is forced to full in a copy, so only colour is compared: 0x00123456
        // becomes 0xFF123456. The front buffer itself stays untouched.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }
    qn_activity* a = nullptr;
};

TEST_F(SettingsPictures, SideMenu) {
    start(0);
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_icon_create(a, "orlo_icon"), nullptr);
    ASSERT_NE(qn_settings_create(a, "orlo_settings"), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shot("settings_side_menu"));
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_settings_orlo");
    qn_activity_close_view(a, "vg_icon_orlo");
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SettingsPictures, SystemSettingsPageDarkAndLight) {
    for (int32_t theme : {0, 3}) {  // the dark theme 1 and the light theme 4
        // start overwrites the pointer, so the activity of the first pass has to be freed here;
        // TearDown sees only the last one.
        if (a) free_activity(a);
        start(theme);
        sys_data_set(SYS_DATA_LED, 1);
        ::testing::internal::CaptureStdout();
        ASSERT_NE(qn_sys_settings_create(a, "orlo_sys_settings"), nullptr);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(shot("settings_sys_page_theme" + std::to_string(theme + 1)));
        if (theme == 0) {
            // Scrolled to its end: the last rows, drawn like the first.
            wmt_view* layer = qn_activity_find_view(a, "vg_sys_settings_orlo");
            qn_view* group = qn_layout_find_view(a->layout, "vg_sys_settings_orlo", QN_LAYOUT_KIND_VIEWGROUP);
            ASSERT_TRUE(layer && group);
            // The furthest scroll position is the content height less the visible height. Only the
            // y value counts, as WMT_GEOM_Y is the one flag passed.
            const wmt_rect end = {0, group->content_rect.h - layer->h, 0, 0};
            wmt_view_set_scroll(layer, &end, WMT_GEOM_Y);
            EXPECT_TRUE(shot("settings_sys_page_end"));
        }
        ::testing::internal::CaptureStdout();
        // The title bar takes its page down with it, so closing the bar is enough before the next
        // theme.
        qn_activity_close_view(a, "vg_set_sub_back_orlo");
        ::testing::internal::GetCapturedStdout();
    }
}

TEST_F(SettingsPictures, Certificate) {
    start(0);
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_certificate_view_create(a, "orlo_certificate", 0), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shot("settings_certificate"));
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_certificate_orlo");
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
