// Lists under the finger, on an activity of the null host with the shipped list layouts over a
// small library: drags, flings and the spring back at the ends, a press that stops a fling, the
// back swipe that closes a page, the taps that open the library lists, the folders and play a
// row, and multi-select by a long press. Touches go through the list's layer as the scene hands
// them over (content coordinates); animations run on scene ticks.
#include "lists/listview/gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/gesture.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/openers.h"
#include "lists/listview/operations.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/listview/listview_fixture.h"
#include "tests/listview/scene_events.h"

using namespace listview_test;

namespace {

qn_list_thread g_worker{};
qn_list_thread* worker_of(qn_activity*) { return &g_worker; }

// What the fake player and the notices saw.
struct fakes {
    std::vector<std::string> notices;
    std::u16string play_key;
    int32_t play_total = -1, folders = -1, playlists = -1, recordings = -1;
    std::vector<int32_t> played;
    std::vector<std::string> tabs;
    int32_t menus = 0;
    bool title_bar = false;
    bool covers = true;
};
fakes g_fake;

std::string narrow(const char16_t* s) {
    return std::string(s, s + std::char_traits<char16_t>::length(s));
}

class Gestures : public ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        sys_data_init();
        qn_activity_remove_listview_entry(fake_activity(), lv_.get());
        library(songs_);
        musicdb_test::write_category(db(), "ARTIST_TABLE", 1, u"Artist", u'A', 60);
        musicdb_test::write_category(db(), "ALBUM_TABLE", 1, u"Album", u'A', 60);
        qn_imageview_register();
        qn_textview_register();
        g_fake = {};
        const std::filesystem::path root(std::getenv("QN_DATA_ROOT"));
        const std::filesystem::path theme = root / "res/MIREL/layout/theme1";
        std::filesystem::create_directories(theme / "listview");
        std::ofstream(theme / "main.json") << R"({"layout": {"name": "layout_main", "x": 0, "y": 0,
            "w": 360, "h": 480, "wmtview": "empty.view", "layout": true}})";
        std::ofstream(theme / "empty.view") << R"({"viewgroup": {"name": "vg_empty", "w": 360,
            "h": 480, "viewgroup": true}, "add_layout": true})";
        // The menu pages' texts.
        std::filesystem::create_directories(root / "res/MIREL/str/english");
        text_file(root / "res/MIREL/str/english/category.ini",
                  u"<all>All</all><explorer>Folders</explorer><album>Albums</album>"
                  u"<artist>Artists</artist><genre>Genres</genre>");
        text_file(root / "res/MIREL/str/english/explorer.ini",
                  u"<tf>Memory card</tf><otg>USB</otg>");
        sys_data_record()->words[2] = 2;  // English
        const char* src = std::getenv("QN_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        std::filesystem::copy(std::filesystem::path(src) / "data/res/MIREL/layout/theme1/listview",
                              theme / "listview",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        qn_null_host_clear();
        ASSERT_EQ(qn_window_init(360, 480), 0);
        wmt_init(0);
        system_.scene = wmt_scene_create("main_scene");
        a_ = std::make_unique<qn_activity>();
        a_->system = &system_;
        ASSERT_EQ(qn_activity_on_create(a_.get(), "z:\\layout\\theme1\\main.json"), 0);
        install_hooks();
        qn_timer_clear();
        qn_gui_queue_create();  // list workers hand their rows to the GUI thread through it
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override {
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("no enough timer to used"), std::string::npos);
        if (HasFailure()) std::printf("%s", log.c_str());
        wmt_scene_scroll_abort(system_.scene);
        qn_listview_close_all(a_.get());
        qn_gui_queue_destroy();
        qn_activity_close_all_live(a_.get(), "test");
        qn_activity_destroy(a_.get());
        qn_timer_clear();
        wmt_scene_destroy(system_.scene);
        wmt_deinit(0);
        qn_window_done();
        qn_listview_set_touch_hooks(nullptr);
        qn_listview_set_hooks(nullptr);
        qn_textview_unregister();
        qn_imageview_unregister();
        sys_data_deinit();
        ListView::TearDown();
    }

    static void text_file(const std::filesystem::path& path, const std::u16string& body) {
        const std::u16string text = u"\uFEFF" + body;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
    }
    static void install_hooks() {
        static qn_listview_hooks list{};
        list = {};
        list.activity_worker = worker_of;
        list.activity_layout = [](qn_activity* a) { return a->layout; };
        list.shows_lists = [](qn_activity*) { return 1; };
        list.notice = [](qn_activity*, const char* name, int32_t) {
            g_fake.notices.push_back(name);
        };
        list.access = [](const char16_t* path) { return qfaccessW(path, 0) == 0 ? 1 : 0; };
        list.set_play_list = [](const char16_t* key, int32_t total, int32_t folders,
                                int32_t playlists, int32_t recordings) {
            g_fake.recordings = recordings;
            g_fake.play_key = key;
            g_fake.play_total = total;
            g_fake.folders = folders;
            g_fake.playlists = playlists;
        };
        list.play_list_item = [](int32_t row) {
            g_fake.played.push_back(row);
            return 0;
        };
        qn_listview_set_hooks(&list);
        static qn_listview_touch_hooks touch{};
        touch = {};
        touch.tab_on_list = [](qn_activity*, const char* name) { g_fake.tabs.push_back(name); };
        touch.multi_select_menu = [](qn_listview*) { ++g_fake.menus; };
        touch.has_title_bar = [](qn_listview*) { return g_fake.title_bar ? 1 : 0; };
        touch.has_cover_loader = [](qn_listview*) { return g_fake.covers ? 1 : 0; };
        touch.folder_is_empty = [](const char16_t* path) {
            std::error_code ec;
            std::string p = narrow(path);
            if (p.ends_with("*")) p.pop_back();
            for (char& c : p) c = c == '\\' ? '/' : c;
            const auto dir =
                std::filesystem::path(std::getenv("QN_DATA_ROOT")) / ("sys/" + p.substr(3));
            return std::filesystem::is_empty(dir, ec) ? 1 : 0;
        };
        qn_listview_set_touch_hooks(&touch);
    }

    static void settle(qn_listview* lv) { settle_list(lv); }
    qn_listview* open(const char* name, const char16_t* key) {
        qn_listview* lv = qn_listview_create(a_.get(), name, key);
        settle(lv);
        EXPECT_NE(lv, nullptr) << name;
        if (lv) {
            EXPECT_NE(lv->view, nullptr) << name;
        }
        return lv;
    }
    qn_listview* find(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a_.get(), name, &lv);
        settle(lv);
        return lv;
    }
    void send(qn_listview* lv, int32_t type, int32_t x, int32_t y, float vy = 0.0f) {
        send_touch(lv, now_, type, x, y, vy);
    }
    // A finger down on content point (x, y), dragged by dy in steps, then lifted.
    void drag(qn_listview* lv, int32_t x, int32_t y, int32_t dy, int32_t steps = 4) {
        send(lv, WMT_EV_ACTION_DOWN, x, y);
        for (int32_t i = 0; i < steps; ++i) send(lv, WMT_EV_GESTURE_DRAG, 0, dy / steps);
        send(lv, WMT_EV_ACTION_UP, x, y + dy);
    }
    void tap(qn_listview* lv, int32_t x, int32_t y) { tap_list(lv, now_, x, y); }
    // Runs the scene's animation for ms milliseconds in 10 ms ticks; true when it ended.
    bool run(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) scene_tick(system_.scene, &now_);
        return wmt_scene_scroll_finished(system_.scene) != 0;
    }

    // Lets the list rest at its end: pulled past it and let go, it springs back there.
    void rest_at_end(qn_listview* lv) {
        const wmt_rect near_end{0, std::max(0, lv->row_total * lv->row_height - lv->view->h), 0, 0};
        wmt_view_set_geometry(lv->view, &near_end, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
        drag(lv, 100, near_end.y + 100, -200);
        send(lv, WMT_EV_GESTURE_FLING, 0, 0, -100.0f);
        run(400);
    }

    // A finger on the screen as the window hands it over, through the scene's gesture detector
    // (screen coordinates): WMT_EV_TOUCH presses or moves it, WMT_EV_TOUCH_END lifts it. A scene
    // tick follows, so animations run on while it moves.
    void finger(int32_t type, int32_t x, int32_t y) {
        wmt_event e{};
        e.type = type;
        e.time = now_;
        e.x = x;
        e.y = y;
        wmt_scene_dispatch_event(system_.scene, &e);
        scene_tick(system_.scene, &now_);
    }

    qn_system system_{};
    std::unique_ptr<qn_activity> a_;
    uint32_t now_ = 1000;
    int32_t songs_ = 60;
};

// The real multi-select bar over the list's foot.
class RealBar : public Gestures {
protected:
    void SetUp() override {
        Gestures::SetUp();
        const std::filesystem::path theme =
            std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "res/MIREL/layout/theme1";
        std::filesystem::copy_file(std::filesystem::path(std::getenv("QN_SOURCE_DIR")) /
                                       "data/res/MIREL/layout/theme1/orlo_listview_mult_menu.view",
                                   theme / "orlo_listview_mult_menu.view",
                                   std::filesystem::copy_options::overwrite_existing);
        static qn_listview_touch_hooks touch{};
        touch = *qn_listview_get_touch_hooks();
        touch.multi_select_menu = [](qn_listview* lv) {
            lv->mult_menu =
                qn_listview_mult_menu_create(lv->activity, "orlo_listview_mult_menu", lv);
        };
        qn_listview_set_touch_hooks(&touch);
    }
    static int32_t ticked(qn_listview* lv) {
        int32_t n = 0;
        for (int32_t row = 0; row < lv->row_total; ++row) n += qn_listview_row_selected(lv, row);
        return n;
    }
};

// A library longer than any fixed capacity a selection could have.
class LongList : public RealBar {
protected:
    void SetUp() override {
        songs_ = 600;
        RealBar::SetUp();
    }
};

}  // namespace

// The main category page opens "all" (the tab bar told); a drag moves its rows, a fling faster
// than 500 px/s travels on, one at 500 does not.
TEST_F(Gestures, DragsMoveTheRowsAndFlingsAbove500Travel) {
    qn_listview* menu = open("vg_listview_main_category", u"main_category");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->row_total, 5);
    tap(menu, 100, 10);  // row 0: all songs
    qn_listview* all = find("vg_listview_all");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(find("vg_listview_main_category"), nullptr) << "the page makes way for its list";
    EXPECT_EQ(g_fake.tabs, std::vector<std::string>{"vg_listview_all"});
    EXPECT_EQ(all->row_total, 60);

    drag(all, 100, 200, -120);
    EXPECT_EQ(all->view->scroll_y, 120);
    EXPECT_TRUE(all->touch_state.rows_dragged);

    struct {
        float vy;
        bool travels;
    } const flings[] = {
        {-600.0f, true}, {-500.0f, false}, {600.0f, false}};  // the last one turned back
    for (const auto& f : flings) {
        wmt_scene_scroll_abort(system_.scene);
        all->view->scroll_y = 300;
        drag(all, 100, 300, -40);
        const int32_t before = all->view->scroll_y;
        send(all, WMT_EV_GESTURE_FLING, 0, 0, f.vy);
        if (f.vy < 0) {
            EXPECT_EQ(all->touch_state.flinging, f.travels ? 1 : 0) << f.vy;
        }
        run(100);
        EXPECT_EQ(all->view->scroll_y > before, f.travels) << f.vy;
    }
}

// A pull past the top springs back to the first row in 180 ms; the list rests, and covers are
// asked 100 ms later (timer 20).
TEST_F(Gestures, APullPastTheTopSpringsBackIn180Ms) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    drag(all, 100, 100, 90);
    ASSERT_LT(all->view->scroll_y, 0);
    send(all, WMT_EV_GESTURE_FLING, 0, 0, 50.0f);
    EXPECT_FALSE(run(170));
    EXPECT_TRUE(run(20));
    EXPECT_EQ(all->view->scroll_y, 0);
    run(20);  // the scroll end
    EXPECT_EQ(all->touch_state.flinging, 0);
    EXPECT_TRUE(qn_timer_exists(QN_LISTVIEW_COVER_TIMER));
    // No covers asked while a finger drags.
    send(all, WMT_EV_ACTION_DOWN, 100, 100);
    send(all, WMT_EV_GESTURE_DRAG, 0, -30);
    EXPECT_FALSE(qn_timer_exists(QN_LISTVIEW_COVER_TIMER));
}

// Covers asked a moment after the list rests are a draw still to come: while their timer waits
// the screen is not at rest (a scripted settle would take its picture before they come).
TEST_F(Gestures, CoversStillToBeAskedKeepTheScreenBusy) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    drag(all, 100, 100, 90);
    send(all, WMT_EV_GESTURE_FLING, 0, 0, 50.0f);
    run(400);
    ASSERT_TRUE(qn_timer_exists(QN_LISTVIEW_COVER_TIMER));
    EXPECT_NE(qn_window_busy(), 0) << "the covers' timer waits, yet the screen is at rest";
    qn_listview_kill_timer(QN_LISTVIEW_COVER_TIMER);
    EXPECT_EQ(qn_window_busy(), 0);
}

// A press while a fling runs stops it, and the tap and long press that follow do nothing.
TEST_F(Gestures, APressDuringAFlingStopsItAndTheTapAndLongPressAreIgnored) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    all->multi_select = 1;
    drag(all, 100, 300, -60);
    send(all, WMT_EV_GESTURE_FLING, 0, 0, -3000.0f);
    run(50);
    ASSERT_FALSE(wmt_scene_scroll_finished(system_.scene));
    const int32_t y = all->view->scroll_y + 100;
    send(all, WMT_EV_ACTION_DOWN, 100, y);
    EXPECT_TRUE(wmt_scene_scroll_finished(system_.scene)) << "the fling stopped";
    EXPECT_EQ(all->touch_state.press_stopped_fling, 1);
    EXPECT_EQ(all->touch_state.highlighted, 0);
    send(all, WMT_EV_GESTURE_LONG_PRESS, 100, y);
    send(all, WMT_EV_ACTION_UP, 100, y);
    send(all, WMT_EV_GESTURE_CLICK, 100, y);
    EXPECT_EQ(all->multi_select_mode, 0);
    EXPECT_TRUE(g_fake.played.empty());
    // The next press is an ordinary one: the long press switches multi-select on.
    send(all, WMT_EV_ACTION_DOWN, 100, y);
    EXPECT_EQ(all->touch_state.highlighted, 1);
    send(all, WMT_EV_GESTURE_LONG_PRESS, 100, y);
    EXPECT_EQ(all->multi_select_mode, 1);
    EXPECT_EQ(g_fake.menus, 1);
}

// The row under the finger is lit only while the finger rests on it: the lift clears it, and
// so does the rows' first move under a drag, before any touch move reaches the rows area.
TEST_F(Gestures, APressedRowIsLitUntilTheFingerLiftsOrDrags) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const int32_t y = all->row_height + 5;
    send(all, WMT_EV_ACTION_DOWN, 100, y);
    EXPECT_EQ(all->press_row, 1);
    send(all, WMT_EV_ACTION_UP, 100, y);
    EXPECT_EQ(all->press_row, -1);
    EXPECT_EQ(all->touch_state.highlighted, 0);

    send(all, WMT_EV_ACTION_DOWN, 100, y);
    ASSERT_EQ(all->press_row, 1);
    send(all, WMT_EV_GESTURE_DRAG, 0, -20);
    EXPECT_EQ(all->press_row, -1) << "the rows moved under the finger";
    EXPECT_EQ(all->touch_state.highlighted, 0);
    send(all, WMT_EV_ACTION_UP, 100, y - 20);
    EXPECT_EQ(all->press_row, -1);
}

// A tap plays the row: the player gets the list's key, total and offsets, then the row. A song
// whose file is gone shows "song_inexistence" and leaves the player alone.
TEST_F(Gestures, ATapPlaysTheRowUnlessItsFileIsGone) {
    const std::filesystem::path music =
        std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "sys/music";
    std::filesystem::create_directories(music);
    qn_media_record r{};
    qn_select_music_db(&r, 2, 1, QN_SELECT_RECORD, u"all");
    std::ofstream(music / std::filesystem::path(std::u16string(r.path).substr(9))) << "x";
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    tap(all, 100, 2 * all->row_height + 5);
    EXPECT_EQ(g_fake.play_key, u"all");
    EXPECT_EQ(g_fake.play_total, 60);
    EXPECT_EQ(g_fake.folders, 0);
    EXPECT_EQ(g_fake.playlists, 0);
    EXPECT_EQ(g_fake.recordings, 0);
    EXPECT_EQ(g_fake.played, std::vector<int32_t>{2});
    EXPECT_TRUE(qn_timer_exists(QN_LISTVIEW_COVER_TIMER)) << "covers 400 ms after a tap";
    // The rightmost sixth of a song row belongs to its menu, which comes with the row menus.
    if (qn_listview_has_row_menu(all)) {
        g_fake = {};
        tap(all, 330, 2 * all->row_height + 5);
        EXPECT_TRUE(g_fake.played.empty());
    }

    g_fake = {};
    tap(all, 100, 3 * all->row_height + 5);
    EXPECT_EQ(g_fake.notices, std::vector<std::string>{"song_inexistence"});
    EXPECT_TRUE(g_fake.played.empty());
    EXPECT_EQ(g_fake.play_total, -1);
}

// The recorder's own recordings list is handed to the player as such; the recordings folder
// in the folder lists is a folder like any other.
TEST_F(Gestures, TheRecordersListIsHandedOverAsItsOwn) {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "sys/record_operation";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "take.mp3") << "x";
    qn_media_record take{};
    std::u16string_view(u"a:\\record_operation\\take.mp3").copy(take.path, 259);
    std::u16string_view(u"take").copy(take.name, 259);
    const struct {
        const char* name;
        int32_t kind, recordings;
    } rows[] = {{"vg_listview_record_operation", 64, 1}, {"vg_listview_explorer##1", 2, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto lv = std::make_unique<qn_listview>();
        std::snprintf(lv->name, sizeof lv->name, "%s", r.name);
        std::u16string_view(u"a:\\record_operation\\*").copy(lv->key, 259);
        lv->kind = r.kind;
        lv->row_total = 1;
        g_fake = {};
        EXPECT_EQ(qn_listview_play_online_row(lv.get(), &take, 0, nullptr), 0);
        EXPECT_EQ(g_fake.play_key, u"a:\\record_operation\\*");
        EXPECT_EQ(g_fake.recordings, r.recordings);
        EXPECT_EQ(g_fake.played, std::vector<int32_t>{0});
    }
}

// Artists -> the artist's albums -> the album's songs, each list keyed by the rows tapped.
TEST_F(Gestures, ArtistsOpenAlbumsThenSongs) {
    qn_listview* artists = open("vg_listview_artist", u"artist");
    ASSERT_NE(artists, nullptr);
    tap(artists, 100, 5);
    qn_listview* albums = find("vg_listview_albums_of_an_artist");
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(std::u16string(albums->key), u"artist\\Artist");
    ASSERT_EQ(albums->row_total, 1);
    tap(albums, 100, 5);
    qn_listview* songs = find("vg_listview_songs_of_an_album_and_an_artist");
    ASSERT_NE(songs, nullptr);
    EXPECT_EQ(std::u16string(songs->key), u"artist\\Artist\\Album");
    EXPECT_EQ(songs->row_total, 60);
}

// A page with a title bar swiped to the right end closes, and the list below is told to rebind;
// short of the end it snaps back.
TEST_F(Gestures, ABackSwipeClosesThePage) {
    qn_listview* all = open("vg_listview_all", u"all");
    qn_listview* albums = open("vg_listview_albums_of_an_artist", u"artist\\Artist");
    ASSERT_TRUE(all && albums);
    g_fake.title_bar = true;
    qn_listview_set_feature(albums, 7, 1);
    drag(albums, 100, 100, 0, 0);
    send(albums, WMT_EV_ACTION_DOWN, 20, 100);
    for (int32_t i = 0; i < 4; ++i) send(albums, WMT_EV_GESTURE_DRAG, 10, 2);
    EXPECT_EQ(albums->view->x, 40);
    send(albums, WMT_EV_ACTION_UP, 60, 100);
    // Snapped back: the page stays.
    wmt_event end{};
    end.type = WMT_EV_SCROLL_END;
    end.time = now_;
    albums->view->on_event(albums->view, &end);
    run(300);
    EXPECT_NE(find("vg_listview_albums_of_an_artist"), nullptr);
    EXPECT_EQ(albums->view->x, 0);

    send(albums, WMT_EV_ACTION_DOWN, 20, 100);
    for (int32_t i = 0; i < 8; ++i) send(albums, WMT_EV_GESTURE_DRAG, 50, 0);
    EXPECT_EQ(albums->view->x, 360);
    send(albums, WMT_EV_ACTION_UP, 380, 100);
    albums->view->on_event(albums->view, &end);
    EXPECT_EQ(find("vg_listview_albums_of_an_artist"), nullptr);
    EXPECT_EQ(find("vg_listview_all"), all);
}

// The storage choice: a missing card says "no_tf", an empty one "no_song"; a card with music
// opens its folders, a folder opens its sub-folders, and a second tap on an open folder makes
// no second list.
TEST_F(Gestures, StorageFoldersAndSubFolders) {
    const std::filesystem::path card = std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "sys";
    std::filesystem::remove_all(card);
    qn_listview* storage = open("vg_listview_main_explorer", u"main_explorer");
    ASSERT_NE(storage, nullptr);
    tap(storage, 100, 5);
    EXPECT_EQ(g_fake.notices, std::vector<std::string>{"no_tf"});
    std::filesystem::create_directories(card);
    tap(storage, 100, 5);
    EXPECT_EQ(g_fake.notices, (std::vector<std::string>{"no_tf", "no_song"}));
    EXPECT_EQ(find("vg_listview_explorer"), nullptr);

    std::filesystem::create_directories(card / "music/live");
    std::ofstream(card / "music/live/a.mp3") << "x";
    std::ofstream(card / "music/b.mp3") << "x";
    tap(storage, 100, 5);
    qn_listview* top = find("vg_listview_explorer");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(std::u16string(top->key), u"a:\\*");
    ASSERT_GE(top->row_total, 1);
    tap(top, 100, 5);  // "music"
    qn_listview* music = find("vg_listview_explorer##1");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(narrow(music->key), "a:\\music\\*");
    ASSERT_GE(music->row_total, 2);
    tap(music, 100, 5);  // "live"
    qn_listview* live = find("vg_listview_explorer##2");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(narrow(live->key), "a:\\music\\live\\*");
    // The open folder tapped again below: still one list of that key.
    tap(music, 100, 5);
    int32_t lists = 0;
    qn_activity_foreach_listview(
        a_.get(),
        [](qn_listview* lv, void* n) {
            if (std::u16string(lv->key) == u"a:\\music\\live\\*") ++*static_cast<int32_t*>(n);
        },
        &lists);
    EXPECT_EQ(lists, 1);
}

// Multi-select mode by a long press toggles rows by taps; the menu-zone test cuts at 5/6 of
// the row.
TEST_F(Gestures, MultiSelectTogglesRowsAndTheMenuZone) {
    EXPECT_EQ(qn_listview_in_menu_zone(301, 360), 1);
    EXPECT_EQ(qn_listview_in_menu_zone(299, 360), 0);
    EXPECT_EQ(qn_listview_in_menu_zone(360, 360), 1);
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    all->multi_select = 1;
    send(all, WMT_EV_ACTION_DOWN, 100, 5);
    EXPECT_EQ(all->press_row, 0);
    send(all, WMT_EV_GESTURE_LONG_PRESS, 100, 5);
    send(all, WMT_EV_ACTION_UP, 100, 5);
    EXPECT_EQ(all->multi_select_mode, 1);
    EXPECT_EQ(all->press_row, -1) << "the highlight went with the long press";
    tap(all, 100, all->row_height + 5);
    EXPECT_EQ(qn_listview_row_selected(all, 1), 1);
    EXPECT_EQ(qn_listview_ticked_count(all), 1);
    tap(all, 100, all->row_height + 5);
    EXPECT_EQ(qn_listview_row_selected(all, 1), 0);
    EXPECT_TRUE(g_fake.played.empty()) << "taps select, they do not play";
    EXPECT_EQ(qn_listview_can_swipe(all, all->name, all->view), 0);
}

// A tap in the menu zone of a song row opens the row menu with that song in its row 0; removing
// a row of a scrolled list brings the list back at the same scroll position.
TEST_F(Gestures, TheMenuZoneOpensTheRowMenuAndARemovalKeepsThePosition) {
    qn_listview_menu_install();
    static qn_listview_touch_hooks touch{};
    touch = *qn_listview_get_touch_hooks();
    touch.row_menu = qn_listview_row_menu_tap;
    qn_listview_set_touch_hooks(&touch);
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    tap(all, 350, 2 * all->row_height + 5);
    qn_listview* menu = find("vg_listview_menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(narrow(menu->key), "media");
    qn_media_record row2{};
    ASSERT_EQ(qn_listview_row_record(all, 2, &row2), 0);
    const auto* target = static_cast<qn_media_record*>(qn_list_get(menu->page_list, 0));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->id, row2.id);
    EXPECT_TRUE(g_fake.played.empty()) << "the menu zone does not play the row";
    qn_listview_destroy(menu);

    drag(all, 100, 300, -240);
    run(400);
    const int32_t y = all->view->scroll_y;
    ASSERT_GT(y, 0);
    qn_media_record song{};
    ASSERT_EQ(qn_listview_row_record(all, 5, &song), 0);
    EXPECT_EQ(qn_listview_delete_item(all, &song, 0), 0);
    qn_listview* again = find("vg_listview_all");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->view->scroll_y, y);
    EXPECT_EQ(qn_get_table_record_count(u"all"), 59);

    // At the end of the list the position steps back by whole rows until the rows fill the view.
    drag(again, 100, 300, -6000);
    run(2000);
    const int32_t end = again->view->scroll_y;
    ASSERT_GT(end + again->view->h, 58 * again->row_height);
    ASSERT_EQ(qn_listview_row_record(again, 58, &song), 0);
    EXPECT_EQ(qn_listview_delete_item(again, &song, 0), 0);
    qn_listview* last = find("vg_listview_all");
    ASSERT_NE(last, nullptr);
    const int32_t now = last->view->scroll_y;
    EXPECT_EQ((end - now) % last->row_height, 0);
    EXPECT_GE(58 * last->row_height, now + last->view->h);
    EXPECT_LT(58 * last->row_height, now + last->view->h + last->row_height);
}

// A list of 600 songs in multi-select: a tap ticks a row past the 512th as at the top, select
// all ticks every row, and at the list's end its last row stands above the bar, not under it.
// Once the mode ends the room goes, and the list stays at its end.
TEST_F(LongList, MultiSelectReachesEveryRowAndTheBarHidesNone) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->row_total, 600);
    send(all, WMT_EV_ACTION_DOWN, 100, 5);
    send(all, WMT_EV_GESTURE_LONG_PRESS, 100, 5);
    send(all, WMT_EV_ACTION_UP, 100, 5);
    ASSERT_EQ(all->multi_select_mode, 1);
    ASSERT_NE(all->mult_menu, nullptr);
    const wmt_view* bar = qn_activity_find_view(a_.get(), "listview_mult_menu_orlo");
    ASSERT_NE(bar, nullptr);

    rest_at_end(all);
    const int32_t last_bottom = all->view->y + 600 * all->row_height - all->view->scroll_y;
    EXPECT_LE(last_bottom, bar->y) << "the last row is under the bar";
    EXPECT_GT(last_bottom, bar->y - all->row_height) << "the list ends with its last row";

    for (const int32_t row : {599, 540, 511, 3}) {
        SCOPED_TRACE(row);
        tap(all, 100, row * all->row_height + 5);
        EXPECT_EQ(qn_listview_row_selected(all, row), 1);
    }
    EXPECT_EQ(ticked(all), 4);
    tap(all, 100, 540 * all->row_height + 5);
    EXPECT_EQ(qn_listview_row_selected(all, 540), 0) << "a second tap clears it";
    qn_listview_select_all(all, 1);
    EXPECT_EQ(ticked(all), 600);
    qn_listview_select_all(all, 0);
    EXPECT_EQ(qn_listview_has_selection(all), 0);

    qn_listview_mult_menu_destroy(all->mult_menu);
    EXPECT_EQ(all->multi_select_mode, 0);
    EXPECT_EQ(all->root->content_rect.h, 600 * all->row_height);
    EXPECT_EQ(all->view->scroll_y, 600 * all->row_height - all->view->h);
    rest_at_end(all);
    EXPECT_EQ(all->view->scroll_y, 600 * all->row_height - all->view->h) << "no room left below";
}

// A list reloaded with fewer rows (songs went) scrolls through those rows and no further: the
// content height follows the rows down as well as up, shown at the old end it comes back to the
// new one, and a drag past the end springs back to the last row, not to blank space.
TEST_F(Gestures, AReloadWithFewerRowsLeavesNothingBlankToScrollInto) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const int32_t rh = all->row_height, h = all->view->h;
    rest_at_end(all);
    ASSERT_EQ(all->view->scroll_y, 60 * rh - h);

    ASSERT_EQ(sqlite3_exec(db(),
                           "DELETE FROM MEDIA_TABLE WHERE id > 20; "
                           "UPDATE COUNT_TABLE SET cn = 20 WHERE rowid = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db());
    ASSERT_EQ(qn_get_table_record_count(u"all"), 20);
    qn_listview_refresh_obj(a_.get(), all);
    EXPECT_EQ(all->root->content_rect.h, 20 * rh);
    EXPECT_EQ(all->content_height, 20 * rh);
    EXPECT_EQ(all->view->scroll_y, 20 * rh - h) << "shown past its new end";

    // Pulled on past the end, the rows follow the finger at a third of its speed: that is
    // over-scroll, not more list.
    send(all, WMT_EV_ACTION_DOWN, 100, all->view->scroll_y + 300);
    for (int32_t i = 0; i < 4; ++i) send(all, WMT_EV_GESTURE_DRAG, 0, -150);
    EXPECT_LE(all->view->scroll_y - (20 * rh - h), 600 / 3 + 4);
    send(all, WMT_EV_ACTION_UP, 100, all->view->scroll_y + 300);
    send(all, WMT_EV_GESTURE_FLING, 0, 0, -100.0f);
    run(400);
    EXPECT_EQ(all->view->scroll_y, 20 * rh - h);
}

// After a removal emptied the list on top, the list below is made again where it was shown; one
// that lost rows meanwhile steps back by whole rows until its rows fill the view again.
TEST_F(Gestures, TheListBelowARemovedListComesBackWhereItWas) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const int32_t rh = all->row_height, h = all->view->h;
    drag(all, 100, 300, -5 * rh);
    ASSERT_EQ(all->view->scroll_y, 5 * rh);
    qn_song_list_reopen(a_.get(), "vg_listview_explorer##1", u"a:\\music\\*");
    qn_listview* again = find("vg_listview_all");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->view->scroll_y, 5 * rh);

    rest_at_end(again);
    const int32_t end = again->view->scroll_y;
    ASSERT_EQ(end, 60 * rh - h);
    ASSERT_EQ(sqlite3_exec(db(),
                           "DELETE FROM MEDIA_TABLE WHERE id > 50; "
                           "UPDATE COUNT_TABLE SET cn = 50 WHERE rowid = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db());
    qn_song_list_reopen(a_.get(), "vg_listview_explorer##1", u"a:\\music\\*");
    qn_listview* fewer = find("vg_listview_all");
    ASSERT_NE(fewer, nullptr);
    const int32_t y = fewer->view->scroll_y;
    EXPECT_EQ((end - y) % rh, 0);
    EXPECT_GE(50 * rh - y, h) << "the rows fill the view";
    EXPECT_LT(50 * rh - y, h + rh) << "as near the old place as whole rows allow";
}

// A new touch while the rows spring back from past their end or top: whatever the finger does, the
// rows come to rest within their content (the last row at the foot, or the first at the top), and
// a tap plays nothing. Held on past the spring's end, the lift alone has to bring them back.
TEST_F(Gestures, ATouchDuringASpringBackLeavesTheRowsWithinTheirContent) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const int32_t bottom = 60 * all->row_height - all->view->h;
    const int32_t x = 100, y = all->view->y + 200;  // on screen, over the rows
    struct {
        const char* what;
        int32_t pull;  // the drag that sends the rows past their end (up) or top (down)
        int32_t step;  // each of the new finger's three moves during the spring back
        bool hold;     // held still until the spring back has ended, then lifted
        int32_t rest;  // where the rows rest: 0 or the end; -1 anywhere within their content
    } const cases[] = {
        {"past the end, dragged on and held past the spring", -150, -20, true, bottom},
        {"past the top, dragged on and held past the spring", 150, 20, true, 0},
        {"past the end, dragged on and lifted during the spring", -150, -20, false, bottom},
        {"past the top, dragged on and lifted during the spring", 150, 20, false, 0},
        {"past the end, flung back into the rows", -150, 60, false, -1},
        {"past the end, tapped", -150, 0, false, bottom},
        {"past the top, pressed and held past the spring", 150, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_fake.played.clear();
        wmt_scene_scroll_abort(system_.scene);
        const wmt_rect from{0, c.pull < 0 ? bottom : 0, 0, 0};
        wmt_view_set_geometry(all->view, &from, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
        finger(WMT_EV_TOUCH, x, y);
        for (int32_t i = 1; i <= 5; ++i) finger(WMT_EV_TOUCH, x, y + c.pull * i / 5);
        finger(WMT_EV_TOUCH_END, x, y + c.pull);
        ASSERT_TRUE(c.pull < 0 ? all->view->scroll_y > bottom : all->view->scroll_y < 0);
        run(40);
        ASSERT_FALSE(wmt_scene_scroll_finished(system_.scene)) << "the spring back runs";

        finger(WMT_EV_TOUCH, x, y);
        for (int32_t i = 1; i <= 3 && c.step != 0; ++i) finger(WMT_EV_TOUCH, x, y + c.step * i);
        if (c.hold) {
            run(300);
            ASSERT_TRUE(wmt_scene_scroll_finished(system_.scene)) << "the spring back ended";
        }
        finger(WMT_EV_TOUCH_END, x, y + 3 * c.step);
        EXPECT_TRUE(run(3000));
        const int32_t at = all->view->scroll_y;
        if (c.rest >= 0) {
            EXPECT_EQ(at, c.rest);
        } else {
            EXPECT_GE(at, 0);
            EXPECT_LE(at, bottom);
        }
        EXPECT_TRUE(g_fake.played.empty()) << "a touch that stops the rows plays nothing";
    }
}

// A spring back caught by the finger and let go slowly inside the rows is over: the rows rest
// where they were let go, not moved on by what was left of the spring.
TEST_F(Gestures, ASpringBackLetGoInsideTheRowsStopsThere) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const int32_t bottom = 60 * all->row_height - all->view->h;
    const wmt_rect from{0, bottom, 0, 0};
    wmt_view_set_geometry(all->view, &from, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
    drag(all, 100, bottom + 200, -150);
    send(all, WMT_EV_GESTURE_FLING, 0, 0, -100.0f);
    run(20);
    ASSERT_FALSE(wmt_scene_scroll_finished(system_.scene));
    send(all, WMT_EV_ACTION_DOWN, 100, all->view->scroll_y + 200);
    for (int32_t i = 0; i < 4; ++i) send(all, WMT_EV_GESTURE_DRAG, 0, 40);
    const int32_t let_go = all->view->scroll_y;
    ASSERT_LT(let_go, bottom);
    send(all, WMT_EV_ACTION_UP, 100, let_go + 200);
    send(all, WMT_EV_GESTURE_FLING, 0, 0, 100.0f);
    run(400);
    EXPECT_EQ(all->view->scroll_y, let_go);
}

// Multi-select entered by a long press on a list resting at its end: the rows move up by the
// bar's room, so the last row stands above the bar; elsewhere the rows stay. When the mode ends
// the room goes and the list is at its end again.
TEST_F(LongList, MultiSelectEnteredAtTheEndKeepsTheLastRowAboveTheBar) {
    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    const int32_t rh = all->row_height, end = 600 * rh - all->view->h;
    struct {
        const char* what;
        int32_t from;
        bool moves;
    } const cases[] = {{"at its end", end, true}, {"a row short of its end", end - rh, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.from == end) {
            rest_at_end(all);
        } else {
            const wmt_rect at{0, c.from, 0, 0};
            wmt_view_set_geometry(all->view, &at, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
        }
        ASSERT_EQ(all->view->scroll_y, c.from);
        const int32_t press = c.from + all->view->h - rh / 2;  // the lowest row in view
        send(all, WMT_EV_ACTION_DOWN, 100, press);
        send(all, WMT_EV_GESTURE_LONG_PRESS, 100, press);
        send(all, WMT_EV_ACTION_UP, 100, press);
        ASSERT_EQ(all->multi_select_mode, 1);
        const wmt_view* bar = qn_activity_find_view(a_.get(), "listview_mult_menu_orlo");
        ASSERT_NE(bar, nullptr);
        const int32_t room = all->view->y + all->view->h - bar->y;
        ASSERT_GT(room, 0);
        EXPECT_EQ(all->view->scroll_y, c.moves ? end + room : c.from);
        if (c.moves) {
            const int32_t last_bottom = all->view->y + 600 * rh - all->view->scroll_y;
            EXPECT_EQ(last_bottom, bar->y) << "the last row stands right above the bar";
        }
        qn_listview_mult_menu_destroy(all->mult_menu);
        EXPECT_EQ(all->view->scroll_y, c.from) << "back within the rows once the bar goes";
    }
}

// The bar lies over every list that ticks rows, whatever layer its kind and level give the list:
// the song list, an artist's album, the card's folders at each level (each level's list lies
// higher than the one it covers). Drawn above the list, it takes a tap on its place: its cancel
// ends the mode, no row under it is ticked.
TEST_F(RealBar, TheBarLiesOverEveryListThatTicksRows) {
    const std::filesystem::path card = std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "sys";
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card / "music/live/late");
    for (const char* song : {"music/a.mp3", "music/live/b.mp3", "music/live/late/c.mp3"})
        std::ofstream(card / song) << "x";
    auto check = [&](qn_listview* lv) {
        ASSERT_NE(lv, nullptr);
        SCOPED_TRACE(lv->name);
        send(lv, WMT_EV_ACTION_DOWN, 100, 5);
        send(lv, WMT_EV_GESTURE_LONG_PRESS, 100, 5);
        send(lv, WMT_EV_ACTION_UP, 100, 5);
        ASSERT_EQ(lv->multi_select_mode, 1);
        const wmt_view* bar = qn_activity_find_view(a_.get(), "listview_mult_menu_orlo");
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(bar->z, lv->view->z) << "drawn under its list";
        constexpr int32_t kCancelX = 315;  // the fourth of its four buttons
        const int32_t y = bar->y + bar->h / 2;
        EXPECT_EQ(wmt_scene_hit_test(system_.scene, kCancelX, y), bar);
        finger(WMT_EV_TOUCH, kCancelX, y);
        finger(WMT_EV_TOUCH_END, kCancelX, y);
        EXPECT_EQ(lv->multi_select_mode, 0) << "the tap went past the bar";
        EXPECT_EQ(ticked(lv), 0);
        EXPECT_EQ(qn_activity_find_view(a_.get(), "listview_mult_menu_orlo"), nullptr);
    };
    check(open("vg_listview_all", u"all"));
    check(open("vg_listview_songs_of_an_album_and_an_artist", u"artist\\Artist\\Album"));

    qn_listview* storage = open("vg_listview_main_explorer", u"main_explorer");
    ASSERT_NE(storage, nullptr);
    tap(storage, 100, 5);
    qn_listview* level = find("vg_listview_explorer");
    for (const char* next :
         {"vg_listview_explorer##1", "vg_listview_explorer##2", "vg_listview_explorer##3"}) {
        check(level);
        ASSERT_NE(level, nullptr);
        tap(level, 100, 5);  // the folder on its first row
        qn_listview* deeper = find(next);
        ASSERT_NE(deeper, nullptr) << next;
        ASSERT_GT(deeper->view->z, level->view->z);
        level = deeper;
    }
    check(level);
}
