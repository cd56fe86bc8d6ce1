// The power key (Backspace): a short press turns the screen off and a second one on again; the
// player keeps running. Only a hold powers it off, cleanly.
#include "tests/journey/journey.h"

TEST(Journey, PowerKeyShortPressAndHold) {
    qn_journey::tree tree("power_key");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    const qn_test::image on = p.shot("screen_on");
    ASSERT_GT(qn_journey::drawn_pixels(on, 0, 0, 360, 480), 1000);

    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_close_backlight"));
    const qn_test::image off = p.shot("screen_off");
    EXPECT_EQ(qn_journey::drawn_pixels(off, 0, 0, 360, 480), 0) << "the screen is not dark";

    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_open_backlight"));
    const qn_test::image again = p.shot("screen_on_again");
    EXPECT_EQ(qn_journey::changed_pixels(on, again, 0, 40, 360, 440), 0);
    EXPECT_EQ(p.log().find("qn_power_off"), std::string::npos) << "a short press powered off";

    // Held with the keyboard's auto-repeat for 2.5 s: power-off and a clean end.
    p.send("hold 8 2500");
    ASSERT_TRUE(p.wait_log("qn_activity: qn_power_off"));
    EXPECT_EQ(p.wait_exit(), 0);
}
