// Back over the pull-up menu opened on now playing puts only the menu away: now playing stays;
// a second Back leaves now playing.
#include "tests/journey/journey.h"

TEST(Journey, PullUpMenuBackOnNowPlaying) {
    qn_journey::tree tree("pull_up_back");
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_now_playing(p));
    p.send("settle 300");
    // The playing song's texts: the same before and after (the time and bar move, the title does
    // not).
    const qn_test::image playing = p.shot("now_playing");

    ASSERT_TRUE(qn_journey::pull_up_and_back(p, playing, 475));
    const qn_test::image back = p.shot("back");
    const int* t = qn_journey::kNowTexts;
    EXPECT_EQ(qn_journey::changed_pixels(playing, back, t[0], t[1], t[2], t[3]), 0)
        << "now playing went with the menu";
    EXPECT_EQ(qn_journey::changed_pixels(playing, back, 0, 44, 360, 246), 0) << "the cover moved";
    // Back again, with no menu open: now playing gives way to the lists.
    p.mark();
    p.press(27);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));
    EXPECT_GT(qn_journey::changed_pixels(back, p.shot("back_again"), 0, 44, 360, 246), 20000)
        << "the second Back did not leave now playing";
    EXPECT_EQ(p.quit(), 0);
}
