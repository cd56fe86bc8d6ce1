// The radio lists as a person meets them, on the null host from the radio label bar over the
// staged data tree: the central stations with their logos, the regions (never the centre), a
// region without stations answering "no_song" for a second, a region's own list; then a
// favourite whose address is a loopback server plays through the real engine on the silent
// sink, shows its playing mark, and pauses and resumes on the next taps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/labels/labels.h"
#include "app/music/music.h"
#include "app/radio/lists/radio_lists.h"
#include "app/radio/radio.h"
#include "app/system/system.h"
#include "app/tabbar/tabbar.h"
#include "audio/audio.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/font.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/system_record.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/radio_row.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"
#include "tests/app/list_rows.h"
#include "tests/app/topbar_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using namespace topbar_test;

// The tests tap through the radio tabs of a program assembled on the null host, then follow a
// station from the catalogue through a list row into the player and the audio engine. SetUp
// installs the hooks, the player and the label bar, and TearDown takes them apart with lists and
// player going before what they rest on. Open lists hang in a ring that starts at g_head, which
// the hooks and both clean-up loops share. Calls to the engine are seen through a recorder that
// keeps the render lines, and playing runs on beside the test, so its states are waited for.
qn_listview_entry g_head;
// The list registry asks for the ring's start through these hooks. Locking does nothing here and
// reports 0.
const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

qn_bar_services make_bars() {
    qn_bar_services s{};
    // Destroys lists until the ring is empty. The loop ends only because destroying a list also
    // takes its entry out of the ring.
    s.listview_destroy_current = [](qn_activity*) {
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
    };
    // Always connected, so the network check can't turn a tap on a station away.
    s.network_connected = [] { return 1; };
    return s;
}
// Kept at namespace scope because its address is handed out in SetUp and has to stay valid until
// TearDown withdraws it.
const qn_bar_services kBars = make_bars();

// Guards g_renders, which the recorder fills while the engine works and the test reads from its
// own thread.
std::mutex g_lines_lock;
std::vector<std::string> g_renders;
void record_line(const char* line) {
    // Ten characters are exactly the length of the prefix; lines of other engine calls are
    // dropped.
    if (std::strncmp(line, "sa_render(", 10) != 0) return;
    std::lock_guard<std::mutex> hold(g_lines_lock);
    g_renders.emplace_back(line);
}

std::string narrow(const char16_t* text) {
    char out[1040] = "";
    // A null text gives an empty string, so a view or record without text can be compared like any
    // other.
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

class RadioLists : public TopbarTest {
protected:
    void SetUp() override {
        // The font back ends are registered before the base SetUp, and TearDown removes them last,
        // after the fonts made with them are freed.
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        sys_data_init();
        // The notice and labels are compared in English, so the language is set before fonts are
        // loaded and views created.
        sys_data_set(SYS_DATA_LANGUAGE, 2);
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        system.context = qn_context_create();
        qn_system_set(&system);
        // The program's own hook tables, then the bench's stand-ins for the device and the bars.
        qn_system_install_hooks();
        // This must follow the installing of the program's hooks, which would otherwise put the
        // real sources back in place of the fake ones.
        qn_topbar_set_sources(&kFakeSources);
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_touch_listview_register();
        // An entry that points to itself is an empty ring. It is closed before the hooks make it
        // reachable, since the loops compare next with &g_head and would run into null otherwise.
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        qn_bar_set_services(&kBars);
        qn_label_reset_groups();
        ASSERT_NE(qn_radio_create_table(QN_RADIO_DB), -1) << "a fresh tree has no catalogue";
        // Set before the library is loaded and the player started, so that no render call can be
        // missed.
        qn_audio_set_recorder(record_line);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        qn_music_player_init();
        open_page();
        // The backdrop lies under the lists, as the main pages do.
        const wmt_rect at = {0, 0, 0, 0};
        // Only the depth is named in the flags; the rectangle of zeros just fills the parameter.
        wmt_view_set_geometry(page, &at, 1, WMT_GEOM_Z);
        ::testing::internal::CaptureStdout();
        // The bar comes last, because it is built into the activity that open_page() made and uses
        // the services set above.
        bar = qn_module_label_create(a, "orlo_module_label");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        close_all();
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        // The player is shut down while the engine library is still loaded, as it may have a
        // station open from the test.
        qn_music_player_done();
        sa_library_unload();
        qn_audio_set_recorder(nullptr);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_bar_set_services(nullptr);
        // The hooks stay until the lists are destroyed, since the registry reaches the ring
        // through them.
        qn_listview_registry_set_hooks(nullptr);
        qn_label_reset_groups();
        qn_touch_listview_unregister();
        qn_system_set(nullptr);
        // Freed only after the global system pointer is cleared, so nothing can reach the context
        // through it any more.
        qn_context_free(system.context);
        TopbarTest::TearDown();
        sys_data_deinit();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    qn_view* find(const char* name, const char* kind) { return qn_layout_find_view(a->layout, name, kind); }
    wmt_view* layer_of(qn_view* v) {
        wmt_view* layer = nullptr;
        // Climbs from the view through its parents to the first one whose name is a layer of the
        // activity, as a click needs that layer beside the view. The result is null if no parent
        // is one.
        for (qn_view* up = v; up && !layer; up = up->parent) layer = qn_activity_find_view(a, up->name);
        return layer;
    }
    void click(const char* name, const char* kind) {
        qn_view* v = find(name, kind);
        // A failed assertion leaves only this helper; the test itself goes on, and its later
        // lookups fail in turn.
        ASSERT_NE(v, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        e.time = 1000;
        ::testing::internal::CaptureStdout();
        // A view that takes no clicks is passed over without a failure, so a test has to check the
        // effect of the tap.
        if (v->gestures.click) v->gestures.click(v, layer_of(v), &e);
        ::testing::internal::GetCapturedStdout();
    }
    void tap_module(const char* tab) { click((std::string("module_label_iv_") + tab).c_str(), QN_LAYOUT_KIND_IMAGEVIEW); }
    void tap_label(const char* tab) { click(tab, QN_LAYOUT_KIND_VIEWGROUP); }
    qn_listview* list(const char* name) {
        // Stays null when no such list is open, which is what the tests compare with; the return
        // code isn't needed.
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, name, &lv);
        return lv;
    }
    void tap_row(qn_listview* lv, int32_t n) { list_rows::tap_row(lv, n); }
    std::vector<std::string> names(qn_listview* lv) { return list_rows::names(lv); }
    ::testing::AssertionResult shot(const std::string& name) {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
        const uint32_t* px = qn_window_get_front_buffer();
        // The buffer is copied before the top byte is filled in, so the picture on the host's
        // window isn't altered.
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }
    static bool wait_for(const std::function<bool()>& done) {
        // Asks every 10 ms until the condition holds or the common time limit runs out, and so
        // costs little when the player is quick.
        return qn_test::eventually(done, qn_test::kGuard, 10ms);
    }
    // A tone of that length in the folder the loopback server serves; the folder.
    std::string serve_tone(const std::string& name, double seconds) {
        // The folder lies inside the temporary tree, so the tone goes away together with it.
        const std::string folder = tree.path("served").string();
        std::filesystem::create_directories(folder);
        qn_test::tone_spec tone;
        tone.seconds = seconds;
        EXPECT_TRUE(qn_test::write_tone(folder + "/" + name, "mp3", tone));
        return folder;
    }
    qn_module_label* bar = nullptr;
};

TEST_F(RadioLists, CentreProvincesAndAnEmptyRegion) {
    tap_module("radio");
    // The number after ## tells the lists apart: 0 the centre, 1 the regions, 2 the favourites, 3
    // the own stations, and 9 the list a region opens.
    qn_listview* centre = list("vg_listview_radio_item##0");
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(narrow(centre->key), "list_radio_center");
    EXPECT_EQ(names(centre), (std::vector<std::string>{"Test Center 1", "Test Center 2", "Test Center 3",
                                                       "Test Center 4"}));
    EXPECT_TRUE(shot("radio_centre_list"));

    tap_label("radio_label_vg_province");
    qn_listview* regions = list("vg_listview_radio_item##1");
    ASSERT_NE(regions, nullptr);
    const std::vector<std::string> shown = names(regions);
    EXPECT_EQ(shown.size(), 31u) << "33 region lines less the two of the centre";
    for (const std::string& n : shown) EXPECT_NE(n, "中央人民广播电台");
    EXPECT_TRUE(shot("radio_region_list"));

    // The fourth region has no stations in the shipped list: a notice, and no list opens.
    tap_row(regions, 3);
    qn_touch_dialog* notice = nullptr;
    // The lookup answers 1 for a dialog that is open, unlike the calls here that report success
    // with 0.
    ASSERT_EQ(qn_touch_dialog_find("no_song", &notice), 1);
    EXPECT_EQ(notice->timeout, 1000);
    auto* text = reinterpret_cast<qn_textview*>(find("tv_no_song", QN_LAYOUT_KIND_TEXTVIEW));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(narrow(text->get_text(text)), "No radio stations");
    // Checked while the notice is up: an empty region must not leave an empty list behind it.
    EXPECT_EQ(list("vg_listview_radio_item##9"), nullptr);
    ::testing::internal::CaptureStdout();
    qn_touch_dialog_remove("no_song");
    ::testing::internal::GetCapturedStdout();

    // Beijing (row 0) opens its own list, keyed by its table, id and name.
    tap_row(regions, 0);
    qn_listview* beijing = list("vg_listview_radio_item##9");
    ASSERT_NE(beijing, nullptr);
    // rfind with position 0 can match only at the start, so this is a test of the prefix; the id
    // and name after the table are left open.
    EXPECT_EQ(narrow(beijing->key).rfind("net_radio/d_beijing/", 0), 0u) << narrow(beijing->key);
    EXPECT_EQ(names(beijing), (std::vector<std::string>{"Test Beijing 1", "Test Beijing 2"}));
}

TEST_F(RadioLists, AFavouritePlaysThroughTheEngineAndPausesAndResumes) {
    // Twenty seconds leave room for both pictures and the pause, so the tone doesn't end before
    // the last tap.
    const std::string folder = serve_tone("tone.mp3", 20.0);
    qn_test::HttpTestServer server(folder);
    ASSERT_TRUE(server.ok());
    // A favourite with the address of the loopback server, kept under a shipped station's name.
    radio_station station{};
    // A shipped record is taken so that its ids are real ones; they come back below in the record
    // the player holds.
    ASSERT_EQ(qn_radio_get_station_at(QN_RADIO_DB, "d_center", 0, &station), 1);
    std::snprintf(station.url_1, sizeof station.url_1, "%s", server.url("/tone.mp3").c_str());
    sqlite3* db = qn_radio_db_open(QN_RADIO_DB);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(qn_radio_insert_station(db, "collect", &station), 0);
    // The favourite is stored and the catalogue closed before the tab is tapped, because the list
    // reads its rows when it opens.
    qn_radio_db_close(db);

    tap_module("radio");
    tap_label("radio_label_vg_collect");
    qn_listview* favourites = list("vg_listview_radio_item##2");
    ASSERT_NE(favourites, nullptr);
    ASSERT_EQ(names(favourites), std::vector<std::string>{"Test Center 1"});

    tap_row(favourites, 0);
    // State 0 is playing and 1 is paused. Being open is asked for as well, so that a player with
    // nothing loaded can't be taken for a playing one.
    ASSERT_TRUE(wait_for([] { return qn_music_player_is_open() && qn_music_player_get_state() == 0; }));
    {
        // Held for this block only: the recorder takes the same lock, and keeping it through the
        // taps below would stall an engine call that is being recorded.
        std::lock_guard<std::mutex> hold(g_lines_lock);
        ASSERT_FALSE(g_renders.empty());
        EXPECT_EQ(g_renders.back().rfind("sa_render(\"http\", \"" + server.url("/tone.mp3") + "\"", 0), 0u) << g_renders.back();
    }
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    // The play key ends in the number of the list it came from, and the record's list_id carries
    // the same 2.
    EXPECT_EQ(narrow(key), "net_radio##2");
    qn_media_record current{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &current, nullptr);
    EXPECT_EQ(current.list_id, 2);
    EXPECT_EQ(current.ck_id, station.id);
    EXPECT_EQ(current.dis_id, station.province_id);
    // The picture is taken once loading is over, so that it shows the playing mark and not a
    // passing state.
    ASSERT_TRUE(wait_for([] { return !qn_music_player_is_busy(); }));
    EXPECT_TRUE(shot("radio_favourite_playing"));

    // The tap on the station already playing pauses it, and the next one resumes it, so the same
    // row gives three results in turn.
    tap_row(favourites, 0);
    EXPECT_TRUE(wait_for([] { return qn_music_player_get_state() == 1; }));
    // The player's state change redraws the rows on screen (its list message does that).
    qn_listview_redraw_visible(a, "vg_listview_radio_item##2");
    EXPECT_TRUE(shot("radio_favourite_paused"));
    tap_row(favourites, 0);
    EXPECT_TRUE(wait_for([] { return qn_music_player_get_state() == 0; }));
    std::lock_guard<std::mutex> hold(g_lines_lock);
    // Resuming goes on with the open stream: three taps leave one render line, where opening the
    // station anew would add a second.
    EXPECT_EQ(g_renders.size(), 1u) << "the same station is never opened again";
}

// Own stations play with their own records; the player steps through its copy of the list.
TEST_F(RadioLists, AnOwnStationPlaysFromTheListHandedToThePlayer) {
    const std::string folder = serve_tone("own.mp3", 10.0);
    qn_test::HttpTestServer server(folder);
    ASSERT_TRUE(server.ok());
    // The own-station file of the memory card (drive A:).
    std::ofstream(tree.path("sys/radio.txt")) << "Kitchen," + server.url("/own.mp3") +
                                                     "\nGarden,http://garden.radio.invalid/\n";

    tap_module("radio");
    tap_label("radio_label_vg_self");
    qn_listview* own = list("vg_listview_radio_item##3");
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(names(own), (std::vector<std::string>{"Kitchen", "Garden"}));
    tap_row(own, 0);
    ASSERT_TRUE(wait_for([] { return qn_music_player_is_open() && qn_music_player_get_state() == 0; }));
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    // The own stations use the same form of key as the catalogue's, with 3 as their list.
    EXPECT_EQ(narrow(key), "net_radio##3");
    qn_media_record current{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &current, nullptr);
    EXPECT_EQ(current.list_id, 3);
    EXPECT_EQ(narrow(current.name), "Kitchen");
    qn_list* handed = nullptr;
    // The context call fills three numbers besides the list; they only have to be there for the
    // call.
    int32_t x = 0, y = 0, z = 0;
    ASSERT_EQ(qn_context_get(QN_CONTEXT_RADIO_LIST, &handed, &x, &y, &z), 0);
    ASSERT_NE(handed, nullptr);
    // Both stations are handed over although one was tapped, since the player needs the neighbours
    // for stepping on.
    EXPECT_EQ(qn_list_get_count(handed), 2);
    int32_t count = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, nullptr);
    // The player's own count must agree with the list handed over; a count of 1 would leave it
    // nothing to step to.
    EXPECT_EQ(count, 2);
}

}  // namespace
