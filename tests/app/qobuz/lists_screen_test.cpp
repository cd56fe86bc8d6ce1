// The streaming lists as a person meets them, on the null host over the staged data tree with
// the fake catalogue: the online home list opens the Tidal home page, its albums and an
// album's tracks (covers and quality badges), a tap plays the track through the engine; the
// collection's artists open their albums (instance 1) and an album's tracks (instance 2); a
// second tap on an open album opens nothing; a pull-down fetches the list again; the playlist
// picker hands a tap to the add job; the Qobuz home page's third row asks for the log-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gui_message/gui_message.h"
#include "app/music/music.h"
#include "app/qobuz/qobuz.h"
#include "app/system/system.h"
#include "musicdb/musicdb.h"
#include "app/tidal_search/tidal_search.h"
#include "quarn/audio/audio.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/font.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/listview/gestures.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/registry.h"
#include "quarn/listview/row_menu.h"
#include "quarn/listview/rows.h"
#include "quarn/listview/song_dialogs.h"
#include "quarn/system/messager.h"
#include "quarn/system/utf.h"
#include "tests/app/qobuz/catalogue_fixture.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace topbar_test;

qn_listview_entry g_head;
const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

std::mutex g_lines_lock;
std::vector<std::string> g_engine;
void record_line(const char* line) {
    std::lock_guard<std::mutex> hold(g_lines_lock);
    g_engine.emplace_back(line);
}

std::vector<std::string> g_logouts;

std::string narrow(const char16_t* text) {
    char out[1040] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

class StreamingScreens : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        sys_data_init();
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        system.context = qn_context_create();
        qn_system_set(&system);
        qn_system_install_hooks();
        if (!qn_gui_queue()) own_queue_ = qn_gui_queue_create() != nullptr;
        // The log-out dialog belongs to the text entry: here its hook only records the service.
        touch_ = *qn_listview_get_touch_hooks();
        touch_.streaming_logout = [](qn_activity*, const char* service) { g_logouts.push_back(service); };
        qn_listview_set_touch_hooks(&touch_);
        qn_topbar_set_sources(&kFakeSources);
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_touch_listview_register();
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        qn_audio_set_recorder(record_line);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        qn_music_player_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        fake_ = std::make_unique<stream_test::StreamFake>(catalogue::base_routes());
        ASSERT_TRUE(fake_->ok());
        ASSERT_EQ(qn_tidal_login("ann", "pw", nullptr), 0);
        ASSERT_EQ(qn_qobuz_login("ann", "pw", nullptr), 0);
        open_page();
        const wmt_rect at = {0, 0, 0, 0};
        wmt_view_set_geometry(page, &at, 1, WMT_GEOM_Z);
    }
    void TearDown() override {
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        close_all();
        fake_.reset();
        qn_tidal_logout();
        qn_qobuz_logout();
        qn_music_player_done();
        sa_library_unload();
        qn_audio_set_recorder(nullptr);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        if (own_queue_) qn_gui_queue_destroy();
        qn_system_set(nullptr);
        qn_context_free(system.context);
        qn_music_db_close();
        TopbarTest::TearDown();
        sys_data_deinit();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    qn_listview* list(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, name, &lv);
        return lv;
    }
    int32_t lists() {
        int32_t n = 0;
        for (qn_listview_entry* e = g_head.next; e != &g_head; e = e->next) ++n;
        return n;
    }
    // Runs the GUI calls the list workers hand over and keeps the codes of other messages.
    void pump() {
        qn_gui_msg m{};
        while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code) {
            if (m.code == QN_MSG_GUI_CALL && m.first)
                reinterpret_cast<void (*)(intptr_t)>(m.first)(m.second);
            else
                posted_.push_back(m.code);
            qn_gui_msg_release(&m);
        }
    }
    bool wait_for(const std::function<bool()>& done, int32_t ms = 10000) {
        for (int32_t waited = 0; waited < ms; waited += 10) {
            pump();
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Waits until the list shows its fetched rows.
    bool loaded(qn_listview* lv, int32_t rows) {
        return lv && wait_for([&] {
                   qn_listview_lock_page(lv);
                   const bool ok = lv->touch->row_count == rows && lv->page_list &&
                                   qn_list_get_count(lv->page_list) >= rows;
                   qn_listview_unlock_page(lv);
                   return ok;
               });
    }
    void tap_row(qn_listview* lv, int32_t n) {
        ASSERT_NE(lv, nullptr);
        wmt_event e{};
        e.type = WMT_EV_ACTION_DOWN;
        e.x = 100;
        e.y = n * lv->row_height + lv->row_height / 2;
        ::testing::internal::CaptureStdout();
        lv->root->gestures.down(lv->root, lv->view, &e);
        e.type = WMT_EV_GESTURE_CLICK;
        qn_listview_rows_on_touch(lv->view, lv->touch->inner, &e);
        ::testing::internal::GetCapturedStdout();

    }
    std::vector<std::string> names(qn_listview* lv) {
        std::vector<std::string> out;
        for (int32_t i = 0; lv && i < lv->touch->row_count; ++i) {
            qn_media_record r{};
            if (qn_listview_row_record(lv, i, &r) == 0) out.push_back(narrow(r.name));
        }
        return out;
    }
    int32_t asked(const std::string& path) {
        int32_t n = 0;
        for (const auto& r : fake_->requests()) n += r.path == path ? 1 : 0;
        return n;
    }
    ::testing::AssertionResult shot(const std::string& name) {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }

    qn_listview_touch_hooks touch_{};
    std::unique_ptr<stream_test::StreamFake> fake_;
    std::vector<int32_t> posted_;
    bool own_queue_ = false;
};

TEST_F(StreamingScreens, TidalHomeAlbumsTracksAndPlaying) {
    qn_listview* online = qn_listview_create(a, "vg_listview_online_home_t", u"tidal");
    ASSERT_NE(online, nullptr);
    tap_row(online, 0);
    qn_listview* home = list("vg_listview_tidal_home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(names(home), (std::vector<std::string>{"Tracks", "Albums", "Playlists", "Log out"}));

    tap_row(home, 1);
    qn_listview* albums = list("vg_listview_tidal_item");
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(narrow(albums->key), "tidal_home_albums");
    ASSERT_TRUE(loaded(albums, 4));
    tap_row(albums, 0);
    qn_listview* tracks = list("vg_listview_tidal_item##1");
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(narrow(tracks->key), "tidal_home_albums_tracks##Album 31");
    ASSERT_TRUE(loaded(tracks, 5));
    EXPECT_EQ(asked(catalogue::kTidal + "albums/31/tracks"), 1);
    EXPECT_TRUE(shot("streaming_album_tracks"));

    // The album again while its tracks are open: nothing new.
    const int32_t open_lists = lists();
    tap_row(albums, 0);
    EXPECT_EQ(lists(), open_lists);

    // A tap plays the track: the player takes the list and its row.
    tap_row(tracks, 0);
    char16_t playing[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, playing, nullptr);
    EXPECT_EQ(narrow(playing), "tidal_home_albums_tracks##Album 31");

    // Pulled down from its top past the threshold: the list is fetched again.
    tracks->touch_state.pulled_past_top = 1;
    tracks->touch_state.down_scroll_y = 0;
    tracks->view->scroll_y = 0;
    wmt_event e{};
    ::testing::internal::CaptureStdout();
    tracks->root->gestures.scroll_end(tracks->root, tracks->view, &e);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(wait_for([&] { return asked(catalogue::kTidal + "albums/31/tracks") == 2; }));
}

TEST_F(StreamingScreens, ArtistsAlbumsTracksAndThePicker) {
    qn_listview* online = qn_listview_create(a, "vg_listview_online_home_t", u"tidal");
    ASSERT_NE(online, nullptr);
    tap_row(online, 1);
    qn_listview* collect = list("vg_listview_tidal_collect");
    ASSERT_NE(collect, nullptr);
    tap_row(collect, 1);
    qn_listview* artists = list("vg_listview_tidal_item");
    ASSERT_TRUE(loaded(artists, 2));
    tap_row(artists, 0);
    qn_listview* albums = list("vg_listview_tidal_item##1");
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(narrow(albums->key), "tidal_collect_artist_albums##Artist 41");
    ASSERT_TRUE(loaded(albums, 3));
    tap_row(albums, 0);
    qn_listview* tracks = list("vg_listview_tidal_item##2");
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(narrow(tracks->key), "tidal_collect_artist_albums_tracks##Album 31");
    ASSERT_TRUE(loaded(tracks, 5));

    // The playlist picker of a track: the user's playlists; a tap goes to the add job.
    qn_media_record track{};
    ASSERT_EQ(qn_listview_row_record(tracks, 0, &track), 0);
    qn_listview_open_online_playlist(a, &track, tracks->key);
    qn_listview* picker = list("vg_listview_tidal_item##60");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(loaded(picker, 3));
    EXPECT_TRUE(shot("streaming_playlist_picker"));
    posted_.clear();
    tap_row(picker, 0);
    pump();
    EXPECT_NE(std::find(posted_.begin(), posted_.end(), QN_MSG_DATA_DEALING), posted_.end());
}

TEST_F(StreamingScreens, QobuzHomeThirdRowLogsOut) {
    g_logouts.clear();
    qn_listview* online = qn_listview_create(a, "vg_listview_online_home_q", u"qobuz");
    ASSERT_NE(online, nullptr);
    tap_row(online, 0);
    qn_listview* home = list("vg_listview_qobuz_home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(names(home), (std::vector<std::string>{"Albums", "Playlists", "Log out"}));
    EXPECT_TRUE(shot("streaming_qobuz_home"));
    tap_row(home, 2);
    EXPECT_EQ(g_logouts, std::vector<std::string>{"qobuz"});
}

// Streaming edits from a Tidal track row, as a person makes them: the menu's "add to playlist"
// opens the chooser on the user's playlists, a tap adds the track on the list thread, the busy
// dialog closes and "add_success" shows; "remove" goes through the confirmation and the list
// thread, "rm_success" shows and the row leaves the list.
class StreamingEdits : public StreamingScreens {
protected:
    void SetUp() override {
        StreamingScreens::SetUp();
        std::vector<stream_test::Reply> routes = catalogue::base_routes();
        for (const auto& r : catalogue::edit_routes("1", "1234abcd-5678-90ef")) routes.push_back(r);
        routes.push_back(catalogue::tidal_playlist_reply("1234abcd-5678-90ef", false));
        fake_.reset();
        fake_ = std::make_unique<stream_test::StreamFake>(routes);
        ASSERT_TRUE(fake_->ok());
        system.gui_queue = qn_gui_queue();  // the dispatcher reads the system's queue
        // The list thread finds the lists on the running activity: this test's.
        g_running = a;
        rows_ = qn_listview_row_services_get();
        qn_listview_row_services rows = rows_;
        rows.running_activity = [] { return g_running; };
        qn_listview_set_row_services(&rows);
    }
    void TearDown() override {
        qn_listview_set_row_services(&rows_);
        StreamingScreens::TearDown();
    }
    static inline qn_activity* g_running = nullptr;
    qn_listview_row_services rows_{};
    // The GUI thread's turns: one message each, dialogs reaped, until `done` (or 10 s).
    bool turns_until(const std::function<bool()>& done) {
        for (int32_t waited = 0; waited < 10000; waited += 10) {
            ::testing::internal::CaptureStdout();
            qn_gui_message_dispatch(a);
            qn_touch_dialog_reap();
            ::testing::internal::GetCapturedStdout();
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    static bool shown(const char* dialog) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(dialog, &d) == 1;
    }
    // The favourite tracks list, loaded (the list on top).
    qn_listview* favourite_tracks() {
        qn_listview* tracks = qn_listview_create(a, "vg_listview_tidal_item", u"tidal_collect_tracks");
        return tracks && loaded(tracks, 3) ? tracks : nullptr;
    }
    // Opens the row menu of the track and taps menu row n.
    void menu_row(qn_listview* tracks, int32_t track, int32_t n) {
        qn_media_record r{};
        ASSERT_EQ(qn_listview_row_record(tracks, track, &r), 0);
        qn_listview_row_menu_tap(tracks, &r, track);
        qn_listview* menu = list("vg_listview_menu");
        ASSERT_NE(menu, nullptr);
        menu->touch->selected_row = n;
        ::testing::internal::CaptureStdout();
        qn_listview_menu_on_click(menu->root, menu->view, nullptr);
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(StreamingEdits, ATrackGoesIntoAChosenPlaylist) {
    qn_listview* tracks = favourite_tracks();
    ASSERT_NE(tracks, nullptr);
    menu_row(tracks, 0, 2);
    EXPECT_EQ(list("vg_listview_menu"), nullptr);
    qn_listview* chooser = list("vg_listview_tidal_item##60");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(narrow(chooser->key), "tidal_collect_playlist##tidal_collect_tracks");
    ASSERT_TRUE(loaded(chooser, 3));
    tap_row(chooser, 0);
    EXPECT_TRUE(turns_until([] { return shown("add_success"); }));
    EXPECT_TRUE(turns_until([] { return !shown("data_dealing"); }));  // closes on its own thread
    EXPECT_EQ(asked(catalogue::kTidal + "playlists/1234abcd-5678-90ef/items"), 1);
    for (const auto& r : fake_->requests()) {
        if (r.path == catalogue::kTidal + "playlists/1234abcd-5678-90ef/items") {
            EXPECT_NE(r.body.find("itemIds=1&"), std::string::npos) << r.body;
        }
    }
}

TEST_F(StreamingEdits, ARemovedFavouriteLeavesItsList) {
    qn_listview* tracks = favourite_tracks();
    ASSERT_NE(tracks, nullptr);
    menu_row(tracks, 0, 1);
    qn_touch_dialog* confirm = nullptr;
    ASSERT_EQ(qn_touch_dialog_find("remove_song", &confirm), 1);
    ASSERT_NE(confirm->user, 0);
    reinterpret_cast<qn_song_op_job*>(confirm->user)->confirmed = 1;
    ::testing::internal::CaptureStdout();
    qn_touch_dialog_remove("remove_song");
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(turns_until([] { return shown("rm_success"); }));
    EXPECT_EQ(asked(catalogue::kTidal + "users/7/favorites/tracks/1"), 1);
    EXPECT_TRUE(turns_until([&] { return tracks->touch->row_count == 2; }));
    EXPECT_EQ(names(tracks), (std::vector<std::string>{"Track 2", "Track 3"}));
}

}  // namespace
