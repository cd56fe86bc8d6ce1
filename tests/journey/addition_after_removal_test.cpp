// A bulk addition adds only songs that still exist, and a file already gone counts as deleted. On
// a card of 120 songs (80 WAV, then 40 FLAC), the library updated automatically when a card
// comes: the WAV songs are the favourites, and every favourite is removed with its file, a long
// job; the card-in key brings the update, whose end makes the main screen anew while the removal
// goes on. On the new screen every song of the song list is added to the favourites. Once both
// jobs have ended the favourites hold the 40 FLAC songs and no row of a song the removal deleted,
// also after a restart. There, one favourite's file deleted outside the player (as a computer
// would), every favourite removed with its file: all 40 rows go, the one whose file had gone too.
#include "tests/journey/tick_roads.h"

namespace {

constexpr int kSongs = 120;
constexpr int kWav = 80;
constexpr const char* kRemovalEnded = "removal on vg_listview_collect ended: ";

}  // namespace

TEST(Journey, AdditionAfterRemoval) {
    qn_journey::tree tree("addition_after_removal");
    ASSERT_TRUE(tick_roads::write_card(tree, kSongs, kWav, "wav", "flac"));
    {
        qn_journey::player p(tree, "run");
        ASSERT_TRUE(qn_journey::open_library(p));

        // The WAV songs into the favourites, then every favourite removed with its file.
        ASSERT_TRUE(tick_roads::remove_favourites_across_rebuild(p, tick_roads::kWavRowY));

        // On the new screen (the song list) every song added to the favourites.
        p.send("settle 500");
        ASSERT_TRUE(tick_roads::select_all(p));
        ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));
        ASSERT_NE(p.log().find("addition on vg_listview_all ended: "), std::string::npos);
        ASSERT_EQ(p.log().find(kRemovalEnded), std::string::npos)
            << "the removal ended before the addition";
        ASSERT_TRUE(p.wait_log(kRemovalEnded, std::chrono::seconds(120)));
        EXPECT_NE(p.log().find("removal on vg_listview_collect ended: 80 of 80 rows done"),
                  std::string::npos);
        EXPECT_EQ(p.quit(), 0);
    }

    // After a restart: the favourites are the 40 FLAC songs.
    qn_journey::player p(tree, "again");
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all "));
    p.send("settle 500");
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    ASSERT_TRUE(tick_roads::select_all(p));
    p.shot("favourites_after_restart");
    qn_journey::fs::remove(tree.data("sys/Music/Track 0081.flac"));
    ASSERT_TRUE(tick_roads::delete_ticked(p, true));
    ASSERT_TRUE(p.wait_log(kRemovalEnded));
    const std::string log = p.log();
    EXPECT_NE(log.find("40 songs ticked of 40 on vg_listview_collect"), std::string::npos)
        << "the favourites hold rows of songs the removal deleted";
    EXPECT_NE(log.find("removal on vg_listview_collect ended: 40 of 40 rows done"),
              std::string::npos);
    EXPECT_NE(log.find("remove song: already gone"), std::string::npos);
    p.send("settle 500");
    p.shot("favourites_empty");
    for (int i = kWav; i < kSongs; ++i)
        EXPECT_FALSE(tick_roads::song_file_there(tree, i, "flac")) << tick_roads::title_of(i);
    EXPECT_EQ(p.quit(), 0);
}
