// Leaving the side menu: Back closes it, and so does a tap on the strip of the main pane that
// stays in view at its right; a drag of that strip moves the pane with the finger, and let go
// slowly the pane stays where the finger left it (so a slow drag all the way closes the menu),
// while a quick release snaps it to the nearer side.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kSettingsTab[] = {30, 56};
constexpr int kStripX = 345;  // the pane's strip beside the open menu
constexpr int kRowY = 300;

// Below the status bar, whose clock may turn.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 360, 444);
}

// A finger that moves in 10 px steps every 100 ms (100 px/s) from x to x + dx, still down.
void slow_drag(qn_journey::player& p, int from, int to) {
    p.send("down " + std::to_string(from) + " " + std::to_string(kRowY));
    for (int x = from - 10; x >= to; x -= 10) {
        p.send("move " + std::to_string(x) + " " + std::to_string(kRowY));
        p.send("wait 100");
    }
}

// The menu by the settings tab, at rest once it has slid in: a drag while it still slides is
// the slide's.
void open_menu(qn_journey::player& p) {
    p.mark();  // the pane's lines of its last close may still stand after the cursor
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));
    ASSERT_TRUE(p.settle());
}

}  // namespace

TEST(Journey, SideMenuCloses) {
    qn_journey::tree tree("side_menu_close");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.send("settle 300");
    const qn_test::image songs = p.shot("songs");

    open_menu(p);
    const qn_test::image menu = p.shot("menu");
    ASSERT_GT(screen_changed(songs, menu), 20000) << "the settings tab brought no menu";

    // Back.
    p.press(27);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(screen_changed(songs, p.shot("back")), 0) << "Back left the menu open";

    // A tap on the strip of the pane.
    open_menu(p);
    EXPECT_EQ(screen_changed(menu, p.shot("menu_again")), 0);
    p.tap(kStripX, kRowY);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(screen_changed(songs, p.shot("strip_tapped")), 0) << "a tap on the strip did nothing";
    EXPECT_EQ(p.log().find("qn_update_history_table"), std::string::npos)
        << "the tap played a song";

    // A slow drag of the strip halfway: the pane follows the finger and stays where it is let go.
    open_menu(p);
    slow_drag(p, kStripX, kStripX - 160);
    const qn_test::image held = p.shot("slow_drag_held");
    EXPECT_GT(screen_changed(menu, held), 20000) << "the pane did not follow the finger";
    EXPECT_GT(screen_changed(songs, held), 20000);
    p.send("up " + std::to_string(kStripX - 160) + " " + std::to_string(kRowY));
    EXPECT_EQ(screen_changed(held, p.shot("slow_drag_let_go")), 0)
        << "let go slowly, the pane did not stay where the finger left it";
    // On slowly all the way: closed.
    slow_drag(p, kStripX - 150, 10);
    p.send("up 10 " + std::to_string(kRowY));
    EXPECT_EQ(screen_changed(songs, p.shot("slow_drag_all_the_way")), 0)
        << "a slow drag all the way did not close the menu";

    // Quick releases snap to the nearer side: a short flick springs back open, a long one closes.
    open_menu(p);
    p.send("drag " + std::to_string(kStripX) + " 300 " + std::to_string(kStripX - 100) +
           " 300 50 5");
    EXPECT_EQ(screen_changed(menu, p.shot("short_flick")), 0) << "a short flick did not snap open";
    p.send("drag " + std::to_string(kStripX) + " 300 " + std::to_string(kStripX - 220) +
           " 300 100 5");
    EXPECT_EQ(screen_changed(songs, p.shot("long_flick")), 0) << "a long flick did not close";
    EXPECT_EQ(p.quit(), 0);
}

// With an empty library the notice in the list's place is the strip: the same rules.
TEST(Journey, SideMenuClosesOverTheEmptyLibrary) {
    qn_journey::tree tree("side_menu_close_empty");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    p.send("settle 300");
    const qn_test::image empty = p.shot("empty");

    open_menu(p);
    const qn_test::image menu = p.shot("menu");
    ASSERT_GT(screen_changed(empty, menu), 20000) << "the settings tab brought no menu";
    p.press(27);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(screen_changed(empty, p.shot("back")), 0) << "Back left the menu open";

    open_menu(p);
    slow_drag(p, kStripX, kStripX - 160);
    p.send("up " + std::to_string(kStripX - 160) + " " + std::to_string(kRowY));
    const qn_test::image half = p.shot("slow_drag_let_go");
    EXPECT_GT(screen_changed(menu, half), 5000) << "the pane did not follow the finger";
    EXPECT_GT(screen_changed(empty, half), 5000) << "let go slowly, the pane did not stay";
    p.tap(kStripX - 100, kRowY);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(screen_changed(empty, p.shot("strip_tapped")), 0) << "a tap on the strip did nothing";
    EXPECT_EQ(p.quit(), 0);
}
