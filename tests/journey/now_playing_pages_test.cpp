// The pages of now playing: a tap on the cover turns to the lyric page and its lines follow the
// time, another tap brings the cover back, the menu opens the song information page; Back closes
// it. The lyric page stays alone across a song that ends by itself: nothing of the main page
// (title, artist, heart, format line) shows through until a tap closes it. Back closes now
// playing itself.
#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kCover[] = {0, 44, 360, 246};  // the cover, or the lyric or information page
// The main page's views under the cover: the format line (the song's place "n/6" at its right
// stays on every page), title and artist, and the heart.
constexpr int kFormatLine[] = {20, 292, 260, 24};
constexpr int kHeart[] = {290, 336, 56, 56};

int drawn(const qn_test::image& a, const int (&r)[4]) {
    return qn_journey::drawn_pixels(a, r[0], r[1], r[2], r[3]);
}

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
    const qn_test::image back = p.shot("playing");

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
    // The lyric page open, the song is carried to its last second and the next one follows by
    // itself: the page stays, alone.
    p.tap(180, 160);
    p.send("wait 600");
    const qn_test::image lyric_open = p.shot("lyric_open");
    EXPECT_GT(in(cover_again, lyric_open, kCover), 5000) << "no lyric page";
    p.mark();
    p.send("drag 30 402 335 402 400 8");
    ASSERT_TRUE(p.wait_log("av_seek start pts"));
    // The next song: its history line and its cover, in either order.
    ASSERT_TRUE(p.wait_log_all({"qn_update_history_table", qn_journey::kCoverShown}));
    // (The next song has no cover: the panel under the page is plain.)
    const qn_test::image next_song = p.shot("lyric_next_song");
    EXPECT_GT(in(cover_again, next_song, kCover), 5000) << "the lyric page closed";
    EXPECT_LT(drawn(next_song, qn_journey::kNowTexts), 20) << "title or artist show through";
    EXPECT_LT(drawn(next_song, kFormatLine), 20) << "the format line shows through";
    EXPECT_LT(drawn(next_song, kHeart), 20) << "the heart shows through";
    // A tap closes the page: the new song's texts are there.
    p.tap(180, 160);
    p.send("wait 600");
    const qn_test::image main_again = p.shot("main_again");
    EXPECT_GT(in(next_song, main_again, kCover), 500) << "the lyric page stayed";
    EXPECT_GT(drawn(main_again, qn_journey::kNowTexts), 300) << "no title and artist";
    EXPECT_GT(drawn(main_again, kFormatLine), 50) << "no format line";
    EXPECT_GT(drawn(main_again, kHeart), 50) << "no heart";
    // Back again: the song list under now playing.
    p.press(27);
    p.send("wait 800");
    const qn_test::image lists = p.shot("lists");
    EXPECT_GT(changed_pixels(closed, lists, 0, 44, 360, 436), 20000) << "now playing stayed";
    EXPECT_EQ(p.quit(), 0);
}
