// Multi-select in the card's folders: Folders, Memory card, a folder, a long press on a song
// row. The bar comes over the folder's foot as over the song list, two ticked songs go to the
// favourites and a third is deleted by its buttons, and one folder further down the bar shows
// again and Back ends it, the folder left as it was. Back then closes the folders one by one to
// the storage choice. USB storage's folders show the bar as well. The song-list tab then opens
// the favourites with the two songs.
#include <string>
#include <vector>

#include "tests/journey/scrolled_lists.h"

namespace {

namespace fs = std::filesystem;
using scrolled_lists::kMultiBarTop;
using scrolled_lists::kMultiBarY;

// On the card "Music" holds the folder "Live" (its first row) and four songs, so that its rows
// and the bar fit the screen together and stay where they are when the bar comes; "Live" two
// more. USB storage holds two songs in its own "Music".
constexpr qn_journey::folder_song kSongs[] = {{"sys/Music/01 Ash Grove.flac", "Ash Grove"},
                                              {"sys/Music/02 Birch Lane.flac", "Birch Lane"},
                                              {"sys/Music/03 Cedar Hill.flac", "Cedar Hill"},
                                              {"sys/Music/04 Dune Road.flac", "Dune Road"},
                                              {"sys/Music/Live/01 Fir Ridge.flac", "Fir Ridge"},
                                              {"sys/Music/Live/02 Glen Shore.flac", "Glen Shore"},
                                              {"otg/Music/01 Hazel Bank.flac", "Hazel Bank"},
                                              {"otg/Music/02 Ivy Gate.flac", "Ivy Gate"}};

bool write_folders(const qn_journey::tree& tree) {
    // No song ends while the journey looks at it.
    return qn_journey::write_folder_songs(tree, kSongs, 600.0);
}

using qn_journey::screen_change;
using qn_journey::titled_row_y;
using scrolled_lists::start_multi_select;
constexpr int kEsc = 27;
constexpr int kTitledTop = 88;           // a folder's rows start under its title bar
constexpr int kBox[] = {8, 20, 24, 24};  // a row's tick box, from the row's top
constexpr int kCancelX = 315;
constexpr int kRemoveYes[] = {252, 306};

int box(const qn_test::image& img, int row) {
    return qn_journey::drawn_pixels(img, kBox[0], kTitledTop + row * 64 + kBox[1], kBox[2],
                                    kBox[3]);
}

// The bar but the count of songs ticked beside its select-all box (x 59 to 90).
int bar_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, 0, kMultiBarTop, 59, 480 - kMultiBarTop) +
           qn_journey::changed_pixels(a, b, 90, kMultiBarTop, 270, 480 - kMultiBarTop);
}

}  // namespace

TEST(Journey, FolderSelection) {
    qn_journey::tree tree("folder_selection");
    ASSERT_TRUE(write_folders(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // The bar as the song list shows it, for the folders to match.
    ASSERT_TRUE(start_multi_select(p));
    const qn_test::image song_list_bar = p.shot("song_list_selecting");
    p.mark();
    p.tap(kCancelX, kMultiBarY);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));

    // Folders, Memory card, Music.
    ASSERT_TRUE(qn_journey::open_storage_choice(p));
    ASSERT_TRUE(qn_journey::open_drive_music(p));
    const qn_test::image music = p.shot("music");

    // A long press on a song: the tick boxes and the bar, drawn as over the song list; taps on
    // two rows tick them.
    ASSERT_TRUE(start_multi_select(p, titled_row_y(1)));
    const qn_test::image selecting = p.shot("music_selecting");
    EXPECT_EQ(bar_change(song_list_bar, selecting), 0) << "the bar is not drawn";
    p.tap(150, titled_row_y(1));
    p.tap(150, titled_row_y(3));
    const qn_test::image ticked = p.shot("music_ticked");
    for (int row : {1, 3}) EXPECT_GT(std::abs(box(ticked, row) - box(selecting, row)), 50) << row;
    for (int row : {2, 4}) EXPECT_EQ(box(ticked, row), box(selecting, row)) << row;

    // Added to the favourites from the bar's add button: the folder comes back as it was.
    p.mark();
    p.tap(scrolled_lists::kAddToPlaylistX, kMultiBarY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_add_m3u"));
    p.send("settle 500");
    p.shot("music_add_page");
    p.mark();
    p.tap(150, scrolled_lists::kFavoritesRowY);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));
    EXPECT_EQ(screen_change(music, p.shot("music_added")), 0);

    // A third song ticked and deleted from the bar: its file and its row go.
    ASSERT_TRUE(start_multi_select(p, titled_row_y(1)));
    p.tap(150, titled_row_y(4));
    const qn_test::image to_delete = p.shot("music_delete_ticked");
    EXPECT_GT(std::abs(box(to_delete, 4) - box(selecting, 4)), 50);
    p.mark();
    p.tap(scrolled_lists::kDeleteX, kMultiBarY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_remove_song"));
    p.send("settle 300");
    p.shot("music_delete_confirm");
    p.mark();
    p.tap(kRemoveYes[0], kRemoveYes[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));
    const qn_test::image deleted = p.shot("music_deleted");
    EXPECT_FALSE(fs::exists(tree.data("sys/Music/04 Dune Road.flac")));
    EXPECT_TRUE(fs::exists(tree.data("sys/Music/03 Cedar Hill.flac")));
    EXPECT_EQ(qn_journey::changed_pixels(music, deleted, 0, kTitledTop, 300, 4 * 64), 0)
        << "the rows above it stay";
    EXPECT_EQ(qn_journey::drawn_pixels(deleted, 0, kTitledTop + 4 * 64, 300, 64), 0)
        << "its row went";

    // One folder further down, the bar again; Back ends it and leaves the folder as it was.
    p.mark();
    p.tap(150, titled_row_y(0));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer##2"));
    const qn_test::image live = p.shot("live");
    ASSERT_TRUE(start_multi_select(p, titled_row_y(0)));
    p.tap(150, titled_row_y(1));
    const qn_test::image live_selecting = p.shot("live_selecting");
    EXPECT_EQ(bar_change(song_list_bar, live_selecting), 0) << "the bar is not drawn";
    EXPECT_GT(std::abs(box(live_selecting, 1) - box(live, 1)), 50);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));
    EXPECT_EQ(screen_change(live, p.shot("live_back")), 0);

    // Back closes the folders one by one, each showing the one under it.
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer##2"));
    EXPECT_EQ(screen_change(deleted, p.shot("live_closed")), 0);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer##1"));
    p.shot("music_closed");
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer\n"));
    const qn_test::image storage = p.shot("card_closed");

    // USB storage's folder likewise: the bar, a tick, and Back ends it; Back then closes the
    // folder and the drive.
    ASSERT_TRUE(qn_journey::open_drive_music(p, qn_journey::kUsbRowY, 'c'));
    const qn_test::image usb = p.shot("usb_music");
    ASSERT_TRUE(start_multi_select(p, titled_row_y(0)));
    p.tap(150, titled_row_y(1));
    const qn_test::image usb_selecting = p.shot("usb_music_selecting");
    EXPECT_EQ(bar_change(song_list_bar, usb_selecting), 0) << "the bar is not drawn";
    EXPECT_GT(std::abs(box(usb_selecting, 1) - box(usb, 1)), 50);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=listview_mult_menu_orlo"));
    EXPECT_EQ(screen_change(usb, p.shot("usb_music_back")), 0);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer##1"));
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer\n"));
    EXPECT_EQ(screen_change(storage, p.shot("usb_closed")), 0);

    // The song-list tab answers: its favourites hold the two songs added.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    p.shot("favorites");
    std::vector<std::string> played;
    for (int row : {0, 1}) played.push_back(scrolled_lists::played_at(p, 120 + 64 * row + 32));
    for (const char* title : {"Ash Grove", "Cedar Hill"}) {
        const bool found = played[0].find(title) != std::string::npos ||
                           played[1].find(title) != std::string::npos;
        EXPECT_TRUE(found) << title << " not among the favourites: " << played[0] << " / "
                           << played[1];
    }
    EXPECT_EQ(p.quit(), 0);
}
