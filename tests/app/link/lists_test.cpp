// A controller browsing the library and driving playback on the loopback (see the fixture).
#include "tests/app/link/link_fixture.h"

namespace {

using namespace link_test;

TEST_F(LinkLists, CountsStoragesPlaylistsAndSafeKeys) {
    EXPECT_EQ(size("1#1@[01]"), kSongs);
    EXPECT_EQ(size("1#1@[99]"), 0);  // list code 0
    EXPECT_EQ(std::u16string(bluetooth_orlo_get_text(2)), u"1#1@[99]");
    EXPECT_EQ(size("2#1@[03]Band A"), 23);  // all songs of an artist

    EXPECT_TRUE(lists("2#0@[06]\\", 0, 9).equals(wire{}.i(3).array("ssuu", 3, [](wire& w) {
        w.s("a").s("1.00-1.00").u(0).u(0);
        w.s("b").s("1.00-1.00").u(1).u(0);
        w.s("c").s("1.00-1.00").u(2).u(0);
    })));
    EXPECT_TRUE(lists("2#0@[06]\\", 1, 9).equals(wire{}.i(2).array("ssuu", 2, [](wire& w) {
        w.s("b").s("1.00-1.00").u(1).u(0);
        w.s("c").s("1.00-1.00").u(2).u(0);
    })));
    EXPECT_EQ(size("1#0@[02]"), 2);
    const message playlists = lists("1#0@[02]", 0, 19);
    EXPECT_EQ(playlists.result(), 2);
    // Playlists in the order the database keeps them; each with its name, id and songs.
    const std::string road = "<path>a:\\playlist\\road.m3u<cue_id>";
    EXPECT_NE(playlists.body.size(), 0u);
    const std::string body(playlists.body.begin(), playlists.body.end());
    EXPECT_NE(body.find("road"), std::string::npos);
    EXPECT_NE(body.find("calm"), std::string::npos);
    EXPECT_NE(body.find(road), std::string::npos);
    EXPECT_EQ(size("2#1@[02]road"), 2);

    // Keys that leave the storages, or climb, list nothing.
    for (const char* bad :
         {"2#0@[06]\\z\\", "2#0@[06]\\a\\..\\", "2#0@[06]\\a\\.\\x\\", "2#0@[06]\\a\\\\x\\",
          "2#0@[06]\\a\\x/..\\", "2#0@[06]\\ab\\", "2#1@[02]..\\..\\x", "2#0@[06]\\z\\x.m3u"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(size(bad), 0);
        EXPECT_TRUE(lists(bad, 0, 9).equals(wire{}.i(0)));
    }
}

TEST_F(LinkLists, SongPagesRefusalsAndMqa) {
    const message page = items("1#1@[01]", 20, 39);
    EXPECT_EQ(page.result(), 20);
    EXPECT_EQ(page.signature, "ia(sssuuyy)");
    const message tail = items("1#1@[01]", 40, 59);
    EXPECT_EQ(tail.result(), kSongs - 40);

    // The MQA record (song 9) carries quality 80.
    qn_list* rows = qn_list_create_default(45, sizeof(qn_media_record));
    qn_select_music_db(rows, 0, kSongs, 0, u"all");
    int32_t mqa_at = -1;
    for (int32_t k = 0; k < qn_list_get_count(rows); ++k)
        if (std::u16string(static_cast<qn_media_record*>(qn_list_get(rows, k))->name) == u"Song 09")
            mqa_at = k;
    qn_list_destroy(rows);
    ASSERT_GE(mqa_at, 0);
    const qn_media_record nine = song(9);
    EXPECT_TRUE(items("1#1@[01]", uint32_t(mqa_at), uint32_t(mqa_at))
                    .equals(wire{}.i(1).array("sssuuyy", 1, [&](wire& w) {
                        w.s("Song 09").s("Band B").s(uuid(nine)).u(uint32_t(mqa_at)).u(96000);
                        w.y(80).y(24);
                    })));

    const wire refused = wire{}.i(0);
    ::testing::internal::CaptureStdout();
    const message backwards = items("1#1@[01]", 5, 4);
    qn_music_update_set_done(0);
    const message updating = items("1#1@[01]", 0, 9);
    const message updating_lists = lists("1#0@[02]", 0, 9);
    qn_music_update_set_done(1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(backwards.equals(refused));
    EXPECT_TRUE(updating.equals(refused));
    EXPECT_TRUE(updating_lists.equals(wire{}.i(0)));
    EXPECT_NE(log.find("ol_media_list_get_songlist update status start = 5 end = 4"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ol_media_list_get_playlist update status start = 0 end = 9"),
              std::string::npos);
}

TEST_F(LinkLists, FolderPlaylistFileAndMetaInfo) {
    // The folder: its two subfolders, the playlist file, then songs.
    const message folder = lists("2#0@[06]\\a\\box\\", 0, 9);
    const std::string body(folder.body.begin(), folder.body.end());
    EXPECT_GE(folder.result(), 3) << body;
    EXPECT_NE(body.find("a.m3u"), std::string::npos) << body;

    const message tracks = c().call(
        request(0xC5041305).s("2#0@[06]\\a\\box\\").s("<path>a:\\box\\a.m3u<cue_id>-3<name>a"));
    EXPECT_TRUE(tracks.equals(wire{}.i(2).array("ssq", 2, [](wire& w) {
        // The playlist file's entries as its import names them.
        w.s("song04.flac").s("<path>a:\\music\\song04.flac<cue_id>-1<name>song04.flac").q(0);
        w.s("song05.flac").s("<path>a:\\music\\song05.flac<cue_id>-1<name>song05.flac").q(1);
    }))) << std::string(tracks.body.begin(), tracks.body.end());

    // Playing the second song of that playlist file: the player's list is the file itself.
    const char* list_id = "<path>a:\\box\\a.m3u<cue_id>-3<name>a";
    const std::string five = "<path>a:\\music\\song05.flac<cue_id>-1<name>song05.flac";
    EXPECT_EQ(c().call(request(0xC503120A).s("2#0@[06]\\a\\box\\").s(list_id).s(five)).result(), 0);
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    EXPECT_EQ(std::u16string(key), u"a:\\box\\a.m3u");
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 1);
    // A song the file does not name: nothing is played. (The open above is done first.)
    settle();
    qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 77, 0);
    const std::string other = "<path>a:\\music\\song06.flac<cue_id>-1<name>song06.flac";
    EXPECT_EQ(c().call(request(0xC503120A).s("2#0@[06]\\a\\box\\").s(list_id).s(other)).result(),
              1);
    EXPECT_TRUE(next_error().equals(request(0xC502110A).i(1)));
    served();
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 77);

    // The song's record with the tags its file carries.
    const sa_meta_item title{SA_ITEM_TEXT, 0, 0, 6, intptr_t(u"Tagged"), 0};
    const sa_meta_item artist{SA_ITEM_TEXT, 0, 0, 6, intptr_t(u"Player"), 0};
    const sa_meta_item flac{SA_ITEM_NUMBER, 0, 0, 0, SA_CONTAINER_FLAC, 0};
    const qn_audio_recorder_meta tags[] = {{SA_IMETA_CONTAINER, -1, -1, flac},
                                           {SA_IMETA_TITLE, -1, -1, title},
                                           {SA_IMETA_ARTIST, -1, -1, artist}};
    qn_audio_recorder_set_meta(tags, 3);
    const message meta = c().call(request(0xC5041304).s("1#1@[01]").s(uuid(song(12))));
    qn_audio_recorder_set_meta(nullptr, 0);
    EXPECT_EQ(meta.result(), 0);
    EXPECT_EQ(meta.signature, "ia(sssssssuuuuqyyy)");
    const std::string text(meta.body.begin(), meta.body.end());
    EXPECT_NE(text.find("Tagged"), std::string::npos) << text;
    EXPECT_NE(text.find("Player"), std::string::npos);
    EXPECT_NE(text.find("\\a\\music\\song12.flac"), std::string::npos);
    // A track id that names no row gives no record (not the first row's).
    qn_media_record ghost = song(12);
    put(ghost.path, u"a:\\music\\ghost.flac");
    EXPECT_EQ(c().call(request(0xC5041304).s("1#1@[01]").s(uuid(ghost))).result(), -1);
}

TEST_F(LinkLists, PlayStateModeVolumeAndProgress) {
    // setPlayMode: 4 random, stored and signalled by the store and by the request; 1 and 9 order.
    EXPECT_TRUE(c().call(request(0xC5031202).y(4)).equals(wire{}.i(0)));
    EXPECT_EQ(sys_data_get(SYS_DATA_PLAY_MODE), QN_PLAYER_MODE_RANDOM);
    EXPECT_TRUE(c().next(ORLOLINK_SIGNAL).equals(request(0xC5021102).y(4)));
    EXPECT_TRUE(c().next(ORLOLINK_SIGNAL).equals(request(0xC5021102).y(4)));
    for (uint8_t mode : {1, 9}) {
        sys_data_set(SYS_DATA_PLAY_MODE, QN_PLAYER_MODE_LOOP);
        c().call(request(0xC5031202).y(mode));
        EXPECT_EQ(sys_data_get(SYS_DATA_PLAY_MODE), QN_PLAYER_MODE_ORDER);
    }

    // Volume: within the ceiling set, above it neither the setting nor the device moves.
    sys_data_set(SYS_DATA_MAX_VOLUME, 60);
    c().call(request(0xC5031203).y(30));
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 30);
    const uint32_t device = system_if_get_volume_word();
    c().call(request(0xC5031203).y(200));
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 30);
    EXPECT_EQ(system_if_get_volume_word(), device);

    // The CUE track playing; 5 s into it is 3:05 of its file.
    const qn_media_record cue = song(7);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u"all"), 0);
    const int32_t before = qn_audio_recorder_last_render().inst;
    qn_play_record(&cue, 0, -1, QN_OPEN_USER);
    ASSERT_TRUE(plays(u"a:\\music\\album.flac"));
    // The engine reports the source once the player's open has reached it.
    ASSERT_TRUE(qn_test::eventually([&] { return qn_audio_recorder_last_render().inst != before; }));
    qn_audio_recorder_inject(SA_NC_SOURCE_CHANGE, 0, nullptr);
    ASSERT_TRUE(qn_test::eventually([] { return qn_music_player_get_state() == 0; }));
    c().call(request(0xC5031207).u(5000));
    int32_t position = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_POSITION, &position, nullptr);
    EXPECT_EQ(position, 185000);

    // Pause: the controller hears getPlayState 2 (past the start's 1); a second pause changes
    // nothing.
    served();
    EXPECT_TRUE(c().call(request(0xC5031201).y(2)).equals(wire{}.i(0)));
    EXPECT_TRUE(next_signal(0xC5021101, request(0xC5021101).y(1)).equals(request(0xC5021101).y(2)));
    // Stop: the track is closed.
    c().call(request(0xC5031201).y(3));
    EXPECT_TRUE(qn_test::eventually([] { return qn_music_player_get_state() == 2; }));
}

// The request is seen by what it hands the player: the list key, the offsets and the row index,
// read once the player's thread has served it (a wrong row would step it on).
TEST_F(LinkLists, PlayUuidFindsTheNamedSongOrRefuses) {
    auto index = [] { return get(QN_PLAYER_PARAM_INDEX); };
    auto row_of = [](const char16_t* key, const qn_media_record& r) {
        return qn_get_record_position(key, &r);
    };
    // A song of all songs, then a search for "Song 3": both play within "all". Each is read
    // once the player's thread has served the open it was handed.
    EXPECT_EQ(c().call(request(0xC5031204).s("1#1@[01]").s(uuid(song(12)))).result(), 1);
    settle();
    EXPECT_EQ(player_key(), u"all");
    EXPECT_EQ(index(), row_of(u"all", song(12)));
    EXPECT_EQ(c().call(request(0xC5031204).s("2#1@[07]Song 3").s(uuid(song(31)))).result(), 1);
    settle();
    EXPECT_EQ(player_key(), u"all");
    EXPECT_EQ(index(), row_of(u"all", song(31)));
    EXPECT_NE(index(), row_of(u"all", song(12)));

    // Refused: a cue -4 id and an id naming no row; the player is not touched.
    qn_media_record book = song(20);
    book.cue_id = -4;
    qn_media_record ghost = song(20);
    put(ghost.path, u"a:\\music\\ghost.flac");
    for (const qn_media_record& r : {book, ghost}) {
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u"x"), 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 77, 0);
        EXPECT_EQ(c().call(request(0xC5031204).s("1#1@[01]").s(uuid(r))).result(), 1);
        EXPECT_TRUE(next_error().equals(request(0xC502110A).i(1)));
        served();
        EXPECT_EQ(player_key(), u"x");
        EXPECT_EQ(index(), 77);
    }

    // A song of a folder list: the offsets are the folder's subfolders and playlist files, which
    // come before its songs.
    EXPECT_EQ(lists("2#0@[06]\\a\\box\\", 0, 9).result(), 4);
    const std::vector<qn_media_record> rows = rows_of(u"a:\\box\\*");
    ASSERT_EQ(rows.size(), 4u);
    const qn_media_record tune = rows[3];
    EXPECT_EQ(std::u16string(tune.path), u"a:\\box\\tune.flac");
    EXPECT_EQ(c().call(request(0xC5031204).s("2#0@[06]\\a\\box\\").s(uuid(tune))).result(), 1);
    settle();
    int32_t folders = -1;
    int32_t playlists = -1;
    qn_music_player_get_param(QN_PLAYER_PARAM_OFFSETS, &folders, &playlists);
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(playlists, 1);
    EXPECT_EQ(player_key(), u"a:\\box\\*");
    EXPECT_EQ(index(), 0);  // the first song, after the three leading rows

    // A key on another drive or climbing out plays nothing.
    EXPECT_EQ(c().call(request(0xC5031204).s("2#0@[06]\\a\\..\\box\\").s(uuid(tune))).result(), 1);
    EXPECT_TRUE(next_error().equals(request(0xC502110A).i(1)));
}

}  // namespace
