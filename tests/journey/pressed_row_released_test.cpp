// A finger that comes down on a list row and is taken over by something else lets the row go:
// the pull-up menu dragged up from the song list's last row, put away by Back, and the side menu
// dragged open from a row and closed by Back, each leave the rows as they were before the finger
// came down, no row in the pressed tint.
#include <string>

#include "tests/journey/journey.h"

namespace {

constexpr int kEsc = 27;
constexpr int kRowsTop = 105;  // the song list's rows, under its label bar
constexpr int kRowsH = 480 - kRowsTop;

int rows_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, 0, kRowsTop, 360, kRowsH);
}

}  // namespace

TEST(Journey, PressedRowLetGo) {
    qn_journey::tree tree("pressed_row_released");
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));
    p.send("settle 500");
    const qn_test::image rows = p.shot("songs");

    // The pull-up menu from the last row, which reaches the screen's foot.
    ASSERT_TRUE(qn_journey::pull_up_and_back(p, rows, 470));
    EXPECT_EQ(rows_change(rows, p.shot("pull_up_back")), 0) << "a row is left pressed";

    // The side menu dragged open from the third row.
    p.send("drag 40 300 330 300 300 8");
    const qn_test::image menu = p.shot("side_menu");
    EXPECT_GT(qn_journey::changed_pixels(rows, menu, 0, kRowsTop, 360, kRowsH), 20000)
        << "no side menu";
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(rows_change(rows, p.shot("side_menu_back")), 0) << "a row is left pressed";
    EXPECT_EQ(p.quit(), 0);
}
