// List views by name: the set-up table, the descriptors and their lookup, the key helpers and
// sort modes, and list views made and destroyed over a small library.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstdlib>
#include <thread>
#include <vector>

#include "quarn/broadcast/broadcast.h"
#include "musicdb/music_db.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "lists/listview/loaders.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/graphics/list.h"
#include "quarn/graphics/view.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/operations.h"
#include "quarn/widgets/widgets.h"
#include "tests/guiservices/data_root.h"
#include "tests/listview/listview_fixture.h"
#include "tests/support/wait.h"

using namespace listview_test;

namespace {

qn_listview setup_of(const char* name) {
    qn_listview lv{};
    std::strcpy(lv.name, name);
    qn_listview_setup_by_name(&lv);
    return lv;
}

}  // namespace

TEST(ListSetup, RowsByName) {
    struct row {
        const char* name;
        int32_t kind, multi;
        uint32_t features;
        int32_t chain;
    } const rows[] = {
        {"vg_listview_explorer##4", 2, 1, 0x3e1, 1},
        {"vg_listview_explorer", 2, 1, 0x3e1, 0},
        {"vg_listview_tidal_item##60", 54, 0, 0x220, 0},
        {"vg_listview_tidal_item", 25, 0, 0x3e1, 0},
        {"vg_listview_songs_of_an_album_and_an_artist", 15, 1, 0x3e1, 0},
        {"vg_listview_no_such_list", 0, 0, 0, 0},
        {"vg_listview_eula", 0, 0, 0, 0},
        {"vg_listview_all", 0, 1, 0x3c3, 0},
    };
    for (const row& r : rows) {
        const qn_listview lv = setup_of(r.name);
        EXPECT_EQ(lv.kind, r.kind) << r.name;
        EXPECT_EQ(lv.multi_select, r.multi) << r.name;
        EXPECT_EQ(lv.features, r.features) << r.name;
        EXPECT_EQ(lv.explorer_chain, r.chain) << r.name;
    }
    EXPECT_STREQ(setup_of("vg_listview_history").category_key, "history");
}

TEST(ListSetup, DescriptorLookup) {
    qn_test::temp_data_root tree;  // the settings file is saved when the record closes
    sys_data_init();
    qn_listview_desc d{};
    char suffix[64] = "";
    ASSERT_EQ(qn_listview_find_desc("vg_listview_explorer##3", &d, suffix, nullptr), 0);
    EXPECT_STREQ(suffix, "##3");
    EXPECT_EQ(d.loader, qn_listview_load_folder);
    EXPECT_STREQ(d.handler.name, "vg_listview_explorer");
    ASSERT_NE(sys_data_record(), nullptr);
    qn_sys_data::store_word(sys_data_record(), sys_data_item_desc(SYS_DATA_THEME)->word, 2);
    ASSERT_EQ(qn_listview_find_desc("vg_listview_all", &d, suffix, nullptr), 0);
    EXPECT_STREQ(d.path, "z:\\layout\\theme3\\listview\\vg_listview_all.listview");
    EXPECT_EQ(qn_listview_find_desc("vg_listview_nothing", &d, suffix, nullptr), -1);
    // The user agreement finds its descriptor although no set-up row carries its name.
    EXPECT_EQ(qn_listview_find_desc("vg_listview_eula", &d, suffix, nullptr), 0);
    sys_data_deinit();
}

TEST(ListOperations, FeaturesKeysAndSortModes) {
    qn_listview lv{};
    qn_listview_set_feature(&lv, 3, 1);
    EXPECT_EQ(qn_listview_has_feature(&lv, 3), 1);
    qn_listview_set_feature(&lv, 3, 2);
    EXPECT_EQ(qn_listview_has_feature(&lv, 3), 0);
    EXPECT_EQ(qn_listview_has_feature(nullptr, 3), 0);
    EXPECT_EQ(qn_listview_instance_z(10, "vg_listview_explorer##3"), 23);
    EXPECT_EQ(qn_listview_instance_z(10, "vg_listview_explorer"), 10);
    static int32_t moved_x;
    lv.geometry_hook = [](qn_listview*, const wmt_rect* r, uint32_t) { moved_x = r->x; };
    const wmt_rect to{-360, 0, 360, 480};
    qn_listview_move(&lv, &to, 0, WMT_GEOM_X);
    EXPECT_EQ(moved_x, -360);

    EXPECT_EQ(qn_listview_key_level(u"artist\\A\\X"), 1);
    EXPECT_EQ(qn_listview_key_level(u"all"), -1);
    EXPECT_EQ(qn_listview_key_level(nullptr), -1);
    EXPECT_EQ(qn_listview_is_search_key(u"tidal_search_tracks\\abc"), 1);
    EXPECT_EQ(qn_listview_is_search_key(u"tidal_collect_playlist##tidal_search"), 0);
    EXPECT_EQ(qn_listview_is_search_key(u"qobuz_search_albums"), 1);
    char16_t part[4];
    qn_listview_key_last_part(part, u"album\\Abcdef", 4);
    EXPECT_EQ(std::u16string(part), u"Abc");
    char16_t key[260] = u"artist";
    qn_listview_key_append(key, u"A");
    EXPECT_EQ(std::u16string(key), u"artist\\A");
    std::u16string longer(300, u'x');
    qn_listview_key_append(key, longer.c_str());
    EXPECT_EQ(std::char_traits<char16_t>::length(key), 259u);

    qn_test::temp_data_root tree;
    sys_data_init();
    EXPECT_EQ(qn_listview_set_sort_mode(4, 3), 0);
    EXPECT_EQ(qn_listview_get_sort_mode(4), 3);
    EXPECT_EQ(qn_listview_set_sort_mode(5, 3), -1);
    EXPECT_EQ(qn_listview_get_sort_mode(5), 3);
    EXPECT_EQ(qn_listview_set_sort_mode(0, 7), -1);
    EXPECT_EQ(qn_listview_get_sort_mode(0), 0);
    EXPECT_EQ(qn_listview_set_sort_mode(13, 0), -1);
    sys_data_deinit();
}

TEST(ListOperations, DrillDownKinds) {
    struct row {
        const char* name;
        const char16_t* key;
        int32_t kind;
        const char16_t *artist, *album, *genre;
    } const rows[] = {
        {"vg_listview_songs_of_an_album_and_an_artist", u"artist\\A\\X", 8, u"A", u"X", u""},
        {"vg_listview_songs_of_an_album_and_an_artist", u"artist\\A", 5, u"A", u"", u""},
        {"vg_listview_songs_of_an_album_and_a_genre", u"genre\\G\\X", 21, u"", u"X", u"G"},
        {"vg_listview_albums_of_an_artist", u"artist\\A", 9, u"A", u"", u""},
        {"vg_listview_songs_of_an_album", u"album\\X", 6, u"", u"X", u""},
        {"vg_listview_all", u"all", -1, u"", u"", u""},
    };
    for (const row& r : rows) {
        qn_media_record rec{};
        EXPECT_EQ(qn_listview_drill_down_kind(r.name, r.key, &rec), r.kind) << r.name;
        EXPECT_EQ(std::u16string(rec.artist), r.artist);
        EXPECT_EQ(std::u16string(rec.album), r.album);
        EXPECT_EQ(std::u16string(rec.genre), r.genre);
    }
}

namespace {

// A worker record that is never started: its queue lock stands for a load in progress.
qn_list_thread g_worker{};
qn_list_thread* worker_of(qn_activity*) { return &g_worker; }

class ListViews : public ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        sys_data_init();
        library(200);
        qn_listview_hooks hooks{};
        hooks.activity_worker = worker_of;
        qn_listview_set_hooks(&hooks);
    }
    void TearDown() override {
        qn_listview_set_hooks(nullptr);
        sys_data_deinit();
        ListView::TearDown();
    }
};

}  // namespace

TEST_F(ListViews, TwoAllListsOnTheirOwnWorkers) {
    qn_listview* a = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    qn_listview* b = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->own_thread, nullptr);
    EXPECT_NE(a->own_thread, b->own_thread);
    EXPECT_EQ(a->row_total, 200);
    EXPECT_EQ(a->touch->row_count, 200);
    EXPECT_EQ(a->touch->letter_index, 1);  // sort mode 0: by name
    EXPECT_EQ(qn_list_get_count(a->page_list), 200);
    EXPECT_EQ(qn_listview_destroy(a), 0);
    // The destroyed one left the registry, not its namesake.
    std::vector<qn_listview*> left;
    qn_activity_foreach_listview(
        fake_activity(),
        [](qn_listview* lv, void* user) { static_cast<std::vector<qn_listview*>*>(user)->push_back(lv); },
        &left);
    EXPECT_EQ(std::count(left.begin(), left.end(), a), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), b), 1);
    EXPECT_EQ(qn_listview_destroy(b), 0);
    EXPECT_EQ(qn_listview_destroy(nullptr), -1);
}

TEST_F(ListViews, EmptyAndForeignListsAreNotCreated) {
    std::vector<std::string> opened;
    static std::vector<std::string>* seen;
    seen = &opened;
    qn_listview_hooks hooks{};
    hooks.open_notice_view = [](qn_activity*, const char* view, const char* text) -> qn_view* {
        seen->push_back(std::string(view) + ":" + text);
        return nullptr;
    };
    hooks.activity_worker = worker_of;
    qn_listview_set_hooks(&hooks);
    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_collect", u"collect"), nullptr);
    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_bt", u"bt"), nullptr);
    EXPECT_EQ(qn_listview_create(fake_activity(), "", u"x"), nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"orlo_exception:nomusic"});
}

TEST_F(ListViews, DestroyWaitsOutALoadOnTheActivityWorker) {
    g_worker.queue_lock = qn_mutex_create(1);
    qn_listview* lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    // Hand the list over to the activity's worker, as the streaming lists are.
    qn_list_thread_free(lv->own_thread);
    lv->own_thread = nullptr;
    qn_view root{};
    root.tag = 1;
    lv->root = &root;
    qn_list_thread_lock(&g_worker);  // a load is running
    std::atomic<bool> done{false};
    std::thread t([&] {
        qn_listview_destroy(lv);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(lv->touch->listview, lv);  // still whole while the load runs
    qn_list_thread_unlock(&g_worker);
    t.join();
    EXPECT_TRUE(done.load());
    qn_mutex_destroy(g_worker.queue_lock);
    g_worker.queue_lock = nullptr;
}

namespace {
qn_media_record g_playing{};
}  // namespace

TEST_F(ListViews, PlayingRowCountsFromTheNewestInHistory) {
    qn_select_music_db(&g_playing, 2, 1, QN_SELECT_RECORD, u"all");
    ASSERT_TRUE(g_playing.path[0]);
    qn_listview_hooks hooks{};
    hooks.playing = [](qn_media_record* r, int32_t* index) -> int32_t {
        *r = g_playing;
        *index = 4;
        return 0;
    };
    hooks.activity_worker = worker_of;
    qn_listview_set_hooks(&hooks);
    qn_listview history{};
    history.kind = 7;
    history.row_total = 10;
    std::strcpy(history.category_key, "all");  // the fixture's songs stand in for the history
    EXPECT_EQ(qn_listview_playing_row(&history), 7);
    history.kind = 18;  // the current song list: the player's own index
    EXPECT_EQ(qn_listview_playing_row(&history), 4);
}

TEST_F(ListViews, AReopenedListReturnsToItsRememberedRow) {
    qn_system system{};
    system.context = qn_context_create();
    ASSERT_NE(system.context, nullptr);
    qn_system_set(&system);
    qn_listview* lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    lv->scroll_y = 30 * lv->row_height;
    qn_listview_destroy(lv);
    lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->scroll_y, 30 * lv->row_height);
    qn_listview_destroy(lv);

    qn_listview_forget_keys(u"all", 0);
    lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->scroll_y, 0);
    qn_listview_destroy(lv);
    qn_system_set(nullptr);
    qn_context_free(system.context);
}

namespace {
std::u16string g_playing_key;
}  // namespace

TEST_F(ListViews, ARememberedFolderReopensItsChainAndClosingDropsTablesNotPlayed) {
    const std::filesystem::path drive_a = musicdb_test::MusicDb::root_ / "sys";
    std::filesystem::create_directories(drive_a / "Music" / "Rock");
    std::ofstream(drive_a / "Music" / "Rock" / "song.flac", std::ios::binary) << "x";
    qn_system system{};
    system.context = qn_context_create();
    qn_system_set(&system);
    qn_context_set(QN_CONTEXT_EXPLORER_PATH, u"a:\\Music\\Rock\\");
    EXPECT_EQ(qn_explorer_reopen_path(fake_activity()), 1);
    qn_listview *top = nullptr, *music = nullptr, *rock = nullptr;
    qn_activity_find_listview(fake_activity(), "vg_listview_explorer", &top);
    qn_activity_find_listview(fake_activity(), "vg_listview_explorer##1", &music);
    qn_activity_find_listview(fake_activity(), "vg_listview_explorer##2", &rock);
    ASSERT_TRUE(top && music && rock);
    EXPECT_EQ(std::u16string(top->key), u"a:\\*");
    EXPECT_EQ(std::u16string(music->key), u"a:\\Music\\*");
    EXPECT_EQ(std::u16string(rock->key), u"a:\\Music\\Rock\\*");
    EXPECT_EQ(rock->explorer_chain, 1);
    EXPECT_EQ(rock->row_total, 1);

    // The player plays from a:\Music\: its table stays; the others go with their lists.
    g_playing_key = u"a:\\Music\\*";
    qn_listview_services services{};
    services.playing_key = [](char16_t* out, int32_t chars) {
        const size_t n = std::min<size_t>(g_playing_key.size(), size_t(chars) - 1);
        g_playing_key.copy(out, n);
        out[n] = 0;
    };
    qn_listview_set_services(&services);
    qn_listview_destroy(rock);
    qn_listview_destroy(music);
    qn_listview_destroy(top);
    EXPECT_EQ(qn_get_table_id_by_path(u"a:\\Music\\Rock\\*"), -1);
    EXPECT_NE(qn_get_table_id_by_path(u"a:\\Music\\*"), -1);
    EXPECT_EQ(qn_get_table_id_by_path(u"a:\\*"), -1);
    qn_listview_set_services(nullptr);
    qn_system_set(nullptr);
    qn_context_free(system.context);
}

TEST_F(ListViews, TheStorageChoiceHasARowPerTextUpToTheFirstMissing) {
    const std::filesystem::path dir = musicdb_test::MusicDb::root_ / "res" / "MIREL" / "str" / "english";
    std::filesystem::create_directories(dir);
    const std::u16string text = u"\uFEFF<tf>Memory card</tf><song_list>x</song_list>";
    std::ofstream(dir / "explorer.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
    sys_data_record()->words[2] = 2;  // English
    qn_list* page = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    ASSERT_EQ(qn_listview_fill_explorer_menu(page), 1);
    auto* row = static_cast<qn_media_record*>(qn_list_get(page, 0));
    EXPECT_EQ(std::u16string(row->name), u"Memory card");
    EXPECT_EQ(std::u16string(row->path), u"a");
    qn_list_destroy(page);
}

namespace {

qn_layout* g_layout = nullptr;

// The list layouts of one test in theme1's folder of the data root, and the activity's layout
// made from a main file that names one empty view.
class ListLayouts : public ListViews {
protected:
    void SetUp() override {
        ListViews::SetUp();
        // The fixture's own "vg_listview_all" would share the layout elements of the lists here.
        qn_activity_remove_listview_entry(fake_activity(), lv_.get());
        qn_imageview_register();
        qn_textview_register();
        folder_ = std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "res/MIREL/layout/theme1";
        std::filesystem::create_directories(folder_ / "listview");
        write("main.json", R"({"layout": {"name": "layout_main", "x": 0, "y": 0, "w": 360, "h": 480,
                                "wmtview": "empty.view", "layout": true}})");
        write("empty.view", R"({"viewgroup": {"name": "vg_empty", "w": 360, "h": 480, "viewgroup": true},
                                "add_layout": true})");
        layout_ = std::make_unique<qn_layout>();
        ASSERT_EQ(qn_layout_init(layout_.get(), "z:\\layout\\theme1\\main.json", 0), 0);
        g_layout = layout_.get();
        qn_listview_hooks hooks{};
        hooks.activity_worker = worker_of;
        hooks.activity_layout = [](qn_activity*) { return g_layout; };
        qn_listview_set_hooks(&hooks);
    }
    void TearDown() override {
        qn_listview_set_hooks(nullptr);
        qn_layout_destroy(layout_.get());
        g_layout = nullptr;
        qn_textview_unregister();
        qn_imageview_unregister();
        ListViews::TearDown();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name) << text;
    }
    // A list file: the list's group of height h and its row template of height th and "part".
    void list_file(const char* list, int32_t h, const char* item, int32_t th, int32_t part) {
        char text[512];
        std::snprintf(text, sizeof text,
                      R"({"viewgroup": {"viewgroup": {"name": "vg_listview_item_%s", "w": 340, "h": %d,
                          "part": %d, "visible": "hide", "viewgroup": true},
                          "name": "vg_listview_%s", "x": 0, "y": 0, "w": 360, "h": %d, "viewgroup": true},
                          "add_layout": true})",
                      item, th, part, list, h);
        write(std::string("listview/vg_listview_") + list + ".listview", text);
    }
    std::filesystem::path folder_;
    std::unique_ptr<qn_layout> layout_;
};

}  // namespace

// The row size and the list's rect come from its layout; a list whose file or template is
// missing, or whose template has no height, is not created.
TEST_F(ListLayouts, RowTemplateGivesTheRowSize) {
    list_file("all", 400, "all", 300, 5);
    qn_listview* lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->row_height, 60);
    EXPECT_EQ(lv->row_width, 340);
    EXPECT_EQ(lv->visible_rows, 6);
    EXPECT_EQ(qn_listview_destroy(lv), 0);
    // Closed, its elements left the layout; opened again it reads its file afresh.
    EXPECT_EQ(qn_layout_find_node(layout_.get(), "vg_listview_all", "viewgroup"), nullptr);
    list_file("all", 400, "all", 64, 0);
    lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->row_height, 64);
    EXPECT_EQ(qn_listview_destroy(lv), 0);

    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_album", u"album"), nullptr);  // no file
    list_file("album", 400, "albums", 64, 0);  // template misnamed
    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_album", u"album"), nullptr);
    list_file("album", 400, "album", 4, 5);  // rows of no height
    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_album", u"album"), nullptr);
}

// The committed list layouts load, each with its row template (rows the touch target allows) and
// a title view; "vg_listview_all" opens over its own.
TEST_F(ListLayouts, CommittedListLayouts) {
    const char* src = std::getenv("QN_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "QN_SOURCE_DIR not set";
    const std::filesystem::path from = std::filesystem::path(src) / "data/res/MIREL/layout/theme1/listview";
    int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::string list = entry.path().stem().string();  // "vg_listview_<short>"
        const std::string short_name = list.substr(12);
        const std::string path = "z:\\layout\\theme1\\listview\\" + entry.path().filename().string();
        std::filesystem::copy_file(entry.path(), folder_ / "listview" / entry.path().filename());
        ASSERT_EQ(qn_layout_add_file(layout_.get(), path.c_str(), nullptr), 0) << list;
        auto* item = static_cast<qn_layout_viewgroup_node*>(qn_layout_find_node(
            layout_.get(), ("vg_listview_item_" + short_name).c_str(), "viewgroup"));
        ASSERT_NE(item, nullptr) << list;
        // The e-book reader's rows are lines of text, not touch targets: short enough that its
        // 61,580,788 rows stay below 2^31 pixels.
        if (short_name == "book")
            EXPECT_LE(int64_t(item->rect.h) * 61580788, int64_t(INT32_MAX)) << list;
        else
            EXPECT_GE(item->rect.h / std::max(item->part, 1), 44) << list;
        EXPECT_EQ(item->rect.h % 8, 0) << list;
        // The recently read books name their title like the main book menu.
        const std::string title = short_name == "book_recent" ? "main_book" : short_name;
        EXPECT_NE(qn_layout_find_node(layout_.get(), ("listview_" + title + "_tv_title").c_str(),
                                      "textview"),
                  nullptr)
            << list;
        EXPECT_EQ(qn_layout_remove_viewgroup(layout_.get(), list.c_str()), 0);
        ++files;
    }
    EXPECT_GE(files, 24);
    qn_listview* lv = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->row_height, 64);
    EXPECT_EQ(lv->row_width, 360);
    EXPECT_EQ(lv->visible_rows, (480 - 32 - 48 - 40) / 64);  // under the status, tab and label bars
    // A second one shares its elements; they stay until the last of the two closes.
    qn_listview* twin = qn_listview_create(fake_activity(), "vg_listview_all", u"all");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->row_template, lv->row_template);
    EXPECT_EQ(qn_listview_destroy(lv), 0);
    EXPECT_NE(qn_layout_find_node(layout_.get(), "vg_listview_item_all", "viewgroup"), nullptr);
    EXPECT_EQ(qn_listview_destroy(twin), 0);
    EXPECT_EQ(qn_layout_find_node(layout_.get(), "vg_listview_all", "viewgroup"), nullptr);
}

// On an activity that shows its lists, a list gets a scene view from its group's layer rect, at
// its layout's z-order (further copies above it), holding the touch list view; a second list of
// the name shows through the same view, which goes with the last of them.
TEST_F(ListLayouts, ListShowsInItsSceneView) {
    const char* src = std::getenv("QN_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "QN_SOURCE_DIR not set";
    std::filesystem::copy_file(
        std::filesystem::path(src) / "data/res/MIREL/layout/theme1/listview/vg_listview_all.listview",
        folder_ / "listview/vg_listview_all.listview");
    auto a = std::make_unique<qn_activity>();
    ASSERT_EQ(qn_activity_on_create(a.get(), "z:\\layout\\theme1\\main.json"), 0);
    qn_listview_hooks hooks = *qn_listview_get_hooks();
    hooks.activity_layout = [](qn_activity* activity) { return activity->layout; };
    hooks.shows_lists = [](qn_activity*) { return 1; };
    qn_listview_set_hooks(&hooks);

    qn_listview* lv = qn_listview_create(a.get(), "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(lv->view, nullptr);
    EXPECT_EQ(qn_activity_find_view(a.get(), "vg_listview_all"), lv->view);
    EXPECT_EQ(lv->view->z, 10);
    EXPECT_EQ(lv->view->y, 120);  // under the status, tab and label bars
    EXPECT_EQ(lv->view->h, 480 - 120);
    EXPECT_EQ(lv->touch->base.parent, lv->root);
    qn_listview* twin = qn_listview_create(a.get(), "vg_listview_all", u"all");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->view, lv->view);
    qn_listview* copy = qn_listview_create(a.get(), "vg_listview_all##3", u"all");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->view, nullptr);
    EXPECT_EQ(copy->view->z, 10 + 13);

    EXPECT_EQ(qn_listview_destroy(lv), 0);
    EXPECT_NE(qn_activity_find_view(a.get(), "vg_listview_all"), nullptr);
    EXPECT_EQ(qn_listview_destroy(twin), 0);
    EXPECT_EQ(qn_activity_find_view(a.get(), "vg_listview_all"), nullptr);
    // Closing the activity's views closes the lists they show.
    qn_activity_close_all_live(a.get(), "test");
    EXPECT_EQ(qn_activity_find_view(a.get(), "vg_listview_all##3"), nullptr);
    qn_listview* left = nullptr;
    EXPECT_FALSE(qn_activity_find_listview(a.get(), "vg_listview_all##3", &left) == 0 && left);
    qn_activity_destroy(a.get());
}

// Redrawing the rows on screen covers whole rows, from the one cut at the top to one past the
// bottom; resetting scrolls back to the first row. Unknown names change nothing.
TEST_F(ListViews, VisibleRowsAreRedrawnWhole) {
    qn_listview* lv = lv_.get();  // the fixture's "vg_listview_all", rows of 60
    wmt_view_desc desc{};
    desc.name = "vg_listview_all";
    desc.x = 0;
    desc.y = 72;
    desc.w = 360;
    desc.h = 400;
    desc.content_w = 360;
    desc.content_h = 12000;
    lv->view = wmt_view_create(&desc);
    ASSERT_NE(lv->view, nullptr);
    // A view counts as drawn once it has a surface; only its dirty rectangles are read here.
    static char drawn;
    lv->view->surface = reinterpret_cast<wmt_surface*>(&drawn);
    auto dirty = [&] {
        std::vector<wmt_rect> rects;
        wmt_list_foreach(
            lv->view->dirty,
            [](wmt_list*, void* item, intptr_t, void* user) -> int32_t {
                static_cast<std::vector<wmt_rect>*>(user)->push_back(*static_cast<wmt_rect*>(item));
                return 0;
            },
            &rects);
        wmt_list_free(lv->view->dirty, 1);
        lv->view->dirty = nullptr;
        return rects;
    };
    dirty();
    lv->scroll_y = 130;
    EXPECT_EQ(qn_listview_redraw_visible(fake_activity(), "vg_listview_all"), 0);
    std::vector<wmt_rect> got = dirty();
    EXPECT_EQ(got.size(), 1u);
    if (!got.empty()) {
        EXPECT_EQ(got.back().y, 120);
        EXPECT_EQ(got.back().h, 540 - 120);  // rows 2 to 8 of 60
    }
    EXPECT_EQ(qn_listview_redraw_visible(fake_activity(), "vg_listview_album"), -1);
    EXPECT_EQ(qn_listview_redraw_visible(fake_activity(), nullptr), -1);
    EXPECT_TRUE(dirty().empty());
    qn_listview_reset_position(fake_activity(), "vg_listview_all");
    EXPECT_EQ(lv->scroll_y, 0);
    got = dirty();
    EXPECT_EQ(got.size(), 1u);
    if (!got.empty()) {
        EXPECT_EQ(got.back().h, 420);  // rows 0 to 6
    }
    lv->view->surface = nullptr;
    wmt_view_destroy(lv->view);
    lv->view = nullptr;
}

namespace {

// A shown view of the activity standing for a screen of another module; closing it removes it.
struct fake_screen {
    qn_activity* activity;
    char name[64];
    int32_t closed = 0;
};

wmt_view* show_fake(qn_activity* a, fake_screen* s, const char* name, int32_t x, int32_t z) {
    s->activity = a;
    std::snprintf(s->name, sizeof s->name, "%s", name);
    auto* copy = static_cast<char*>(qn_malloc(64));
    std::snprintf(copy, 64, "%s", name);
    wmt_view_desc d{};
    d.name = copy;
    d.x = x;
    d.w = 360;
    d.h = 400;
    d.z = z;
    wmt_view* view = wmt_view_create(&d);
    const qn_live_view entry = {view, 0, s, [](void* instance) {
                                    auto* fake = static_cast<fake_screen*>(instance);
                                    ++fake->closed;
                                    qn_activity_detach_view(fake->activity, fake->name);
                                    qn_activity_remove_view(fake->activity, fake->name);
                                }};
    qn_activity_register_view(a, &entry);
    qn_activity_attach_view(a, view);
    return view;
}

int32_t g_pull_resets = 0, g_dialog_closes = 0, g_created = 1;
std::string g_tab;
std::vector<std::string> g_opened;

// A real activity on the test layout that shows its lists, with the committed layouts of the
// given lists.
// The application's layers the lists stack over or move with, as it registers them; the list
// framework knows no other.
constexpr const char* kLaunchers[] = {"a_launcher", nullptr};
constexpr const char* kNotices[] = {"a_notice", nullptr};
constexpr const char* kPageOverlays[] = {"a_notice", "an_edit_bar", nullptr};
constexpr qn_listview_layer_names kLayerNames = {.playing_plane = "a_plane",
                                                 .launchers = kLaunchers,
                                                 .search_label = "a_search_label",
                                                 .notices = kNotices,
                                                 .page_overlays = kPageOverlays};

class ListScenes : public ListLayouts {
protected:
    void SetUp() override {
        ListLayouts::SetUp();
        const char* src = std::getenv("QN_SOURCE_DIR");
        if (!src) GTEST_SKIP() << "QN_SOURCE_DIR not set";
        for (const char* list : {"vg_listview_all", "vg_listview_explorer"})
            std::filesystem::copy_file(
                std::filesystem::path(src) / "data/res/MIREL/layout/theme1/listview" / (std::string(list) + ".listview"),
                folder_ / "listview" / (std::string(list) + ".listview"));
        a_ = std::make_unique<qn_activity>();
        ASSERT_EQ(qn_activity_on_create(a_.get(), "z:\\layout\\theme1\\main.json"), 0);
        qn_listview_hooks hooks = *qn_listview_get_hooks();
        hooks.activity_layout = [](qn_activity* activity) { return activity->layout; };
        hooks.shows_lists = [](qn_activity*) { return 1; };
        hooks.is_tab_list = [](qn_activity*, const char* name) { return std::strcmp(name, "vg_listview_all") == 0 ? 1 : 0; };
        hooks.current_tab_list = [](qn_activity*, char* out) { std::snprintf(out, 64, "%s", g_tab.c_str()); };
        hooks.created = [](qn_activity*) { return g_created; };
        hooks.open_screen = [](qn_activity*, const char* name) { g_opened.push_back(name); };
        hooks.topbar_update = [](qn_activity*) { g_opened.push_back("topbar"); };
        qn_listview_set_hooks(&hooks);
        saved_ = qn_activity_get_hooks();  // the table is kept by pointer
        if (saved_) ours_ = *saved_;
        ours_.pull_menu_reset = [](qn_activity*, int32_t) { ++g_pull_resets; };
        ours_.close_all_dialogs = [] { ++g_dialog_closes; };
        qn_activity_set_hooks(&ours_);
        qn_listview_set_layer_names(&kLayerNames);
        g_pull_resets = g_dialog_closes = 0;
        g_created = 1;
        g_tab.clear();
        g_opened.clear();
    }
    void TearDown() override {
        if (a_) {
            qn_listview_close_all(a_.get());
            qn_activity_close_all_live(a_.get(), "test");
            qn_activity_destroy(a_.get());
            qn_activity_set_hooks(saved_);
        }
        qn_listview_set_layer_names(nullptr);
        ListLayouts::TearDown();
    }
    std::unique_ptr<qn_activity> a_;
    const qn_activity_hooks* saved_ = nullptr;
    qn_activity_hooks ours_{};
};

}  // namespace

// Where a list's layer goes: above a now-playing plane on screen (not playlists, not the radio
// tab), book folders above the book shelf, "##n" copies 4n + 1 above their node.
TEST_F(ListScenes, LayerOrder) {
    qn_activity* a = a_.get();
    static fake_screen plane, shelf, launcher;  // closed with the activity after the test
    wmt_view* plane_view = show_fake(a, &plane, "a_plane", 0, 50);
    show_fake(a, &shelf, "vg_listview_main_book", 0, 30);
    struct row {
        const char* name;
        int32_t kind;
        const char16_t* key;
        int32_t plane_x;
        int32_t z;
    } rows[] = {
        {"vg_listview_all", 0, u"all", 0, 51},        {"vg_listview_all", 0, u"all", 360, 10},
        {"vg_listview_m3u", 8, u"m3u", 0, 10},        {"vg_listview_all", 51, u"radio", 0, 10},
        {"vg_listview_radio_item", 51, u"radio", 0, 51}, {"vg_listview_explorer", 2, u"a:\\book\\x\\*", 360, 31},
        {"vg_listview_explorer##3", 2, u"a:\\Music\\*", 360, 23},
    };
    for (const row& r : rows) {
        qn_listview lv{};
        lv.activity = a;
        std::snprintf(lv.name, sizeof lv.name, "%s", r.name);
        lv.kind = r.kind;
        std::u16string(r.key).copy(lv.key, 259);
        plane_view->x = r.plane_x;
        EXPECT_EQ(qn_listview_layer_order(&lv, 10), r.z) << r.name << " kind " << r.kind;
    }
    // A list opened over the plane shows above it; the pull menus rest and the dialogs close.
    plane_view->x = 0;
    qn_listview* lv = qn_listview_create(a, "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(lv->view, nullptr);
    EXPECT_EQ(lv->view->z, 51);
    EXPECT_EQ(g_pull_resets, 2);
    EXPECT_EQ(g_dialog_closes, 1);

    // A list opened from a launcher lies over it; unregistered, the plane and the launcher are
    // layers like any other.
    show_fake(a, &launcher, "a_launcher", 0, 60);
    qn_listview over{};
    over.activity = a;
    std::snprintf(over.name, sizeof over.name, "vg_listview_all");
    EXPECT_EQ(qn_listview_layer_order(&over, 10), 61);
    qn_listview_set_layer_names(nullptr);
    EXPECT_EQ(qn_listview_layer_order(&over, 10), 10);
}

// Moving lists: the top one once the activity is created, all of them before; the page overlays
// follow only a list that slides with the bars.
TEST_F(ListScenes, MovingListsAndOverlays) {
    qn_activity* a = a_.get();
    qn_listview* lower = qn_listview_create(a, "vg_listview_all", u"all");
    qn_listview* upper = qn_listview_create(a, "vg_listview_all##1", u"all");
    ASSERT_TRUE(lower && upper && lower->view && upper->view);
    const wmt_rect left{-360, 0, 0, 0};
    const uint32_t relative_x = WMT_GEOM_RELATIVE | WMT_GEOM_X;
    EXPECT_EQ(qn_listview_move_all(a, &left, 0, relative_x), 0);
    EXPECT_EQ(upper->view->x, -360);
    EXPECT_EQ(lower->view->x, 0);
    g_created = 0;
    qn_listview_move_all(a, &left, 0, relative_x);
    EXPECT_EQ(upper->view->x, -720);
    EXPECT_EQ(lower->view->x, -360);

    static fake_screen edit;
    wmt_view* overlay = show_fake(a, &edit, "an_edit_bar", 0, 40);
    qn_listview_set_feature(upper, 4, 0);
    EXPECT_EQ(qn_list_overlays_set_geometry(a, &left, 0, relative_x), 1);
    EXPECT_EQ(overlay->x, 0);
    qn_listview_set_feature(upper, 4, 1);
    EXPECT_EQ(qn_list_overlays_set_geometry(a, &left, 0, relative_x), 1);
    EXPECT_EQ(overlay->x, -360);
    qn_listview_close_all(a);
    EXPECT_EQ(qn_list_overlays_set_geometry(a, &left, 0, relative_x), 0);  // no list: they move
    EXPECT_EQ(overlay->x, -720);
}

// Opening a list that may show a notice closes a notice still shown; a list is created only as
// the selected tab; the canvas redraw and the slide to the end find their list or fail.
TEST_F(ListScenes, NoticesTabsCanvasesAndSlides) {
    qn_activity* a = a_.get();
    static fake_screen notice;
    notice = {};
    show_fake(a, &notice, "a_notice", 0, 40);
    EXPECT_EQ(qn_listview_scroll_to_end(a, nullptr, 1), 0);  // no list
    g_tab = "vg_listview_album";
    EXPECT_EQ(qn_listview_create_if_tab(a, "vg_listview_all", u"all"), nullptr);
    EXPECT_EQ(notice.closed, 0);
    g_tab = "vg_listview_all";
    qn_listview* lv = qn_listview_create_if_tab(a, "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(notice.closed, 1);
    EXPECT_EQ(qn_activity_find_view(a, "a_notice"), nullptr);

    EXPECT_EQ(qn_listview_refresh_canvas(a, nullptr), -1);
    EXPECT_EQ(qn_listview_refresh_canvas(a, "vg_listview_genre"), -1);
    EXPECT_EQ(qn_listview_refresh_canvas(a, "vg_listview_all"), 0);

    // The animation's steps reach the page only through its touched group: the slide marks it
    // although the touch that asked for it came on another layer.
    qn_view* page = qn_layout_find_view(a->layout, "vg_listview_all", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(page, nullptr);
    qn_view_clear_hit(page);
    EXPECT_EQ(qn_listview_scroll_to_end(a, nullptr, 1), 1);
    EXPECT_EQ(qn_view_get_hit(page, 1), 1);

    // The page slides whether or not a row view is named like the layer; such a view is
    // pressed first. Row views change on the GUI thread only (this one): a load running
    // meanwhile leaves them alone.
    auto* row = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
    ASSERT_NE(row, nullptr);
    std::snprintf(row->name, sizeof row->name, "%s", "vg_listview_all");
    EXPECT_EQ(qn_listview_scroll_to_end(a, nullptr, 1), 1);
    EXPECT_EQ(qn_view_get_hit(row, 1), 0);
    view_add_view(lv->touch->inner, row);
    EXPECT_EQ(qn_listview_scroll_to_end(a, nullptr, 1), 1);
    EXPECT_EQ(qn_view_get_hit(row, 1), 1);
    qn_viewgroup_remove_child(lv->touch->inner, row);
    qn_class_destroy_object(row);
}

// A list's worker loads pages while the GUI thread (this one) asks for canvases, walks the row
// views and drops canvases, over many lists opened and closed. Only the GUI thread lays rows out:
// the walk never meets a row being made or freed, no row is lost (the sanitizers report any),
// and the rows of every load come in, in the order of the loads.
TEST_F(ListScenes, LoadsHandTheirRowsToTheGuiThread) {
    qn_activity* a = a_.get();
    qn_gui_queue_create();
    for (int32_t cycle = 0; cycle < 25; ++cycle) {
        qn_listview* lv = qn_listview_create(a, "vg_listview_all", u"all");
        ASSERT_NE(lv, nullptr);
        qn_view* root = lv->root;
        ASSERT_TRUE(root && root->on_refresh && root->on_canvas && lv->own_thread && lv->view);
        lv->touch->make_row = listview_test::sized_row;  // plain rows: the themes are not staged
        // Every canvas fill asks the worker, as in lists that do not draw ahead of their pages.
        lv->pages_ahead = 0;
        qn_canvas canvas{};
        std::snprintf(canvas.name, sizeof canvas.name, "%s", "canvas_vg_listview_all");
        canvas.height = lv->visible_rows * lv->row_height;
        int32_t walked = 0, asked = 0;
        auto walk = [&] {
            qn_view* inner = lv->touch->inner;
            const int32_t n = qn_list_get_count(inner->children);
            for (int32_t i = 0; i < n; ++i) {
                auto* slot = static_cast<qn_view**>(qn_list_get(inner->children, i));
                if (slot && *slot && (*slot)->rect.w >= 0) ++walked;
            }
        };
        for (int32_t step = 0; step < 40; ++step) {
            canvas.first_row = (step % 5) * canvas.height;
            root->on_refresh(root, lv->view, &canvas);
            ++asked;
            for (int32_t k = 0; k < 30; ++k) {
                walk();
                std::this_thread::yield();
            }
            if (step % 7 == 6) root->on_canvas(root, step % 2);
            listview_test::run_gui_calls();
        }
        // The worker serves the last page asked for at the latest (with the rows of the canvas
        // before it, when no turn took that one yet); its rows come in then. A slow machine's
        // worker may not have handed any rows in during the steps: the walk meets them then,
        // while the worker may still be loading.
        const int32_t last = 4 * lv->visible_rows;
        auto last_laid_out = [&] {
            return lv->touch->shown_from <= last && lv->touch->shown_to >= last + lv->visible_rows;
        };
        qn_test::eventually([&] {
            listview_test::run_gui_calls();
            walk();
            return last_laid_out();
        }, qn_test::kGuard, std::chrono::milliseconds(1));
        EXPECT_GT(walked, 0);
        EXPECT_TRUE(last_laid_out()) << "cycle " << cycle << " of " << asked << ": rows "
                                     << lv->touch->shown_from << " to " << lv->touch->shown_to;
        EXPECT_EQ(qn_listview_destroy(lv), 0);
    }
    listview_test::run_gui_calls();
    qn_gui_queue_destroy();
}

// Closing a folder list brings back what the level under it covered: the parent folder list
// and the other screens, then the status bars.
TEST_F(ListScenes, ClosingAFolderListBringsBackWhatItsLevelCovered) {
    const std::filesystem::path drive_a = musicdb_test::MusicDb::root_ / "sys";
    std::filesystem::create_directories(drive_a / "Music" / "Rock");
    std::ofstream(drive_a / "Music" / "Rock" / "song.flac", std::ios::binary) << "x";
    qn_activity* a = a_.get();
    qn_listview* music = qn_listview_create(a, "vg_listview_explorer##1", u"a:\\Music\\*");
    ASSERT_NE(music, nullptr);
    std::snprintf(music->covered[0], 64, "%s", "vg_listview_explorer");
    std::snprintf(music->covered[1], 64, "%s", "vg_settings_orlo");
    qn_listview* rock = qn_listview_create(a, "vg_listview_explorer##2", u"a:\\Music\\Rock\\*");
    ASSERT_NE(rock, nullptr);
    std::snprintf(rock->covered[0], 64, "%s", "vg_listview_explorer##1");
    EXPECT_EQ(qn_activity_find_view(a, "vg_listview_explorer"), nullptr);
    qn_listview_destroy(rock);
    qn_listview* top = nullptr;
    qn_activity_find_listview(a, "vg_listview_explorer", &top);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(std::u16string(top->key), u"a:\\*");
    EXPECT_EQ(g_opened, (std::vector<std::string>{"orlo_settings", "topbar"}));
}

// The root group's callbacks reach the list that shows through it, and its twin once it closes.
TEST_F(ListScenes, RootCallbacksReachTheList) {
    qn_activity* a = a_.get();
    qn_listview* lv = qn_listview_create(a, "vg_listview_all", u"all");
    qn_listview* twin = qn_listview_create(a, "vg_listview_all", u"all");
    ASSERT_TRUE(lv && twin && lv->root == twin->root);
    qn_view* root = lv->root;
    ASSERT_TRUE(root->on_broadcast && root->on_refresh && root->on_canvas && root->on_redraw);
    EXPECT_EQ(root->user_data, twin);
    EXPECT_EQ(qn_listview_destroy(twin), 0);
    EXPECT_EQ(root->user_data, lv);
    lv->first_draw = 1;
    root->on_redraw(lv->view, root);
    EXPECT_EQ(lv->first_draw, 0);
    root->list_flag = 0;
    // A track change arrives on the broadcast thread, which never touches the list's view: the
    // GUI thread redraws the marked rows (the view calls abort off the GUI thread here). The
    // player names the row as decimal text, the value beside it is 0.
    setenv("QN_GUI_THREAD_STRICT", "1", 1);
    ASSERT_NE(qn_gui_queue_create(), nullptr);
    std::thread([&] {
        root->on_broadcast(root, lv->view, 0, 1, u"3");  // track changed: row 3 plays
        root->on_broadcast(root, lv->view, 5, 2, u"7");  // another code: nothing
    }).join();
    EXPECT_EQ(lv->playing_mark_row, -1);
    EXPECT_EQ(root->list_flag, 0);
    listview_test::run_gui_calls();
    EXPECT_EQ(lv->playing_mark_row, 3);
    EXPECT_EQ(root->list_flag, 1);
    // The play state alone: the mark stays where it is, the rows on screen are drawn again.
    std::thread([&] { root->on_broadcast(root, lv->view, 0, 1, QN_BROADCAST_STATE_ONLY); }).join();
    listview_test::run_gui_calls();
    EXPECT_EQ(lv->playing_mark_row, 3);
    // A list closed before its GUI call ran is not reached (the sanitizers watch the call).
    std::thread([&] { root->on_broadcast(root, lv->view, 0, 1, u"4"); }).join();
    EXPECT_EQ(qn_listview_destroy(lv), 0);
    listview_test::run_gui_calls();
    qn_gui_queue_destroy();
    unsetenv("QN_GUI_THREAD_STRICT");
}

// Each library list and drill-down over the fixture library (200 songs of "Album" by "Artist",
// FLAC files under a:\music\) gets its first page, its row count and its list table; by name
// (sort mode 0) songs, albums and artists offer the letter index, genres never.
TEST_F(ListViews, LibraryListsAndDrillDowns) {
    musicdb_test::write_category(db(), "ALBUM_TABLE", 1, u"Album", u'A', 200);
    musicdb_test::write_category(db(), "ARTIST_TABLE", 1, u"Artist", u'A', 200);
    musicdb_test::write_category(db(), "GENRE_TABLE", 1, u"Pop", u'P', 0);
    for (int32_t category = 0; category < 4; ++category) qn_listview_set_sort_mode(category, 0);
    const std::filesystem::path rock = musicdb_test::MusicDb::root_ / "sys" / "Rock";
    std::filesystem::create_directories(rock);
    for (const char* song : {"a.flac", "b.flac", "c.flac"}) std::ofstream(rock / song, std::ios::binary) << "x";
    struct row {
        const char* name;
        const char16_t* key;
        int32_t rows;
        int32_t letters;
        bool table;  // a list table of its own key
    } rows[] = {
        {"vg_listview_all", u"all", 200, 1, false},
        {"vg_listview_album", u"album", 1, 1, false},
        {"vg_listview_artist", u"artist", 1, 1, false},
        {"vg_listview_genre", u"genre", 1, 0, false},
        {"vg_listview_songs_of_an_album", u"album\\Album", 200, 0, true},
        {"vg_listview_albums_of_an_artist", u"artist\\Artist", 1, 0, true},
        {"vg_listview_songs_of_an_album_and_an_artist", u"artist\\Artist\\Album", 200, 0, true},
        {"vg_listview_songs_of_an_album_and_an_artist", u"artist\\Artist", 200, 0, true},  // kind 5
        {"vg_listview_songs_of_a_genre", u"genre\\Pop", 0, 0, false},
        {"vg_listview_songs_of_format", u"format\\FLAC", 200, 0, true},
        {"vg_listview_explorer", u"a:\\Rock\\*", 3, 0, true},  // a folder: its files
    };
    for (const row& r : rows) {
        qn_listview* lv = qn_listview_create(fake_activity(), r.name, r.key);
        if (r.rows == 0) {
            EXPECT_EQ(lv, nullptr) << r.name;
            continue;
        }
        EXPECT_NE(lv, nullptr) << r.name;
        if (!lv) continue;
        EXPECT_EQ(lv->row_total, r.rows) << r.name;
        EXPECT_EQ(lv->touch->row_count, r.rows) << r.name;
        EXPECT_EQ(qn_list_get_count(lv->page_list), std::min(r.rows, (480 / 60) * 64)) << r.name;
        EXPECT_EQ(lv->touch->letter_index, r.letters) << r.name;
        if (r.table) {
            EXPECT_NE(qn_get_table_id_by_path(r.key), -1) << r.name;
        }
        qn_listview_destroy(lv);
    }
}

// With an empty library the songs list shows where songs come from, the favourites the empty
// notice; neither list is created.
TEST_F(ListViews, AnEmptySongsListShowsWhereSongsComeFrom) {
    for (const char* sql : {"DELETE FROM MEDIA_TABLE", "DELETE FROM COUNT_TABLE"})
        sqlite3_exec(db(), sql, nullptr, nullptr, nullptr);
    insert_count_into_count_table(0);
    static std::vector<std::string> opened;
    opened.clear();
    qn_listview_hooks hooks{};
    hooks.open_notice_view = [](qn_activity*, const char* view, const char* text) -> qn_view* {
        opened.push_back(std::string(view) + ":" + text);
        return nullptr;
    };
    hooks.activity_worker = worker_of;
    qn_listview_set_hooks(&hooks);
    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_all", u"all"), nullptr);
    EXPECT_EQ(qn_listview_create(fake_activity(), "vg_listview_collect", u"collect"), nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"orlo_where_songs:", "orlo_exception:nomusic"}));
}

// A streaming search result list moves its search label along and closes it when it closes.
TEST_F(ListScenes, ASearchResultListTakesItsLabelAlong) {
    qn_activity* a = a_.get();
    static fake_screen label;
    label = {};
    wmt_view* label_view = show_fake(a, &label, "a_search_label", 0, 40);
    qn_listview* lv = qn_listview_create(a, "vg_listview_all", u"tidal_search_tracks\\abba");
    ASSERT_NE(lv, nullptr);
    const wmt_rect left{-360, 0, 0, 0};
    qn_listview_move(lv, &left, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    EXPECT_EQ(label_view->x, -360);
    qn_listview_destroy(lv);
    EXPECT_EQ(label.closed, 1);
}

// The title bar, scrollbar and letter view layouts and their pictures: a second
// title bar's names all carry its suffix; the scrollbar has its thumb, letter track and track.
TEST_F(ListLayouts, TitleBarScrollbarAndLetterLayouts) {
    const char* src = std::getenv("QN_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "QN_SOURCE_DIR not set";
    namespace fs = std::filesystem;
    const fs::path z = fs::path(src) / "data/res/MIREL";
    for (const char* f : {"orlo_sub_back.view", "orlo_sub_back_short.view", "vg_listview_scrollbar.view",
                          "vg_listview_scrollbar_fm.view", "vg_listview_scrollbar_record.view",
                          "vg_listview_a_z.view"}) {
        fs::copy_file(z / "layout/theme1" / f, folder_ / f);
    }
    ASSERT_EQ(qn_layout_add_file(layout_.get(), "z:\\layout\\theme1\\orlo_sub_back.view", "##151"), 0);
    EXPECT_NE(qn_layout_find_node(layout_.get(), "vg_sub_back_orlo##151", "viewgroup"), nullptr);
    for (const char* name : {"sub_back_tv_title##151", "sub_back_tv_1_line##151", "sub_back_tv_2_line##151"})
        EXPECT_NE(qn_layout_find_node(layout_.get(), name, "textview"), nullptr) << name;
    for (const char* name : {"sub_back_iv_back##151", "sub_back_iv_folder##151", "sub_back_iv_close##151",
                             "sub_back_iv_list_type##151", "sub_back_iv_set##151"})
        EXPECT_NE(qn_layout_find_node(layout_.get(), name, "imageview"), nullptr) << name;
    ASSERT_EQ(qn_layout_add_file(layout_.get(), "z:\\layout\\theme1\\orlo_sub_back_short.view", nullptr), 0);
    EXPECT_EQ(qn_layout_find_node(layout_.get(), "sub_back_tv_2_line", "textview"), nullptr);

    ASSERT_EQ(qn_layout_add_file(layout_.get(), "z:\\layout\\theme1\\vg_listview_scrollbar.view", nullptr), 0);
    auto* bar = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(layout_.get(), "vg_listview_scrollbar_orlo", "viewgroup"));
    ASSERT_NE(bar, nullptr);
    // Thumb, letter track and track, each a picture all six themes have.
    for (const char* path : {bar->image_paths[0], bar->image_paths[1], bar->background_path}) {
        const std::string text = path;
        const std::string name = text.substr(text.rfind('\\') + 1);
        EXPECT_FALSE(name.empty()) << text;
        for (int theme = 1; theme <= 6; ++theme)
            EXPECT_TRUE(fs::exists(z / ("quarn/theme" + std::to_string(theme)) / "listview" / name)) << name;
    }
    ASSERT_EQ(qn_layout_add_file(layout_.get(), "z:\\layout\\theme1\\vg_listview_a_z.view", nullptr), 0);
    EXPECT_NE(qn_layout_find_node(layout_.get(), "listview_tv_a_z", "textview"), nullptr);
}

namespace {

qn_activity* g_running = nullptr;

// Runs the GUI calls queued so far and answers the names of the named-reload requests among the
// other messages.
std::vector<std::string> reloads_by_name() {
    std::vector<std::string> names;
    qn_gui_msg m{};
    while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) {
        if (m.code == QN_MSG_GUI_CALL && m.first)
            reinterpret_cast<void (*)(intptr_t)>(m.first)(m.second);
        if (m.code == QN_MSG_LIST_REFRESH && m.type == QN_GUI_MSG_NAME_SECOND && m.first == 4)
            names.push_back(qn_gui_msg_name(&m));
        qn_gui_msg_release(&m);
    }
    return names;
}

}  // namespace

// A song added to the history: with no list on top the history opens only as the selected tab;
// on top it is reloaded by name; under another list nothing happens. The work waits for the
// GUI thread (the player reports from its own).
TEST_F(ListScenes, HistoryRefreshOpensOrReloadsTheHistoryList) {
    const std::filesystem::path src = std::getenv("QN_SOURCE_DIR");
    std::filesystem::copy_file(src / "data/res/MIREL/layout/theme1/listview/vg_listview_history.listview",
                               folder_ / "listview/vg_listview_history.listview");
    library(3);
    qn_media_record song{};
    qn_select_music_db(&song, 0, 1, QN_SELECT_RECORD, u"all");
    qn_update_history_table(&song, 50);
    qn_activity* a = a_.get();
    g_running = a;
    const qn_listview_row_services saved = qn_listview_row_services_get();
    qn_listview_row_services services = saved;
    services.running_activity = [] { return g_running; };
    qn_listview_set_row_services(&services);
    qn_gui_queue_create();
    reloads_by_name();
    const auto history_open = [a] { return qn_activity_has_listview(a, "vg_listview_history") == 1; };

    g_tab = "vg_listview_album";
    EXPECT_EQ(qn_listview_history_refresh(), 0);
    EXPECT_FALSE(history_open());  // not before the GUI thread's turn
    EXPECT_TRUE(reloads_by_name().empty());
    EXPECT_FALSE(history_open());

    g_tab = "vg_listview_history";
    qn_listview_history_refresh();
    EXPECT_TRUE(reloads_by_name().empty());
    ASSERT_TRUE(history_open());

    qn_listview_history_refresh();
    EXPECT_EQ(reloads_by_name(), std::vector<std::string>{"vg_listview_history"});

    qn_listview_close_all(a);
    ASSERT_NE(qn_listview_create(a, "vg_listview_all", u"all"), nullptr);
    qn_listview_history_refresh();
    EXPECT_TRUE(reloads_by_name().empty());
    EXPECT_FALSE(history_open());
    qn_listview_set_row_services(&saved);
}
