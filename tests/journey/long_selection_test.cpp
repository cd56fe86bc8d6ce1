// Multi-select on a card of 600 songs, longer than any fixed number of rows a selection could
// hold: flung to the end of the song list, the last row stands above the bar, taps tick rows past
// the 512th, select all ticks them all, and every song goes into the favourites, whose list ends
// with the 600th. Started again by a long press at the list's end, the rows move up above the bar.
// A playlist of the 600 songs, loaded from its file, lists them all as well.
#include <fstream>

#include "tests/journey/scrolled_lists.h"

namespace {

constexpr int kSongs = 600;
using scrolled_lists::fling_to_end_above_bar;
using scrolled_lists::kRowH;
using scrolled_lists::played_at;
constexpr int kBarTop = scrolled_lists::kMultiBarTop;
constexpr int kCancelX = 315;  // the bar's button that ends the mode
constexpr int kBox[] = {8, 20, 24, 24};  // a row's selection box, from the row's top

// The selection box of the row whose top is at screen line `top`.
int box(const qn_test::image& img, int top) {
    return qn_journey::drawn_pixels(img, kBox[0], top + kBox[1], kBox[2], kBox[3]);
}

// Pixels of a's rectangle at (ax, ay) that differ from b's at (bx, by): a part of the screen
// against the same part drawn elsewhere.
int moved_changes(const qn_test::image& a, int ax, int ay, const qn_test::image& b, int bx, int by,
                  int w, int h) {
    int n = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            n += ((a.pixels[(ay + r) * a.width + ax + c] ^ b.pixels[(by + r) * b.width + bx + c]) &
                  0xFFFFFFu) != 0;
    return n;
}

// Flings the list to its end, where its last two rows play songs 599 and 600. (The 600th song is
// the one playing: the row above it first, so each tap plays a song.)
void ends_with_the_last_two_songs(qn_journey::player& p, const std::string& name) {
    SCOPED_TRACE(name);
    fling_to_end_above_bar(p, name);
    const std::string before_last = played_at(p, 480 - kRowH - 32);
    EXPECT_NE(before_last.find("Track 0599"), std::string::npos) << before_last;
    scrolled_lists::pause(p);
    const std::string last = played_at(p, 480 - 32);
    EXPECT_NE(last.find("Track 0600"), std::string::npos) << last;
    scrolled_lists::pause(p);
}

}  // namespace

TEST(Journey, LongSelection) {
    qn_journey::tree tree("long_selection");
    ASSERT_TRUE(tree.staged());
    // Ten minutes of silence each: a song the journey plays is still playing when it pauses it.
    ASSERT_TRUE(tree.write_bulk_music(kSongs, 600.0, 0.0));
    qn_journey::fs::create_directories(tree.data("sys/playlist_data"));
    {
        std::ofstream m3u(tree.data("sys/playlist_data/Everything.m3u"));
        for (int i = 0; i < kSongs; ++i) {
            std::string file = qn_journey::tree::bulk_song_at(i).file;
            std::replace(file.begin(), file.end(), '/', '\\');
            m3u << "a:\\Music\\" << file << "\n";
        }
    }
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // A long press starts multi-select; the list flung to its end rests with its last row above
    // the bar, and nothing is under the bar but the bar.
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    const qn_test::image end = fling_to_end_above_bar(p, "songs");
    const int last_top = kBarTop - kRowH;
    EXPECT_GT(qn_journey::drawn_pixels(end, 70, last_top, 230, kRowH), 200) << "the last row";
    EXPECT_LT(scrolled_lists::longest_empty_run(end), kRowH) << "rows missing above the bar";

    // Taps tick the last row and the one above it (rows 600 and 599), not the one above them.
    p.tap(150, last_top + 32);
    p.tap(20, last_top - kRowH + 32);  // on the box itself
    const qn_test::image two = p.shot("songs_end_two");
    EXPECT_GT(std::abs(box(two, last_top) - box(end, last_top)), 50) << "row 600 is ticked";
    EXPECT_GT(std::abs(box(two, last_top - kRowH) - box(end, last_top - kRowH)), 50)
        << "row 599 is ticked";
    EXPECT_EQ(box(two, last_top - 2 * kRowH), box(end, last_top - 2 * kRowH)) << "row 598 is not";

    // Select all ticks every row on screen.
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    const qn_test::image all = p.shot("songs_end_all");
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(box(all, last_top - row * kRowH), box(two, last_top)) << "row " << 600 - row;

    // Every song into the favourites; the mode ends with the notice, and the list stays at its
    // end: its last row, now at the screen's foot, is the 600th song.
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));
    p.shot("songs_end_left");
    const std::string last_song = played_at(p, 480 - 32);
    EXPECT_NE(last_song.find("Track 0600"), std::string::npos) << last_song;
    scrolled_lists::pause(p);

    // A long press on that last row while the list rests at its end: the bar comes and the rows
    // move up by its room, the 600th song's row right above it (its texts 26 pixels further right
    // in the mode). Its cancel button ends the mode, and the list is at its end as before.
    const qn_test::image at_end = p.shot("songs_at_end");
    p.send("down 150 " + std::to_string(480 - 32));
    ASSERT_TRUE(p.wait_log("create wmtview=listview_mult_menu_orlo"));
    p.send("up 150 " + std::to_string(480 - 32));
    const qn_test::image select_end = p.shot("songs_end_select");
    EXPECT_GT(qn_journey::drawn_pixels(at_end, 70, 480 - kRowH, 180, kRowH), 200);
    EXPECT_LT(moved_changes(at_end, 70, 480 - kRowH, select_end, 96, last_top, 180, kRowH), 50)
        << "the last row is not right above the bar";
    EXPECT_LT(scrolled_lists::longest_empty_run(select_end), kRowH) << "rows missing above the bar";
    p.tap(kCancelX, scrolled_lists::kMultiBarY);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));
    const qn_test::image end_again = p.shot("songs_end_left_again");
    EXPECT_LT(qn_journey::changed_pixels(at_end, end_again, 0, 120, 300, 360), 50)
        << "the list is not at its end again";

    // The favourites hold all 600: flung to their end, the last two rows are songs 599 and 600.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    ends_with_the_last_two_songs(p, "favorites");

    // Playlists, "Load playlist files", the playlist: its songs flung to their end, the last two
    // rows are songs 599 and 600 again.
    ASSERT_TRUE(scrolled_lists::load_playlist_files(p));
    p.tap(150, scrolled_lists::kPlaylistRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist"));
    ends_with_the_last_two_songs(p, "playlist");
    EXPECT_EQ(p.quit(), 0);
}
