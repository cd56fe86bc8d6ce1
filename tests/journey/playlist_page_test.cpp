// The playlist page: its own rows (new playlist, save, load, radio stations) each with a picture
// of its own and no menu; a playlist loaded from the card's saved files under them with its
// picture, song count and menu; the playlist that plays in the accent colour; the add-to-playlist
// list over a playlist's songs with its own pictures.
#include <fstream>

#include "tests/journey/journey.h"

namespace {

constexpr int kSongListsTab[] = {150, 56};
constexpr int kRowY[] = {120, 184, 248, 312, 376};  // rows of the playlist page
constexpr int kCover[] = {16, 16, 32, 32};          // inside a row, from its top
constexpr int kMenu[] = {320, 20, 24, 24};
constexpr int kRowTop = 96;
constexpr int kRowH = 64;

int drawn_in_row(const qn_test::image& img, int row, const int (&r)[4]) {
    return qn_journey::drawn_pixels(img, r[0], kRowTop + row * kRowH + r[1], r[2], r[3]);
}
// Pixels of the row's picture that differ between two rows.
int cover_difference(const qn_test::image& img, int a, int b) {
    int n = 0;
    for (int y = 0; y < kCover[3]; ++y)
        for (int x = 0; x < kCover[2]; ++x) {
            const auto at = [&](int row) {
                return img.pixels[(kRowTop + row * kRowH + kCover[1] + y) * img.width + kCover[0] + x];
            };
            n += ((at(a) ^ at(b)) & 0xFFFFFFu) != 0;
        }
    return n;
}
// The share of the row's title band drawn in a colour whose blue is well above its red (the
// accent), among the pixels drawn there at all.
bool title_in_accent(const qn_test::image& img, int row) {
    int accent = 0, drawn = 0;
    for (int y = kRowTop + row * kRowH + 10; y < kRowTop + row * kRowH + 34; ++y)
        for (int x = 60; x < 300; ++x) {
            const uint32_t p = img.pixels[y * img.width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r + g + b < 200) continue;
            ++drawn;
            accent += b > r + 60;
        }
    return drawn > 20 && accent * 2 > drawn;
}

}  // namespace

TEST(Journey, PlaylistPage) {
    qn_journey::tree tree("playlist_page");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::fs::create_directories(tree.data("sys/playlist_data"));
    std::ofstream(tree.data("sys/playlist_data/Evening.m3u"))
        << "a:\\Music\\Aria Vale\\First Light\\02 Paper Boats.flac\n"
           "a:\\Music\\Brass Harbour\\Low Tide\\02 Gull Dance.flac\n";
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(kSongListsTab[0], kSongListsTab[1]);
    p.shot("song_lists");
    p.tap(92, 276);  // "Playlists"
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3u m3u"));
    const qn_test::image own = p.shot("own_rows");
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_GT(drawn_in_row(own, row, kCover), 20) << "no picture";
        EXPECT_EQ(drawn_in_row(own, row, kMenu), 0) << "an own row has a menu";
        for (int other = 0; other < row; ++other)
            EXPECT_GT(cover_difference(own, row, other), 20) << "the same picture as row " << other;
    }

    p.tap(180, kRowY[2]);  // "Load playlist files"
    ASSERT_TRUE(p.wait_log("loadlist_success"));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3u m3u"));  // when the notice closes
    const qn_test::image loaded = p.shot("playlist_row");
    EXPECT_GT(drawn_in_row(loaded, 4, kMenu), 20) << "the playlist has no menu";
    EXPECT_GT(cover_difference(loaded, 4, 0), 20);
    EXPECT_FALSE(title_in_accent(loaded, 4));

    // Its first song plays; back on the page the playlist is marked.
    p.tap(150, kRowY[4]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist"));
    p.shot("songs");
    p.tap(150, kRowY[0]);
    ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\Music\\Aria Vale\\First Light\\02 Paper Boats.flac"));
    p.press(27);  // Back
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_m3ulist"));
    const qn_test::image marked = p.shot("playing_playlist");
    EXPECT_TRUE(title_in_accent(marked, 4)) << "the playing playlist is not marked";
    EXPECT_FALSE(title_in_accent(marked, 0));

    // The add-to-playlist list from a song's menu: new playlist, favourites, then the playlist.
    p.tap(150, kRowY[4]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist"));
    const qn_test::image songs = p.shot("songs_again");
    p.tap(332, kRowY[0]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_menu"));
    p.tap(150, 336);  // "Add to playlist"
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_add_m3u"));
    const qn_test::image add = p.shot("add_to_playlist");
    EXPECT_GT(cover_difference(add, 0, 1), 20);
    EXPECT_GT(cover_difference(add, 1, 2), 20);
    EXPECT_GT(qn_journey::changed_pixels(songs, add, 0, 32, 360, 64), 200)
        << "the list's title bar lies under the songs' one";
    EXPECT_EQ(p.quit(), 0);
}
