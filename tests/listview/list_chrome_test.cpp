// The title bar, scrollbar and A-Z view of list pages on an activity of the null host, over the
// staged resources and a small library: the folder list's title and icons, a second title bar's
// names, back (not during a fling), close to the storage choice and back into the remembered
// folder, the list-type toggle; the scrollbar that shows while the rows move and goes once they
// rest, and the letter drag with its A-Z view. Timers run on a fake clock; pictures are compared
// with references.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quarn/activity/activity.h"
#include "quarn/fs/fs.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/layout/layout.h"
#include "lists/listview/a_z.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/openers.h"
#include "lists/listview/operations.h"
#include "lists/listview/scrollbar.h"
#include "lists/listview/title_bar.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/listview/listview_fixture.h"
#include "tests/listview/scene_events.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

using namespace listview_test;
namespace fs = std::filesystem;

namespace {

uint32_t g_now = 1000;
std::vector<std::string> g_screens;  // what the title bar asked to open
std::vector<std::string> g_tabs;

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += char(*s);
    return out;
}

// The staged resources, made once for all tests and linked into each test's data root.
const fs::path& staged() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("qn_list_chrome_" + std::to_string(::getpid()));
        fs::remove_all(d);
        EXPECT_TRUE(qn_test::stage_data(d.string()));
        // A main layout over one empty view, so that only the lists and their bars show.
        const fs::path theme = d / "res/MIREL/layout/theme1";
        std::ofstream(theme / "chrome_main.json") << R"({"layout": {"name": "layout_main", "x": 0, "y": 0,
            "w": 360, "h": 480, "wmtview": "chrome_empty.view", "layout": true}})";
        std::ofstream(theme / "chrome_empty.view") << R"({"viewgroup": {"name": "vg_empty", "w": 360,
            "h": 480, "viewgroup": true}, "add_layout": true})";
        return d;
    }();
    return dir;
}

class ListChrome : public ListView {
protected:
    static void TearDownTestSuite() { fs::remove_all(staged()); }
    void SetUp() override {
        ListView::SetUp();
        const fs::path z = fs::path(std::getenv("QN_DATA_ROOT")) / "res/MIREL";
        // Hard links: the drives refuse paths that lead out of the data tree.
        const fs::path from = staged() / "res/MIREL";
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
            const fs::path to = z / e.path().lexically_relative(from);
            if (e.is_directory())
                fs::create_directories(to);
            else if (!fs::exists(to))
                fs::create_hard_link(e.path(), to);
        }
        sys_data_init();
        qn_activity_remove_listview_entry(fake_activity(), lv_.get());
        library(60);
        musicdb_test::write_category(db(), "ARTIST_TABLE", 1, u"Artist", u'A', 60);
        musicdb_test::write_category(db(), "ALBUM_TABLE", 1, u"Album", u'A', 60);
        ::testing::internal::CaptureStdout();
        capturing_ = true;
        qn_imageview_register();
        qn_textview_register();
        sys_data_record()->words[7] = 0;  // the first theme
        sys_data_record()->words[2] = 2;  // English
        g_now = 1000;
        qn_set_tick_source([] { return g_now; });
        g_screens.clear();
        g_tabs.clear();
        qn_font_log_register();
        qn_font_ft2_register();
        qn_guimain_init_fonts();
        qn_null_host_clear();
        qn_window_init(360, 480);
        wmt_init(0);
        system_.scene = wmt_scene_create("main_scene");
        a_ = std::make_unique<qn_activity>();
        a_->system = &system_;
        ASSERT_EQ(qn_activity_on_create(a_.get(), "z:\\layout\\theme1\\chrome_main.json"), 0);
        install_hooks();
        static const qn_key_services keys = {.backlight_status = [] { return 1; }, .output_device = nullptr,
                                             .display_is_flipped = nullptr};
        qn_key_services_set(&keys);
        qn_timer_clear();
        qn_gui_queue_create();
        system_.context = qn_context_create();
        qn_system_set(&system_);
    }
    void TearDown() override {
        wmt_scene_scroll_abort(system_.scene);
        qn_listview_close_all(a_.get());
        qn_gui_queue_destroy();
        qn_system_set(nullptr);
        qn_context_free(system_.context);
        qn_activity_close_all_live(a_.get(), "test");
        qn_activity_destroy(a_.get());
        qn_timer_clear();
        wmt_scene_destroy(system_.scene);
        wmt_deinit(0);
        qn_window_done();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        const std::string log = capturing_ ? ::testing::internal::GetCapturedStdout() : "";
        EXPECT_EQ(log.find("no enough timer to used"), std::string::npos);
        if (HasFailure()) std::printf("%s", log.substr(log.size() > 6000 ? log.size() - 6000 : 0).c_str());
        qn_set_tick_source(nullptr);
        qn_key_services_set(nullptr);
        qn_listview_set_touch_hooks(nullptr);
        qn_listview_set_hooks(nullptr);
        qn_textview_unregister();
        qn_imageview_unregister();
        sys_data_deinit();
        ListView::TearDown();
    }
    static void install_hooks() {
        static qn_listview_hooks list{};
        list = {};
        list.activity_layout = [](qn_activity* a) { return a->layout; };
        list.shows_lists = [](qn_activity*) { return 1; };
        list.access = [](const char16_t* path) { return qfaccessW(path, 0) == 0 ? 1 : 0; };
        list.open_screen = [](qn_activity*, const char* name) { g_screens.push_back(name); };
        qn_listview_set_hooks(&list);
        static qn_listview_touch_hooks touch{};
        touch = {};
        touch.tab_on_list = [](qn_activity*, const char* name) { g_tabs.push_back(name); };
        qn_listview_set_touch_hooks(&touch);
    }
    static void settle(qn_listview* lv) { settle_list(lv); }
    qn_listview* open(const char* name, const char16_t* key) {
        qn_listview* lv = qn_listview_create(a_.get(), name, key);
        settle(lv);
        EXPECT_NE(lv, nullptr) << name;
        return lv;
    }
    qn_listview* find(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a_.get(), name, &lv);
        settle(lv);
        return lv;
    }
    qn_listview* top() {
        qn_listview* lv = nullptr;
        qn_activity_top_listview(a_.get(), &lv);
        return lv;
    }
    qn_view* view(const char* name, const char* kind = QN_LAYOUT_KIND_IMAGEVIEW) {
        return qn_layout_find_view(a_->layout, name, kind);
    }
    std::string text(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(view(name, QN_LAYOUT_KIND_TEXTVIEW));
        return tv ? narrow(tv->text) : "<none>";
    }
    // A gesture handed to the handler bound to the named view, as the touch walk does.
    int32_t gesture(qn_view* v, const char* layer, int32_t type, int32_t x = 0, int32_t y = 0) {
        if (!v) return -2;
        wmt_event e{};
        e.type = type;
        e.time = g_now;
        e.x = x;
        e.y = y;
        qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK  ? v->gestures.click
                                : type == WMT_EV_ACTION_DOWN  ? v->gestures.down
                                : type == WMT_EV_GESTURE_DRAG ? v->gestures.drag
                                                              : v->gestures.up;
        return fn ? fn(v, qn_activity_find_view(a_.get(), layer), &e) : -2;
    }
    // A tap on a layer as the scene hands it over: its whole touch walk, not one handler.
    void tap_layer(const char* layer, int32_t x, int32_t y) {
        wmt_view* v = qn_activity_find_view(a_.get(), layer);
        ASSERT_NE(v, nullptr) << layer;
        for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) {
            wmt_event e{};
            e.type = type;
            e.time = g_now;
            e.x = x;
            e.y = y;
            v->on_event(v, &e);
        }
    }
    void send(qn_listview* lv, int32_t type, int32_t x, int32_t y, float vy = 0.0f) {
        send_touch(lv, g_now, type, x, y, vy);
    }
    void tap(qn_listview* lv, int32_t x, int32_t y) { tap_list(lv, g_now, x, y); }
    // Lets ms milliseconds pass on the fake clock: scene ticks and the software timers.
    void pass(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) {
            scene_tick(system_.scene, &g_now);
            qn_timer_tick();
        }
    }
    bool picture(const std::string& name) {
        qn_activity_foreach_listview(
            a_.get(),
            [](qn_listview* lv, void*) {
                const wmt_rect all = {0, lv->view->scroll_y, 360, 480};
                qn_view_invalidate_rect(lv->view, &all, 0);
            },
            nullptr);
        qn_activity_flush_dirty(a_.get());
        wmt_scene_render(system_.scene, 1);
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 40);
    }
    void card(const char* folder, int32_t songs) {
        const fs::path dir = fs::path(std::getenv("QN_DATA_ROOT")) / "sys" / folder;
        fs::create_directories(dir);
        for (int32_t i = 0; i < songs; ++i) std::ofstream(dir / ("song" + std::to_string(i) + ".mp3")) << "x";
    }

    qn_system system_{};
    std::unique_ptr<qn_activity> a_;
    bool capturing_ = false;
};

// A folder list on the memory card: the explorer's title over "TF:\Music\", the folder and close
// icons, the bar 20 above its list. A second title bar while the first lives carries "##151" in
// every name.
TEST_F(ListChrome, FolderTitleBarAndASecondOne) {
    card("Music", 3);
    qn_listview* music = open("vg_listview_explorer##1", u"a:\\Music\\*");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->sub_back, nullptr);
    wmt_view* bar = qn_sub_back_get_view(music->sub_back);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->name, "vg_sub_back_orlo");
    EXPECT_EQ(bar->z, music->view->z + 20);
    EXPECT_EQ(text("sub_back_tv_title"), "Folders");
    EXPECT_EQ(text("sub_back_tv_2_line"), "TF:\\Music\\");
    EXPECT_EQ(view("sub_back_iv_folder")->hidden, 0);
    EXPECT_EQ(view("sub_back_iv_close")->hidden, 0);
    EXPECT_EQ(view("sub_back_iv_list_type")->hidden, 1);
    EXPECT_TRUE(picture("listview_title_bar_folder"));

    qn_listview* albums = open("vg_listview_albums_of_an_artist", u"artist\\Artist");
    ASSERT_NE(albums, nullptr);
    ASSERT_NE(albums->sub_back, nullptr);
    EXPECT_STREQ(qn_sub_back_get_view(albums->sub_back)->name, "vg_sub_back_orlo##151");
    EXPECT_EQ(text("sub_back_tv_2_line##151"), "Artist");
    for (const char* name : {"sub_back_iv_back##151", "sub_back_iv_list_type##151", "sub_back_iv_close##151"})
        EXPECT_NE(view(name), nullptr) << name;
    EXPECT_EQ(view("sub_back_iv_list_type##151")->hidden, 0);
    EXPECT_NE(view("sub_back_iv_back##151")->gestures.click, nullptr);
    // Tab lists and lists without the feature get none.
    qn_listview* storage = open("vg_listview_main_explorer", u"main_explorer");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->sub_back, nullptr);
    // The bar goes with its list.
    qn_listview_destroy(albums);
    EXPECT_EQ(qn_activity_find_view(a_.get(), "vg_sub_back_orlo##151"), nullptr);
    EXPECT_EQ(view("sub_back_iv_back##151"), nullptr);
}

// Back closes the page, but not while the list still flings.
TEST_F(ListChrome, BackClosesThePageButNotDuringAFling) {
    card("Music", 20);
    qn_listview* folders = open("vg_listview_explorer", u"a:\\*");
    qn_listview* music = open("vg_listview_explorer##1", u"a:\\Music\\*");
    ASSERT_TRUE(folders && music && music->sub_back);
    ASSERT_EQ(top(), music);
    send(music, WMT_EV_ACTION_DOWN, 100, 200);
    send(music, WMT_EV_GESTURE_DRAG, 0, -40);
    send(music, WMT_EV_ACTION_UP, 100, 160);
    send(music, WMT_EV_GESTURE_FLING, 0, 0, -2500.0f);
    ASSERT_EQ(wmt_scene_scroll_finished(system_.scene), 0) << "the list flings";
    const char* layer = "vg_sub_back_orlo##151";
    EXPECT_EQ(gesture(view("sub_back_iv_back##151"), layer, WMT_EV_GESTURE_CLICK), 1);
    EXPECT_EQ(top(), music);
    pass(3000);
    ASSERT_NE(wmt_scene_scroll_finished(system_.scene), 0);
    EXPECT_EQ(gesture(view("sub_back_iv_back##151"), layer, WMT_EV_GESTURE_CLICK), 1);
    EXPECT_EQ(find("vg_listview_explorer##1"), nullptr);
    EXPECT_EQ(top(), folders);
    EXPECT_EQ(qn_activity_find_view(a_.get(), layer), nullptr);
}

// The list-type toggle swaps the albums and the songs of an artist. It is tapped through the bar's
// touch walk, where the hidden close icon in its place comes first.
TEST_F(ListChrome, ListTypeToggleSwapsAlbumsAndSongs) {
    qn_listview* albums = open("vg_listview_albums_of_an_artist", u"artist\\Artist");
    ASSERT_TRUE(albums && albums->sub_back);
    tap_layer("vg_sub_back_orlo", 338, 60);
    qn_listview* songs = find("vg_listview_songs_of_artist_all");
    ASSERT_NE(songs, nullptr);
    EXPECT_EQ(narrow(songs->key), "artist_all\\Artist");
    EXPECT_EQ(find("vg_listview_albums_of_an_artist"), nullptr);
    tap_layer("vg_sub_back_orlo", 338, 60);
    albums = find("vg_listview_albums_of_an_artist");
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(narrow(albums->key), "artist\\Artist");
    EXPECT_EQ(find("vg_listview_songs_of_artist_all"), nullptr);
}

// Close leaves every folder list for the storage choice with the main pages; the card opened
// again goes straight back into the folder that was shown.
TEST_F(ListChrome, CloseReturnsToTheStorageChoiceAndTheCardReopensTheFolder) {
    card("Music", 2);
    qn_listview* storage = open("vg_listview_main_explorer", u"main_explorer");
    ASSERT_NE(storage, nullptr);
    tap(storage, 100, 5);
    qn_listview* folders = find("vg_listview_explorer");
    ASSERT_NE(folders, nullptr);
    tap(folders, 100, 5);
    qn_listview* music = find("vg_listview_explorer##1");
    ASSERT_TRUE(music && music->sub_back);
    EXPECT_EQ(gesture(view("sub_back_iv_close##151"), "vg_sub_back_orlo##151", WMT_EV_GESTURE_CLICK), 1);
    EXPECT_EQ(find("vg_listview_explorer##1"), nullptr);
    EXPECT_EQ(find("vg_listview_explorer"), nullptr);
    EXPECT_NE(find("vg_listview_main_explorer"), nullptr);
    EXPECT_EQ(g_screens, (std::vector<std::string>{"orlo_module_label", "orlo_icon", "orlo_settings"}));
    char16_t remembered[QN_CONTEXT_EXPLORER_UNITS] = u"";
    qn_context_get(QN_CONTEXT_EXPLORER_PATH, remembered, QN_CONTEXT_EXPLORER_UNITS);
    EXPECT_EQ(narrow(remembered), "a:\\Music\\*");

    storage = find("vg_listview_main_explorer");
    tap(storage, 100, 5);
    qn_listview* again = top();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->name, "vg_listview_explorer##1");
    EXPECT_EQ(narrow(again->key), "a:\\Music\\*");
}

// The scrollbar: none for a list that fits; on a long list it shows while the rows move with a
// thumb of 312 * 312 / 3600 pixels, follows the offset, hides 200 ms after the list rests and
// the finger is up, and is then removed. Until it has hidden, the bar is a draw still to come
// (a scripted settle waits for it), but not while a resting finger holds it.
TEST_F(ListChrome, ScrollbarShowsWhileTheRowsMoveThenGoes) {
    qn_listview* menu = open("vg_listview_main_category", u"main_category");
    ASSERT_NE(menu, nullptr);
    send(menu, WMT_EV_ACTION_DOWN, 100, 100);
    send(menu, WMT_EV_GESTURE_DRAG, 0, -30);
    EXPECT_EQ(menu->scrollbar, nullptr) << "five rows fit";
    send(menu, WMT_EV_ACTION_UP, 100, 70);
    qn_listview_destroy(menu);

    qn_listview* all = open("vg_listview_all", u"all");
    ASSERT_NE(all, nullptr);
    all->touch->letter_index = 0;
    send(all, WMT_EV_ACTION_DOWN, 100, 300);
    for (int32_t i = 0; i < 5; ++i) send(all, WMT_EV_GESTURE_DRAG, 0, -60);
    qn_listview_scrollbar* bar = all->scrollbar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->letter_mode, 0);
    EXPECT_EQ(bar->hidden, 0);
    EXPECT_EQ(bar->state, QN_SCROLLBAR_TOUCHED);
    const int32_t content = std::max(all->root->content_rect.h, 60 * all->row_height);
    EXPECT_EQ(bar->thumb, 312 * 312 / content);
    EXPECT_EQ(bar->view->h, bar->thumb);
    EXPECT_EQ(bar->view->y, 128 + (312 - bar->thumb) * 300 / (content - all->view->h));
    EXPECT_TRUE(picture("listview_scrollbar_drag"));
    pass(400);
    EXPECT_EQ(all->scrollbar, bar) << "the finger is still down";
    EXPECT_EQ(qn_window_busy(), 0) << "a resting finger holds the bar: the screen rests";
    send(all, WMT_EV_ACTION_UP, 100, 0);
    EXPECT_EQ(bar->state, QN_SCROLLBAR_RELEASED);
    EXPECT_EQ(all->scrollbar, bar);
    // The rows come to rest; the bar still shows, to hide a moment later.
    for (int i = 0; i < 300 && !wmt_scene_scroll_finished(system_.scene); ++i) pass(10);
    ASSERT_EQ(all->scrollbar, bar);
    EXPECT_EQ(bar->hidden, 0);
    qn_listview_kill_timer(QN_LISTVIEW_COVER_TIMER);  // the covers' own wait aside
    EXPECT_NE(qn_window_busy(), 0) << "the bar is still to hide, yet the screen is at rest";
    pass(QN_SCROLLBAR_HIDE_MS + 10);
    EXPECT_EQ(all->scrollbar, nullptr) << "hidden and removed";
    EXPECT_EQ(qn_window_busy(), 0);
    EXPECT_EQ(qn_activity_find_view(a_.get(), "vg_listview_scrollbar_orlo"), nullptr);
    EXPECT_EQ(qn_timer_exists(QN_SCROLLBAR_HIDE_TIMER), 0);
}

// In a list sorted by name the scrollbar is a letter handle: a drag on it shows the letter in
// the A-Z view and jumps the list to the letter's rows; it does not follow the offset, and the
// rows ignore touches while the letter shows.
TEST_F(ListChrome, LetterDragShowsTheLetterAndJumps) {
    qn_listview* artists = open("vg_listview_all", u"all");
    ASSERT_NE(artists, nullptr);
    artists->touch->letter_index = 1;
    send(artists, WMT_EV_ACTION_DOWN, 100, 300);
    send(artists, WMT_EV_GESTURE_DRAG, 0, -60);
    qn_listview_scrollbar* bar = artists->scrollbar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->letter_mode, 1);
    const int32_t y = bar->view->y;
    send(artists, WMT_EV_GESTURE_DRAG, 0, -60);
    EXPECT_EQ(bar->view->y, y) << "the letter handle stays";
    send(artists, WMT_EV_ACTION_UP, 100, 180);

    qn_view* handle = view("vg_listview_scrollbar_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(handle, nullptr);
    gesture(handle, "vg_listview_scrollbar_orlo", WMT_EV_ACTION_DOWN, 4, 0);
    EXPECT_EQ(bar->state, QN_SCROLLBAR_PRESSED);
    pass(300);
    EXPECT_EQ(gesture(handle, "vg_listview_scrollbar_orlo", WMT_EV_GESTURE_DRAG, 0, 12), 1);
    EXPECT_EQ(bar->letter, 'B');
    ASSERT_NE(bar->a_z, nullptr);
    EXPECT_EQ(qn_listview_letter_index_shown(a_.get()), 1);
    EXPECT_EQ(text("listview_tv_a_z"), "B");
    EXPECT_TRUE(picture("listview_letter_drag"));
    // Touches on the rows are swallowed while the letter shows.
    wmt_event down{};
    down.type = WMT_EV_ACTION_DOWN;
    EXPECT_EQ(qn_listview_rows_on_touch(artists->view, artists->touch->inner, &down), 1);
    gesture(handle, "vg_listview_scrollbar_orlo", WMT_EV_ACTION_UP);
    pass(600);
    EXPECT_EQ(artists->scrollbar, nullptr);
    EXPECT_EQ(qn_listview_letter_index_shown(a_.get()), 0);
}

// A quick drag on the letters outruns the 250 ms between lookups: the list still stands at the
// letter shown once the finger rests on the handle, and again once it lets go.
TEST_F(ListChrome, AQuickLetterDragLeavesTheListAtTheLetterShown) {
    qn_listview* songs = open("vg_listview_all", u"all");
    ASSERT_NE(songs, nullptr);
    songs->touch->letter_index = 1;
    send(songs, WMT_EV_ACTION_DOWN, 100, 300);
    send(songs, WMT_EV_GESTURE_DRAG, 0, -60);
    send(songs, WMT_EV_ACTION_UP, 100, 240);
    qn_listview_scrollbar* bar = songs->scrollbar;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->letter_mode, 1);
    // Where the list stands for a letter: its first row, at most the last screen.
    auto at = [&](char letter) {
        int32_t count = 0;
        const int32_t row = qn_music_db_get_letter_position(u"all", letter, &count);
        EXPECT_GT(count, 0) << letter << " has no rows";
        const int32_t end = std::max(songs->root->content_rect.h, songs->row_total * songs->row_height) -
                            songs->view->h;
        return std::clamp(row * songs->row_height, 0, std::max(end, 0));
    };
    ASSERT_NE(at('S'), at('A'));
    ASSERT_NE(at('S'), at('#'));
    qn_view* handle = view("vg_listview_scrollbar_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(handle, nullptr);
    auto drag_to = [&](int32_t position) {
        g_now += 20;
        gesture(handle, "vg_listview_scrollbar_orlo", WMT_EV_GESTURE_DRAG, 0, position - bar->drag_pos);
        return bar->letter;
    };
    gesture(handle, "vg_listview_scrollbar_orlo", WMT_EV_ACTION_DOWN, 4, 0);
    pass(300);
    ASSERT_EQ(drag_to(216), 'S');
    EXPECT_EQ(songs->scroll_y, at('S'));
    ASSERT_EQ(drag_to(4), 'A');  // 20 ms later: no lookup yet
    EXPECT_EQ(text("listview_tv_a_z"), "A");
    pass(300);  // the finger rests on the handle
    EXPECT_EQ(songs->scroll_y, at('A')) << "the finger rests on A";
    // Down to "#" and back up to "S" within 250 ms of any lookup, and let go there.
    ASSERT_EQ(drag_to(312), '#');
    ASSERT_EQ(drag_to(216), 'S');
    gesture(handle, "vg_listview_scrollbar_orlo", WMT_EV_ACTION_UP);
    EXPECT_EQ(songs->scroll_y, at('S')) << "the finger let go on S";
    EXPECT_EQ(songs->view->scroll_y, songs->scroll_y);
}

}  // namespace
