// Lists under a title bar scrolled, left and opened again: a format's songs left by Back, a card
// folder of many files closed by × and opened again from the storage choice (in that folder),
// then left by Back; after a restart, a label page. Each time whole rows where the list was left
// (or from its top), and a tap on a row plays that row's song.
#include "tests/journey/scrolled_lists.h"

namespace {

using namespace scrolled_lists;

constexpr int kVkEscape = 27;
constexpr int kTitledTop = 88;  // lists under a title bar
constexpr int kClose[] = {330, 60};  // the title bar's ×
constexpr int kFirstRowY = kTitledTop + 32;
constexpr int kFormatsX = 317, kAlbumsX = 148, kArtistsX = 203;
using qn_journey::kCardRowY;  // "Memory card", the storage choice's first row

const list_page kFormatSongs{"format_songs", "vg_listview_songs_of_format", "Track %04d", true,
                             kTitledTop};
const list_page kFolder{"folder", "vg_listview_explorer##2", "Track %04d", true, kTitledTop};
const list_page kAlbums{"albums", "vg_listview_album", "Album %03d", false};

bool created(qn_journey::player& p, const list_page& page) {
    return p.wait_log(std::string("qn_listview_create ") + page.list + " ");
}

}  // namespace

TEST(Journey, ScrolledListsMore) {
    qn_journey::tree tree("scrolled_lists_more");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_library(tree));
    qn_test::image left;
    {
        qn_journey::player p(tree, "first");
        ASSERT_TRUE(qn_journey::open_library(p));

        // The songs of a format, left by Back after a drag.
        p.tap(kFormatsX, kLabelY);
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_main_format"));
        const auto open_format = [&] {
            p.tap(150, kListTop + 32);  // FLAC, the only format
            return created(p, kFormatSongs);
        };
        const auto back = [&] {
            p.press(kVkEscape);
            return p.wait_log("qn_listview_destroy");
        };
        ASSERT_TRUE(open_format());
        p.send("log format songs opened");
        const qn_test::image format_top = p.shot("format_songs_top");
        // Its rows came with the list: no loading spinner turns on them, the screen rests.
        EXPECT_EQ(qn_journey::count_between(p.log(), "script: format songs opened",
                                            "first_format_songs_top.png", "ended by its guard"),
                  0);
        p.send("drag 150 440 150 120 600 8");
        left = p.shot("format_songs_dragged");
        ASSERT_TRUE(back());
        check_reopened(p, kFormatSongs, "after_back", left, format_top, open_format, [&] { pause(p); });
        ASSERT_TRUE(back());

        // A card folder of sixty songs: Folders, Memory card, Music, Box 1.
        ASSERT_TRUE(qn_journey::open_storage_choice(p));
        ASSERT_TRUE(qn_journey::open_drive_music(p));
        p.send("settle 300");
        p.tap(150, kFirstRowY);  // Box 1
        ASSERT_TRUE(created(p, kFolder));
        const qn_test::image folder_top = p.shot("folder_top");
        // Flung to its end and closed by ×: the storage choice opens the card in that folder.
        left = fling_to_end(p, kFolder);
        p.tap(kClose[0], kClose[1]);
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer##1"));
        p.send("settle 300");
        check_reopened(
            p, kFolder, "after_close", left, folder_top,
            [&] {
                p.tap(150, kCardRowY);
                return created(p, kFolder);
            },
            [&] { pause(p); });
        // Dragged back up, left by Back and opened again from the folder above (another row
        // tapped: a tap on the song that plays goes on with it).
        p.send("drag 150 120 150 440 600 8");
        left = p.shot("folder_dragged");
        ASSERT_TRUE(back());
        p.send("settle 300");
        check_reopened(p, kFolder, "after_back", left, folder_top, [&] {
            p.tap(150, kFirstRowY);
            return created(p, kFolder);
        }, [&] { pause(p); }, 4);

        EXPECT_EQ(p.quit(), 0);
    }

    // After a restart: the albums dragged, another label and the albums again.
    qn_journey::player p(tree, "second");
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all"));
    p.send("settle 500");
    const auto open_albums = [&] {
        p.tap(kAlbumsX, kLabelY);
        return created(p, kAlbums);
    };
    ASSERT_TRUE(open_albums());
    const qn_test::image albums_top = p.shot("albums_top");
    p.send("drag 150 440 150 120 600 8");
    left = p.shot("albums_dragged");
    p.tap(kArtistsX, kLabelY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_artist"));
    check_reopened(p, kAlbums, "after_restart", left, albums_top, open_albums, [&] {
        p.press(kVkEscape);
        EXPECT_TRUE(p.wait_log("qn_listview_destroy"));
    });
    EXPECT_EQ(p.quit(), 0);
}
