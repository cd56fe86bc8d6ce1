// The row menu: its key from the list and the row, its entries and the action of each row, and
// the menu itself opened over a song list (drawn and compared with its reference picture) with
// its taps: row 0 does nothing, the explorer refuses CUE tracks, stations and playlists.
#include "lists/listview/row_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/listview/gestures.h"
#include "quarn/activity/activity.h"
#include "tests/listview/row_ops_fixture.h"
#include "tests/support/refimage.h"

namespace {

using row_ops_test::world;

std::string narrow(const char16_t* s) {
    return std::string(s, s + std::char_traits<char16_t>::length(s));
}

using row_ops_test::record;

TEST(RowMenuKey, FromListKeyAndRow) {
    const std::u16string long_key(300, u'x');
    struct row {
        const char16_t* source;
        const char16_t* path;
        int32_t kind;
        std::string key;
    } const rows[] = {
        {u"list_radio_collect", u"http://a", 0, "list_radio_collect"},
        {u"net_radio##2", u"http://a", 0, "net_radio##2"},
        {u"all", u"a:\\playlist\\Mix.m3u", 4, "m3u"},
        {u"a:\\songs\\*", u"a:\\songs\\Mix.m3u", 4, "a:\\songs\\Mix.m3u"},
        {u"a:\\*", u"a:\\music\\*", 3, "folder"},
        {u"a:\\*", u"a:\\books\\x.txt", 5, "book"},
        {u"book_collect", u"a:\\b.txt", 0, "book_collect"},
        {u"tidal_home_tracks", u"", 0, "menu_tidal_home_tracks"},
        {u"qobuz_collect_artists", u"", 0, "menu_qobuz_collect_artists"},
        {u"history", u"a:\\x.flac", 0, "history"},
        {u"collect", u"a:\\x.flac", 0, "collect"},
        {u"a:\\playlist\\Mix.m3u", u"a:\\x.flac", 0, "playlist_song"},
        {u"recent", u"a:\\x.flac", 0, "recent"},
        {u"all", u"a:\\x.flac", 0, "media"},
        {long_key.c_str(), u"a:\\x.flac", 0, "media"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        char16_t key[QN_MENU_KEY_UNITS];
        const qn_media_record rec = record(r.path, r.kind);
        qn_listview_menu_key(r.source, &rec, key);
        EXPECT_EQ(narrow(key), r.key);
    }
    // A key longer than the menu key's room is cut to 259 characters.
    const std::u16string radio = u"net_radio" + long_key;
    char16_t key[QN_MENU_KEY_UNITS];
    qn_listview_menu_key(radio.c_str(), nullptr, key);
    EXPECT_EQ(std::char_traits<char16_t>::length(key), 259u);
}

TEST(RowMenuEntries, ChosenByMenuKey) {
    struct row {
        const char16_t* key;
        std::vector<std::string> entries;  // "file:key"
    } const rows[] = {
        {u"a:\\songs\\Mix.m3u", {"listview_menu.ini:rm_list"}},
        {u"m3u", {"listview_menu.ini:rm_list", "m3u.ini:save_list"}},
        {u"list_radio_collect", {"radio.ini:rm_broadcast"}},
        {u"net_radio##2", {"listview_menu.ini:add_to_my_collection"}},
        {u"folder", {"listview_menu.ini:rm_folder"}},
        {u"book_collect", {"listview_menu.ini:remove_from_my_collection"}},
        {u"book_mark", {"listview_menu.ini:rm"}},
        {u"book_list", {"listview_menu.ini:add_to_my_collection", "listview_menu.ini:rm_file"}},
        {u"menu_tidal_home_tracks",
         {"listview_menu.ini:add_to_my_collection", "listview_menu.ini:add_to_playlist",
          "listview_menu.ini:show_track_info"}},
        {u"menu_qobuz_home_artists", {"listview_menu.ini:add_to_my_collection"}},
        {u"menu_tidal_search_albums",
         {"listview_menu.ini:add_to_my_collection", "listview_menu.ini:add_to_playlist"}},
        {u"menu_tidal_search_albums\\a\\b",
         {"listview_menu.ini:add_to_my_collection", "listview_menu.ini:add_to_playlist",
          "listview_menu.ini:show_track_info"}},
        {u"menu_qobuz_collect_playlist_tracks##7",
         {"listview_menu.ini:add_to_my_collection", "listview_menu.ini:remove_from_playlist",
          "listview_menu.ini:show_track_info"}},
        {u"menu_tidal_collect_tracks",
         {"listview_menu.ini:remove_from_my_collection", "listview_menu.ini:add_to_playlist",
          "listview_menu.ini:show_track_info"}},
        {u"menu_qobuz_collect_artists", {"listview_menu.ini:remove_from_my_collection"}},
        {u"menu_qobuz_collect_playlist", {"listview_menu.ini:remove_from_my_collection"}},
        {u"menu_tidal_collect_albums",
         {"listview_menu.ini:remove_from_my_collection", "listview_menu.ini:add_to_playlist"}},
        {u"collect",
         {"listview_menu.ini:add_list", "listview_menu.ini:remove_from_playlist",
          "listview_menu.ini:song_info"}},
        {u"media",
         {"listview_menu.ini:add_list", "listview_menu.ini:delete", "listview_menu.ini:song_info"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(narrow(r.key));
        const char* files[QN_MENU_ENTRIES_MAX] = {};
        const char* keys[QN_MENU_ENTRIES_MAX] = {};
        const int32_t n = qn_listview_menu_entries(r.key, files, keys);
        std::vector<std::string> got;
        for (int32_t i = 0; i < n; ++i) got.push_back(std::string(files[i]) + ":" + keys[i]);
        EXPECT_EQ(got, r.entries);
    }
}

TEST(RowMenuActions, ByKeyAndRow) {
    struct row {
        const char16_t* key;
        qn_row_menu_action actions[4];  // rows 0..3
    } const rows[] = {
        {u"media",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_ADD_TO_PLAYLIST, QN_MENU_ACT_CONFIRM_REMOVE,
          QN_MENU_ACT_SONG_INFO}},
        {u"m3u",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_CONFIRM_REMOVE, QN_MENU_ACT_SAVE_PLAYLIST_AS,
          QN_MENU_ACT_NONE}},
        {u"a:\\x\\Mix.m3u",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_CONFIRM_REMOVE, QN_MENU_ACT_NONE, QN_MENU_ACT_NONE}},
        {u"folder",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_CONFIRM_REMOVE, QN_MENU_ACT_NONE, QN_MENU_ACT_NONE}},
        {u"book",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_ADD_BOOK_FAVOURITE, QN_MENU_ACT_REMOVE_BOOK,
          QN_MENU_ACT_NONE}},
        {u"book_mark",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_REMOVE_BOOK, QN_MENU_ACT_NONE, QN_MENU_ACT_NONE}},
        {u"list_radio_collect",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_CONFIRM_REMOVE, QN_MENU_ACT_NONE, QN_MENU_ACT_NONE}},
        {u"net_radio##1",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_ADD_STATION, QN_MENU_ACT_NONE, QN_MENU_ACT_NONE}},
        {u"menu_qobuz_home_tracks",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_STREAM_ADD_FAVOURITE, QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST,
          QN_MENU_ACT_STREAM_TRACK_INFO}},
        {u"menu_tidal_search_albums",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_STREAM_ADD_FAVOURITE, QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST,
          QN_MENU_ACT_NONE}},
        {u"menu_tidal_collect_tracks",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_STREAM_REMOVE_FAVOURITE, QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST,
          QN_MENU_ACT_STREAM_TRACK_INFO}},
        {u"menu_tidal_collect_playlist_tracks##3",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_STREAM_ADD_FAVOURITE,
          QN_MENU_ACT_STREAM_REMOVE_FROM_PLAYLIST, QN_MENU_ACT_STREAM_TRACK_INFO}},
        {u"menu_tidal_item_x",
         {QN_MENU_ACT_NONE, QN_MENU_ACT_ADD_TO_PLAYLIST, QN_MENU_ACT_CONFIRM_REMOVE,
          QN_MENU_ACT_SONG_INFO}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(narrow(r.key));
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(qn_listview_menu_action(r.key, i), r.actions[i]) << i;
    }
}

class RowMenu : public row_ops_test::RowOps {
protected:
    // A tap on menu row `row`: the list's tap handler with that row touched.
    static int32_t tap(qn_listview* menu, int32_t row) {
        menu->touch->selected_row = row;
        return qn_listview_menu_on_click(menu->root, nullptr, nullptr);
    }
    qn_listview* menu_over(qn_listview* lv, const qn_media_record& r) {
        EXPECT_EQ(qn_listview_row_menu_tap(lv, &r, 1), 1);
        return find("vg_listview_menu");
    }
};

// A menu-zone tap on a song row opens the menu: row 0 repeats the song, three actions follow
// with their icons. A second tap replaces the menu rather than stacking another.
TEST_F(RowMenu, OpensOverASongRow) {
    qn_listview* all = make("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const qn_media_record song = row_at(u"all", 3);
    qn_listview* menu = menu_over(all, song);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(narrow(menu->key), "media");
    ASSERT_EQ(qn_list_get_count(menu->page_list), 4);
    const auto* first = static_cast<qn_media_record*>(qn_list_get(menu->page_list, 0));
    EXPECT_EQ(narrow(first->path), narrow(song.path));
    EXPECT_EQ(narrow(static_cast<qn_media_record*>(qn_list_get(menu->page_list, 2))->name),
              "Delete");
    const int32_t h = 4 * menu->row_height;
    std::vector<uint32_t> px = draw(menu, 360, h, 0xFF1D2026u);
    EXPECT_TRUE(qn_test::matches_reference("listview_row_menu", px.data(), 360, h, 360, 2, 40));

    EXPECT_EQ(qn_listview_row_menu_tap(all, &song, 3), 1);
    qn_listview* again = find("vg_listview_menu");
    ASSERT_NE(again, nullptr);
    qn_listview_destroy(again);
    EXPECT_EQ(find("vg_listview_menu"), nullptr);
}

// The activity's touch rule closes the menu by name through the hook the list framework fills
// (a tap beside the menu); the list under it stays, and with no menu open it does nothing.
TEST_F(RowMenu, TheActivityHookClosesItByName) {
    qn_activity_hooks hooks{};
    qn_listview_fill_activity_hooks(&hooks);
    ASSERT_NE(hooks.close_list_view, nullptr);
    qn_listview* all = make("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(menu_over(all, row_at(u"all", 2)), nullptr);
    hooks.close_list_view(listview_test::fake_activity(), "vg_listview_menu");
    EXPECT_EQ(find("vg_listview_menu"), nullptr);
    EXPECT_EQ(find("vg_listview_all"), all);
    hooks.close_list_view(listview_test::fake_activity(), "vg_listview_menu");
    EXPECT_EQ(find("vg_listview_all"), all);
}

// Row 0 repeats the target and has no action; an action row closes the menu. Adding to a
// playlist keeps the song in the context for the playlist list.
TEST_F(RowMenu, RowZeroDoesNothingAndActionsClose) {
    qn_listview* all = make("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const qn_media_record song = row_at(u"all", 5);
    qn_listview* menu = menu_over(all, song);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tap(menu, 0), 1);
    EXPECT_EQ(find("vg_listview_menu"), menu);
    EXPECT_TRUE(world().calls.empty());
    EXPECT_EQ(tap(menu, 1), 1);
    EXPECT_EQ(find("vg_listview_menu"), nullptr);
    void* kept = nullptr;
    ASSERT_EQ(qn_context_get(QN_CONTEXT_MENU_RECORD, &kept), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<qn_media_record*>(kept)->id, song.id);
    menu = menu_over(all, song);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tap(menu, 3), 1);
    EXPECT_EQ(world().calls, std::vector<std::string>{"song info"});
    EXPECT_EQ(find("vg_listview_menu"), nullptr);
}

// The folder explorer cannot remove one track of a CUE or ISO image: "nosupport", no
// confirmation; a plain song there goes on to the confirmation.
TEST_F(RowMenu, ExplorerRefusesImageTracks) {
    // The fixture's list record stands in for the folder list the menu opened over.
    std::strcpy(lv_->name, "vg_listview_explorer");
    qn_activity_add_listview(listview_test::fake_activity(), lv_.get());
    for (const int32_t kind : {1, 2, 0}) {
        SCOPED_TRACE(kind);
        world().calls.clear();
        const qn_media_record r = record(u"a:\\music\\image.cue", kind);
        qn_listview* menu = menu_over(lv_.get(), r);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(tap(menu, 2), 1);
        EXPECT_EQ(find("vg_listview_menu"), nullptr);
        const std::vector<std::string> expected =
            kind ? std::vector<std::string>{"notice nosupport 1000"} : std::vector<std::string>{};
        EXPECT_EQ(world().calls, expected);
    }
    qn_activity_remove_listview_entry(listview_test::fake_activity(), lv_.get());
}

// A station's menu adds it to the favourites once; a second time it is already there. When the
// radio database does not open, the menu stays and nothing is shown; row 2 is no action (0).
TEST_F(RowMenu, StationFavourites) {
    qn_listview* all = make("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    qn_media_record station = record(u"http://radio.example/a", 0);
    struct step {
        int32_t answer;
        const char* notice;
    } const steps[] = {
        {1, "notice add_success 2000"}, {0, "notice add_repeat 2000"}, {-1, nullptr}};
    for (const step& s : steps) {
        SCOPED_TRACE(s.answer);
        world().calls.clear();
        world().station_answer = s.answer;
        qn_listview* menu = qn_listview_menu_open(listview_test::fake_activity(),
                                                  "vg_listview_menu", &station, u"net_radio##1");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(tap(menu, 2), 0);
        EXPECT_EQ(tap(menu, 1), 1);
        if (s.notice) {
            EXPECT_EQ(world().calls, std::vector<std::string>{s.notice});
            EXPECT_EQ(find("vg_listview_menu"), nullptr);
        } else {
            EXPECT_TRUE(world().calls.empty());
            EXPECT_EQ(find("vg_listview_menu"), menu);
            qn_listview_destroy(menu);
        }
    }
}

}  // namespace
