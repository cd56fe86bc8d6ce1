// The memory card taken out while a song of it plays (F6): the player stops and lets the song's
// list go, whatever the song's title (the check is the song's path, on drive a:), and the card's
// notice shows; now playing shows no song playing.
#include "tests/journey/journey.h"

namespace {

constexpr int kCardOut = 117;                   // F6
constexpr int kPlayKey[] = {150, 430, 60, 50};  // now playing's play/pause key

}  // namespace

TEST(Journey, TakingTheCardOutStopsItsSong) {
    qn_journey::tree tree("card_out_playing");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends by itself while the journey lasts
    qn_journey::player p(tree, "card_out");
    ASSERT_TRUE(qn_journey::open_now_playing(p));
    ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView));
    const qn_test::image playing = p.shot("playing");
    p.send("log card out");
    p.mark();
    p.press(kCardOut);
    // The GUI thread stops the player, then shows the card's notice.
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_tf_remove"));
    const std::string log = p.log();
    const size_t from = log.rfind("script: card out");
    ASSERT_NE(from, std::string::npos);
    EXPECT_NE(log.find("qn_music_player: av_close start", from), std::string::npos)
        << "the song of the card that went plays on";
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_tf_remove"));
    const qn_test::image stopped = p.shot("stopped");
    EXPECT_GT(qn_journey::changed_pixels(playing, stopped, kPlayKey[0], kPlayKey[1], kPlayKey[2],
                                         kPlayKey[3]),
              50)
        << "now playing still shows the song playing";
    EXPECT_EQ(p.quit(), 0);
}
