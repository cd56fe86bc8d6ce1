// A song deleted with its file from the song list leaves a playlist loaded from a playlist file.
// Eight songs on the card and a playlist file naming them in "playlist_data", loaded by "Load
// playlist files"; the playlist's songs listed. In the song list (music tab, Songs) a long press
// brings multi-select, the third song is ticked and deleted with its file ("also delete the
// file", "Remove"): the playlist's songs are the seven others, the deleted one gone from its
// place (the songs after it one row up, at the top of the list and at its end), also after a
// restart, where a tap on its place plays the song after it. While that song plays from the
// playlist, the first song is deleted from the song list the same way: the next song is the one
// after the playing one in the playlist (the player kept its place in the shorter list).
#include <fstream>
#include <iterator>
#include <string>

#include "tests/journey/folder_songs.h"
#include "tests/journey/tick_roads.h"

namespace {

namespace fs = std::filesystem;

constexpr qn_journey::folder_song kSongs[] = {
    {"sys/Music/01 Ash Grove.flac", "Ash Grove"},   {"sys/Music/02 Birch Lane.flac", "Birch Lane"},
    {"sys/Music/03 Cedar Hill.flac", "Cedar Hill"}, {"sys/Music/04 Dove Bay.flac", "Dove Bay"},
    {"sys/Music/05 Elm Row.flac", "Elm Row"},       {"sys/Music/06 Fern Gap.flac", "Fern Gap"},
    {"sys/Music/07 Gorse Top.flac", "Gorse Top"},   {"sys/Music/08 Heath End.flac", "Heath End"},
};
constexpr int kDeleted = 2;  // "Cedar Hill", third by title and in the playlist

bool write_card(const qn_journey::tree& tree) {
    if (!qn_journey::write_folder_songs(tree, kSongs, 600.0)) return false;
    fs::create_directories(tree.data("sys/playlist_data"));
    std::ofstream list(tree.data("sys/playlist_data/Eight.m3u"));
    for (const auto& s : kSongs)
        list << "\\Music\\" << fs::path(s.file).filename().string() << "\n";
    return bool(list);
}

constexpr int kMusicTab[] = {90, 56};
constexpr int kSongListsTab[] = {150, 56};
constexpr int kTitledTop = 88;  // a playlist's songs start under their title bar
constexpr int kRowH = 64;
constexpr int kRowsW = 300;  // left of the scroll bar

// Pixels that differ between the row whose top is at line `a` of one picture and the row at line
// `b` of another.
int row_difference(const qn_test::image& one, int a, const qn_test::image& other, int b) {
    int n = 0;
    for (int y = 0; y < kRowH; ++y)
        for (int x = 0; x < kRowsW; ++x)
            n += ((one.pixels[(a + y) * one.width + x] ^ other.pixels[(b + y) * other.width + x]) &
                  0xFFFFFFu) != 0;
    return n;
}
// The top line of a list's row: from the top (under the title bar) as the list opens, and from
// the screen's foot once it is at its end.
constexpr int top_row(int row) { return kTitledTop + row * kRowH; }
constexpr int end_row(int from_foot) { return 480 - (from_foot + 1) * kRowH; }

// From a tab: the song-list tab's Playlists tile, up to the playlist page.
bool open_playlists(qn_journey::player& p) {
    constexpr int kPlaylistsTile[] = {92, 276};
    p.tap(kSongListsTab[0], kSongListsTab[1]);
    if (!p.wait_log("create wmtview=vg_main_songlist_orlo")) return false;
    p.send("settle 500");
    p.tap(kPlaylistsTile[0], kPlaylistsTile[1]);
    return p.wait_log("qn_listview_create vg_listview_m3u m3u");
}

// From the playlist page: the loaded playlist's songs, brought to their top (a list opens again
// where it was left): until a picture shows the rows where the one before showed them.
bool open_playlist_songs(qn_journey::player& p, const std::string& step) {
    p.send("settle 500");
    p.tap(150, scrolled_lists::kPlaylistRowY);
    if (!p.wait_log("qn_listview_create vg_listview_m3ulist")) return false;
    qn_test::image last = p.shot(step + "_opened");
    for (int i = 0; i < 20; ++i) {
        p.send("drag 150 120 150 440 60 3");
        qn_test::image now = p.shot(step + "_to_top", 500);
        if (qn_journey::changed_pixels(last, now, 0, kTitledTop, kRowsW, 480 - kTitledTop) == 0)
            return true;
        last = now;
    }
    return false;
}

// The music tab's songs: a long press brings multi-select, the song at `row` is ticked and
// deleted with its file ("also delete the file", "Remove"): true once the removal has ended.
bool delete_from_songs(qn_journey::player& p, int row, const std::string& step) {
    p.tap(kMusicTab[0], kMusicTab[1]);
    if (!p.wait_log("create wmtview=vg_main_category_orlo")) return false;
    p.send("settle 500");
    p.tap(92, 150);  // "All songs"
    if (!p.wait_log("qn_listview_create vg_listview_all all") ||
        !scrolled_lists::start_multi_select(p, qn_journey::kSongRowY[0]))
        return false;
    p.tap(150, qn_journey::kSongRowY[row]);
    p.shot(step + "_ticked");
    if (!tick_roads::delete_ticked(p, true, step + "_confirm")) return false;
    const bool ended = p.wait_log_all(
        {"removal on vg_listview_all ended: 1 of 1 rows done", "remove wmtview=vg_dialog_loading"});
    p.shot(step + "_songs_after");
    return ended;
}

// The playlist's songs at their top and at their end, then Back to the playlist page.
struct shown_list {
    qn_test::image top, end;
};
shown_list look_at_playlist(qn_journey::player& p, const std::string& step) {
    shown_list s;
    EXPECT_TRUE(open_playlist_songs(p, step)) << step;
    s.top = p.shot(step + "_top");
    const std::string name = step + "_songs";
    s.end = scrolled_lists::fling_to_end(
        p, {name.c_str(), "vg_listview_m3ulist", "%d", true, kTitledTop});
    p.press(27);
    EXPECT_TRUE(p.wait_log("remove wmtview=vg_listview_m3ulist")) << step;
    p.send("settle 500");
    return s;
}

}  // namespace

TEST(Journey, PlaylistDeletedSong) {
    qn_journey::tree tree("playlist_deleted_song");
    ASSERT_TRUE(write_card(tree));
    shown_list after;
    {
        qn_journey::player p(tree, "run");
        ASSERT_TRUE(qn_journey::open_library(p));
        ASSERT_TRUE(scrolled_lists::open_favorites(p));
        ASSERT_TRUE(scrolled_lists::load_playlist_files(p));
        p.shot("playlists_loaded");
        const shown_list before = look_at_playlist(p, "before");

        // Songs: a long press, the third song ticked, deleted with its file.
        ASSERT_TRUE(delete_from_songs(p, kDeleted, "third"));
        EXPECT_FALSE(fs::exists(tree.data(kSongs[kDeleted].file)));

        // The playlist: the songs before the deleted one where they were, those after it one
        // row up; at its end the same last songs, and above them the song before it.
        ASSERT_TRUE(open_playlists(p));
        p.shot("playlists_after");
        after = look_at_playlist(p, "after");
        for (int row = 0; row < kDeleted; ++row)
            EXPECT_EQ(row_difference(before.top, top_row(row), after.top, top_row(row)), 0)
                << "row " << row;
        EXPECT_GT(row_difference(before.top, top_row(kDeleted), after.top, top_row(kDeleted)), 100)
            << "the deleted song still stands in its place";
        for (int row = kDeleted; row < 5; ++row)
            EXPECT_EQ(row_difference(before.top, top_row(row + 1), after.top, top_row(row)), 0)
                << "row " << row << " is not the song that came after it";
        const int last = int(std::size(kSongs)) - kDeleted - 1;  // the rows after the deleted one
        for (int row = 0; row < last; ++row)
            EXPECT_EQ(row_difference(before.end, end_row(row), after.end, end_row(row)), 0)
                << "row " << row << " from the end";
        EXPECT_GT(row_difference(before.end, end_row(last), after.end, end_row(last)), 100)
            << "the list did not lose a row";
        EXPECT_EQ(row_difference(before.top, top_row(kDeleted - 1), after.end, end_row(last)), 0)
            << "the song before the deleted one is not above the songs after it";
        EXPECT_EQ(p.quit(), 0);
    }

    // After a restart: the same seven songs, and a tap on the deleted one's place plays the song
    // after it.
    qn_journey::player p(tree, "again");
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all "));
    p.send("settle 500");
    ASSERT_TRUE(open_playlists(p));
    const shown_list again = look_at_playlist(p, "again");
    EXPECT_EQ(
        qn_journey::changed_pixels(after.top, again.top, 0, kTitledTop, kRowsW, 480 - kTitledTop),
        0);
    EXPECT_EQ(
        qn_journey::changed_pixels(after.end, again.end, 0, kTitledTop, kRowsW, 480 - kTitledTop),
        0);
    ASSERT_TRUE(open_playlist_songs(p, "tap"));
    p.mark();
    p.tap(150, qn_journey::titled_row_y(kDeleted));
    ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\Music\\04 Dove Bay.flac"));
    p.shot("again_played");
    p.press(27);  // Back to the playlist page, under the tab bar
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_m3ulist"));
    p.send("settle 500");

    // While it plays, the first song deleted with its file from the song list: the playlist
    // loses a row above the playing one, and the next song is the one after it there.
    ASSERT_TRUE(delete_from_songs(p, 0, "first"));
    EXPECT_FALSE(fs::exists(tree.data(kSongs[0].file)));
    p.press(40);  // Down: the next song
    EXPECT_EQ(p.wait_log_any({"qn_update_history_table a:\\Music\\05 Elm Row.flac",
                              "qn_update_history_table a:\\Music\\06 Fern Gap.flac"}),
              0)
        << "the player lost its place in the playlist";
    EXPECT_EQ(p.quit(), 0);
}
