// Back on now playing's "remove this song?" question declines it alone: the question goes, the
// song stays in the library, and now playing stays in view; the next Back leaves it for the lists.
#include "tests/journey/journey.h"

namespace {

constexpr int kMenuKey[] = {322, 450};  // now playing's "more"
constexpr int kMenuRemoveY = 446;       // its "Remove" row
constexpr int kEsc = 27;
constexpr int kCover[] = {40, 64, 280, 240};  // the cover: nothing moves there

}  // namespace

TEST(Journey, NowPlayingRemoveQuestionClosesByBackAlone) {
    qn_journey::tree tree("now_playing_remove_back");
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_now_playing(p));
    ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView));
    const qn_test::image playing = p.shot("now_playing");

    p.mark();
    p.tap(kMenuKey[0], kMenuKey[1]);
    ASSERT_TRUE(p.wait_log("qn_play_menu: opened"));
    p.mark();
    p.tap(180, kMenuRemoveY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_play_remove"));
    p.shot("question");

    const size_t from = p.log().size();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_play_remove"));
    const qn_test::image after = p.shot("question_back");
    EXPECT_EQ(qn_journey::changed_pixels(playing, after, kCover[0], kCover[1], kCover[2], kCover[3]),
              0)
        << "now playing is no longer in view";
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(from), "removed, result"), 0u)
        << "the song was removed";

    // Nothing over it now: Back shows the lists again.
    p.press(kEsc);
    p.send("settle 300");
    EXPECT_GT(qn_journey::changed_pixels(playing, p.shot("lists"), kCover[0], kCover[1], kCover[2],
                                         kCover[3]),
              2000)
        << "now playing stayed";
    EXPECT_EQ(p.quit(), 0);
}
