// Streaming list loading against the fake catalogue: which request each list name makes and
// which rows it stores (both services, first match wins), the row content that has rules of
// its own, batches, two-pass totals, paging limits, the stored-table shortcut, superseded
// requests, quiet searches and the start-up drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qobuz/lists_private.h"
#include "app/qobuz/qobuz.h"
#include "app/tidal_search/tidal_search.h"
#include "musicdb/musicdb.h"
#include "online/msg/msg.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/system_record.h"
#include "lists/listview/loaders.h"
#include "quarn/system/messager.h"
#include "tests/app/qobuz/catalogue_fixture.h"
#include "tests/listview/listview_fixture.h"

namespace {

using catalogue::kQobuz;
using catalogue::kTidal;

// Runs the list loaders directly on the test's thread. The list view lv_ and the worker record
// worker_ come from the base fixture; a test calls serve() first, then load(), and looks at the
// results through asked(), rows(), posted(), total_ and type_.
class StreamingLists : public listview_test::ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        open();
        // The system record is in place before the GUI queue is created, and TearDown takes the
        // two away in the opposite order.
        qn_system_set(&system_);
        ASSERT_NE(qn_gui_queue_create(), nullptr);
        qn_tidal_item_listview_install();
        // An empty request queue: nothing newer waits for any key.
        worker_.requests = qn_list_create(2, int32_t(sizeof(qn_listblock_req)), 2);
    }
    // Also runs when SetUp stopped at a failed assertion, hence the check on the request queue.
    // The pointer is cleared after the queue is destroyed so that the base TearDown does not meet
    // a dangling one.
    void TearDown() override {
        fake_.reset();
        qn_tidal_logout();
        qn_qobuz_logout();
        qn_tidal_set_list_client(nullptr);
        if (worker_.requests) qn_list_destroy(worker_.requests);
        worker_.requests = nullptr;
        qn_gui_queue_destroy();
        qn_system_set(nullptr);
        ListView::TearDown();
    }
    // Has to run before load() or asked(), since both need the fake server or the logins made
    // here. A failed assertion leaves only this function, not the test that called it.
    void serve(std::vector<stream_test::Reply> extra = {}) {
        auto routes = catalogue::base_routes();
        // Routes given by a test come first: the first fitting route answers.
        extra.insert(extra.end(), routes.begin(), routes.end());
        // Both logins go to this server, so it must be up before them.
        fake_ = std::make_unique<stream_test::StreamFake>(extra);
        ASSERT_TRUE(fake_->ok());
        ASSERT_EQ(qn_tidal_login("ann", "pw", nullptr), 0);
        ASSERT_EQ(qn_qobuz_login("ann", "pw", nullptr), 0);
        // The logins made requests of their own; starting the mark after them keeps them out of
        // the first asked().
        seen_ = fake_->requests().size();
    }
    // Loads a list name as its list thread would, with the item key and id a tap leaves.
    int32_t load(std::u16string_view key, const char* item = "", int32_t id = 0) {
        // The name's prefix picks the service: everything that does not begin with "qobuz_" goes
        // to the Tidal loader.
        const bool qobuz = key.substr(0, 6) == u"qobuz_";
        std::strcpy(lv_->name, qobuz ? "vg_listview_qobuz_item" : "vg_listview_tidal_item");
        copy_key(lv_->key, key);
        // Text ids such as "alb7" or a playlist's uuid travel as the path, numeric ones such as 31
        // as the parameter. Both are set on every load, so the defaults wipe what an earlier load
        // left behind.
        qn_list_thread_set_path(&worker_, item);
        qn_list_thread_set_param(&worker_, id);
        qn_listblock_req r = request(0, 10, 48, 0);
        const int32_t result = qobuz ? qn_qobuz_list_load(&worker_, &r) : qn_tidal_list_fetch(&worker_, &r);
        // The request is local to this function, so what the loader wrote into it is kept here for
        // the test to check.
        total_ = r.total;
        type_ = r.type;
        return result;
    }
    // The requests the server saw since the last call, as "path?query".
    std::vector<std::string> asked() {
        // Reads from the mark to the end and then moves the mark. A call whose result is dropped
        // therefore just discards the requests made so far.
        std::vector<std::string> out;
        const auto all = fake_->requests();
        for (size_t i = seen_; i < all.size(); ++i) out.push_back(all[i].path + "?" + all[i].query);
        seen_ = all.size();
        return out;
    }
    // Reads the whole stored table back. A name with no table or no rows gives an empty vector, as
    // the select is skipped for a count of zero or less.
    std::vector<qn_media_record> rows(std::u16string_view key) {
        // A string view need not end in a terminator, and the database calls take a terminated
        // string.
        std::u16string k(key);
        std::vector<qn_media_record> out;
        const int32_t n = qn_get_table_record_count(k.c_str());
        qn_list* list = qn_list_create(8, int32_t(sizeof(qn_media_record)), 8);
        if (n > 0) qn_select_music_db(list, 0, n, QN_SELECT_APPEND, k.c_str());
        for (int32_t i = 0; i < qn_list_get_count(list); ++i)
            out.push_back(*static_cast<qn_media_record*>(qn_list_get(list, i)));
        // The records were copied out by value, so the list can go before the result is returned.
        qn_list_destroy(list);
        return out;
    }
    // Empties the GUI queue and returns the codes in order, stopping at a failed read or at a code
    // of 0. Called for its effect alone, it clears older messages before a step is watched.
    std::vector<int32_t> posted() {
        std::vector<int32_t> out;
        qn_gui_msg m{};
        while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code != 0) out.push_back(m.code);
        return out;
    }

    qn_system system_{};
    std::unique_ptr<stream_test::StreamFake> fake_;
    // Index of the first server request that asked() has not reported yet.
    size_t seen_ = 0;
    // The total and the request type as the last load() left them in its request.
    int32_t total_ = 0, type_ = 0;
};

std::string utf8(const char16_t* text) {
    char out[600] = {};
    qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// Every list name in first-match order: the request the server saw and the kind of rows kept
// (told by the stored titles, which each kind's catalogue entries begin with).
TEST_F(StreamingLists, NamesChooseRequestsAndRowKinds) {
    serve();
    struct row {
        const char16_t* name;
        const char* item;
        int32_t id;
        std::vector<std::string> requests;  // path and a text its query holds
        const char* kind;                   // the stored titles' first word, "" for none
    };
    // The service prefixes shorten the table; the rest of each entry is the path below them.
    const std::string q = kQobuz, t = kTidal;
    // Several names contain the fragments of more than one rule, so the order of matching shows in
    // the results. "qobuz_home_albums_tracks##Album 1" gives tracks, while
    // "qobuz_collect_playlist##_tracks" has "_tracks" only after the "##" and still gives
    // playlists. No name appears twice: a list that is already stored would be answered without a
    // request.
    const row kRows[] = {
        {u"qobuz_collect_playlist", "", 0,
         {q + "favorite/getUserFavorites?type=playlists", q + "playlist/getUserPlaylists?"},
         "Playlist"},
        {u"qobuz_collect_playlist_tracks##Mine", "71", 0, {q + "playlist/get?playlist_id=71"}, "Track"},
        {u"qobuz_collect_playlist##_tracks", "", 0, {q + "playlist/getUserPlaylists?"}, "Playlist"},
        {u"qobuz_home_artists", "", 0, {q + "catalog/getFeatured?type=artists"}, "Artist"},
        {u"qobuz_home_albums", "", 0, {q + "album/getFeatured?type=new-releases"}, "Album"},
        {u"qobuz_home_playlist", "", 0,
         {q + "playlist/getFeatured?offset=0&limit=100", q + "playlist/getFeatured?offset=100&limit=100"},
         "Playlist"},
        {u"qobuz_home_albums_tracks##Album 1", "alb7", 0, {q + "album/get?album_id=alb7"}, "Track"},
        {u"qobuz_home_artist_albums_tracks##Album 2", "alb8", 0, {q + "album/get?album_id=alb8"},
         "Track"},
        {u"qobuz_home_artist_albums##Artist 1", "55", 0, {q + "artist/get?artist_id=55"}, "Album"},
        {u"qobuz_home_playlist_tracks##Playlist 1", "9", 0, {q + "playlist/get?playlist_id=9"}, "Track"},
        {u"qobuz_collect_tracks", "", 0, {q + "favorite/getUserFavorites?type=tracks"}, "Track"},
        {u"qobuz_collect_albums", "", 0, {q + "favorite/getUserFavorites?type=albums"}, "Album"},
        {u"qobuz_collect_artists", "", 0, {q + "favorite/getUserFavorites?type=artists"}, "Artist"},
        {u"qobuz_search_albums\\blue", "", 0, {q + "album/search?query=blue"}, "Album"},
        {u"qobuz_search_albums\\blue\\Album 1", "alb7", 0, {q + "album/get?album_id=alb7"}, "Track"},
        {u"qobuz_search_tracks", "", 0, {}, ""},
        {u"qobuz_unknown", "", 0, {}, ""},
        {u"tidal_collect_playlist", "", 0,
         {t + "users/7/favorites/playlists?limit=999", t + "users/7/playlists?limit=999"}, "Playlist"},
        {u"tidal_collect_playlist_tracks##Mine", "1234abcd-5678-90ef", 0,
         {t + "playlists/1234abcd-5678-90ef/items?limit=100"}, "Track"},
        {u"tidal_collect_playlist##_tracks", "", 0, {t + "users/7/playlists?"}, "Playlist"},
        {u"tidal_home_tracks", "", 0, {t + "featured/new/tracks?limit=999"}, "Track"},
        {u"tidal_home_albums", "", 0, {t + "featured/new/albums?"}, "Album"},
        {u"tidal_home_playlist", "", 0, {t + "featured/new/playlists?"}, "Playlist"},
        {u"tidal_home_albums_tracks##Album 31", "", 31, {t + "albums/31/tracks?limit=999"}, "Track"},
        {u"tidal_collect_artist_albums##Artist 41", "", 41, {t + "artists/41/albums?"}, "Album"},
        {u"tidal_collect_artist_albums_tracks##Album 31", "", 31, {t + "albums/31/tracks?"}, "Track"},
        {u"tidal_home_playlist_tracks##Mine", "1234abcd-5678-90ef", 0,
         {t + "playlists/1234abcd-5678-90ef/items?"}, "Track"},
        {u"tidal_collect_tracks", "", 0, {t + "users/7/favorites/tracks?"}, "Track"},
        {u"tidal_collect_albums", "", 0, {t + "users/7/favorites/albums?"}, "Album"},
        {u"tidal_collect_artists", "", 0, {t + "users/7/favorites/artists?"}, "Artist"},
        {u"tidal_search_albums\\blue", "", 0, {t + "search?query=blue"}, "Album"},
        {u"tidal_search_artists\\blue\\Artist 41", "", 41, {t + "artists/41/toptracks?limit=300"},
         "Track"},
    };
    // The result of load() is not checked here, since some of these names are meant to fetch
    // nothing; the requests and the stored rows tell the outcome.
    for (const row& r : kRows) {
        SCOPED_TRACE(utf8(r.name));
        load(r.name, r.item, r.id);
        const auto got = asked();
        // An exact count also catches surplus requests, and it keeps the index into the expected
        // list within range below.
        ASSERT_EQ(got.size(), r.requests.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string& want = r.requests[i];
            // The part before the "?" must match in full, while the part after it need only occur
            // somewhere in what was asked. For "playlist/getUserPlaylists?" that part is empty and
            // is found in any request, so only the path is tested.
            const auto cut = want.find('?');
            EXPECT_EQ(got[i].substr(0, got[i].find('?')), want.substr(0, cut)) << got[i];
            EXPECT_NE(got[i].find(want.substr(cut + 1)), std::string::npos) << got[i];
        }
        const auto stored = rows(r.name);
        // An empty kind stands for a name that no rule serves: it must leave no rows.
        if (r.kind[0] == 0) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_FALSE(stored.empty());
        // rfind with position 0 tests for a prefix, so a single row of another kind fails the
        // test.
        for (const qn_media_record& s : stored) EXPECT_EQ(utf8(s.name).rfind(r.kind, 0), 0u) << utf8(s.name);
    }
}

TEST_F(StreamingLists, TidalRowsFollowTheirRules) {
    serve();
    // Tracks: one not streamable is left out; HI_RES is quality 3 with the MQA flag.
    ASSERT_EQ(load(u"tidal_home_tracks"), 0);
    const auto tracks = rows(u"tidal_home_tracks");
    ASSERT_EQ(tracks.size(), 2u);
    // The total counts the rows kept, without the track that was left out.
    EXPECT_EQ(total_, 2);
    // A track's path is its id as text.
    EXPECT_EQ(utf8(tracks[0].path), "1");
    // Each artist's name is followed by a comma, the last one included.
    EXPECT_EQ(utf8(tracks[0].artist), "Ann,Bo,");
    EXPECT_EQ(tracks[0].end_time, 200000);
    EXPECT_EQ(tracks[0].quality, 2);
    EXPECT_EQ(tracks[0].cue_id, -1);
    EXPECT_STREQ(tracks[0].album_pic_path, "cover-31");
    EXPECT_EQ(tracks[1].quality, 3);
    EXPECT_EQ(tracks[1].mqa, 1);

    // USER playlists take the first (at most eight) digits of their uuid as id; the path keeps
    // the uuid as single-byte text.
    ASSERT_EQ(load(u"tidal_collect_playlist"), 0);
    const auto lists = rows(u"tidal_collect_playlist");
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(total_, 4);
    EXPECT_EQ(lists[0].id, 99);  // an editorial playlist keeps its creator's id
    // For "1234abcd-5678-90ef" the letters and dashes are passed over: 1234 and 5678 join to
    // 12345678, and the count of eight is reached before the 90.
    EXPECT_EQ(lists[1].id, 12345678);
    // The path field is declared as UTF-16 but holds single bytes here, so it has to be read
    // through a cast; utf8() would garble it.
    EXPECT_STREQ(reinterpret_cast<const char*>(lists[1].path), "1234abcd-5678-90ef");
    // A uuid with fewer than eight digits gives a shorter number, and one with none gives 0.
    EXPECT_EQ(lists[2].id, 12);
    EXPECT_EQ(lists[3].id, 0);
}

TEST_F(StreamingLists, QobuzRowsFollowTheirRules) {
    serve();
    // Album rows of a search are numbered by position; the album id goes in the path.
    ASSERT_EQ(load(u"qobuz_search_albums\\blue"), 0);
    const auto albums = rows(u"qobuz_search_albums\\blue");
    ASSERT_EQ(albums.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Positions count from 0 while the catalogue's ids count from 1: row 0 holds "alb1".
        EXPECT_EQ(albums[i].id, i);
        EXPECT_EQ(utf8(albums[i].path), "alb" + std::to_string(i + 1));
    }
    // Track rows leave their information row.
    ASSERT_EQ(load(u"qobuz_search_albums\\blue\\Album 1", "alb7"), 0);
    const auto tracks = rows(u"qobuz_search_albums\\blue\\Album 1");
    ASSERT_EQ(tracks.size(), 6u);
    EXPECT_EQ(tracks[0].sample_rate, 96);
    EXPECT_EQ(tracks[0].bit_rate, 24);
    EXPECT_STREQ(tracks[0].album_pic_path, "l.jpg");
    qn_info_record info{};
    // The id set beforehand names the information row to read, here that of track 1.
    info.id = 1;
    qn_select_music_db(&info, 0, 1, QN_SELECT_RECORD, u"info_table");
    EXPECT_STREQ(info.artists, "Dee, MainArtist");
    EXPECT_STREQ(info.album_id, "alb7");
    EXPECT_EQ(info.released_at, 1500000000);
    // The strings filled in by the select belong to the caller and are freed one by one.
    qn_free(info.artists);
    qn_free(info.album_id);
    qn_free(info.album_description);
}

TEST_F(StreamingLists, TwoPassesAddUpAndNoneIsEmpty) {
    serve();
    // 3 favourite playlists and 2 own ones.
    EXPECT_EQ(load(u"qobuz_collect_playlist"), 0);
    // The second pass has to add to the first one's total: 3 + 2 = 5. The view's row count must
    // show the sum too, not just the last pass.
    EXPECT_EQ(total_, 5);
    EXPECT_EQ(lv_->touch->row_count, 5);
    // A home playlist list of 100 then 37.
    EXPECT_EQ(load(u"qobuz_home_playlist"), 0);
    EXPECT_EQ(total_, 137);
    // Both passes write to one table, so the number of stored rows equals the total of 100 + 37.
    EXPECT_EQ(rows(u"qobuz_home_playlist").size(), 137u);
}

TEST_F(StreamingLists, EmptyCollectionIsNoSong) {
    using catalogue::route;
    // Both passes must come back empty, as rows from either one would make the list valid.
    serve({route(kQobuz + "favorite/getUserFavorites", catalogue::qobuz_all(0)),
           route(kQobuz + "playlist/getUserPlaylists", catalogue::qobuz_all(0))});
    EXPECT_EQ(load(u"qobuz_collect_playlist"), -5);
    // No table may stay registered under the name, because a later load could take it for a stored
    // list.
    EXPECT_EQ(qn_get_table_id_by_path(u"qobuz_collect_playlist"), -1);
}

TEST_F(StreamingLists, LargeTotalsAreAskedForWhole) {
    using catalogue::route;
    // The two totals lie on either side of the limit: 1000 leads to a second request for the whole
    // list, 999 does not. Both routes share a path and are told apart by the text in their query.
    serve({route(kQobuz + "favorite/getUserFavorites", catalogue::qobuz_all(3, 1000), 200, "type=tracks"),
           route(kQobuz + "favorite/getUserFavorites", catalogue::qobuz_all(3, 999), 200, "type=albums")});
    EXPECT_EQ(load(u"qobuz_collect_tracks"), 0);
    // Paging goes out as header lines: none at first, then the whole list.
    const auto all = fake_->requests();
    // asked() has not been called since the load, so seen_ still marks the point before it and the
    // two new requests sit at seen_ and seen_ + 1.
    ASSERT_EQ(all.size(), seen_ + 2);
    EXPECT_EQ(all[seen_].headers.count("limit"), 0u);
    EXPECT_EQ(all[seen_ + 1].headers.at("limit"), "1000");
    EXPECT_EQ(all[seen_ + 1].headers.at("offset"), "0");
    // Moves the mark past those two requests, so that the albums are counted alone.
    asked();
    EXPECT_EQ(load(u"qobuz_collect_albums"), 0);
    EXPECT_EQ(asked().size(), 1u);
}

TEST_F(StreamingLists, StoredListIsOnlyCountedAgain) {
    serve();
    ASSERT_EQ(load(u"tidal_collect_albums"), 0);
    ASSERT_EQ(load(u"qobuz_collect_albums"), 0);
    // Discards the requests of the first loads; whatever is seen after this would come from the
    // repeated ones.
    asked();
    // Cleared so that the 3 found below can only have been set by the repeated load.
    lv_->touch->row_count = 0;
    EXPECT_EQ(load(u"qobuz_collect_albums"), 0);
    EXPECT_EQ(total_, 3);
    EXPECT_EQ(lv_->touch->row_count, 3);
    EXPECT_EQ(load(u"tidal_collect_albums"), 0);
    EXPECT_EQ(total_, 2);
    EXPECT_TRUE(asked().empty());
}

TEST_F(StreamingLists, SupersededRequestStoresNothing) {
    serve();
    // A newer request for the same key is waiting in the worker's queue, which makes the load
    // below out of date before it starts.
    qn_listblock_req newer{};
    newer.type = QN_LISTBLOCK_QUIET;
    copy_key(newer.key, u"qobuz_collect_tracks");
    qn_list_append(worker_.requests, &newer);
    EXPECT_EQ(load(u"qobuz_collect_tracks"), -2);
    // The load's own request has taken over the quiet type of the one that replaced it.
    EXPECT_EQ(type_, QN_LISTBLOCK_QUIET);
    EXPECT_EQ(qn_get_table_record_count(u"qobuz_collect_tracks"), 0);
}

TEST_F(StreamingLists, FailedSearchAnswersZeroAndPostsNothing) {
    serve();
    // Clears what came before, so that the empty queue below speaks for the search alone.
    posted();
    // The search is asked for once and fails with status 500, yet the load answers 0; the failure
    // can be read only from fetch_status.
    EXPECT_EQ(load(u"qobuz_search_tracks\\nothing"), 0);
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_EQ(worker_.fetch_status, 500);
    EXPECT_TRUE(posted().empty());
    // Logged out, nothing is asked and nothing fetched.
    qn_qobuz_logout();
    // Drops anything asked up to the logout, leaving just the two loads below to be judged.
    asked();
    // The two lists report it differently: -3 for the tracks, and -5, the code an empty collection
    // also gives, for the playlists.
    EXPECT_EQ(load(u"qobuz_collect_tracks"), -3);
    EXPECT_EQ(load(u"qobuz_home_playlist"), -5);
    EXPECT_TRUE(asked().empty());
}

TEST_F(StreamingLists, AlbumsAreStoredInBatches) {
    std::vector<int32_t> sizes;
    {
        // The inner scope ends the batch's life before the table and the sizes are checked.
        row_batch batch(u"tidal_home_albums", false);
        // Notes the size of each batch as it is written.
        batch.observe(&sizes);
        qn_media_record row{};
        for (int32_t i = 0; i < 600; ++i) {
            row.id = i;
            batch.add(row);
        }
        // Writes the rows that did not fill a batch; without it the last 87 would be missing.
        batch.finish();
        EXPECT_EQ(batch.built(), 600);
    }
    // The first batch holds one row more than the next: 257 + 256 + 87 = 600.
    EXPECT_EQ(sizes, (std::vector<int32_t>{257, 256, 87}));
    EXPECT_EQ(qn_get_table_record_count(u"tidal_home_albums"), 600);
}

TEST_F(StreamingLists, StartUpDropLeavesNoStreamingTable) {
    // Two names of each service, a search among them, and one local name that must survive, to
    // catch a drop that takes too much.
    for (const char16_t* key : {u"tidal_home_tracks", u"tidal_search_tracks\\x", u"qobuz_collect_albums",
                                u"qobuz_home_playlist", u"local_kept"}) {
        qn_media_record r{};
        // The list's name goes in as the record's path; the zeroed record ends the text, since
        // copy() does not.
        std::u16string(key).copy(r.path, 259);
        ASSERT_GE(qn_insert_record(26, nullptr, &r, 0), 0);
    }
    qn_tidal_drop_list_tables(u"tidal");
    qn_qobuz_drop_list_tables(u"qobuz");
    // A null prefix has to be accepted and must drop nothing more: "local_kept" is still looked
    // for afterwards.
    qn_tidal_drop_list_tables(nullptr);
    for (const char16_t* key : {u"tidal_home_tracks", u"tidal_search_tracks\\x", u"qobuz_collect_albums",
                                u"qobuz_home_playlist"})
        EXPECT_EQ(qn_get_table_id_by_path(key), -1) << utf8(key);
    EXPECT_NE(qn_get_table_id_by_path(u"local_kept"), -1);
}

TEST_F(StreamingLists, RowKindsOfNamesAndUuidNumbers) {
    // The flag is true for Qobuz and false for Tidal. The same "home_artists" name gives artists
    // for the one and no rows for the other.
    EXPECT_EQ(streaming_row_kind(u"qobuz_home_artists", true), ROWS_ARTISTS);
    EXPECT_EQ(streaming_row_kind(u"tidal_home_artists", false), ROWS_NONE);
    EXPECT_EQ(streaming_row_kind(u"tidal_collect_playlist##_tracks", false), ROWS_PLAYLISTS);
    // The second backslash part means that a result was opened, so the rows are tracks and no
    // longer playlists.
    EXPECT_EQ(streaming_row_kind(u"tidal_search_playlist\\a\\b", false), ROWS_TRACKS);
    // Eleven digits are cut after the eighth.
    EXPECT_EQ(streaming_uuid_number("12345678901"), 12345678);
    // Digits are gathered across the letters between them, so 1 and 2 make 12.
    EXPECT_EQ(streaming_uuid_number("x1y2"), 12);
    EXPECT_EQ(streaming_uuid_number("none"), 0);
}

}  // namespace
