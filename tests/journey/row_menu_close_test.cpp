// Leaving a list row's menu without choosing: on All songs, scrolled a little, the menu of a row
// goes away by a tap beside it (on a row of the list, which plays nothing), by a tap on the tab
// bar (which opens no module) and by Back, each time leaving the list as it was; the same
// on Favorites. The song information the menu opens, a panel over a backdrop, stays open by a
// tap on its panel and goes away by a tap on the backdrop beside the panel.
#include <string>

#include "tests/journey/scrolled_lists.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kMusicTab[] = {90, 56};
constexpr int kRadioTab[] = {270, 56};  // another module's tab
constexpr int kAllSongsTile[] = {92, 150};
constexpr int kMenuZone[] = {340, 216};  // the right sixth of a row: its menu
constexpr int kBackKey = 27;
constexpr int kSongInfoEntry[] = {150, 447};
constexpr int kInfoPanel[] = {180, 200};
constexpr int kInfoBackdrop[] = {180, 450};  // below the panel

// Below the status bar, whose clock may turn.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 360, 444);
}

qn_test::image open_menu(qn_journey::player& p, const qn_test::image& list,
                         const std::string& name) {
    p.mark();
    p.tap(kMenuZone[0], kMenuZone[1]);
    EXPECT_TRUE(p.wait_log("create wmtview=vg_listview_menu")) << name;
    const qn_test::image menu = p.shot(name);
    EXPECT_GT(screen_changed(list, menu), 10000) << name << ": no menu";
    return menu;
}

// The row menu over `list` left three ways: a tap beside it on a row, a tap on the tab bar, Back.
void leave_menu_three_ways(qn_journey::player& p, const qn_test::image& list,
                           const std::string& page) {
    struct way {
        const char* name;
        int x, y;  // a tap there, or Back when x < 0
    };
    const way ways[] = {{"beside", 180, 130}, {"beside_low", 60, 200},
                        {"tab_bar", kRadioTab[0], kRadioTab[1]}, {"back", -1, -1}};
    for (const way& w : ways) {
        const std::string name = page + "_" + w.name;
        SCOPED_TRACE(name);
        const qn_test::image menu = open_menu(p, list, name + "_menu");
        const size_t left = p.log().size();
        if (w.x < 0) p.press(kBackKey);
        else p.tap(w.x, w.y);
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_menu")) << "the menu stayed";
        const qn_test::image after = p.shot(name + "_closed");
        EXPECT_EQ(screen_changed(list, after), 0) << "the list is not as it was";
        const std::string since = p.log().substr(left);
        EXPECT_EQ(qn_journey::occurrences(since, "qn_update_history_table"), 0) << "the tap played a song";
        EXPECT_EQ(qn_journey::occurrences(since, "create wmtview="), 0) << "the tap opened something";
    }
}

}  // namespace

TEST(Journey, RowMenuCloses) {
    qn_journey::tree tree("row_menu_close");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(scrolled_lists::write_library(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));

    // Every song into the favourites, for their turn below.
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));

    // All songs, scrolled a little as a person would.
    p.tap(kMusicTab[0], kMusicTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_category_orlo"));
    p.send("settle 500");
    p.mark();
    p.tap(kAllSongsTile[0], kAllSongsTile[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.send("settle 500");
    p.send("drag 150 400 150 290 600 8");
    ASSERT_TRUE(p.settle());
    const qn_test::image all = p.shot("all_songs");
    leave_menu_three_ways(p, all, "all_songs");

    // Song information: a tap on its panel leaves it open, one beside the panel closes it.
    open_menu(p, all, "all_songs_info_menu");
    p.tap(kSongInfoEntry[0], kSongInfoEntry[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=lv_vg_info_orlo"));
    const qn_test::image info = p.shot("song_info");
    EXPECT_GT(screen_changed(all, info), 10000) << "no song information";
    p.tap(kInfoPanel[0], kInfoPanel[1]);
    EXPECT_EQ(screen_changed(info, p.shot("song_info_panel_tapped")), 0)
        << "a tap on the panel changed the page";
    const size_t backdrop = p.log().size();
    p.tap(kInfoBackdrop[0], kInfoBackdrop[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=lv_vg_info_orlo")) << "a tap beside left it open";
    EXPECT_EQ(screen_changed(all, p.shot("song_info_closed")), 0) << "the list is not as it was";
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(backdrop), "qn_update_history_table"), 0)
        << "the tap played a song";

    // Favorites.
    p.mark();
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    p.send("settle 500");
    p.send("drag 150 400 150 290 600 8");
    ASSERT_TRUE(p.settle());
    const qn_test::image favorites = p.shot("favorites");
    leave_menu_three_ways(p, favorites, "favorites");
    EXPECT_EQ(p.quit(), 0);
}
