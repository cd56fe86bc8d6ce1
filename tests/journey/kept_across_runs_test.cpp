// Two more runs after the one that changed things, each on a tree staged again as `make run`
// stages it: the other built-in theme, the repeat-all play mode and the resume point all come back.
#include <cstdlib>
#include <string>

#include "tests/journey/journey.h"
#include "tests/support/stage.h"

namespace {

using qn_journey::changed_pixels;

// Screen places of the default theme.
constexpr int kSystemRowY = 80 + 5 * 56 + 28;   // "System", sixth entry
constexpr int kThemeRowY = 120 + 4 * 56;        // fifth row of the system settings
constexpr int kModeKey[] = {16, 428, 44, 44};
constexpr int kCover[] = {0, 44, 360, 246};
constexpr int kBattery[] = {318, 4, 42, 24};  // lying in one built-in theme, upright in the other

// The index and start of the last "qn_play_list_item <index> <ms> <mode>" line.
bool last_start(const std::string& log, int* index, int* ms) {
    const std::string needle = "qn_play_list_item ";
    const size_t at = log.rfind(needle);
    if (at == std::string::npos) return false;
    char* end = nullptr;
    *index = int(std::strtol(log.c_str() + at + needle.size(), &end, 10));
    *ms = int(std::strtol(end, &end, 10));
    return true;
}

}  // namespace

TEST(Journey, ThemePlayModeAndResumeKeptAcrossRuns) {
    qn_journey::tree tree("kept_across_runs");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends while the journey lasts
    int seek = -1;
    qn_test::image left;
    {
        qn_journey::player p(tree, "changes");
        ASSERT_TRUE(qn_journey::open_library(p));
        const qn_test::image first_theme = p.shot("first_theme");
        ASSERT_TRUE(qn_journey::set_resume_track_and_position(p));
        p.send("settle 300");
        p.tap(22, 60);  // back to the side menu
        p.send("settle 300");
        // The other built-in theme from the system settings; the screens come again in it.
        p.tap(150, kSystemRowY);
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set "));
        p.send("settle 300");
        p.tap(180, kThemeRowY);
        ASSERT_TRUE(p.wait_log("settings_theme"));
        p.shot("theme_dialog");
        p.tap(100, 208);  // "Night blue", the first built-in theme
        p.send("settle 300");
        p.shot("theme_chosen");
        p.mark();
        p.tap(180, 404);  // back: applies it
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
        p.send("settle 500");
        const qn_test::image second_theme = p.shot("second_theme");
        EXPECT_GT(changed_pixels(first_theme, second_theme, kBattery[0], kBattery[1], kBattery[2],
                                 kBattery[3]),
                  40)
            << "the theme did not change";
        // A song, the play-mode key once (in order to repeat all) and a place along the bar.
        p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
        ASSERT_TRUE(p.wait_log("av player source change."));
        p.send(qn_journey::kToNowPlaying);
        p.send("wait 800");
        const qn_test::image in_order = p.shot("in_order");
        p.tap(kModeKey[0] + 22, kModeKey[1] + 22);
        p.mark();
        p.send("drag 30 402 130 402 400 8");
        ASSERT_TRUE(p.wait_log("av_seek start pts "));
        const std::string log = p.log();
        seek = std::atoi(log.c_str() + log.rfind("av_seek start pts ") + 18);
        p.send("wait 800");
        left = p.shot("left");
        EXPECT_GT(changed_pixels(in_order, left, kModeKey[0], kModeKey[1], kModeKey[2], kModeKey[3]),
                  50)
            << "the play-mode key did not change";
        EXPECT_EQ(p.quit(), 0);
    }
    ASSERT_GT(seek, 20000);

    for (const std::string run : {"again", "and_again"}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(qn_test::stage_data(tree.data("").string()));
        qn_journey::player p(tree, run);
        ASSERT_TRUE(p.wait_log("qn_play_list_item "));
        int index = -1, from = -1;
        ASSERT_TRUE(last_start(p.log(), &index, &from));
        EXPECT_EQ(index, 2) << "another song";
        EXPECT_GE(from, seek) << "resumed before the place it was left";
        EXPECT_LT(from, seek + 20000) << "resumed far past the place it was left";
        ASSERT_TRUE(p.wait_log("av player source change."));
        p.send("wait 800");
        const qn_test::image back = p.shot("resumed");
        // The same theme and mode: the key and the cover as they were left.
        EXPECT_EQ(changed_pixels(left, back, kModeKey[0], kModeKey[1], kModeKey[2], kModeKey[3]), 0)
            << "the play mode or the theme changed";
        EXPECT_LT(changed_pixels(left, back, kCover[0], kCover[1], kCover[2], kCover[3]), 500)
            << "another screen or theme";
        EXPECT_LT(changed_pixels(left, back, kBattery[0], kBattery[1], kBattery[2], kBattery[3]), 10)
            << "the theme changed";
        EXPECT_EQ(p.quit(), 0);
    }
}
