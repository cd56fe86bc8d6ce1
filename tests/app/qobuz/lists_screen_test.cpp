// The streaming lists as a person meets them, on the null host over the staged data tree with
// the fake catalogue: the online home list opens the Tidal home page, its albums and an
// album's tracks (covers and quality badges), a tap plays the track through the engine; the
// collection's artists open their albums (instance 1) and an album's tracks (instance 2); a
// second tap on an open album opens nothing; a pull-down fetches the list again; the playlist
// picker hands a tap to the add job; the Qobuz home page's third row asks for the log-out.
#include <gtest/gtest.h>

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

}  // namespace
