// The remove confirmation's "also delete the file" box. In a card folder it starts ticked and a
// tap on it, or on its words, unticks and ticks it again; the removal does what it says: unticked
// the file stays on the card (its row with it), ticked the file goes. Over a playlist's songs the
// box shows with its words, unticked, and ticked the song's file goes too; over the playlists
// themselves, whose removal deletes no song's file, neither the box nor its words show.
#include <fstream>
#include <string>

#include "tests/journey/folder_songs.h"
#include "tests/journey/scrolled_lists.h"

namespace {

namespace fs = std::filesystem;

constexpr qn_journey::folder_song kSongs[] = {{"sys/Music/01 Ash Grove.flac", "Ash Grove"},
                                              {"sys/Music/02 Birch Lane.flac", "Birch Lane"},
                                              {"sys/Music/03 Cedar Hill.flac", "Cedar Hill"}};

bool write_folder(const qn_journey::tree& tree) {
    if (!qn_journey::write_folder_songs(tree, kSongs, 60.0)) return false;
    fs::create_directories(tree.data("sys/playlist_data"));
    std::ofstream(tree.data("sys/playlist_data/Saved.m3u")) << "\\Music\\03 Cedar Hill.flac\n";
    std::ofstream(tree.data("sys/Music/mix.m3u"))
        << "01 Ash Grove.flac\n02 Birch Lane.flac\n03 Cedar Hill.flac\n";
    return true;
}

using qn_journey::titled_row_y;
constexpr int kFoldersTile[] = {268, 150};
constexpr int kMusicTab[] = {90, 56};
constexpr int kTitledTop = 88;
constexpr int kMenuZoneX = 340;               // a row's right sixth: its menu
constexpr int kMenuDeleteY = 392;             // a song's menu: its "Delete"
constexpr int kPlaylistDeleteY = 336;         // a playlist's menu: "Delete playlist"
constexpr int kBox[] = {40, 238, 24, 24};     // the box, in the dialog
constexpr int kWords[] = {72, 232, 240, 36};  // its words
constexpr int kCancel[] = {108, 305};
constexpr int kRemove[] = {251, 305};

int box(const qn_test::image& img) {
    return qn_journey::drawn_pixels(img, kBox[0], kBox[1], kBox[2], kBox[3]);
}
int box_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, kBox[0], kBox[1], kBox[2], kBox[3]);
}
int words(const qn_test::image& img) {
    return qn_journey::drawn_pixels(img, kWords[0], kWords[1], kWords[2], kWords[3]);
}

// The row's menu, then its "Delete": the confirmation.
qn_test::image confirm_removal(qn_journey::player& p, int y, int delete_y,
                               const std::string& name) {
    p.send("settle 300");
    p.mark();
    p.tap(kMenuZoneX, y);
    EXPECT_TRUE(p.wait_log("create wmtview=vg_listview_menu"));
    p.send("settle 300");
    p.mark();
    p.tap(150, delete_y);
    EXPECT_TRUE(p.wait_log("create wmtview=vg_dialog_remove_song"));
    return p.shot(name);
}

// A tap on the box (or its words): the picture once the box has been drawn again.
qn_test::image flip(qn_journey::player& p, int x, int y, const qn_test::image& before,
                    const std::string& name) {
    p.tap(x, y);
    qn_test::image now = p.shot(name);
    EXPECT_GT(box_change(before, now), 20) << name << ": the box did not change";
    return now;
}

void answer(qn_journey::player& p, const int (&button)[2]) {
    p.mark();
    p.tap(button[0], button[1]);
    EXPECT_TRUE(p.wait_log("remove wmtview=vg_dialog_remove_song"));
    p.send("settle 300");
}

}  // namespace

TEST(Journey, RemoveBoxDoesWhatItSays) {
    qn_journey::tree tree("remove_box");
    ASSERT_TRUE(write_folder(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // The playlists: deleting one asks with no box and no words.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    ASSERT_TRUE(scrolled_lists::load_playlist_files(p));
    const qn_test::image playlist =
        confirm_removal(p, scrolled_lists::kPlaylistRowY, kPlaylistDeleteY, "playlist_delete");
    EXPECT_EQ(words(playlist), 0) << "words for a box that is not there";
    answer(p, kCancel);

    // The card's folder "Music": the playlist file, then the three songs.
    p.tap(kMusicTab[0], kMusicTab[1]);
    p.send("settle 300");
    ASSERT_TRUE(qn_journey::open_storage_choice(p, kFoldersTile));
    ASSERT_TRUE(qn_journey::open_drive_music(p));
    const qn_test::image music = p.shot("music");

    // "Ash Grove": ticked at first, unticked, ticked by its words, unticked; the file stays.
    const qn_test::image ticked = confirm_removal(p, titled_row_y(1), kMenuDeleteY, "ash_confirm");
    EXPECT_GT(words(ticked), 50) << "no words beside the box";
    const qn_test::image unticked = flip(p, kBox[0] + 12, kBox[1] + 12, ticked, "ash_unticked");
    const qn_test::image again = flip(p, 150, kWords[1] + 18, unticked, "ash_ticked_by_words");
    EXPECT_EQ(box_change(ticked, again), 0);
    const qn_test::image off = flip(p, kBox[0] + 12, kBox[1] + 12, again, "ash_unticked_again");
    EXPECT_EQ(box_change(unticked, off), 0);
    answer(p, kRemove);
    EXPECT_TRUE(fs::exists(tree.data(kSongs[0].file))) << "unticked, the file went";
    const qn_test::image kept = p.shot("ash_removed");
    EXPECT_EQ(qn_journey::changed_pixels(music, kept, 0, kTitledTop, 360, 4 * 64), 0)
        << "the folder's rows changed: the file is still there";

    // "Birch Lane", left ticked: its file goes.
    confirm_removal(p, titled_row_y(2), kMenuDeleteY, "birch_confirm");
    answer(p, kRemove);
    EXPECT_FALSE(fs::exists(tree.data(kSongs[1].file))) << "ticked, the file stayed";

    // The playlist file's songs: the box with its words, unticked; ticked, the file goes.
    p.mark();
    p.tap(150, titled_row_y(0));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist"));
    const qn_test::image in_playlist =
        confirm_removal(p, titled_row_y(0), kMenuDeleteY, "mix_confirm");
    EXPECT_GT(words(in_playlist), 50) << "no words beside the box";
    EXPECT_GT(box(in_playlist), 50) << "no box";
    EXPECT_GT(box_change(ticked, in_playlist), 20) << "the box starts ticked";
    flip(p, kBox[0] + 12, kBox[1] + 12, in_playlist, "mix_ticked");
    answer(p, kRemove);
    EXPECT_FALSE(fs::exists(tree.data(kSongs[0].file))) << "ticked, the file stayed";
    EXPECT_TRUE(fs::exists(tree.data(kSongs[2].file)));
    EXPECT_EQ(p.quit(), 0);
}
