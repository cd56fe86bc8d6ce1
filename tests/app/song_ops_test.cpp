// The playlist lists' choices and the multi-select additions on a test activity with the real
// dialogs, a real music database with playlists, and the application's services: names with
// a slash or of an existing playlist, a song added twice, a playlist that vanished, an empty
// playlist, and the loading dialog that adds the selected rows without a result of the list's
// own.
#include <filesystem>

#include "app/keys/keys.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "app/system/system.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guifonts/guifonts.h"
#include "lists/listview/operations.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/title_bar.h"
#include "quarn/widgets/imageview.h"
#include "tests/app/message_fixture.h"
#include "tests/listview/tick_rows.h"
#include "tests/musicdb/music_library_fixture.h"

namespace {

using namespace message_test;

constexpr const char* kDbPath = "..\\..\\data\\res\\usrlocal_media.db";
// The stored path of the playlist that SetUp creates by its bare name: prefix, name and ".m3u".
// The same string serves as a row of the list and as the key of the song counts.
const std::u16string kRoad = std::u16string(QN_M3ULIST_PREFIX) + u"Road.m3u";

// Gives each test a library of six songs, two playlists without songs, and the application's song
// services. add_list_ plays the add-to-playlist list with five fixed rows, and the tests refer to
// those rows by index: 0 creates, 1 collects, 2 is Road, 3 is Gone, 4 is Empty.
class SongOps : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_music_db_init("MEMORY", 1024, kDbPath);
        musicdb_test::build_library(qn_get_music_db_connection(), 6);
        musicdb_test::write_song_files(6);
        qn_m3ulist_create(QN_M3ULIST_PREFIX, u"Road");
        qn_m3ulist_create(QN_M3ULIST_PREFIX, u"Empty");
        ::testing::internal::GetCapturedStdout();
        qn_system_install_song_ops();
        // The add-to-playlist rows as its loader makes them; the list itself is not shown.
        add_list_.activity = activity;
        // The page state has to exist before the first add_row, which appends to its page_list.
        ASSERT_EQ(qn_listview_page_state_create(&add_list_), 0);
        add_row(u"orlo_create");
        add_row(u"orlo_collect");
        add_row(kRoad.c_str());
        // No playlist of this name is created, so row 3 points at nothing; choosing it is how the
        // tests reach "add_fail".
        add_row((std::u16string(QN_M3ULIST_PREFIX) + u"Gone.m3u").c_str());
        add_row((std::u16string(QN_M3ULIST_PREFIX) + u"Empty.m3u").c_str());
    }
    // Undoes SetUp backwards: the services go first, then the page state, then the database, and
    // the base fixture last.
    void TearDown() override {
        qn_song_op_set_services(nullptr);
        qn_listview_page_state_free(&add_list_);
        ::testing::internal::CaptureStdout();
        qn_music_db_close();
        ::testing::internal::GetCapturedStdout();
        MessageTest::TearDown();
    }
    void add_row(const char16_t* path) {
        qn_media_record r{};
        // copy writes no terminator. The record starts zeroed, so the unit after a shorter path is
        // still zero and ends it.
        std::u16string_view(path).copy(r.path, 259);
        qn_list_append(add_list_.page_list, &r);
    }
    // The one open notice (then closed, its close included), or "".
    std::string notice() {
        // The order matters when several are open: the first name found is closed and returned,
        // and the rest wait for the next call. "loading" is last, so an outcome is reported before
        // it. A dialog that is not listed, such as "remove_song", is not seen here.
        for (const char* name : {"name_error", "playlist_name_repeat", "add_success", "add_repeat", "add_fail",
                                 "create_success", "no_song", "select_song", "rm_fail", "loading"}) {
            if (dialog(name)) {
                close(name);
                return name;
            }
        }
        return "";
    }
    // The row index counts the rows SetUp added. What gets added comes from the context: the menu
    // record, or the ticked rows of the multi-select list if one is set there.
    void choose(int32_t row) {
        ::testing::internal::CaptureStdout();
        qn_add_m3u_choose(activity, &add_list_, row);
        ::testing::internal::GetCapturedStdout();
    }
    void set_menu_song(int32_t position) {
        qn_media_record song{};
        // One record of the "all" list at this position becomes the song the additions work on, so
        // it must be set before the first choice that adds a song.
        qn_select_music_db(&song, position, 1, QN_SELECT_RECORD, u"all");
        qn_context_set(QN_CONTEXT_MENU_RECORD, &song);
    }
    // A list view as the registry holds it, without a scene view.
    void bare_list(qn_listview* lv, const char* name, const char16_t* key) {
        std::strcpy(lv->name, name);
        std::u16string_view(key).copy(lv->key, 259);
        lv->activity = activity;
        lv->multi_select = 1;
        lv->row_total = 6;
        // The registry hands back this very address, and the tests keep their lists on the stack,
        // so each has to call qn_activity_remove_listview_entry before its list goes out of scope.
        qn_activity_add_listview(activity, lv);
    }
    int32_t click(const char* name, const char* kind) {
        qn_view* v = qn_layout_find_view(activity->layout, name, kind);
        // EXPECT and an early return, because gtest's ASSERT macros need a function that returns
        // void. A missing view gives -1.
        EXPECT_NE(v, nullptr) << name;
        if (!v) return -1;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        // A click handler wins over on_touch. The two take view and scene view in opposite order,
        // and the scene view is null in both calls.
        const int32_t r = v->gestures.click ? v->gestures.click(v, nullptr, &e) : v->on_touch(nullptr, v, &e);
        ::testing::internal::GetCapturedStdout();
        return r;
    }
    int32_t selected(qn_listview& lv) { return qn_listview_ticked_count(&lv); }
    qn_listview add_list_{};
};

// The steps run in order and build on each other: "add_repeat" needs the song that the step before
// it put into Road. Each expected notice is also closed, so the next step starts with none of them
// open.
TEST_F(SongOps, PlaylistChoicesAnswerWithTheirNotices) {
    set_menu_song(0);
    struct step {
        const char* what;
        std::function<void()> act;
        const char* notice;
    } steps[] = {
        {"a slash in the name", [&] { qn_m3u_create_only(activity, u"a/b"); }, "name_error"},
        {"the name of a playlist", [&] { qn_m3u_create_only(activity, u"Road"); }, "playlist_name_repeat"},
        {"a song added", [&] { choose(2); }, "add_success"},
        {"the same song again", [&] { choose(2); }, "add_repeat"},
        {"a playlist that went", [&] { choose(3); }, "add_fail"},
        {"a new playlist with the song", [&] { qn_m3u_create_and_add(activity, u"New"); }, "add_success"},
        {"an empty playlist opens nothing", [&] { qn_m3u_page_choose(activity, &add_list_, 4); }, "no_song"},
    };
    sys_data_set(SYS_DATA_LANGUAGE, 0);  // rows 0..2 of the page are its actions: row 4 is a playlist
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(notice(), s.notice);
    }
    EXPECT_EQ(qn_m3ulist_get_song_count(kRoad.c_str()), 1);
    EXPECT_EQ(qn_m3ulist_get_song_count((std::u16string(QN_M3ULIST_PREFIX) + u"New.m3u").c_str()), 1);
}

TEST_F(SongOps, MultiSelectAdditionsRunTheLoadingDialogAndShowOnlyItsOutcome) {
    qn_listview all{};
    std::strcpy(all.name, "vg_listview_all");
    std::u16string_view(u"all").copy(all.key, 3);
    all.activity = activity;
    all.multi_select = 1;
    all.multi_select_mode = 1;
    // Two rows are ticked, which is why Road holds 2 songs at the end. No menu song is set in this
    // test.
    tick_rows::tick(&all, {2, 3});
    qn_activity_add_listview(activity, &all);
    qn_context_set(QN_CONTEXT_MULTI_SELECT, static_cast<void*>(&all));

    choose(2);
    ASSERT_NE(dialog("loading"), nullptr);
    EXPECT_EQ(dialog("add_success"), nullptr) << "the list shows no result of its own";
    // The dialog does its work on a thread of its own, so the test polls the atomic flag; a dialog
    // already gone counts as done too.
    ASSERT_TRUE(eventually([] { return dialog("loading") == nullptr || dialog("loading")->finished.load(); }));
    ::testing::internal::CaptureStdout();
    // The outcome is looked for after the finished dialog has been reaped; a number of passes is
    // made so that nothing depends on which one does it.
    for (int i = 0; i < 20; ++i) qn_touch_dialog_reap();
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(dialog("add_success"), nullptr) << "the loading dialog's outcome";
    EXPECT_EQ(qn_m3ulist_get_song_count(kRoad.c_str()), 2);
    qn_activity_remove_listview_entry(activity, &all);
}

TEST_F(SongOps, TheMultiSelectBarSelectsAsksForASelectionAndEndsTheMode) {
    show_backdrop();
    qn_listview all{};
    bare_list(&all, "vg_listview_all", u"all");
    all.multi_select_mode = 1;
    ::testing::internal::CaptureStdout();
    all.mult_menu = qn_listview_mult_menu_create(activity, "orlo_listview_mult_menu", &all);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(all.mult_menu, nullptr);
    ASSERT_NE(qn_activity_find_view(activity, "listview_mult_menu_orlo"), nullptr);
    EXPECT_TRUE(screen_matches("listview_mult_menu"));

    click("listview_mult_menu_vg_select_all", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(selected(all), 6);
    click("listview_mult_menu_vg_select_all", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(selected(all), 0);

    // Nothing is ticked after the second click above, so both buttons answer with the request for
    // a selection.
    for (const char* button : {"listview_mult_menu_vg_del", "listview_mult_menu_vg_list"}) {
        SCOPED_TRACE(button);
        click(button, QN_LAYOUT_KIND_VIEWGROUP);
        EXPECT_EQ(notice(), "select_song");
        EXPECT_EQ(all.multi_select_mode, 1) << "the mode stays";
    }

    tick_rows::tick(&all, {2, 3});
    click("listview_mult_menu_vg_del", QN_LAYOUT_KIND_VIEWGROUP);
    qn_touch_dialog* confirm = dialog("remove_song");
    ASSERT_NE(confirm, nullptr);
    // This text stays hidden for a multi-select removal; the radio test below reads the question
    // for a single station from it.
    EXPECT_EQ(qn_layout_find_view(activity->layout, "remove_song_tv_sure", QN_LAYOUT_KIND_TEXTVIEW)->hidden, 1);
    click("remove_song_tv_no", QN_LAYOUT_KIND_TEXTVIEW);
    // Read before close, since the dialog may be gone afterwards.
    EXPECT_TRUE(confirm->thread.quit.load());
    close("remove_song");
    EXPECT_EQ(dialog("loading"), nullptr) << "\"no\" removes nothing";

    click("listview_mult_menu_vg_cancel", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(selected(all), 0);
    EXPECT_EQ(all.multi_select_mode, 0);
    EXPECT_EQ(all.mult_menu, nullptr);
    EXPECT_EQ(qn_activity_find_view(activity, "listview_mult_menu_orlo"), nullptr);
    qn_activity_remove_listview_entry(activity, &all);
    qn_guimain_free_fonts();
}

// Back in multi-select ends the mode as the bar's cancel does, on a tab list and on a folder
// page under its title bar alike: no row ticked, the bar gone, the page still there.
TEST_F(SongOps, BackEndsMultiSelectAndLeavesThePage) {
    show_backdrop();
    const struct {
        const char* name;
        const char16_t* key;
        // Whether the list gets a title bar. A folder page could be closed by back, so this case
        // shows that the mode ends first.
        bool titled;
    } lists[] = {{"vg_listview_all", u"all", false},
                 {"vg_listview_explorer##1", u"a:\\Music\\*", true}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        qn_listview lv{};
        bare_list(&lv, l.name, l.key);
        ::testing::internal::CaptureStdout();
        if (l.titled) {
            qn_listview_set_feature(&lv, 5, 1);
            lv.sub_back = qn_sub_back_create(activity, "orlo_sub_back", l.name, l.key, &lv);
        }
        lv.multi_select_mode = 1;
        lv.mult_menu = qn_listview_mult_menu_create(activity, "orlo_listview_mult_menu", &lv);
        for (const char16_t* path : {u"a:\\Music\\s1.flac", u"a:\\Music\\s4.flac"}) {
            qn_media_record song{};
            std::u16string_view(path).copy(song.path, 259);
            qn_listview_toggle_tick(&lv, &song);
        }
        ASSERT_EQ(selected(lv), 2);
        const int32_t taken = qn_back_key(activity);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Fails here if back cleared the title bar; otherwise the check below would be skipped and
        // the loss go unnoticed.
        ASSERT_TRUE(!l.titled || lv.sub_back);
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(lv.multi_select_mode, 0) << log;
        EXPECT_EQ(lv.mult_menu, nullptr);
        EXPECT_EQ(selected(lv), 0);
        EXPECT_EQ(qn_activity_find_view(activity, "listview_mult_menu_orlo"), nullptr);
        if (lv.sub_back) {
            EXPECT_NE(qn_sub_back_get_view(lv.sub_back), nullptr) << "the page went";
            ::testing::internal::CaptureStdout();
            qn_sub_back_destroy(lv.sub_back);
            ::testing::internal::GetCapturedStdout();
        }
        qn_activity_remove_listview_entry(activity, &lv);
    }
    qn_guimain_free_fonts();
}

TEST_F(SongOps, InTheExplorerTheBoxStartsTickedAndFlips) {
    show_backdrop();
    qn_listview folder{};
    bare_list(&folder, "vg_listview_explorer##2", u"a:\\Music\\*");
    qn_media_record song{};
    std::u16string_view(u"a:\\Music\\one.flac").copy(song.path, 259);
    song.cue_id = -1;
    ::testing::internal::CaptureStdout();
    qn_touch_dialog* d = qn_remove_confirm_show(activity, &folder, &song);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(d, nullptr);
    auto* box = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(activity->layout, "remove_song_iv_select", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->state, 1);
    click("remove_song_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(box->state, 0) << "the box cannot be cleared";
    // The box's picture and the flag the removal job carries have to change together: 1, 0, 1 over
    // the two clicks.
    EXPECT_EQ(reinterpret_cast<qn_song_op_job*>(d->user)->delete_file, 0);
    click("remove_song_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(box->state, 1);
    EXPECT_EQ(reinterpret_cast<qn_song_op_job*>(d->user)->delete_file, 1);
    EXPECT_TRUE(screen_matches("remove_song_explorer"));
    close("remove_song");

    song.has_child_file = 3;  // a folder row asks its own question
    ::testing::internal::CaptureStdout();
    EXPECT_NE(qn_remove_confirm_show(activity, &folder, &song), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(dialog("remove_folder"), nullptr);
    close("remove_folder");
    qn_activity_remove_listview_entry(activity, &folder);
    qn_guimain_free_fonts();
}

// The list framework asks the now-playing heart to look again after favourites went or came:
// the application hands it to the player's song-count message, which reads the heart afresh.
TEST_F(SongOps, TheHeartIsAskedThroughTheSongCountMessage) {
    const qn_song_op_services& s = qn_song_op_services_get();
    ASSERT_NE(s.playing_plane_refresh_collect, nullptr);
    qn_gui_msg m{};
    // Empties the queue first, so that a message left by the setup cannot pass for the answer; a
    // read of 0 means one was taken.
    while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0) {
    }
    s.playing_plane_refresh_collect(nullptr);
    bool asked = false;
    while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0)
        asked = asked || m.code == QN_MSG_SONG_COUNT;
    EXPECT_TRUE(asked);
}

TEST_F(SongOps, ThePlayingRadioFavouriteStays) {
    qn_listview radio{};
    bare_list(&radio, "vg_listview_radio_item##2", u"list_radio_collect");
    // The station is the one playing: the favourites keep it.
    qn_song_op_services s = qn_song_op_services_get();
    // Static because a lambda that becomes a plain function pointer cannot capture; it is reset on
    // the next line since it keeps its value when the test is repeated in one process.
    static int32_t asked = 0;
    asked = 0;
    // Counts the call and answers 1, which the removal treats as a refusal and shows as "rm_fail".
    // The other services stay those of the application, as s is a copy.
    s.radio_remove_favourite = [](const qn_media_record*, int32_t) -> int32_t { return ++asked, 1; };
    qn_song_op_set_services(&s);
    qn_media_record station{};
    std::u16string_view(u"Jazz FM").copy(station.name, 127);
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_remove_confirm_show(activity, &radio, &station), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text("remove_song_tv_sure"), "Remove this station from the favorites?");
    click("remove_song_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    close("remove_song");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(notice(), "rm_fail");
    qn_listview* still = nullptr;
    qn_activity_find_listview(activity, "vg_listview_radio_item##2", &still);
    EXPECT_EQ(still, &radio) << "the list is not made again";
    qn_activity_remove_listview_entry(activity, &radio);
}

}  // namespace
