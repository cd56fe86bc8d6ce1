// The roads the journeys share: the steps a person takes from a first start to the screens many
// journeys begin on (the song list, the side menu, the settings, now playing, the launcher), each
// waiting for the log line that shows its step took. Declared in journey.h.
#include <string>

#include "tests/journey/journey.h"

namespace qn_journey {

bool open_side_menu_entry(player& p, int entry_y, const std::string& log_line) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        p.send("drag 40 300 330 300 300 8");
        p.send("settle 500 5000");
        p.tap(150, entry_y);
        if (p.wait_log(log_line, std::chrono::seconds(attempt == 0 ? 15 : 40))) return true;
        p.shot("side_menu_missed");
    }
    return false;
}

void open_side_menu_at_end(player& p) {
    // Each step starts once the screen rests: a drag while the pane still slides in is the
    // slide's, and a tap while the list still moves stops it instead of opening its entry.
    p.tap(30, 56);
    p.send("settle 500 20000");
    for (int i = 0; i < 2; ++i) {
        p.send("drag 150 420 150 120 600 12");
        p.send("settle 500 20000");
    }
}

bool open_system_settings_at_end(player& p) {
    constexpr int kSettingsTab[] = {30, 56};
    constexpr int kSystemEntryY = 388;
    p.mark();
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    if (!p.wait_log("qn_settings_set_geometry") || !p.settle(500)) return false;
    p.tap(150, kSystemEntryY);
    if (!p.wait_log("qn_listview_create vg_listview_sys_set ") || !p.settle(300)) return false;
    // Slow drags carry the list past its end; let go, it springs back to rest there.
    for (int i = 0; i < 4; ++i) p.send("drag 150 440 150 100 500 10");
    return p.settle(500);
}

bool open_firmware_update(player& p) {
    if (!open_system_settings_at_end(p)) return false;
    p.tap(150, kFirmwareRowY);
    return p.wait_log("create wmtview=vg_dialog_settings_upgrade_type");
}

bool open_launcher_second_page(player& p) {
    open_side_menu_at_end(p);
    p.tap(150, 436);  // Home, the last entry
    if (!p.wait_log("create wmtview=vg_launcher_orlo")) return false;
    p.send("drag 300 240 40 240 300 8");
    return true;
}

bool open_recorder(player& p) {
    if (!open_launcher_second_page(p)) return false;
    p.send("settle 300");
    p.tap(kRecorderIcon[0], kRecorderIcon[1]);
    return p.wait_log("create wmtview=vg_record_orlo");
}

bool open_now_playing(player& p) {
    if (!open_library(p)) return false;
    p.mark();
    p.tap(120, kSongRowY[2]);  // Morning Road, with a cover and a lyric
    // The engine's source change and now playing's cover (the GUI thread), in either order.
    if (!p.wait_log_all({"av player source change.", kCoverShown})) return false;
    p.send(kToNowPlaying);
    return true;
}

bool choose_play_mode(player& p, int choice_y) {
    constexpr int kPlaySetRowY = 80 + 4 * 56 + 28;  // "Playback", fifth entry of the side menu
    if (!open_side_menu_entry(p, kPlaySetRowY, "qn_listview_create vg_listview_play_set"))
        return false;
    p.send("settle 300 10000");  // until its rows are in: a tap before finds no row
    p.tap(180, 120);             // "Play mode"
    if (!p.wait_log("create wmtview=vg_dialog_settings_play_mode")) return false;
    p.send("settle 300");
    p.tap(120, choice_y);
    p.send("settle 300");
    p.tap(180, 349);  // Done
    if (!p.wait_log("remove wmtview=vg_dialog_settings_play_mode")) return false;
    p.press(27);  // Back
    if (!p.wait_log("remove wmtview=vg_listview_play_set")) return false;
    p.send("settle 300");
    p.send("drag 340 300 60 300 100 5");
    p.send("settle 300");
    return true;
}

bool set_resume_track_and_position(player& p) {
    constexpr int kPlaySetRowY = 80 + 4 * 56 + 28;  // "Playback", fifth entry of the side menu
    if (!open_side_menu_entry(p, kPlaySetRowY, "qn_listview_create vg_listview_play_set"))
        return false;
    p.send("settle 300 10000");  // until its rows are in: a tap before finds no row
    p.tap(180, 336);             // "Resume playback", fifth row
    if (!p.wait_log("settings_break_play")) return false;
    p.send("settle 300");
    p.tap(120, 275);  // "Track and position", third choice of its dialog
    p.send("settle 300");
    p.tap(180, 327);  // Done
    return true;
}

void leave_play_settings(player& p) {
    p.tap(22, 60);  // the title bar's back arrow
    p.send("settle 300");
    p.send(kFromSideMenu);
}

bool choose_english(player& p) {
    if (!p.started() || !p.wait_log("create wmtview=vg_listview_language")) return false;
    // The list takes a tap once its rows are drawn (its spinner turns until they are loaded): a
    // tap that comes with the list's creation on a slow machine finds nothing under it.
    p.send("settle 300");
    p.tap(180, 245);  // English, the third row
    return p.wait_log("qn_listview_create vg_listview_all all");
}

bool open_library(player& p) {
    if (!choose_english(p)) return false;
    p.tap(180, 377);  // "Update library" on the empty song list
    return p.wait_log("create wmtview=vg_dialog_music_update") &&
           p.wait_log("qn_listview_create vg_listview_all all");
}

bool open_network_page(player& p) {
    constexpr int kNetworkEntry[] = {150, 276};
    p.tap(30, 56);  // the settings tab
    // The entry takes a tap once the menu has slid in.
    if (!p.wait_log("qn_settings_set_geometry") || !p.settle()) return false;
    p.tap(kNetworkEntry[0], kNetworkEntry[1]);
    return p.wait_log("create wmtview=vg_net_settings_orlo");
}

bool pull_up_and_back(player& p, const qn_test::image& under, int from_y) {
    p.send("drag 150 " + std::to_string(from_y) + " 150 200 400 8");
    const qn_test::image pulled = p.shot("pull_up");
    // The menu comes over the lower part of the screen.
    const int covered = changed_pixels(under, pulled, 0, 300, 360, 180);
    EXPECT_GT(covered, 20000) << "no pull-up menu";
    p.press(27);
    const bool put_away = p.wait_log("back closes the pull menu");
    EXPECT_TRUE(put_away) << "Back did not put the pull-up menu away";
    return covered > 20000 && put_away;
}

}  // namespace qn_journey
