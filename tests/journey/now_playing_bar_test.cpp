// Now playing's bar and elapsed time agree with the song: the song paused, a seek, the screen
// turned off and woken by the power key show the knob where the seek put it and the same bar and
// time as a fresh drawing; a drag on the bar of a song that has stopped leaves the knob where the
// song is and seeks nothing.
#include <cstdlib>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;
using qn_journey::kBar;
using qn_journey::kElapsed;

constexpr int kSongMs = 8000;
constexpr int kPlayKey[] = {180, 450};
constexpr int kTrack[] = {24, 312};  // the bar's track: first pixel and length

// The knob's centre on the bar's middle row (its white disc), or -1.
int knob_x(const qn_test::image& img) {
    const int y = kBar[1] + kBar[3] / 2;
    int first = -1, last = -1;
    for (int x = kBar[0]; x < kBar[0] + kBar[2] + 12 && x < img.width; ++x) {
        const uint32_t c = img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
        if ((c & 0xFF) > 230 && ((c >> 8) & 0xFF) > 230 && ((c >> 16) & 0xFF) > 230) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// The position of the last seek the log names.
int last_seek(const std::string& log) {
    const std::string needle = "av_seek start pts ";
    const size_t at = log.rfind(needle);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + needle.size());
}

int bar_and_time_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, kBar[0], kBar[1], kBar[2], kBar[3]) +
           changed_pixels(a, b, kElapsed[0], kElapsed[1], kElapsed[2], kElapsed[3]);
}

}  // namespace

TEST(Journey, NowPlayingBarAgrees) {
    qn_journey::tree tree("now_playing_bar");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(kSongMs / 1000.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(120,
          qn_journey::kSongRowY[5]);  // Salt Wind, the last song: in order, play stops after it
    ASSERT_TRUE(p.wait_log("av player source change."));
    p.send(qn_journey::kToNowPlaying);
    p.send("settle 300");

    // The song paused, a seek to the bar's middle, the screen off and woken.
    p.tap(kPlayKey[0], kPlayKey[1]);
    ASSERT_TRUE(p.wait_log("qn_music_player_pause"));
    p.mark();
    p.send("drag 30 402 180 402 400 8");
    ASSERT_TRUE(p.wait_log("av_seek start pts"));
    const int seek = last_seek(p.log());
    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_close_backlight"));
    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_open_backlight"));
    const qn_test::image woken = p.shot("woken");
    const int expected = kTrack[0] + int(int64_t(kTrack[1]) * seek / kSongMs);
    EXPECT_NEAR(knob_x(woken), expected, 6)
        << "the knob is not where the seek to " << seek << " ms put the song";
    // Drawn afresh (the lists and back): the same bar and time.
    p.send("drag 40 300 330 300 300 8");
    p.send("settle 300");
    p.send(qn_journey::kToNowPlaying);
    const qn_test::image again = p.shot("drawn_again");
    EXPECT_EQ(bar_and_time_changed(woken, again), 0) << "bar or time moved on a paused song";

    // Played to its end: the list stops after its last song.
    p.mark();
    p.tap(kPlayKey[0], kPlayKey[1]);
    ASSERT_TRUE(p.wait_log("av player stop."));
    const qn_test::image stopped = p.shot("stopped");
    // A drag on the stopped song's bar: nothing is sought, the knob and time stay.
    p.mark();
    p.send("drag 30 402 100 402 400 8");
    p.send("settle 300");
    const qn_test::image dragged = p.shot("stopped_dragged");
    EXPECT_EQ(bar_and_time_changed(stopped, dragged), 0) << "the knob left the stopped song";
    EXPECT_EQ(p.count_since_mark("av_seek start pts"), 0u);
    EXPECT_EQ(p.quit(), 0);
}
