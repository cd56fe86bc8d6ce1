// The now-playing menu opened by the screen's "more" key: the song's cover in its panel, the
// rows' refusals by source (DLNA, a radio stream, USB storage), a song the library does not
// know, a tap while the panel still moves, and the current song list opened twice.
#include "tests/app/music/cover_fixture.h"
#include "tests/app/playing_plane/play_fixture.h"

namespace {

using namespace play_test;

// Drives the now-playing menu through the gesture handlers of its rows and checks the notices,
// dialogs and lists that follow. Each test first writes the player's current song with play, then
// opens the menu and taps rows. A row that closes the menu only requests it; the layer goes when
// settle runs the pending requests, so tests look at close_requested before settling and at
// menu_open after it.
class PlayMenu : public PlayTest {};

// A warm picture with a bright band.
uint32_t cover_pixel(int x, int y) {
    // Over a 300 by 300 picture red runs from 200 down to 101, green from 80 to 154 and blue from
    // 40 to 114, so no channel leaves its byte when they are packed as 0xRRGGBB.
    const uint32_t r = uint32_t(200 - y / 3), g = uint32_t(80 + x / 4), b = uint32_t(40 + (x + y) / 8);
    return (y > 90 && y < 130) ? 0xF0E0A0 : (r << 16) | (g << 8) | b;
}

TEST_F(PlayMenu, MoreOpensThePanelWithTheSongsTitleArtistAndCover) {
    const qn_media_record r = song(0);
    write_file(r);
    cover_test::write_picture(tree.path("sys/music/front.bmp"), 300, 300, cover_pixel);
    play(u"all", r, 0);
    show_backdrop();
    const wmt_rect at = {0, 0, 360, 480};
    qn_playing_plane_move(activity, &at, 0, 1);  // the screen in place under its menu
    open_menu();
    EXPECT_EQ(text("play_menu_tv_title"), narrow(r.name));
    EXPECT_EQ(text("play_menu_tv_artist"), "Artist");
    auto* cover = reinterpret_cast<qn_imageview*>(find("play_menu_cover", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(cover, nullptr);
    // Kept so that the loop below can tell by the pointer when the cover has taken its place.
    qn_bitmap* placeholder = cover->image;
    // The cover shows once the panel was drawn and the loader answered.
    ASSERT_TRUE(eventually([&] {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
        // The menu's timer is called by hand on every try, after a render, because the test does
        // not wait for a real timer to deliver the answer.
        qn_play_menu_on_timer(0, qn_activity_find_live(activity, "vg_play_menu_orlo")->instance);
        return cover->image != placeholder;
    }));
    EXPECT_EQ(cover->image->width, placeholder->width) << "square, the placeholder's side";
    EXPECT_TRUE(screen_matches("play_menu"));
    qn_guimain_free_fonts();
}

TEST_F(PlayMenu, ADlnaSongIsRefusedByFiveRows) {
    play(u"dlna", song(1), 0);
    for (const char* row : {"play_menu_vg_add_playlist", "play_menu_vg_album", "play_menu_vg_info",
                            "play_menu_vg_rm", "play_menu_vg_cur_songlist"}) {
        SCOPED_TRACE(row);
        open_menu();
        qn_view_set_hit(find(row), 1);
        gesture(row);
        settle();
        EXPECT_NE(dialog("nosupport"), nullptr);
        EXPECT_EQ(dialog("play_remove"), nullptr);
        // The notice is closed in each pass, or the next row could pass on this one's.
        close("nosupport");
        if (menu_open()) qn_activity_close_view(activity, "vg_play_menu_orlo");  // the album row keeps it
        // Null beforehand, so it stays null when no list of that name is found.
        qn_listview* lv = nullptr;
        qn_activity_find_listview(activity, "vg_listview_cur_songlist", &lv);
        EXPECT_EQ(lv, nullptr);
    }
    EXPECT_FALSE(called("create vg_listview_add_m3u"));
}

TEST_F(PlayMenu, TheAlbumRowBySource) {
    struct row {
        const char* what;
        const char16_t* key;
        const char16_t* path;  // null: the library song's own
        const char* notice;    // "" none
        bool stays_open;
    } rows[] = {
        {"a radio stream has no album", u"net_radio_province", u"http://127.0.0.1/stream", "", true},
        {"USB storage", u"c:\\music\\*", nullptr, "nosupport", true},
        {"a song the library does not know", u"all", u"a:\\elsewhere\\new.flac", "update_please", false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // The record is a copy of library row 2; replacing its path alone is enough to make it a
        // song the library does not know.
        qn_media_record r = song(2);
        if (c.path) put16(r.path, c.path);
        play(c.key, r, 0);
        open_menu();
        gesture("play_menu_vg_album");
        int32_t ms = 0;
        // With a notice named, that dialog must be up; with an empty name, neither of the two may
        // be.
        EXPECT_EQ(c.notice[0] ? dialog(c.notice, &ms) != nullptr : !dialog("nosupport") && !dialog("update_please"),
                  true);
        if (std::string(c.notice) == "update_please") {
            EXPECT_EQ(ms, 2000);
        }
        EXPECT_EQ(close_requested(), !c.stays_open);
        for (const char* n : {"nosupport", "update_please"}) close(n);
        // Carries out a requested close; a menu that stays open is then closed by hand, so the
        // next case opens a fresh one.
        settle();
        if (menu_open()) qn_activity_close_view(activity, "vg_play_menu_orlo");
    }
}

TEST_F(PlayMenu, ATapWhileThePanelStillMovesDoesNothing) {
    play(u"all", song(0), 0);
    open_menu();
    wmt_scene_scroll_start(system.scene, menu_layer(), qn_get_tick_count(), 0, 40, 180);
    // Guards the test itself: had the scroll already ended, the refusals below would prove
    // nothing.
    ASSERT_EQ(wmt_scene_scroll_finished(system.scene), 0);
    gesture("play_menu_vg_rm", WMT_EV_ACTION_DOWN);
    EXPECT_EQ(find("play_menu_vg_rm")->highlight, 0) << "no pressed look";
    gesture("play_menu_vg_rm");
    EXPECT_EQ(dialog("play_remove"), nullptr);
    EXPECT_FALSE(close_requested());
    // Only the movement is taken away before the same tap is repeated, which shows that it was the
    // reason for the refusal.
    wmt_scene_scroll_abort(system.scene);
    gesture("play_menu_vg_rm");
    EXPECT_NE(dialog("play_remove"), nullptr) << "at rest the row acts";
    EXPECT_TRUE(close_requested());
    close("play_remove");
}

TEST_F(PlayMenu, TheCurrentSongListOpensOnceAndClosesTheMenu) {
    play(u"all", song(3), 3);
    // The list opened in the first pass is still there in the second, when the row must not add
    // another.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        open_menu();
        qn_view_set_hit(find("play_menu_vg_cur_songlist"), 1);
        gesture("play_menu_vg_cur_songlist");
        EXPECT_TRUE(close_requested());
        settle();
        EXPECT_FALSE(menu_open());
    }
    int32_t lists = 0;
    // The registry is a ring through g_head, so the walk ends on coming back to it; counting by
    // name leaves other lists out.
    for (qn_listview_entry* e = g_head.next; e != &g_head; e = e->next)
        lists += std::strcmp(e->listview->name, "vg_listview_cur_songlist") == 0;
    EXPECT_EQ(lists, 1);
}

}  // namespace
