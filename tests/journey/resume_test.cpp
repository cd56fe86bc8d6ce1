// Resume after a restart: with "track and position" chosen in the play settings, a song played
// and moved along by the bar comes back after a clean power-off and a restart, at about the
// place where it was left, with now playing showing it.
#include <cstdlib>
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;
using qn_journey::kBar;
using qn_journey::kElapsed;

int in(const qn_test::image& a, const qn_test::image& b, const int (&r)[4]) {
    return changed_pixels(a, b, r[0], r[1], r[2], r[3]);
}

// The start position of the last "qn_play_list_item <index> <ms> <mode>" line, -1 without one.
int last_start_ms(const std::string& log, int* index, std::string* mode) {
    const std::string needle = "qn_play_list_item ";
    const size_t at = log.rfind(needle);
    if (at == std::string::npos) return -1;
    char* end = nullptr;
    *index = int(std::strtol(log.c_str() + at + needle.size(), &end, 10));
    const int ms = int(std::strtol(end, &end, 10));
    *mode = std::string(end + 1, log.find('\n', at) - size_t(end + 1 - log.c_str()));
    return ms;
}

}  // namespace

TEST(Journey, ResumeAfterARestart) {
    qn_journey::tree tree("resume");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends while the journey lasts
    int seek = -1;
    qn_test::image start, seeked;
    {
        qn_journey::player p(tree, "first");
        ASSERT_TRUE(qn_journey::open_library(p));
        ASSERT_TRUE(qn_journey::set_resume_track_and_position(p));
        p.shot("resume_set");
        qn_journey::leave_play_settings(p);
        p.shot("back_to_songs");

        p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
        ASSERT_TRUE(p.wait_log("av player source change."));
        p.send(qn_journey::kToNowPlaying);
        p.send("wait 1200");
        start = p.shot("playing");
        // Along the bar to a third of it: about 30 s of 90.
        p.mark();
        p.send("drag 30 402 130 402 400 8");
        ASSERT_TRUE(p.wait_log("av_seek start pts "));
        const std::string log = p.log();
        seek = std::atoi(log.c_str() + log.rfind("av_seek start pts ") + 18);
        ASSERT_GT(seek, 20000);
        ASSERT_LT(seek, 45000);
        p.send("wait 1000");
        seeked = p.shot("seeked");
        EXPECT_EQ(p.quit(), 0);
    }

    qn_journey::player p(tree, "second");
    ASSERT_TRUE(p.wait_log("qn_play_list_item "));
    int index = -1;
    std::string mode;
    const int from = last_start_ms(p.log(), &index, &mode);
    EXPECT_EQ(index, 2) << "another song";
    EXPECT_EQ(mode, "0x40000");
    EXPECT_GE(from, seek) << "resumed before the place it was left";
    EXPECT_LT(from, seek + 10000) << "resumed far past the place it was left";
    // The engine's source change and the history's update are logged by two threads, in either
    // order: the first of them, then the other.
    const std::vector<std::string> started = {
        "av player source change.",
        "qn_update_history_table a:\\Music\\Aria Vale\\First Light\\01 Morning Road.flac"};
    const int first = p.wait_log_any(started);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(p.wait_log(started[size_t(1 - first)]));
    p.send("wait 1000");
    const qn_test::image resumed = p.shot("resumed");
    // Now playing is in view, with the time and the bar near where they were left.
    EXPECT_GT(in(start, resumed, kElapsed), 0) << "the elapsed time is the start's";
    EXPECT_LT(in(seeked, resumed, kBar), in(start, resumed, kBar) / 2)
        << "the bar is not where it was left";
    EXPECT_EQ(p.quit(), 0);
}
