// The pages of now playing: a tap on the cover turns to the lyric page and its lines follow the
// time, another tap brings the cover back, the menu opens the song information page; Back closes
// it, then now playing itself.
#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kCover[] = {0, 44, 360, 246};  // the cover, or the lyric or information page

int in(const qn_test::image& a, const qn_test::image& b, const int (&r)[4]) {
    return changed_pixels(a, b, r[0], r[1], r[2], r[3]);
}

}  // namespace

TEST(Journey, NowPlayingPages) {
    qn_journey::tree tree("now_playing_pages");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends while the journey lasts
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_now_playing(p));  // Morning Road, with a cover and a lyric
    p.send("wait 2500");
    const qn_test::image back = p.shot("playing");  // the cover drawn

    // A tap on the cover turns to the lyric page; its lines follow the time (one every 4 s).
    p.tap(180, 160);
    p.send("wait 600");
    const qn_test::image lyric = p.shot("lyric");
    EXPECT_GT(in(back, lyric, kCover), 5000) << "no lyric page";
    p.send("wait 4500");
    const qn_test::image lyric_later = p.shot("lyric_later");
    EXPECT_GT(in(lyric, lyric_later, kCover), 100) << "the lyric did not follow the time";
    p.tap(180, 160);
    p.send("wait 600");
    const qn_test::image cover_again = p.shot("cover_again");
    EXPECT_LT(in(back, cover_again, kCover), 500) << "the cover did not come back";

    // The menu's "Song information" lays the page over the cover; Back closes it.
    p.tap(322, 450);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_play_menu_orlo"));
    p.send("wait 800");
    p.tap(180, 394);
    p.send("wait 800");
    const qn_test::image info = p.shot("song_info");
    EXPECT_GT(in(cover_again, info, kCover), 5000) << "no song information page";
    p.press(27);
    p.send("wait 800");
    const qn_test::image closed = p.shot("song_info_closed");
    EXPECT_LT(in(cover_again, closed, kCover), 500) << "Back left the page open";
    // Back again: the song list under now playing.
    p.press(27);
    p.send("wait 800");
    const qn_test::image lists = p.shot("lists");
    EXPECT_GT(changed_pixels(closed, lists, 0, 44, 360, 436), 20000) << "now playing stayed";
    EXPECT_EQ(p.quit(), 0);
}
