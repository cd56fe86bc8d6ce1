// The streaming lists as a person meets them, on the null host over the staged data tree with
// the fake catalogue: the online home list opens the Tidal home page, its albums and an
// album's tracks (covers and quality badges), a tap plays the track through the engine; the
// collection's artists open their albums (instance 1) and an album's tracks (instance 2); a
// second tap on an open album opens nothing; a pull-down fetches the list again; the playlist
// picker hands a tap to the add job; the Qobuz home page's third row asks for the log-out.
#include <gtest/gtest.h>

#include "app/gui_message/gui_message.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/rows.h"
#include "lists/listview/song_dialogs.h"
#include "tests/app/qobuz/streaming_screens_fixture.h"

namespace {

using namespace streaming_screens;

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
