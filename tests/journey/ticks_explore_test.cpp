/*
 * Walks from the song list through the genres into multi-select, taking pictures on the way; none
 * is compared with a reference, so they and the printed log are for reading.
 */
#include "quarn/guiservices/sys_data.h"
#include "tests/journey/scrolled_lists.h"

TEST(Journey, Explore) {
    qn_journey::tree tree("ticks_explore");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_bulk_music(200, 600.0, 0.0));
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_UPDATE_TYPE, 1}}));
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));
    p.shot("songs");
    p.tap(257, 100);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_genre "));
    p.shot("genres");
    // Second row's middle: 64-pixel rows from 120 put it at 216.
    p.tap(150, 120 + 64 + 32);
    p.send("settle 500");
    p.shot("rock");
    p.mark();
    p.tap(338, 60);
    p.send("settle 500");
    p.shot("rock_songs");
    p.tap(20, 60);
    p.send("settle 500");
    p.shot("after_back");
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    p.send("settle 500");
    p.shot("rock_all");
    EXPECT_EQ(p.quit(), 0);
    // A log under 20000 bytes prints whole; the unsigned subtraction would wrap and substr throw.
    std::cout << p.log().substr(p.log().size() > 20000 ? p.log().size() - 20000 : 0);
}
