// One tap ticks one song, in the lists the player fills itself. On a card of 8 short songs, after
// the first library update: the recently added songs, multi-select, one tap on the first row,
// delete with "also delete the file": that one song's file goes, the other 7 stay. Then three
// songs played from the song list (each plays on into the next), the history, the same: one
// more file goes.
#include <algorithm>
#include <string>

#include "tests/journey/tick_roads.h"

namespace {

constexpr int kSongs = 8;
constexpr int kHistoryX = 120, kRecentX = 283;
constexpr int kMusicTab[] = {90, 56};

int files_left(const qn_journey::tree& tree) {
    int n = 0;
    for (int i = 0; i < kSongs; ++i) n += tick_roads::song_file_there(tree, i, "wav") ? 1 : 0;
    return n;
}

// In the list shown under the label bar: multi-select, one tap on its first row, the bar's
// delete with the file: true once the removal ended. The ticked song's path is the one the tap
// logged.
bool delete_first_row_with_file(qn_journey::player& p, const std::string& name,
                                std::string* ticked) {
    if (!scrolled_lists::start_multi_select(p, tick_roads::kFirstRowY)) return false;
    const size_t before = p.log().size();
    p.tap(150, tick_roads::kFirstRowY);
    if (!p.wait_log("qn_listview_tick: ticked ")) return false;
    *ticked = scrolled_lists::line_with(p.log(), before, "qn_listview_tick: ticked ");
    p.send("settle 300");
    p.shot(name + "_ticked");
    if (!tick_roads::delete_ticked(p, true, name + "_confirm")) return false;
    return p.wait_log("removal on " + std::string("vg_listview_") + name + " ended: ");
}

// The song-list tab, Favorites, then the label at `x` and its list: true once it rests.
bool open_song_list_label(qn_journey::player& p, int x, const std::string& list) {
    if (!scrolled_lists::open_favorites(p)) return false;
    p.send("settle 500");
    p.tap(x, scrolled_lists::kLabelY);
    if (!p.wait_log("qn_listview_create " + list + " ")) return false;
    p.send("settle 300 20000");
    return true;
}

}  // namespace

TEST(Journey, OneTapOneSong) {
    qn_journey::tree tree("one_tap_one_song");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tick_roads::write_two_formats(tree, kSongs, 0, "flac", "wav"));
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));

    // The recently added songs: the song-list tab, Favorites, the "Recently added" label.
    ASSERT_TRUE(open_song_list_label(p, kRecentX, "vg_listview_recent_add"));
    p.shot("recent");
    std::string ticked;
    ASSERT_TRUE(delete_first_row_with_file(p, "recent_add", &ticked));
    EXPECT_NE(p.log().find("1 songs ticked of 8 on vg_listview_recent_add"), std::string::npos)
        << "one tap ticked more than one song";
    EXPECT_EQ(files_left(tree), kSongs - 1) << ticked;
    p.send("settle 500");
    p.shot("recent_after");

    // Three songs played from the song list: each lasts two seconds and the next one follows.
    p.tap(kMusicTab[0], kMusicTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_category_orlo"));
    p.send("settle 500");
    p.tap(tick_roads::kSongsLabel[0], tick_roads::kSongsLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all "));
    p.send("settle 500");
    p.tap(150, tick_roads::kFirstRowY);
    for (int played = 0; played < 3; ++played)
        ASSERT_TRUE(p.wait_log("qn_update_history_table ")) << played;
    p.press(13);  // paused, so the screen rests

    // The history: the same, one more file goes.
    ASSERT_TRUE(open_song_list_label(p, kHistoryX, "vg_listview_history"));
    p.shot("history");
    const size_t from = p.log().size();
    ASSERT_TRUE(delete_first_row_with_file(p, "history", &ticked));
    const std::string since = p.log().substr(from);
    EXPECT_NE(since.find("1 songs ticked of "), std::string::npos)
        << "one tap ticked more than one song";
    EXPECT_EQ(files_left(tree), kSongs - 2) << ticked;
    p.send("settle 500");
    p.shot("history_after");
    EXPECT_EQ(p.quit(), 0);
}
