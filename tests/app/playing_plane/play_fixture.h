// The now-playing menu, the remove dialog and the play bar on a test activity: the staged data
// tree (real layouts, texts and dialogs), the program's hook tables, a music library in memory
// whose songs are files of drive a:, the player (recording engine) whose current song the test
// writes, and the now-playing screen itself. The link's keys are read from the log: every key
// the link is given is logged as "reset_data <key>".
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "app/playing_plane/plane_private.h"
#include "app/playing_plane/playing_plane.h"
#include "app/system/system.h"
#include "musicdb/music_db_read.h"
#include "musicdb/musicdb.h"
#include "audio/recorder.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/messager.h"
#include "quarn/system/timer.h"
#include "tests/app/message_fixture.h"
#include "tests/musicdb/music_library_fixture.h"

namespace play_test {

using namespace message_test;

constexpr const char* kDbPath = "..\\..\\data\\res\\usrlocal_media.db";
constexpr int32_t kSongs = 6;

inline void put16(char16_t* to, const std::u16string& from) {
    std::char_traits<char16_t>::copy(to, from.c_str(), from.size() + 1);
}

class PlayTest : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_system_install_hooks();
        // The bench's dialogs and list registry, over what the program installs.
        qn_activity_set_hooks(&hooks);
        qn_listview_registry_set_hooks(&kRegistry);
        qn_touch_listview_register();
        qn_music_db_init("MEMORY", 1024, kDbPath);
        musicdb_test::build_library(qn_get_music_db_connection(), kSongs);
        qn_audio_recorder_install();
        qn_music_player_init();
        plane = qn_playing_plane_view_create(activity, "orlo_playing_plane");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(plane, nullptr);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        if (qn_activity_find_view(activity, "vg_play_menu_orlo"))
            qn_activity_close_view(activity, "vg_play_menu_orlo");
        qn_activity_close_view(activity, "vg_playing_plane_orlo");
        // The lists still open go before the library and the layout they read: a list's worker
        // may still be loading a page.
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        qn_music_player_done();
        qn_audio_recorder_remove();
        qn_music_db_close();
        qn_touch_listview_unregister();
        ::testing::internal::GetCapturedStdout();
        MessageTest::TearDown();
    }

    // Library row n (0-based) as the database holds it.
    static qn_media_record song(int32_t n) {
        qn_media_record r{};
        qn_select_music_db(&r, n, 1, QN_SELECT_RECORD, u"all");
        return r;
    }
    // The song's file on drive a:, written so that it exists.
    std::filesystem::path file_of(const qn_media_record& r) {
        std::u16string p(r.path);
        std::string rel = narrow(p.substr(3).c_str());  // after "a:\"
        for (char& c : rel)
            if (c == '\\') c = '/';
        return tree.path("sys/" + rel);
    }
    void write_file(const qn_media_record& r) {
        std::filesystem::create_directories(file_of(r).parent_path());
        std::ofstream(file_of(r)) << "not really music";
    }
    // The player as a finished open of row `index` of `key` leaves it; `open` when it plays.
    void play(const char16_t* key, const qn_media_record& r, int32_t index, bool open = false) {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        std::memset(p->list_key, 0, sizeof p->list_key);
        put16(p->list_key, key);
        p->record = r;
        put16(p->source, r.path);
        p->index = index;
        p->count = kSongs;
        p->instance = open ? 1 : 0;
        p->engine_stopped = open ? 0 : 2;
        qn_music_player_place_taken_nolock();  // as every song the player takes up
    }
    qn_view* find(const char* name, const char* kind = QN_LAYOUT_KIND_VIEWGROUP) {
        return qn_layout_find_view(activity->layout, name, kind);
    }
    wmt_view* menu_layer() { return qn_activity_find_view(activity, "vg_play_menu_orlo"); }
    // A gesture of a bound view, as the scene delivers it; answers the log.
    std::string gesture(const char* name, int32_t type = WMT_EV_GESTURE_CLICK,
                        const char* kind = QN_LAYOUT_KIND_VIEWGROUP) {
        qn_view* v = find(name, kind);
        EXPECT_NE(v, nullptr) << name;
        if (!v) return "";
        wmt_event e{};
        e.type = type;
        wmt_view* layer = menu_layer();
        ::testing::internal::CaptureStdout();
        qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK ? v->gestures.click : v->gestures.down;
        if (fn) fn(v, layer, &e);
        return ::testing::internal::GetCapturedStdout();
    }
    // Runs the activity's pending close requests (the menu's destroy among them).
    std::string settle() {
        ::testing::internal::CaptureStdout();
        qn_activity_run_scheduled_close(activity);
        return ::testing::internal::GetCapturedStdout();
    }
    bool menu_open() { return menu_layer() != nullptr; }
    bool close_requested() {
        qn_live_view* live = qn_activity_find_live(activity, "vg_play_menu_orlo");
        return live && live->close_pending;
    }
    void open_menu() {
        ::testing::internal::CaptureStdout();
        qn_view* more = qn_playing_plane_view(plane, QN_PLANE_MORE);
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        if (more && more->gestures.click) more->gestures.click(more, nullptr, &e);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(menu_open());
    }
    // The keys the link was given, in order.
    static std::vector<std::string> link_keys(const std::string& log) {
        std::vector<std::string> keys;
        const std::string mark = "reset_data ";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            const size_t end = log.find('\n', at);
            keys.push_back(log.substr(at + mark.size(), end - at - mark.size()));
        }
        return keys;
    }
    // Whether the GUI queue holds a message of that code (the queue is emptied).
    bool queued(int32_t code) {
        bool found = false;
        qn_gui_msg m{};
        while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0) found = found || m.code == code;
        return found;
    }

    void* plane = nullptr;
};

}  // namespace play_test
