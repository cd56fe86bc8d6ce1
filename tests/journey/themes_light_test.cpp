// The sixth built-in theme (a light one), chosen in the theme dialog: the song list and its
// scroll bar, now playing, the system settings and the theme dialog light, against their
// reference pictures; the theme comes back after a restage and a restart. The fourth is
// themes_light_more.
#include "quarn/guiservices/sys_data.h"
#include "tests/journey/theme_walk.h"
#include "tests/support/stage.h"

TEST(Journey, LightThemeHasItsOwnLookAndIsKept) {
    qn_journey::tree tree("themes_light");
    ASSERT_TRUE(tree.staged());
    // The system settings shown against their reference hold the screen time-out as shipped.
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_BACKLIGHT_TIMER, 1}}));
    ASSERT_TRUE(tree.write_music(600.0));  // no song ends while the journey lasts
    {
        qn_journey::player p(tree, "themes");
        ASSERT_TRUE(qn_journey::open_library(p));
        p.send("settle 500");
        qn_theme_walk::walk(p, {6}, true, true);  // the song list shows the playing song
        EXPECT_EQ(p.quit(), 0);
    }
    ASSERT_TRUE(qn_test::stage_data(tree.data("").string()));
    qn_journey::player p(tree, "again");
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.send("settle 500");
    ASSERT_TRUE(qn_theme_walk::open_theme_dialog(p));
    EXPECT_TRUE(qn_theme_walk::matches(p.shot("settings_again"), "journey_theme6_settings",
                                       qn_theme_walk::kStatusH, 480))
        << "the theme was not kept";
    EXPECT_EQ(p.quit(), 0);
}
