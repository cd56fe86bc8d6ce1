// The player keeps its place whatever list a removal comes from. A card of 40 songs, the first
// ten short WAV songs (their titles come first), the rest ten-minute FLAC songs, all of them in
// the favourites; repeat all. The 36th favourite plays from the favourites; then the music tab,
// Formats, WAV, select all, delete with "Also delete the file", Remove: ten rows before the
// playing one leave the favourites from another list. The song plays on, and Down plays the
// song after it, Up the song before that one again.
#include "tests/journey/tick_roads.h"

namespace {

constexpr int kSongs = 40;
constexpr int kWav = 10;
constexpr int kRepeatAll = 3;       // the player's play mode "repeat all"
constexpr int kMusicTab[] = {90, 56};
constexpr int kFormatsTile[] = {270, 400};
constexpr int kNowPlayingTab[] = {330, 56};
constexpr int kNextKey = 40;        // Down
constexpr int kPreviousKey = 38;    // Up
// With the favourites at their end, the last row stands right above the screen's foot: the
// 36th of 40 is the fifth from the bottom.
constexpr int kRow36Y = 480 - 4 * scrolled_lists::kRowH - scrolled_lists::kRowH / 2;
constexpr const char* kEnded = "removal on vg_listview_songs_of_format ended: ";

std::string path_of(int song) {
    return "a:\\Music\\" + scrolled_lists::title_of(song - 1) + ".flac";
}
// The player's own log line of the song it opens, and now playing's of the song it shows.
std::string opened(int song) { return "av_open file " + path_of(song); }
std::string shown(int song) { return "qn_playing_plane: showing " + path_of(song); }

}  // namespace

TEST(Journey, PlayerPlace) {
    qn_journey::tree tree("player_place");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tick_roads::write_two_formats(tree, kSongs, kWav, "wav", "flac"));
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_PLAY_MODE, kRepeatAll}}));
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));

    // Every song into the favourites, then the favourites at their end and the 36th played.
    ASSERT_TRUE(tick_roads::select_all(p));
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    p.send("settle 500");
    const scrolled_lists::list_page favourites{"favourites", "vg_listview_collect", "Track %04d",
                                               true};
    scrolled_lists::fling_to_end(p, favourites);
    p.tap(150, kRow36Y);
    ASSERT_TRUE(p.wait_log(opened(36)));
    p.shot("playing_36");

    // The music tab's tiles, Formats, WAV: every WAV song removed with its file.
    p.tap(kMusicTab[0], kMusicTab[1]);
    p.send("settle 500");
    p.tap(kFormatsTile[0], kFormatsTile[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_main_format "));
    p.send("settle 500");
    p.shot("formats");
    p.tap(150, tick_roads::kWavRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_songs_of_format "));
    p.send("settle 500");
    ASSERT_TRUE(tick_roads::select_all(p));
    ASSERT_TRUE(tick_roads::delete_ticked(p, true, "remove_with_files"));
    ASSERT_TRUE(p.wait_log(kEnded, std::chrono::seconds(120)));
    EXPECT_NE(p.log().find(std::string(kEnded) + "10 of 10 rows done"), std::string::npos);
    p.send("settle 500");
    p.shot("wav_removed");
    for (int i = 0; i < kWav; ++i)
        EXPECT_FALSE(tick_roads::song_file_there(tree, i, "wav")) << "song " << i + 1;

    // On now playing, Down: the song after the one playing; Up: that one again.
    p.tap(kNowPlayingTab[0], kNowPlayingTab[1]);
    ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView));
    p.press(kNextKey);
    // The player's thread opens it, now playing's shows it: either may log first.
    ASSERT_TRUE(p.wait_log_all({opened(37), shown(37)}, std::chrono::seconds(20)))
        << "Down opened no song after the 36th";
    p.shot("next_37");
    p.press(kPreviousKey);
    // The player's thread opens it, now playing's shows it: either may log first.
    ASSERT_TRUE(p.wait_log_all({opened(36), shown(36)}, std::chrono::seconds(20)))
        << "Up did not go back to the 36th";
    p.shot("previous_36");
    EXPECT_EQ(p.quit(), 0);
}
