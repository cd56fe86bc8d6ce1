// A station that cannot open: the radio tab's first station lies on a closed loopback port. Left
// alone it is tried a few times without a notice at each try and given up with one notice, the
// words first and the code whole on a line of its own; now playing, brought by the sixth tab, then
// shows the station and that it cannot be reached. Tapped again while it tries, it stops at once
// and is not tried again.
#include <optional>

#include "tests/journey/journey.h"

namespace {

// Screen places of the default theme.
constexpr int kRadioTab[] = {270, 56};  // the fifth tab icon
constexpr int kFirstStation[] = {150, 137};
constexpr int kNotice[] = {24, 168, 312, 144};       // where a notice dialog lies
constexpr int kNextSongLine[] = {40, 250, 280, 28};  // the notice's line under its heading
constexpr int kPlayingTab[] = {330, 56};             // the sixth tab: now playing
constexpr int kTitle[] = {20, 336, 270, 28};         // now playing: the title line
constexpr int kFormatLine[] = {20, 300, 320, 30};    // now playing: the format (state) line

constexpr const char* kOpen = "QN_MUSIC_PLAYER_MSG_OPEN";
constexpr const char* kGivenUp = "SA_NC_ERROR iparam";
constexpr const char* kNoticeShown = "create wmtview=vg_dialog_song_nosupport";
constexpr const char* kTryNotice = "create wmtview=vg_dialog_playfail";

// From a start up to the radio tab's central stations; false when a step did not come.
bool open_radio(qn_journey::player& p, bool first_start) {
    if (first_start) {
        if (!p.wait_log("create wmtview=vg_listview_language")) return false;
        p.tap(180, 245);  // English
    }
    if (!p.wait_log("qn_listview_create vg_listview_all all")) return false;
    p.tap(kRadioTab[0], kRadioTab[1]);
    return p.wait_log("qn_listview_create vg_listview_radio_item##0");
}

}  // namespace

TEST(Journey, StationGivesUp) {
    qn_journey::tree tree("station_gives_up");
    ASSERT_TRUE(tree.staged());
    {
        qn_journey::player p(tree, "alone");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(open_radio(p, true));
        const qn_test::image list = p.shot("radio");
        // The sixth tab slides the radio list away to now playing, the swipe to the right brings
        // it back.
        p.tap(kPlayingTab[0], kPlayingTab[1]);
        const qn_test::image idle = p.shot("now_playing_idle");
        EXPECT_GT(qn_journey::changed_pixels(list, idle, 0, 105, 360, 375), 20000)
            << "the sixth tab left the radio list in place";
        p.send("drag 40 300 330 300 300 8");
        EXPECT_LT(qn_journey::changed_pixels(list, p.shot("radio_again"), 0, 105, 360, 375), 200);
        p.mark();
        p.tap(kFirstStation[0], kFirstStation[1]);
        ASSERT_TRUE(p.wait_log("Connection refused"));
        ASSERT_TRUE(p.wait_log(kGivenUp));
        ASSERT_TRUE(p.wait_log(kNoticeShown));
        const qn_test::image notice = p.shot("cannot_play");
        EXPECT_GT(qn_journey::changed_pixels(list, notice, kNotice[0], kNotice[1], kNotice[2],
                                             kNotice[3]),
                  3000)
            << "no notice on screen";
        // The station's own line heads it; no line announces a next song.
        EXPECT_EQ(qn_journey::drawn_pixels(notice, kNextSongLine[0], kNextSongLine[1],
                                           kNextSongLine[2], kNextSongLine[3]),
                  0)
            << "a station's notice announces a next song";
        // "The station cannot be reached" over "Http Error:-1", the code not broken.
        EXPECT_TRUE(qn_test::matches_reference(
            "journey_station_cannot_be_reached",
            notice.pixels.data() + kNotice[1] * notice.width + kNotice[0], kNotice[2], kNotice[3],
            notice.width, 2, 40));
        // Now playing shows the station by its name and what became of it.
        // (A notice's last try may still stand: a tap outside it closes it first.)
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_song_nosupport"));
        qn_test::image gave_up;
        for (int round = 0; round < 3; ++round) {
            p.tap(kPlayingTab[0], kPlayingTab[1]);
            gave_up = p.shot("now_playing_gave_up");
            if (qn_journey::changed_pixels(list, gave_up, 0, 105, 360, 375) > 20000) break;
        }
        ASSERT_GT(qn_journey::changed_pixels(list, gave_up, 0, 105, 360, 375), 20000)
            << "the sixth tab does not bring now playing after the station failed";
        EXPECT_GT(
            qn_journey::changed_pixels(idle, gave_up, kTitle[0], kTitle[1], kTitle[2], kTitle[3]),
            150)
            << "no station name on now playing";
        EXPECT_GT(qn_journey::drawn_pixels(gave_up, kFormatLine[0], kFormatLine[1], kFormatLine[2],
                                           kFormatLine[3]),
                  150)
            << "now playing does not say the station cannot be reached";
        EXPECT_EQ(p.quit(), 0);
        const std::string log = p.log();
        // Tried again before it gave up; each try found the port closed.
        size_t tries = 0;
        for (size_t at = log.find(kOpen); at != std::string::npos; at = log.find(kOpen, at + 1))
            ++tries;
        EXPECT_GE(tries, 2u);
        EXPECT_EQ(log.find("station stopped while trying"), std::string::npos);
        // One notice for the whole: none at each try before it.
        EXPECT_EQ(log.find(kTryNotice), std::string::npos) << "a notice at a try";
        size_t notices = 0;
        for (size_t at = log.find(kNoticeShown); at != std::string::npos;
             at = log.find(kNoticeShown, at + 1))
            ++notices;
        EXPECT_EQ(notices, 1u);
    }

    // Tapped again while it tries: no notice stands in the way, the tap reaches the row, all
    // before the station gives up. The pause before a try lasts until the tap: the journey taps
    // at its own pace.
    std::optional<qn_journey::scoped_env> pause(std::in_place, "QN_FAILURE_PAUSE_MS", "600000");
    qn_journey::player p(tree, "stopped");
    pause.reset();
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(open_radio(p, false));
    const qn_test::image list = p.shot("radio");
    p.mark();
    p.tap(kFirstStation[0], kFirstStation[1]);
    ASSERT_TRUE(p.wait_log("SA_NC_HTTP_ERROR"));
    const size_t tapped = p.log().size();
    p.tap(kFirstStation[0], kFirstStation[1]);
    const int seen = p.wait_log_any({"station stopped while trying", kGivenUp});
    ASSERT_NE(seen, -1) << "the tap went nowhere";
    ASSERT_EQ(seen, 0) << "given up before the tap reached the row";
    // The try it was waiting to make is dropped (logged when a try was pending or paused; a try
    // already opening simply ends), and nothing comes after it. The engine's thread, woken by
    // the stop, may log the drop before the stop's own line.
    p.wait_log_since(tapped, "station retry dropped", std::chrono::seconds(10));
    // The row rests again: no loading frames, no notice.
    EXPECT_LT(qn_journey::changed_pixels(list, p.shot("stopped"), 0, 105, 360, 375), 200);
    EXPECT_EQ(p.quit(), 0);
    const std::string log = p.log();
    const size_t stop = log.find("station stopped while trying");
    for (const char* after : {kOpen, kGivenUp, kNoticeShown, kTryNotice})
        EXPECT_EQ(log.find(after, stop), std::string::npos) << after << " after the stop";
}
