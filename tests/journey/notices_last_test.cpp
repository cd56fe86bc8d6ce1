// Notices stay for their time: Wi-Fi transfer opened while a song plays stops the song, forgets
// its list and says why for two seconds ("wifi_stop_play"), ended by its own time-out (the
// dialog logs it), not closed early by what follows it. (The CUE sheet's "song_inexistence" is
// checked alike in cue_missing_file.)
#include "tests/journey/journey.h"

namespace {

constexpr int kWifiTransferY = 164;  // the side menu's entry
constexpr int kBackKey = 27;

// The time-out a dialog logged when it ended by itself; -1 when it did not (closed from outside
// or still open) before its view was removed.
int timed_out_ms(const std::string& log, const std::string& name) {
    const size_t created = log.find("create wmtview=vg_dialog_" + name);
    if (created == std::string::npos) return -1;
    const size_t removed = log.find("remove wmtview=vg_dialog_" + name, created);
    const std::string needle = "dialog " + name + " timed out after ";
    const size_t out = log.find(needle, created);
    if (out == std::string::npos || (removed != std::string::npos && out > removed)) return -1;
    return std::atoi(log.c_str() + out + needle.size());
}

}  // namespace

TEST(Journey, NoticesLast) {
    qn_journey::tree tree("notices_last");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_now_playing(p));
    p.press(kBackKey);  // the song list again, the song playing
    p.shot("playing");
    ASSERT_TRUE(
        qn_journey::open_side_menu_entry(p, kWifiTransferY, "create wmtview=vg_wifi_song_orlo"));
    ASSERT_TRUE(p.wait_log("av_close end"));  // the song stops
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_wifi_stop_play"));
    p.shot("wifi_stop_play");
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_wifi_stop_play"));
    p.shot("transfer");
    const std::string log = p.log();
    EXPECT_GE(timed_out_ms(log, "wifi_stop_play"), 2000) << "closed before its two seconds";
    EXPECT_EQ(p.quit(), 0);
}
