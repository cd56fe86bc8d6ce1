// The default dark theme and the first built-in one, chosen in the theme dialog: the song list,
// now playing, the system settings and the theme dialog in the theme's own colours, against their
// reference pictures. The third and fifth are themes_dark_more.
#include "quarn/guiservices/sys_data.h"
#include "tests/journey/theme_walk.h"

TEST(Journey, DarkThemesHaveTheirOwnLook) {
    qn_journey::tree tree("themes_dark");
    ASSERT_TRUE(tree.staged());
    // The system settings shown against their reference hold the screen time-out as shipped.
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_BACKLIGHT_TIMER, 1}}));
    ASSERT_TRUE(tree.write_music(600.0));  // no song ends while the journey lasts
    qn_journey::player p(tree, "themes");
    ASSERT_TRUE(qn_journey::open_library(p));
    p.send("settle 500");
    qn_theme_walk::walk(p, {2, 1});
    EXPECT_EQ(p.quit(), 0);
}
