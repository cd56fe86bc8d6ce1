// The harness's log cursor, which every journey's waits rely on: a picture leaves it where it
// was, so a line logged meanwhile is still ahead of it; an action moves it past everything logged
// before it, so a wait or a count after the action never finds a line an earlier action caused.
#include "tests/journey/journey.h"

TEST(Journey, AnActionLeavesEarlierLinesBehindTheCursor) {
    constexpr const char* kOverlay = "create wmtview=vg_dialog_volume";
    qn_journey::tree tree("harness_cursor");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    const size_t from = p.log().size();
    p.press(39);  // volume up: its overlay opens
    ASSERT_TRUE(p.wait_log_since(from, kOverlay));
    p.shot("overlay");
    EXPECT_EQ(p.count_since_mark(kOverlay), 1u) << "a picture moved the cursor";
    p.tap(180, 12);  // the status bar, which opens no overlay
    EXPECT_EQ(p.count_since_mark(kOverlay), 0u) << "the tap left an earlier line ahead of it";
    EXPECT_EQ(p.quit(), 0);
}
