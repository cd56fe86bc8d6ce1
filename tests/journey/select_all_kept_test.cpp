// "Select all" is every song of the list but those unticked, whatever rows were drawn. On a card
// of 200 songs (140 FLAC, then 60 WAV), the library updated automatically when a card comes: the
// WAV songs are the favourites, and every favourite is removed with its file, a long job. The
// card-in key brings the update, whose end makes the main screen anew while the removal goes on.
// On the new screen the FLAC songs added to the favourites, then the favourites from their top:
// select all, the first row unticked, and the removal's end reads them again in place: every song
// left stays ticked, rows never drawn among them, and the bar counts them. Delete: they all go.
#include "tests/journey/tick_roads.h"

namespace {

constexpr int kSongs = 200;
constexpr int kFlac = 140;
constexpr const char* kFirstEnded = "removal on vg_listview_collect ended: ";

}  // namespace

TEST(Journey, SelectAllKept) {
    qn_journey::tree tree("select_all_kept");
    ASSERT_TRUE(tick_roads::write_card(tree, kSongs, kFlac, "flac", "wav"));
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));

    // The WAV songs into the favourites, then every favourite removed with its file.
    ASSERT_TRUE(tick_roads::remove_favourites_across_rebuild(p, tick_roads::kWavRowY));
    p.shot("new_screen", 1000);

    // On the new screen (the song list) the FLAC songs join the favourites behind the WAV songs
    // still there.
    ASSERT_TRUE(tick_roads::add_format_to_favourites(p, tick_roads::kFlacRowY));

    // The favourites at their top: select all, the first row unticked.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    ASSERT_TRUE(tick_roads::select_all(p));
    p.tap(150, tick_roads::kFirstRowY);
    p.shot("unticked");
    const size_t unticked = p.log().size();

    // The first removal ends, and its end reads the favourites again in place.
    ASSERT_TRUE(p.wait_log(kFirstEnded, std::chrono::seconds(120)));
    ASSERT_GT(p.log().rfind(kFirstEnded), unticked) << "the first removal ended too soon";
    EXPECT_NE(p.log().find("removal on vg_listview_collect ended: 60 of 60 rows done"),
              std::string::npos);
    p.send("settle 500");
    p.shot("first_ended");

    // Delete: every song left goes.
    ASSERT_TRUE(tick_roads::delete_ticked(p, false));
    ASSERT_TRUE(p.wait_log(kFirstEnded));
    const std::string log = p.log();
    EXPECT_NE(log.find("140 songs ticked of 140 on vg_listview_collect"), std::string::npos);
    EXPECT_NE(log.find("removal on vg_listview_collect ended: 140 of 140 rows done"),
              std::string::npos)
        << "the ticks of rows never drawn were lost";
    p.send("settle 500");
    p.shot("favourites_left");
    for (int i = 0; i < kFlac; ++i)
        ASSERT_TRUE(tick_roads::song_file_there(tree, i, "flac")) << "no file was to go: " << i;
    EXPECT_EQ(p.quit(), 0);
}
