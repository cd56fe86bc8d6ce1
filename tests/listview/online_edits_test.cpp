// Streaming edits on the list thread's entries, against the loopback fake of both services:
// every key rule's request and result message (added and removed, accepted and refused), the
// chooser's additions (a 250-track album, a foreign Qobuz playlist, an empty playlist), public
// and private Tidal playlists, a track out of a playlist, and the id text's walk.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "musicdb/list_tables.h"
#include "online/model/model.h"
#include "online/value/value.h"
#include "quarn/guiservices/gui_msg.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/online_edits_private.h"
#include "tests/app/qobuz/catalogue_fixture.h"
#include "tests/listview/listview_fixture.h"

namespace {

using catalogue::route;
using stream_test::Reply;
using stream_test::Request;

constexpr const char* kTidalApi = "/tv1/";
constexpr const char* kQobuzApi = "/q/api.json/0.2/";

// A query or form body with its percent escapes undone.
std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A streaming row: a Tidal id, a path (a Qobuz id, or a Tidal playlist's uuid as single bytes)
// and an owner name.
qn_media_record row(int32_t id, const char* path, const char16_t* artist = u"") {
    qn_media_record r{};
    r.id = id;
    const std::u16string wide(path, path + std::strlen(path));
    std::char_traits<char16_t>::copy(r.artist, artist, std::char_traits<char16_t>::length(artist));
    if (std::strchr(path, '-')) {  // a Tidal uuid
        std::memcpy(r.path, path, std::strlen(path));
    } else {
        wide.copy(r.path, 259);
    }
    return r;
}

class OnlineEdits : public listview_test::ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        open();
        static const qn_online_edit_services services = {
            .tidal_session_id = [](char* out) -> int32_t {
                std::memcpy(out, stream_test::kSession.data(), stream_test::kSession.size());
                return 0;
            },
            .tidal_user_id = [] { return 7; },
            .qobuz_user_auth_token = [](char* out) -> int32_t {
                std::memcpy(out, stream_test::kQobuzToken.data(), stream_test::kQobuzToken.size());
                return 0;
            },
            .qobuz_login_name = [] { return "qlogin"; },
            .qobuz_drop_list_tables = nullptr,
        };
        qn_online_edits_set_services(&services);
        saved_rows_ = qn_listview_row_services_get();
        qn_listview_row_services rows = saved_rows_;
        rows.running_activity = [] { return listview_test::fake_activity(); };
        qn_listview_set_row_services(&rows);
        qn_gui_queue_create();
        messages();
    }
    void TearDown() override {
        for (auto& lv : extra_) {
            qn_activity_remove_listview_entry(listview_test::fake_activity(), lv.get());
            qn_free(lv->user_data);
        }
        qn_listview_set_row_services(&saved_rows_);
        qn_online_edits_set_services(nullptr);
        messages();
        ListView::TearDown();
    }
    // The result messages posted since the last call.
    static std::vector<int32_t> messages() {
        std::vector<int32_t> codes;
        qn_gui_msg m{};
        while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) {
            codes.push_back(m.code);
            qn_gui_msg_release(&m);
        }
        return codes;
    }
    // Registers one more list view of the fake activity; `item` becomes its attached item.
    qn_listview* add_list(const char* name, const char16_t* key, int32_t selected = 0,
                          const qn_media_record* item = nullptr) {
        auto lv = std::make_unique<qn_listview>();
        std::snprintf(lv->name, sizeof lv->name, "%s", name);
        copy_key(lv->key, key);
        lv->activity = listview_test::fake_activity();
        auto touch = std::make_unique<qn_touch_listview>();
        touch->selected_row = selected;
        lv->touch = touch.get();
        if (item) {
            lv->user_data = qn_malloc(sizeof *item);
            std::memcpy(lv->user_data, item, sizeof *item);
        }
        qn_activity_add_listview(listview_test::fake_activity(), lv.get());
        touches_.push_back(std::move(touch));
        extra_.push_back(std::move(lv));
        return extra_.back().get();
    }
    // What the GUI thread does when it hands an edit of the list `name` to a worker: copies
    // what the edit reads of the lists.
    static void hand(const char* name) { qn_online_edit_capture(listview_test::fake_activity(), name); }
    std::vector<std::unique_ptr<qn_listview>> extra_;
    std::vector<std::unique_ptr<qn_touch_listview>> touches_;
    qn_listview_row_services saved_rows_{};
};

std::vector<std::string> seen(const stream_test::StreamFake& fake) {
    std::vector<std::string> out;
    for (const Request& r : fake.requests()) out.push_back(r.method + " " + r.path);
    return out;
}

// Each key rule sends its one request; the service's answer decides the message. Search keys
// add by their kind (a second level adds a track); refused track, album and artist additions
// leave their log line.
TEST_F(OnlineEdits, KeyRulesSendTheirRequestAndPostOneResult) {
    const std::string t = kTidalApi, q = kQobuzApi;
    struct rule {
        bool add;
        const char16_t* key;
        qn_media_record record;
        std::string request;  // method and path
        std::string carries;  // in the query or the body
        const char* fail_line;
    } const rules[] = {
        {true, u"tidal_collect_tracks", row(12, "12"), "POST " + t + "users/7/favorites/tracks", "trackIds=12", "add tracks to favorite fail"},
        {true, u"tidal_home_albums", row(12, "12"), "POST " + t + "users/7/favorites/albums", "albumIds=12", "add albums to favorite fail"},
        {true, u"tidal_home_artists", row(12, ""), "POST " + t + "users/7/favorites/artists", "artistIds=12", "add artists to favorite fail"},
        {true, u"tidal_home_playlist", row(5, "5a6b-77"), "POST " + t + "users/7/favorites/playlists", "uuids=5a6b-77", nullptr},
        {true, u"tidal_search_albums\\blue", row(12, "12"), "POST " + t + "users/7/favorites/albums", "albumIds=12", nullptr},
        {true, u"tidal_search_artists\\blue", row(12, ""), "POST " + t + "users/7/favorites/artists", "artistIds=12", nullptr},
        {true, u"tidal_search_albums\\blue\\Album 31", row(12, "12"), "POST " + t + "users/7/favorites/tracks", "trackIds=12", nullptr},
        {true, u"qobuz_collect_tracks", row(0, "77"), "GET " + q + "favorite/create", "track_ids=77", "add tracks to favorite fail"},
        {true, u"qobuz_home_albums", row(0, "alb7"), "GET " + q + "favorite/create", "album_ids=alb7", nullptr},
        {true, u"qobuz_home_artists", row(0, "5"), "GET " + q + "favorite/create", "artist_ids=5", nullptr},
        {true, u"qobuz_home_playlist", row(0, "77"), "GET " + q + "playlist/subscribe", "playlist_id=77", nullptr},
        {true, u"qobuz_search_tracks\\blue", row(0, "77"), "GET " + q + "favorite/create", "track_ids=77", nullptr},
        {false, u"tidal_collect_tracks", row(12, "12"), "DELETE " + t + "users/7/favorites/tracks/12", "", nullptr},
        {false, u"tidal_collect_albums", row(12, "12"), "DELETE " + t + "users/7/favorites/albums/12", "", nullptr},
        {false, u"tidal_collect_artists", row(12, ""), "DELETE " + t + "users/7/favorites/artists/12", "", nullptr},
        {false, u"qobuz_collect_tracks", row(0, "77"), "GET " + q + "favorite/delete", "track_ids=77", nullptr},
        {false, u"qobuz_collect_albums", row(0, "alb7"), "GET " + q + "favorite/delete", "album_ids=alb7", nullptr},
        {false, u"qobuz_collect_artists", row(0, "5"), "GET " + q + "favorite/delete", "artist_ids=5", nullptr},
        {false, u"qobuz_collect_playlist", row(3, "77", u"qlogin"), "GET " + q + "playlist/delete", "playlist_id=77", nullptr},
        {false, u"qobuz_collect_playlist", row(3, "77", u"someone"), "GET " + q + "playlist/unsubscribe", "playlist_id=77", nullptr},
    };
    for (const int status : {200, 500}) {
        stream_test::StreamFake fake(catalogue::edit_routes("12", "5a6b-77", status));
        ASSERT_TRUE(fake.ok());
        for (const rule& r : rules) {
            SCOPED_TRACE(r.request + " " + std::to_string(status));
            const size_t before = fake.requests().size();
            ::testing::internal::CaptureStdout();
            if (r.add) {
                EXPECT_EQ(qn_online_favourite_add(r.key, "vg_listview_tidal_item", &r.record), 0);
            } else {
                EXPECT_EQ(qn_online_favourite_remove(r.key, "vg_listview_tidal_item", &r.record), 0);
            }
            const std::string log = ::testing::internal::GetCapturedStdout();
            const std::vector<Request> sent = fake.requests();
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back().method + " " + sent.back().path, r.request);
            EXPECT_NE(decoded(sent.back().query + "&" + sent.back().body).find(r.carries), std::string::npos);
            const int32_t expected = r.add ? (status == 200 ? QN_MSG_ADD_SUCCESS : QN_MSG_ADD_FAIL)
                                           : (status == 200 ? QN_MSG_RM_SUCCESS : QN_MSG_RM_FAIL);
            EXPECT_EQ(messages(), std::vector<int32_t>{expected});
            if (r.fail_line) {
                EXPECT_EQ(log.find(r.fail_line) != std::string::npos, status != 200);
            }
            // Session ids and tokens go to the service only.
            EXPECT_EQ(log.find(stream_test::kSession), std::string::npos);
            EXPECT_EQ(log.find(stream_test::kQobuzToken), std::string::npos);
        }
    }
}

// Keys no rule knows, or of no streaming service, end without a request or a message; a search
// key of another kind adds nothing and counts as done.
TEST_F(OnlineEdits, KeysWithoutARuleSendNothing) {
    stream_test::StreamFake fake(catalogue::edit_routes("12", "5a6b-77"));
    const qn_media_record r = row(12, "12");
    for (const char16_t* key : {u"tidal_home", u"qobuz_collect", u"all", u"menu_tidal_collect_tracks"}) {
        qn_online_favourite_add(key, "vg_listview_tidal_item", &r);
        qn_online_favourite_remove(key, "vg_listview_tidal_item", &r);
    }
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(messages().empty());
    qn_online_favourite_add(u"tidal_search_videos\\blue", "vg_listview_tidal_item", &r);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_SUCCESS});
}

// A public Tidal playlist is only followed: it leaves the favourites. A private one is deleted
// with its ETag. A playlist the service does not find fails without a removal.
TEST_F(OnlineEdits, PublicPlaylistsAreUnfollowedPrivateOnesDeleted) {
    const std::string t = kTidalApi;
    const qn_media_record r = row(5, "5a6b-77");
    struct which {
        bool is_public;
        bool found;
        std::vector<std::string> requests;
        int32_t message;
    } const cases[] = {
        {true, true, {"GET " + t + "playlists/5a6b-77", "DELETE " + t + "users/7/favorites/playlists/5a6b-77"}, QN_MSG_RM_SUCCESS},
        {false, true, {"GET " + t + "playlists/5a6b-77", "DELETE " + t + "playlists/5a6b-77"}, QN_MSG_RM_SUCCESS},
        {false, false, {"GET " + t + "playlists/5a6b-77"}, QN_MSG_RM_FAIL},
    };
    for (const which& c : cases) {
        SCOPED_TRACE(c.requests.back());
        std::vector<Reply> routes = catalogue::edit_routes("12", "5a6b-77");
        if (c.found) routes.insert(routes.begin(), catalogue::tidal_playlist_reply("5a6b-77", c.is_public));
        stream_test::StreamFake fake(routes);
        qn_online_favourite_remove(u"tidal_collect_playlist", "vg_listview_tidal_item", &r);
        EXPECT_EQ(seen(fake), c.requests);
        EXPECT_EQ(messages(), std::vector<int32_t>{c.message});
        if (!c.is_public && c.found) {
            EXPECT_EQ(fake.requests().back().headers["If-None-Match"], "\"etag-7\"");
        }
    }
}

// An album of 250 tracks chosen into a playlist: asked with limits 100 and 250, its 250 ids go
// in one addition, joined without a trailing comma, after the playlist's own 3 tracks, with the
// playlist's ETag.
TEST_F(OnlineEdits, AnAlbumOf250TracksGoesIntoTheChosenPlaylistWhole) {
    const std::string t = kTidalApi;
    const qn_media_record album = row(31, "31");
    add_list("vg_listview_tidal_item##60", u"tidal_collect_playlist##tidal_home_albums", 0, &album);
    const auto track = [](int i) { return catalogue::tidal_track(i); };
    std::vector<Reply> routes = catalogue::edit_routes("12", "5a6b-77");
    routes.push_back(catalogue::tidal_playlist_reply("5a6b-77", false, 3));
    routes.push_back(route(t + "albums/31/tracks", catalogue::tidal_page(catalogue::many(100, track), 250), 200, "limit=100"));
    routes.push_back(route(t + "albums/31/tracks", catalogue::tidal_page(catalogue::many(250, track), 250), 200, "limit=250"));
    stream_test::StreamFake fake(routes);
    const qn_media_record target = row(0, "5a6b-77");
    hand("vg_listview_tidal_item##60");
    qn_online_favourite_add(u"tidal_collect_playlist##tidal_home_albums", "vg_listview_tidal_item##60", &target);
    const std::vector<Request> sent = fake.requests();
    ASSERT_EQ(seen(fake), (std::vector<std::string>{"GET " + t + "playlists/5a6b-77", "GET " + t + "albums/31/tracks",
                                                    "GET " + t + "albums/31/tracks", "POST " + t + "playlists/5a6b-77/items"}));
    EXPECT_NE(sent[1].query.find("limit=100"), std::string::npos);
    EXPECT_NE(sent[2].query.find("limit=250"), std::string::npos);
    std::string ids;
    for (int i = 1; i <= 250; ++i) ids += (i > 1 ? "," : "") + std::to_string(i);
    const std::string body = decoded(sent[3].body);
    EXPECT_NE(body.find("itemIds=" + ids + "&"), std::string::npos) << body.substr(0, 80);
    EXPECT_NE(body.find("toIndex=3"), std::string::npos);
    EXPECT_EQ(sent[3].headers.at("If-None-Match"), "\"etag-7\"");
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_SUCCESS});
}

// The chooser's other outcomes: a Qobuz playlist of another owner fails before any request; a
// Qobuz track goes into the user's own; a playlist without tracks is asked for but nothing is
// added; without the chooser the addition fails.
TEST_F(OnlineEdits, ChosenPlaylistsOwnersEmptySourcesAndAMissingChooser) {
    const std::string t = kTidalApi, q = kQobuzApi;
    const qn_media_record track = row(0, "77");
    const qn_media_record empty_list = row(9, "ee11-22");
    std::vector<Reply> routes = catalogue::edit_routes("12", "5a6b-77");
    routes.push_back(catalogue::tidal_playlist_reply("5a6b-77", false));
    routes.push_back(route(t + "playlists/ee11-22/items", catalogue::tidal_page({}, 0)));
    stream_test::StreamFake fake(routes);

    qn_listview* chooser = add_list("vg_listview_qobuz_item##60", u"qobuz_collect_playlist##qobuz_collect_tracks", 0, &track);
    hand("vg_listview_qobuz_item##60");
    const qn_media_record foreign = row(4, "12", u"someone");
    qn_online_favourite_add(u"qobuz_collect_playlist##qobuz_collect_tracks", "vg_listview_qobuz_item##60", &foreign);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_FAIL});
    const qn_media_record own = row(3, "12", u"qlogin");
    qn_online_favourite_add(u"qobuz_collect_playlist##qobuz_collect_tracks", "vg_listview_qobuz_item##60", &own);
    ASSERT_EQ(seen(fake), std::vector<std::string>{"GET " + q + "playlist/addTracks"});
    EXPECT_NE(fake.requests()[0].query.find("playlist_id=12&track_ids=77"), std::string::npos);
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_SUCCESS});

    // The row the chooser held when the edit was handed over is added, even when the chooser
    // closed before the worker got to it (the worker never reads the GUI's lists).
    hand("vg_listview_qobuz_item##60");
    qn_free(chooser->user_data);
    chooser->user_data = nullptr;
    qn_activity_remove_listview_entry(listview_test::fake_activity(), chooser);
    qn_online_favourite_add(u"qobuz_collect_playlist##qobuz_collect_tracks", "vg_listview_qobuz_item##60", &own);
    EXPECT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_SUCCESS});
    qn_activity_add_listview(listview_test::fake_activity(), chooser);

    qn_online_favourite_add(u"tidal_collect_playlist##tidal_collect_tracks", "vg_listview_tidal_item##60", &own);
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_FAIL});  // no Tidal chooser is open
    add_list("vg_listview_tidal_item##60", u"tidal_collect_playlist##tidal_collect_playlist", 0, &empty_list);
    hand("vg_listview_tidal_item##60");
    const qn_media_record target = row(0, "5a6b-77");
    qn_online_favourite_add(u"tidal_collect_playlist##tidal_collect_playlist", "vg_listview_tidal_item##60", &target);
    const std::vector<std::string> sent = seen(fake);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3], "GET " + t + "playlists/ee11-22/items");
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_ADD_FAIL});
}

// A track of a streaming playlist leaves that playlist: the playlist is the row selected in the
// list it was opened from (read from that list's table), the track the row selected in its own.
TEST_F(OnlineEdits, ATrackLeavesThePlaylistItWasShownIn) {
    const std::string t = kTidalApi;
    qn_media_record keyed{};
    std::u16string(u"tidal_collect_playlist").copy(keyed.path, 259);
    const int32_t table = qn_insert_record(26, nullptr, &keyed, 0);
    ASSERT_GT(table, 0);
    qn_list* rows = qn_list_create(4, int32_t(sizeof(qn_media_record)), 4);
    for (const char* uuid : {"0000-11", "5a6b-77"}) {
        const qn_media_record r = row(1, uuid);
        qn_list_append(rows, &r);
    }
    qn_insert_into_list_table(26, table, nullptr, rows);
    qn_list_destroy(rows);
    add_list("vg_listview_tidal_item", u"tidal_collect_playlist", 1);
    add_list("vg_listview_tidal_item##1", u"tidal_collect_playlist_tracks##List", 2);
    std::vector<Reply> routes = catalogue::edit_routes("12", "5a6b-77");
    routes.push_back(catalogue::tidal_playlist_reply("5a6b-77", false));
    routes.push_back(route(t + "playlists/5a6b-77/items/2", "", 200, "", "DELETE"));
    stream_test::StreamFake fake(routes);
    const qn_media_record track = row(12, "12");
    hand("vg_listview_tidal_item##1");
    qn_online_favourite_remove(u"tidal_collect_playlist_tracks##List", "vg_listview_tidal_item##1", &track);
    EXPECT_EQ(seen(fake), (std::vector<std::string>{"GET " + t + "playlists/5a6b-77",
                                                    "DELETE " + t + "playlists/5a6b-77/items/2"}));
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_RM_SUCCESS});
    // Without the list it was opened from, nothing is asked.
    hand("vg_listview_qobuz_item##1");
    qn_online_favourite_remove(u"tidal_collect_playlist_tracks##List", "vg_listview_qobuz_item##1", &track);
    EXPECT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_RM_FAIL});
}

// A Qobuz track leaves its playlist by the entry's playlist-track id (kept in ck_id from the
// playlist's track list), not by the track id; a row without one sends nothing.
TEST_F(OnlineEdits, AQobuzTrackLeavesItsPlaylistByItsEntryId) {
    const std::string q = kQobuzApi;
    qn_media_record keyed{};
    std::u16string(u"qobuz_collect_playlist").copy(keyed.path, 259);
    const int32_t table = qn_insert_record(26, nullptr, &keyed, 0);
    ASSERT_GT(table, 0);
    qn_list* rows = qn_list_create(4, int32_t(sizeof(qn_media_record)), 4);
    const qn_media_record playlist = row(3, "4411", u"qlogin");
    qn_list_append(rows, &playlist);
    qn_insert_into_list_table(26, table, nullptr, rows);
    qn_list_destroy(rows);
    add_list("vg_listview_qobuz_item", u"qobuz_collect_playlist", 0);
    add_list("vg_listview_qobuz_item##1", u"qobuz_collect_playlist_tracks##List", 0);
    stream_test::StreamFake fake(catalogue::edit_routes("12", "5a6b-77"));
    qn_media_record track = row(0, "77");
    track.ck_id = 9;
    hand("vg_listview_qobuz_item##1");
    qn_online_favourite_remove(u"qobuz_collect_playlist_tracks##List", "vg_listview_qobuz_item##1", &track);
    ASSERT_EQ(seen(fake), std::vector<std::string>{"GET " + q + "playlist/deleteTracks"});
    EXPECT_NE(fake.requests()[0].query.find("playlist_id=4411&playlist_track_ids=9"), std::string::npos)
        << fake.requests()[0].query;
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_RM_SUCCESS});
    track.ck_id = 0;
    qn_online_favourite_remove(u"qobuz_collect_playlist_tracks##List", "vg_listview_qobuz_item##1", &track);
    EXPECT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(messages(), std::vector<int32_t>{QN_MSG_RM_FAIL});
}

// The id text: tracks joined by commas without a trailing one; an item that is not a track is
// logged and skipped; the room bounds what is taken.
TEST(OnlineTrackIds, TracksJoinedOthersSkipped) {
    auto parse = [](const std::string& text) {
        return std::unique_ptr<cJSON, decltype(&cJSON_Delete)>(cJSON_Parse(text.c_str()), cJSON_Delete);
    };
    auto tracks = parse("[" + catalogue::tidal_track(4) + "," + catalogue::tidal_track(9) + "]");
    auto albums = parse("[" + catalogue::tidal_album(31) + "]");
    obj_list* items = tidal_json_object_list(&tidal_track_class, tracks.get());
    obj_list* others = tidal_json_object_list(&tidal_album_class, albums.get());
    ASSERT_TRUE(items && others);
    items->insert_at(items, 1, others->take(others, 0));
    std::string ids;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_online_append_track_ids(qn_online_tidal_pages, items, 10, &ids), 2);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Wrong track!"), std::string::npos);
    EXPECT_EQ(ids, "4,9");
    ids.clear();
    EXPECT_EQ(qn_online_append_track_ids(qn_online_tidal_pages, items, 1, &ids), 1);
    EXPECT_EQ(ids, "4");
    obj_delete(items);
    obj_delete(others);
}

}  // namespace
