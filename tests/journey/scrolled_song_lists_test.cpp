// The song lists' pages scrolled, left and opened again: the favourites (every song added from
// the song list's multi-select) and the recently added songs, each dragged and flung to its end
// and left for another label or another tab, and a playlist's songs left by Back: whole rows
// where the list was left or from its top, and a tap on a row plays that row's song.
#include <fstream>

#include "tests/journey/scrolled_lists.h"

namespace {

using namespace scrolled_lists;

constexpr int kVkEscape = 27;
constexpr int kMusicTab[] = {90, 56};
constexpr int kFavoritesX = 50, kHistoryX = 120, kRecentX = 283;  // labels

// The favourites in the order the songs were added, by title as the song list gives them; the
// recently added songs newest first, which is the songs' order as the library dates them.
const list_page kFavorites{"favorites", "vg_listview_collect", "Track %04d", true};
const list_page kRecent{"recent", "vg_listview_recent_add", "Track %04d", true};
// A playlist of every song, in the order of its file, under its title bar.
const list_page kPlaylist{"playlist", "vg_listview_m3ulist", "Track %04d", true, 88};

bool created(qn_journey::player& p, const list_page& page) {
    return p.wait_log(std::string("qn_listview_create ") + page.list + " ");
}

}  // namespace

TEST(Journey, ScrolledSongLists) {
    qn_journey::tree tree("scrolled_song_lists");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_library(tree));
    qn_journey::fs::create_directories(tree.data("sys/playlist_data"));
    {
        std::ofstream m3u(tree.data("sys/playlist_data/Everything.m3u"));
        for (int i = 0; i < kSongs; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "a:\\Music\\Box %d\\%03d %s.flac\n", i / kPerFolder + 1,
                          i % kPerFolder + 1, title_of(i).c_str());
            m3u << line;
        }
    }
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // Every song into the favourites: a long press on the song list, select all, add to a
    // playlist, Favorites.
    ASSERT_TRUE(start_multi_select(p));
    p.tap(kSelectAllX, kMultiBarY);
    p.send("settle 500");
    ASSERT_TRUE(add_selection_to_favorites(p));
    p.send("settle 500");

    // Favorites from the song-list tab's tile.
    ASSERT_TRUE(open_favorites(p));
    // The recently added list waits for the card walk its opening may start: a long guard, as
    // the screen rests only once its rows are in.
    const auto by_label = [&](const list_page& page, int x) {
        p.tap(x, kLabelY);
        if (!created(p, page)) return false;
        p.send("settle 300 20000");
        return true;
    };
    const auto history = [&] {
        p.tap(kHistoryX, kLabelY);
        return p.wait_log("qn_listview_create vg_listview_history");
    };
    qn_test::image top = p.shot("favorites_top");
    p.send("drag 150 440 150 120 600 8");
    qn_test::image left = p.shot("favorites_dragged");
    ASSERT_TRUE(history());
    check_reopened(p, kFavorites, "after_label", left, top, [&] { return by_label(kFavorites, kFavoritesX); },
                   [&] { pause(p); });
    // At its end, the music tab, the song-list tab and its Favorites tile.
    left = fling_to_end(p, kFavorites);
    p.tap(kMusicTab[0], kMusicTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_category_orlo"));
    p.send("settle 500 5000");
    p.tap(kSongListTab[0], kSongListTab[1]);
    p.send("settle 500 5000");
    check_reopened(p, kFavorites, "end_after_tab", left, top, [&] {
        p.tap(kFavoritesTile[0], kFavoritesTile[1]);
        return created(p, kFavorites);
    }, [&] { pause(p); }, 3);

    // The recently added songs: after a drag and at their end, another label and back.
    ASSERT_TRUE(by_label(kRecent, kRecentX));
    top = p.shot("recent_top");
    p.send("drag 150 440 150 120 600 8");
    left = p.shot("recent_dragged");
    ASSERT_TRUE(history());
    check_reopened(p, kRecent, "after_label", left, top, [&] { return by_label(kRecent, kRecentX); },
                   [&] { pause(p); });
    // The top again, with the song the tap lit.
    top = p.shot("recent_lit");
    left = fling_to_end(p, kRecent);
    ASSERT_TRUE(history());
    check_reopened(p, kRecent, "end_after_label", left, top, [&] { return by_label(kRecent, kRecentX); },
                   [&] { pause(p); }, 3);

    // A playlist's songs, left by Back after a drag: Playlists, "Load playlist files", the
    // playlist.
    ASSERT_TRUE(load_playlist_files(p));
    const auto open_playlist = [&] {
        p.tap(150, kPlaylistRowY);
        return created(p, kPlaylist);
    };
    ASSERT_TRUE(open_playlist());
    top = p.shot("playlist_top");
    p.send("drag 150 440 150 120 600 8");
    left = p.shot("playlist_dragged");
    p.press(kVkEscape);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_m3ulist"));
    p.send("settle 500");
    check_reopened(p, kPlaylist, "after_back", left, top, open_playlist, [&] { pause(p); });
    EXPECT_EQ(p.quit(), 0);
}
