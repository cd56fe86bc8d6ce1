// The fourth built-in theme (a light one), chosen in the theme dialog from the default theme: the
// song list and its scroll bar, now playing, the system settings and the theme dialog in the
// theme's own colours, against their reference pictures.
#include "tests/journey/theme_walk.h"

TEST(Journey, TheFourthThemeHasItsOwnLook) {
    qn_journey::tree tree("themes_light_more");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(600.0));  // no song ends while the journey lasts
    qn_journey::player p(tree, "themes");
    ASSERT_TRUE(qn_journey::open_library(p));
    p.send("settle 500");
    qn_theme_walk::walk(p, {4}, false, true);
    EXPECT_EQ(p.quit(), 0);
}
