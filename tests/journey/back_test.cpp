// Back everywhere: each page on the road closes by Back (Escape) and, where it has one, by its
// swipe to the right, back to the page under it; the screen then matches the picture of that
// page taken before, so nothing of the closed page stays drawn.
#include "tests/journey/journey.h"

namespace {

// Screen places of the default theme.
constexpr int kEnglishRowY = 245;
constexpr int kSettingsTab[] = {30, 56};
constexpr int kFoldersLabel[] = {90, 99};
constexpr int kFirstRowY = 137;
constexpr int kLanguageRowY = 88 + 32;  // first row of the system settings
constexpr int menu_row_y(int entry) { return 80 + entry * 56 + 28; }
constexpr const char* kSwipeRight = "drag 40 300 330 300 300 8";
constexpr int kBackKey = 27;

// Pixels that differ below the status bar (its clock may turn a minute meanwhile).
using qn_journey::screen_change;
constexpr int kSame = 300;     // at most this many: the same screen
constexpr int kOpened = 2000;  // at least this many: another page came

struct page {
    const char* name;
    int menu_entry;      // row of the side menu that opens it
    const char* opened;  // log line of its opening
    const char* closed;  // log line of its closing
    bool swipes;         // closes by a swipe to the right too
};

constexpr page kMenuPages[] = {
    {"equalizer", 2, "create wmtview=vg_eq_title_orlo", "remove wmtview=vg_eq_title_orlo", false},
    {"network", 3, "create wmtview=vg_net_settings_orlo", "remove wmtview=vg_set_sub_back_orlo",
     true},
    {"playback", 4, "qn_listview_create vg_listview_play_set",
     "remove wmtview=vg_set_sub_back_orlo", true},
    {"system", 5, "qn_listview_create vg_listview_sys_set ", "remove wmtview=vg_set_sub_back_orlo",
     true},
};

// Closes the page on top by Back or by the swipe, waits for `closed` and checks that the screen
// is `under` again.
void close_page(qn_journey::player& p, const std::string& name, bool by_swipe,
                const char* closed, const qn_test::image& under) {
    if (by_swipe)
        p.send(kSwipeRight);
    else
        p.press(kBackKey);
    ASSERT_TRUE(p.wait_log(closed)) << name;
    const qn_test::image after = p.shot(name + (by_swipe ? "_swiped" : "_back"));
    EXPECT_LT(screen_change(under, after), kSame) << name << (by_swipe ? " by swipe" : " by Back");
}

}  // namespace

TEST(Journey, Back) {
    qn_journey::tree tree("back");
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());

    // The first-run language list has nothing under it: Back leaves it.
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    const qn_test::image language = p.shot("first_language");
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("qn_key_handler 2 0x20"));
    EXPECT_LT(screen_change(language, p.shot("first_language_back")), kSame);
    p.tap(180, kEnglishRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.tap(180, 377);  // "Update library" on the empty song list
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_music_update"));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));

    // The folders of the memory card, two levels down, each closed to the level under it.
    p.tap(kFoldersLabel[0], kFoldersLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_main_explorer"));
    const qn_test::image drives = p.shot("drives");
    for (bool by_swipe : {false, true}) {
        p.tap(150, kFirstRowY);
        ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo"));
        const qn_test::image card = p.shot("card");
        EXPECT_GT(screen_change(drives, card), kOpened);
        p.tap(150, kFirstRowY);
        ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo##"));
        EXPECT_GT(screen_change(card, p.shot("card_folder")), kOpened);
        close_page(p, "card_folder", by_swipe, "remove wmtview=vg_listview_explorer##1", card);
        close_page(p, "card", by_swipe, "remove wmtview=vg_listview_explorer\n", drives);
    }

    // The pages of the side menu.
    p.mark();
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));  // the menu slides in
    const qn_test::image menu = p.shot("menu");
    for (const page& g : kMenuPages) {
        for (bool by_swipe : {false, true}) {
            if (by_swipe && !g.swipes) continue;
            p.tap(150, menu_row_y(g.menu_entry));
            ASSERT_TRUE(p.wait_log(g.opened)) << g.name;
            EXPECT_GT(screen_change(menu, p.shot(g.name)), kOpened) << g.name;
            close_page(p, g.name, by_swipe, g.closed, menu);
        }
    }

    // The language list over the system settings.
    p.tap(150, menu_row_y(5));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set "));
    const qn_test::image system = p.shot("system_under");
    for (bool by_swipe : {false, true}) {
        p.tap(150, kLanguageRowY);
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set_language"));
        EXPECT_GT(screen_change(system, p.shot("language")), kOpened);
        close_page(p, "language", by_swipe, "remove wmtview=vg_set_sub_back_orlo##", system);
    }
    close_page(p, "system_under", false, "remove wmtview=vg_set_sub_back_orlo", menu);

    EXPECT_EQ(p.quit(), 0);
}

// Song information has no back arrow: Back closes it, from a library row's menu and on now
// playing, and leaves the page under it as it was (the song list, now playing's cover).
TEST(Journey, BackClosesSongInformation) {
    qn_journey::tree tree("back_song_info");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));

    const qn_test::image songs = p.shot("songs");
    p.tap(340, qn_journey::kSongRowY[0]);  // the row's menu
    ASSERT_TRUE(p.wait_log("vg_listview_menu"));
    p.shot("row_menu");
    p.tap(150, 447);  // "Song information"
    ASSERT_TRUE(p.wait_log("create wmtview=lv_vg_info_orlo"));
    EXPECT_GT(screen_change(songs, p.shot("list_song_info")), kOpened);
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=lv_vg_info_orlo"));
    EXPECT_LT(screen_change(songs, p.shot("list_song_info_back")), kSame);

    // Now playing: its menu lays the information page over the cover.
    constexpr int kCover[] = {0, 44, 360, 246};
    auto cover_differs = [&](const qn_test::image& a, const qn_test::image& b) {
        return qn_journey::changed_pixels(a, b, kCover[0], kCover[1], kCover[2], kCover[3]);
    };
    p.tap(120, qn_journey::kSongRowY[2]);
    ASSERT_TRUE(p.wait_log("av player source change."));
    p.send(qn_journey::kToNowPlaying);
    const qn_test::image playing = p.shot("playing");
    EXPECT_GT(screen_change(songs, playing), kOpened) << "now playing did not come";
    p.tap(322, 450);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_play_menu_orlo"));
    p.shot("play_menu");
    p.tap(180, 394);  // "Song information"
    EXPECT_GT(cover_differs(playing, p.shot("playing_song_info")), kOpened);
    p.mark();
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("qn_key_handler 2 0x20"));
    const qn_test::image closed = p.shot("playing_song_info_back");
    EXPECT_LT(cover_differs(playing, closed), 500) << "Back left the information page open";
    EXPECT_EQ(p.quit(), 0);
}
