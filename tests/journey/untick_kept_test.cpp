// A song unticked stays, however the rows above it move. On a card of 200 songs (100 WAV, then
// 100 FLAC), the library updated automatically when a card comes: the WAV songs removed with
// their files from their format's list, a long job; the card-in key brings the update, whose end
// makes the main screen anew while the removal goes on. On the new screen the song list flung to
// its end, left for the albums and opened again there, so that no row above the ones shown was
// drawn since; multi-select, select all and the song at its top unticked. The removal takes one more row above it, then the rest of the list is
// removed: every song goes but the unticked one, which the list shows alone and a tap plays.
#include "tests/journey/tick_roads.h"

namespace {

constexpr int kSongs = 200;
constexpr int kWav = 100;
constexpr int kTopRowY = 130;  // the top row of the song list, wherever the list rests

// "Track 0142" from the history line of a played song; empty without one.
std::string title_in(const std::string& line) {
    const size_t at = line.find("Track ");
    return at == std::string::npos ? std::string() : line.substr(at, 10);
}

}  // namespace

TEST(Journey, UntickKept) {
    qn_journey::tree tree("untick_kept");
    ASSERT_TRUE(tick_roads::write_card(tree, kSongs, kWav, "wav", "flac"));
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));

    // The WAV songs, the first rows of the song list, removed with their files.
    ASSERT_TRUE(tick_roads::remove_format_with_files(p, tick_roads::kWavRowY));
    ASSERT_TRUE(tick_roads::rebuild_by_card_in(p));
    p.shot("new_screen", 1000);

    // The new screen's song list flung to its end, the albums, and the songs again: shown from
    // where they were left, no row above drawn since.
    const scrolled_lists::list_page songs = {"songs", "vg_listview_all", "Track %04d", true};
    scrolled_lists::fling_to_end(p, songs);
    p.tap(tick_roads::kAlbumsLabel[0], tick_roads::kAlbumsLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_album "));
    p.send("settle 500");
    p.tap(tick_roads::kSongsLabel[0], tick_roads::kSongsLabel[1]);
    ASSERT_TRUE(p.wait_log("vg_listview_all shown from "));
    ASSERT_GT(scrolled_lists::shown_from(p.log(), "vg_listview_all"), 0);
    p.send("settle 500");

    // Select all, and the song at the top unticked (the log names it).
    ASSERT_TRUE(tick_roads::select_all(p));
    const size_t before = p.log().size();
    p.tap(150, kTopRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_tick: unticked "));
    const std::string kept =
        title_in(scrolled_lists::line_with(p.log(), before, "qn_listview_tick: unticked "));
    ASSERT_GT(kept, tick_roads::title_of(kWav - 1)) << "a song the first removal takes";
    p.shot("unticked");

    // One more row above it goes, then the rest of the list.
    ASSERT_TRUE(p.wait_log("reset_data 1#1@[01]"));
    ASSERT_EQ(p.log().find("removal on vg_listview_songs_of_format ended: "), std::string::npos)
        << "the first removal ended too soon";
    ASSERT_TRUE(tick_roads::delete_ticked(p, false, "second_confirm"));
    ASSERT_TRUE(p.wait_log("removal on vg_listview_all ended: "));
    p.send("settle 500");
    p.shot("song_left");

    // The list holds the unticked song alone.
    const std::string played = title_in(scrolled_lists::played_at(p, tick_roads::kFirstRowY));
    EXPECT_EQ(played, kept) << "the unticked song went and another stayed";
    EXPECT_EQ(p.quit(), 0);
}
