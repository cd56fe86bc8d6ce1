// The pull-down menu of quick toggles: the default theme has none; in the first theme ("Night
// blue", chosen in the system settings) a drag down from the status bar brings it, Back puts it
// away, and so does a swipe up over it.
#include "tests/journey/journey.h"

namespace {

constexpr int kSystemRowY = 80 + 5 * 56 + 28;  // "System", sixth entry of the side menu
constexpr int kThemeRowY = 120 + 4 * 56;       // fifth row of the system settings
constexpr int kPanel[] = {0, 40, 360, 240};    // where the open menu's toggles lie
constexpr const char* kPullDown = "drag 200 10 200 300 600 12";
constexpr const char* kSwipeUp = "drag 200 280 200 20 400 10";
constexpr const char* kMenu = "create wmtview=vg_pull_down_menu_orlo";

}  // namespace

TEST(Journey, PullDownMenu) {
    qn_journey::tree tree("pull_down_menu");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    p.send(kPullDown);
    p.shot("default_theme_drag");
    EXPECT_EQ(p.log().find(kMenu), std::string::npos) << "the default theme has no pull-down";

    // The first theme from the system settings.
    ASSERT_TRUE(
        qn_journey::open_side_menu_entry(p, kSystemRowY, "qn_listview_create vg_listview_sys_set "));
    p.send("settle 300");
    p.tap(180, kThemeRowY);
    ASSERT_TRUE(p.wait_log("settings_theme"));
    p.send("settle 300");
    p.tap(100, 208);  // "Night blue", the first built-in theme of the grid
    p.send("settle 300");
    p.tap(180, 404);  // Done: applies it
    ASSERT_TRUE(p.wait_log(kMenu));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.send("settle 500");
    const qn_test::image rest = p.shot("rest");
    auto moved = [&](const qn_test::image& a, const qn_test::image& b) {
        return qn_journey::changed_pixels(a, b, kPanel[0], kPanel[1], kPanel[2], kPanel[3]);
    };

    p.send(kPullDown);
    const qn_test::image open = p.shot("open");
    EXPECT_GT(moved(rest, open), 20000) << "no menu came down";

    p.mark();
    p.press(27);  // Back
    ASSERT_TRUE(p.wait_log("back closes the pull menu"));
    EXPECT_EQ(moved(rest, p.shot("closed_by_back")), 0) << "Back left the menu on screen";

    p.send(kPullDown);
    EXPECT_GT(moved(rest, p.shot("open_again")), 20000) << "no menu came down the second time";
    p.send(kSwipeUp);
    EXPECT_EQ(moved(rest, p.shot("closed_by_swipe")), 0) << "the swipe left the menu on screen";
    EXPECT_EQ(p.quit(), 0);
}
