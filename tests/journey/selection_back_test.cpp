// Back in multi-select ends it, in each list that has it: the song list, an album's songs under
// their title bar, the favourites, the history and the recently added songs. A long press and
// a ticked row, then Back: the bar goes and the list is as it was before, no row ticked, the
// page still there; the next Back closes a page as ever. The tab bar then opens its modules.
// (The card's folders: journey `folder_selection`.)
#include <functional>
#include <string>
#include <tuple>

#include "tests/journey/scrolled_lists.h"

namespace {

using qn_journey::kSongRowY;
constexpr int kEsc = 27;
constexpr int kAlbumsX = 148, kFavoritesX = 50, kHistoryX = 120, kRecentX = 283;
constexpr int kLabelY = scrolled_lists::kLabelY;
constexpr int kMusicTab[] = {90, 56};
using qn_journey::screen_change;
using qn_journey::titled_row_y;

// A long press on the row at line `press_y`, a tap on the row at `tick_y`, then Back: the list
// comes back as `before` showed it.
void back_ends_selection(qn_journey::player& p, const std::string& name, int press_y, int tick_y,
                         const qn_test::image& before) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(scrolled_lists::start_multi_select(p, press_y));
    p.tap(150, tick_y);
    const qn_test::image ticked = p.shot(name + "_ticked");
    EXPECT_GT(screen_change(before, ticked), 2000) << "no tick boxes, no bar";
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));
    EXPECT_EQ(screen_change(before, p.shot(name + "_back")), 0)
        << "Back left the list otherwise than it was";
}

}  // namespace

TEST(Journey, SelectionBack) {
    qn_journey::tree tree("selection_back");
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // The song list, under the label bar.
    const qn_test::image songs = p.shot("songs");
    back_ends_selection(p, "songs", kSongRowY[1], kSongRowY[0], songs);

    // Every song into the favourites, for their list.
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    p.send("settle 500");
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));
    p.send("settle 500");

    // An album's songs under their title bar; the second Back closes the album.
    p.mark();
    p.tap(kAlbumsX, kLabelY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_album "));
    const qn_test::image albums = p.shot("albums");
    p.mark();
    p.tap(150, scrolled_lists::kListTop + 32);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_songs_of_an_album "));
    const qn_test::image album = p.shot("album");
    back_ends_selection(p, "album", titled_row_y(0), titled_row_y(1), album);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("qn_listview_destroy"));
    EXPECT_EQ(screen_change(albums, p.shot("album_closed")), 0);

    // The favourites, then a song played from them for the history.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    const qn_test::image favorites = p.shot("favorites");
    back_ends_selection(p, "favorites", 200, 152, favorites);
    p.mark();
    p.tap(150, 152);
    ASSERT_TRUE(p.wait_log(qn_journey::kCoverShown));
    p.press(13);  // paused, so the screen rests

    // The history and the recently added songs, each by its label.
    for (const auto& [name, x, list] : {std::tuple{"history", kHistoryX, "vg_listview_history"},
                                        std::tuple{"recent", kRecentX, "vg_listview_recent_add"}}) {
        p.mark();
        p.tap(x, kLabelY);
        ASSERT_TRUE(p.wait_log(std::string("qn_listview_create ") + list + " ")) << name;
        p.send("settle 300 20000");
        const qn_test::image before = p.shot(name);
        back_ends_selection(p, name, 152, 152, before);
    }

    // The tab bar answers: the music tab brings its page.
    p.mark();
    p.tap(kMusicTab[0], kMusicTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_category_orlo"));
    p.shot("music_tab");
    EXPECT_EQ(p.quit(), 0);
}
