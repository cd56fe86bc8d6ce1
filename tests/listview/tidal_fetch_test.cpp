// The Tidal list fetch over a fake client that records each request: stored lists ask nothing,
// large totals are asked again (within our bound), playlists come in pages of 100, failed
// searches stay quiet and empty home lists give -5.
#include <string>
#include <vector>

#include "online/model/model.h"
#include "online/value/value.h"
#include "tests/listview/listview_fixture.h"

namespace {

using listview_test::ListView;

// Runs the list fetch against a table of fake client callbacks that log each request in g_asked
// and answer with a page sized from g_total, while the store callback logs item counts in
// g_stored. The fixture clears both logs and installs the table before each test, then takes it
// out again afterwards. A test sets g_total, calls fetch with a key, and compares the returned
// code with the two logs. The fixture does not reset g_total, so a test whose result depends on
// the total sets it before fetching.
struct fake_list {
    // This must stay the first member: reply hands out the address of list, and the release
    // callback casts that address back to fake_list to delete the whole object.
    tidal_paged_list list{};
    obj_list items{};
};

struct asked {
    std::string what;
    int32_t limit, offset;
};

std::vector<asked> g_asked;
std::vector<int32_t> g_stored;  // item counts handed to the store
int32_t g_total = 0;            // what the fake service holds

// The page holds what is left after offset, capped at limit and held at zero past the end. With
// g_total 250 and limit 100, offset 200 gives 50 items and offset 300 gives none, while the
// reported total stays 250. The caller owns the reply until it goes to the release callback.
tidal_paged_list* reply(int32_t limit, int32_t offset) {
    auto* f = new fake_list;
    f->list.totalNumberOfItems = g_total;
    f->list.items = &f->items;
    const int32_t left = std::max(0, g_total - offset);
    f->items.count = uint32_t(std::min(limit, left));
    return &f->list;
}

const qn_tidal_list_client kFake = {
    .promoted =
        [](int32_t what, const char*, const char*, const char*, int32_t limit, int32_t offset,
           int32_t* status) {
            // The list number becomes part of the text, so a test can tell which list was asked
            // for, as in "promoted1" or "user0".
            g_asked.push_back({"promoted" + std::to_string(what), limit, offset});
            *status = 200;
            return reply(limit, offset);
        },
    .user_list =
        [](int32_t what, const char*, int32_t, const char*, int32_t limit, int32_t offset,
           int32_t* status) {
            g_asked.push_back({"user" + std::to_string(what), limit, offset});
            *status = 200;
            return reply(limit, offset);
        },
    .album_tracks = nullptr,
    .artist_albums = nullptr,
    .artist_top_tracks = nullptr,
    .playlist_tracks =
        [](const char*, const char*, const char* uuid, int32_t limit, int32_t offset,
           int32_t* status) {
            g_asked.push_back({std::string("playlist ") + uuid, limit, offset});
            *status = 200;
            return reply(limit, offset);
        },
    .search = [](const char*, const char*, const char* type, const char* query, int32_t limit,
                 int32_t offset, int32_t* status) -> tidal_search_result* {
        // The request is logged before the failure is returned, so a test can still check the type
        // and query of a search that yields nothing.
        g_asked.push_back({std::string("search ") + type + " " + query, limit, offset});
        *status = 500;
        return nullptr;
    },
    .session =
        [](char* id, int32_t* user) {
            std::strcpy(id, "session");
            *user = 7;
            return 1;
        },
    .item_list_load =
        [](qn_list_thread*, tidal_paged_list* list, qn_listblock_req* r, const char16_t*) {
            // Only the count is read, which is why the fake items carry no row data.
            const int32_t n = int32_t(list->items->count);
            g_stored.push_back(n);
            r->total = list->totalNumberOfItems;
            return n;
        },
    .drop_list_tables = nullptr,
    .release = [](void* object) { delete reinterpret_cast<fake_list*>(object); },
};

class TidalFetch : public ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        open();
        g_asked.clear();
        g_stored.clear();
        qn_tidal_set_list_client(&kFake);
        std::strcpy(lv_->name, "vg_listview_tidal_item");
    }
    void TearDown() override {
        // kFake is taken out before the base teardown, so nothing after this test reaches the fake
        // through the installed pointer.
        qn_tidal_set_list_client(nullptr);
        std::strcpy(lv_->name, "vg_listview_tidal_item");
        ListView::TearDown();
    }
    // Calls the fetch directly with worker_, so both logs are complete when it returns and its
    // code goes straight to the test.
    int32_t fetch(std::u16string_view key) {
        copy_key(lv_->key, key);
        qn_listblock_req r = request(0, 10, 48, 0);
        return qn_tidal_list_fetch(&worker_, &r);
    }
};

TEST_F(TidalFetch, AStoredListAsksNothing) {
    const int32_t n = create_list_table();
    ASSERT_GT(n, 0);
    // Registering a table under the key is what makes the list count as stored; the fetch then
    // returns 0 without a request.
    ASSERT_EQ(qn_register_list(n, u"tidal_home_tracks", 0, 0), 0);
    EXPECT_EQ(fetch(u"tidal_home_tracks"), 0);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(TidalFetch, LargeTotalsAreAskedAgainWithinTheBound) {
    g_total = 1500;
    EXPECT_EQ(fetch(u"tidal_collect_tracks"), 0);
    ASSERT_EQ(g_asked.size(), 2u);
    // The first request asks for 999 items. The reply reports 1500, which is more than that, so
    // the same list is asked again with the total as its limit.
    EXPECT_EQ(g_asked[0].limit, 999);
    EXPECT_EQ(g_asked[1].what, "user0");
    EXPECT_EQ(g_asked[1].limit, 1500);
    EXPECT_EQ(lv_->row_total, 1500);
    EXPECT_EQ(lv_->touch->row_count, 1500);

    g_asked.clear();
    g_total = 2000000;  // a service total never sizes a request beyond our bound
    EXPECT_EQ(fetch(u"tidal_home_albums"), 0);
    ASSERT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(g_asked[1].what, "promoted1");
    EXPECT_EQ(g_asked[1].limit, QN_TIDAL_FETCH_MAX);
}

TEST_F(TidalFetch, PlaylistTracksComeInPagesOfAHundred) {
    g_total = 250;
    // The uuid in the requests comes from the path set on the worker, not from the key.
    qn_list_thread_set_path(&worker_, "uuid-1");
    EXPECT_EQ(fetch(u"tidal_home_playlist_tracks##3"), 0);
    // 250 tracks need offsets 0, 100 and 200; the last reply holds only 50, though its request
    // still asks for 100.
    ASSERT_EQ(g_asked.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_asked[i].what, "playlist uuid-1");
        EXPECT_EQ(g_asked[i].limit, 100);
        EXPECT_EQ(g_asked[i].offset, 100 * i);
    }
    // Two pages stored at once, the last by the fetch itself.
    EXPECT_EQ(g_stored, (std::vector<int32_t>{100, 100, 50}));
}

TEST_F(TidalFetch, FailedSearchIsQuietAndEmptyHomeListGivesNoSong) {
    // The text after the backslash becomes the query and "tracks" becomes the type TRACKS. The
    // client answers 500 with a null result, yet the fetch returns 0 and does not ask a second
    // time.
    EXPECT_EQ(fetch(u"tidal_search_tracks\\blue moon"), 0);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].what, "search TRACKS blue moon");
    EXPECT_EQ(g_asked[0].limit, 300);

    g_total = 0;
    EXPECT_EQ(fetch(u"tidal_home_tracks"), -5);
    // The code is kept on the worker as well as returned, and neither the failed search nor the
    // empty list reaches the store.
    EXPECT_EQ(worker_.fetch_status, -5);
    EXPECT_TRUE(g_stored.empty());
}

}  // namespace
