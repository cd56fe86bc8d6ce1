// Now playing follows the player: a tapped song plays with its time and bar moving, a drag on the
// bar seeks, next and previous change every text, the pages are the now_playing_pages journey.
#include <cstdlib>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;
using qn_journey::drawn_pixels;
using qn_journey::kBar;
using qn_journey::kElapsed;
using qn_journey::kNowTexts;

constexpr int kCover[] = {0, 44, 360, 246};  // the cover, or the lyric or information page
constexpr int kCount[] = {250, 294, 90, 22};  // "3/6"
constexpr int kPanelRight[] = {290, 386, 70, 8};  // the panel between the heart and the bar

int in(const qn_test::image& a, const qn_test::image& b, const int (&r)[4]) {
    return changed_pixels(a, b, r[0], r[1], r[2], r[3]);
}

// Pixels of the rectangle that are (nearly) black.
int black_pixels(const qn_test::image& img, const int (&r)[4]) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
        for (int x = r[0]; x < r[0] + r[2]; ++x) {
            const uint32_t c = img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
            n += (c & 0xFF) < 12 && ((c >> 8) & 0xFF) < 12 && ((c >> 16) & 0xFF) < 12;
        }
    return n;
}

// The position of the last seek the log names.
int last_seek(const std::string& log) {
    const std::string needle = "av_seek start pts ";
    const size_t at = log.rfind(needle);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + needle.size());
}

}  // namespace

TEST(Journey, NowPlaying) {
    qn_journey::tree tree("now_playing");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends while the journey lasts
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_now_playing(p));  // Morning Road, with a cover and a lyric
    const qn_test::image first = p.shot("playing");
    p.send("wait 2200");
    const qn_test::image later = p.shot("playing_later");
    EXPECT_GT(in(first, later, kElapsed), 0) << "the elapsed time did not move";
    EXPECT_GT(in(first, later, kBar), 0) << "the bar did not move";
    EXPECT_GT(drawn_pixels(later, kBar[0], kBar[1], kBar[2], kBar[3]), 300) << "no bar drawn";
    // The panel under the cover takes the cover's colours all across: no black part behind the
    // heart and the keys on the right.
    EXPECT_LT(black_pixels(first, kPanelRight), 50) << "a dark plate on the panel's right";

    // A drag along the bar to three quarters of it seeks there (90 s: about 67 s).
    p.mark();
    p.send("drag 30 402 258 402 400 8");
    ASSERT_TRUE(p.wait_log("av_seek start pts"));
    const int seek = last_seek(p.log());
    EXPECT_GT(seek, 55000);
    EXPECT_LT(seek, 80000);
    const qn_test::image seeked = p.shot("seeked");
    EXPECT_GT(in(later, seeked, kBar), 100) << "the bar stayed where it was";

    // Next: the following title of the list, with every text of the new song.
    // The history line (the player's thread) and the cover (the GUI's) in either order.
    p.mark();
    p.tap(260, 450);
    ASSERT_TRUE(p.wait_log_all(
        {"qn_update_history_table a:\\Music\\Brass Harbour\\Low Tide\\03 Night Ferry.flac",
         qn_journey::kCoverShown}));
    const qn_test::image next = p.shot("next");
    EXPECT_GT(in(later, next, kNowTexts), 200) << "title and artist stayed";
    EXPECT_GT(in(later, next, kCount), 0) << "the count stayed";
    EXPECT_GT(in(later, next, kCover), 2000) << "the cover stayed";
    // Previous: back to the first song, drawn as before.
    p.mark();
    p.tap(100, 450);
    ASSERT_TRUE(p.wait_log_all(
        {"qn_update_history_table a:\\Music\\Aria Vale\\First Light\\01 Morning Road.flac",
         qn_journey::kCoverShown}));
    const qn_test::image back = p.shot("previous");
    EXPECT_EQ(in(later, back, kNowTexts), 0);
    EXPECT_EQ(in(later, back, kCount), 0);
    EXPECT_LT(in(later, back, kCover), 500) << "the cover did not come back";

    EXPECT_EQ(p.quit(), 0);
}
