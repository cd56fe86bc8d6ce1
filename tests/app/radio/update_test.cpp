// The station-list update against the loopback server: the request the service receives, no
// download for an unchanged list, a changed list downloaded, verified and rebuilt with the
// favourites kept, and replies that must leave the catalogue alone. The reply is sent in small
// chunks, so its keys arrive split between received blocks.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/radio/radio.h"
#include "online/config/config.h"
#include "online/download/download.h"
#include "online/md5/md5.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/http_test_server.h"

namespace {

constexpr const char* kDb = "..\\..\\data\\res\\radio.db";
const std::string kProvinces = "Beijing x d_beijing\n";
const std::string kOldList = "bj,Old One,http://b.invalid/old\n";
const std::string kNewList = "bj,New One,http://b.invalid/1\nbj,New Two,http://b.invalid/2\n";

// The buffer holds 32 digits and the terminator. The text is passed as a C string, so a zero byte
// would end it early; the lists used here have none.
std::string md5_of(const std::string& text) {
    char hex[33];
    md5_string_hex(text.c_str(), hex);
    return hex;
}

// Returns the station names in the order the select gives them, copied before the list is
// destroyed.
std::vector<std::string> names(const char* table) {
    qn_list* list = qn_list_create_default(8, sizeof(radio_station));
    EXPECT_EQ(qn_radio_select(kDb, table, 0, list, ""), 0);
    std::vector<std::string> out;
    for (int32_t i = 0; auto* s = static_cast<radio_station*>(qn_list_get(list, i)); ++i)
        out.push_back(s->name);
    qn_list_destroy(list);
    return out;
}

// Reads one string field of a logged request. A line that is not JSON, a missing field and a field
// of another type all give an empty string, since cJSON accepts null in these calls. The value is
// copied before the record that owns it is deleted.
std::string member(const std::string& line, const char* name) {
    cJSON* record = cJSON_Parse(line.c_str());
    const cJSON* value = cJSON_GetObjectItem(record, name);
    std::string out = cJSON_IsString(value) ? value->valuestring : "";
    cJSON_Delete(record);
    return out;
}

// Update requests go on in the background after the call returns, so the tests wait here before
// they look at files or rows. The limit is 6000 waits of 10 ms, about a minute. The wait relies on
// the live count not touching 0 between the reply and the download it leads to.
bool one_shots_ended() {
    for (int i = 0; i < 6000 && qn_download_live_count() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return qn_download_live_count() == 0;
}

// The server is declared last and so destroyed first, before the temporary root that holds the
// folder it serves.
class RadioUpdate : public ::testing::Test {
protected:
    // Starts from a catalogue built from the old list plus one favourite, and puts the new list in
    // a separate served folder. The test can then tell by content whether a download took place.
    void SetUp() override {
        root_.write("res/MIREL/province.txt", kProvinces);
        root_.write("res/MIREL/radio.txt", kOldList);
        ASSERT_EQ(qn_radio_create_table(kDb), 0);
        sqlite3* db = qn_radio_db_open(kDb);
        ASSERT_NE(db, nullptr);
        radio_station favourite{};
        std::strcpy(favourite.name, "Kept Favourite");
        std::strcpy(favourite.url_1, "http://f.invalid/");
        EXPECT_EQ(qn_radio_insert_station(db, "collect", &favourite), 0);
        // Closed before any update starts, so this connection cannot get in the way of the
        // rebuild.
        qn_radio_db_close(db);
        served_ = root_.path("served").string();
        std::filesystem::create_directories(served_);
        std::ofstream(served_ + "/new.txt", std::ios::binary) << kNewList;
    }
    // The settings are shared by the whole process and point at this test's server, so the
    // defaults are put back before that server goes away.
    void TearDown() override { online_settings_set(online_settings()); }

    // Serves a reply naming `digest` and the list at `path` (empty: an empty url).
    void serve_reply(const std::string& digest, const std::string& path) {
        // The url is written before the server exists, when its port is not yet known, so the text
        // carries a {port} mark in its place.
        const std::string reply = R"({"code":0,"r_md5":")" + digest +
                                  R"(","url":")" +
                                  (path.empty() ? "" : "http://127.0.0.1:{port}" + path) + "\"}";
        cJSON* routes = cJSON_CreateArray();
        cJSON* route = cJSON_CreateObject();
        cJSON_AddStringToObject(route, "path", "/orlo_ota/app/radio/getRadioInfo");
        cJSON_AddStringToObject(route, "method", "POST");
        cJSON_AddStringToObject(route, "body", reply.c_str());
        cJSON_AddBoolToObject(route, "chunked", true);
        cJSON_AddItemToArray(routes, route);
        char* text = cJSON_PrintUnformatted(routes);
        // A second call within one test builds the new server before the old one is destroyed,
        // then points the settings at the new address below.
        server_ = std::make_unique<qn_test::HttpTestServer>(served_, text);
        cJSON_free(text);
        cJSON_Delete(routes);
        ASSERT_TRUE(server_->ok());
        online_settings s;
        s.update_base = server_->url("/");
        s.connect_timeout_s = 60;  // bounds a hang only
        s.low_speed_time_s = 60;
        online_settings_set(s);
    }

    qn_test::temp_data_root root_;
    std::string served_;
    std::unique_ptr<qn_test::HttpTestServer> server_;
};

// The digest is compared as hexadecimal: one written in capitals names the same list.
TEST_F(RadioUpdate, UnchangedListIsNeverDownloaded) {
    std::string upper = md5_of(kOldList);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The url leads to the new list although the digest names the old one. A mistaken download
    // would therefore show twice, as a third request and as a changed radio.txt.
    serve_reply(upper, "/new.txt");
    EXPECT_EQ(qn_radio_update_request(), 0);
    // The second call does not wait for the first to end, and it is accepted and sent as well.
    EXPECT_EQ(qn_radio_update_request(), 0);
    ASSERT_TRUE(one_shots_ended());
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 2u) << "two requests, no download";
    for (const std::string& line : requests) {
        EXPECT_EQ(member(line, "method"), "POST");
        EXPECT_EQ(member(line, "path"), "/orlo_ota/app/radio/getRadioInfo");
        EXPECT_EQ(member(line, "body"), "name=zorv_cn");
    }
    EXPECT_EQ(root_.read("res/MIREL/radio.txt"), kOldList);
}

TEST_F(RadioUpdate, ChangedListIsDownloadedAndRebuiltKeepingFavourites) {
    serve_reply(md5_of(kNewList), "/new.txt");
    EXPECT_EQ(qn_radio_update_request(), 0);
    ASSERT_TRUE(one_shots_ended());
    // The digest differs from that of the installed list and matches the served one, so the file
    // passes the check and takes the old one's place. The .fdl file must be gone afterwards.
    EXPECT_EQ(root_.read("res/MIREL/radio.txt"), kNewList);
    EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/radio_txt.fdl")));
    EXPECT_EQ(names("d_beijing"), (std::vector<std::string>{"New One", "New Two"}));
    EXPECT_EQ(names("collect"), std::vector<std::string>{"Kept Favourite"});
}

TEST_F(RadioUpdate, RepliesThatLeaveTheCatalogueAlone) {
    struct row {
        const char* what;
        std::string digest;
        const char* path;
    };
    // None of these digests is that of the installed list, so no row stops at the "unchanged"
    // test. The first has nothing to fetch, the second fetches a file that fails its digest, and
    // the third asks for a path that the served folder lacks.
    const row rows[] = {
        {"an empty url", md5_of(kNewList), ""},
        {"a list of another digest", md5_of("some other list"), "/new.txt"},
        {"a url to nothing", md5_of(kNewList), "/absent.txt"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        serve_reply(r.digest, r.path);
        // The call returns 0 for these replies as well: it reports that the request was started,
        // not how the update ended. Only the files and rows checked below show the outcome.
        EXPECT_EQ(qn_radio_update_request(), 0);
        ASSERT_TRUE(one_shots_ended());
        EXPECT_EQ(root_.read("res/MIREL/radio.txt"), kOldList);
        EXPECT_EQ(names("d_beijing"), std::vector<std::string>{"Old One"});
        EXPECT_EQ(names("collect"), std::vector<std::string>{"Kept Favourite"});
    }
}

// The digest is required and the url is optional: without a url the result is still 1, with an
// empty url. Without a usable digest it is 0 and both outputs are empty, even when the reply had a
// url.
TEST(RadioUpdateScan, FindsBothKeysOrNothing) {
    struct row {
        const char* what;
        std::string reply;
        int32_t found;
        const char* md5;
        const char* url;
    };
    // A blank before the colon is valid JSON but is not recognised, so the scan is stricter than a
    // parser. A digest of 128 characters needs 129 bytes with its terminator and is dropped whole,
    // not cut; the same goes for 512 characters of url.
    const row rows[] = {
        {"both", R"({"url":"http://u/x","r_md5":"abc"})", 1, "abc", "http://u/x"},
        {"no url", R"({"r_md5":"abc"})", 1, "abc", ""},
        {"no digest", R"({"url":"http://u/x"})", 0, "", ""},
        {"unclosed digest", R"({"r_md5":"abc)", 0, "", ""},
        {"blank before the colon", R"({"r_md5" :"abc"})", 0, "", ""},
        {"digest past its room", "{\"r_md5\":\"" + std::string(128, 'a') + "\"}", 0, "", ""},
        {"url past its room", R"({"r_md5":"a","url":")" + std::string(512, 'u') + "\"}", 1, "a",
         ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Left uninitialised, so the comparisons also check that the scan terminates both strings
        // when it finds nothing.
        char md5[128], url[512];
        EXPECT_EQ(qn_radio_update_scan(r.reply.data(), r.reply.size(), md5, url), r.found);
        EXPECT_STREQ(md5, r.md5);
        EXPECT_STREQ(url, r.url);
    }
}

}  // namespace
