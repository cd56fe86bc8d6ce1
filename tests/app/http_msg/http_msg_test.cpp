// The request thread posted to from another thread and polled: logins and their messages, the
// firmware check's statuses and description, the queue's failure values, the disclaimer fetch
// under the language's key, the version report's cache setting and bounded shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/config/config.h"
#include "online/md5/md5.h"
#include "online/msg/msg.h"
#include "online/ota/ota.h"
#include "app/http_msg/http_msg_private.h"
#include "app/tidal_search/tidal_search.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/messager.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/http_test_server.h"
#include "tests/support/thread_count.h"

namespace {

// Runs the request thread against a local HTTP server whose answers are listed as rows of this
// type and handed over as JSON. A test calls start, which points the online settings at that
// server and starts the thread, then uses request to post a code from a second thread and wait
// until its status is no longer 1. Outcomes are read from the status, the GUI queue, files in the
// temporary tree and the requests the server recorded. A test that calls start again stops the
// thread first.
struct route {
    std::string path;
    int status;
    std::string body;
    int delay_ms = 0;
};

// Builds one object per route. The body is added as a string, so cJSON escapes the JSON inside it
// and the server gets it back unchanged.
std::string routes_json(const std::vector<route>& routes) {
    cJSON* all = cJSON_CreateArray();
    for (const route& r : routes) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "path", r.path.c_str());
        cJSON_AddNumberToObject(o, "status", r.status);
        cJSON_AddStringToObject(o, "body", r.body.c_str());
        // The delay is written only when positive; the other routes carry no such member.
        if (r.delay_ms > 0) cJSON_AddNumberToObject(o, "delay_ms", r.delay_ms);
        cJSON* headers = cJSON_AddObjectToObject(o, "headers");
        cJSON_AddStringToObject(headers, "Content-Type", "application/json");
        cJSON_AddItemToArray(all, o);
    }
    // The printed text is a separate allocation: it is copied into the string and then freed on
    // its own, while deleting the array also frees the objects added to it.
    char* text = cJSON_PrintUnformatted(all);
    std::string out(text);
    cJSON_free(text);
    cJSON_Delete(all);
    return out;
}

// Waits, bounded only against a hang, until `done` holds.
template <typename F>
bool eventually(F done, int seconds = 20) {
    // The steady clock keeps the limit right when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        // Looked at only after the condition has failed, so the condition is tested at least once,
        // even with a limit of zero.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class HttpMsg : public ::testing::Test {
protected:
    void SetUp() override {
        sys_data_init();
        qn_system_set(&system_);
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    void TearDown() override {
        // The request thread is stopped before the GUI queue, the system and the settings it works
        // with are taken down. Tests that have already stopped it come through here as well, so
        // both calls must bear being repeated.
        qn_http_msg_ota_stop();
        qn_http_msg_deinit();
        qn_gui_queue_destroy();
        qn_system_set(nullptr);
        // Back to the defaults, so that the next test does not inherit the address of a server
        // that is gone.
        online_settings_set(online_settings());
        sys_data_deinit();
    }
    // Serves `routes` as the update service and as the Tidal service, then starts the thread.
    void start(const std::vector<route>& routes) {
        server = std::make_unique<qn_test::HttpTestServer>(tree.path("srv").string(), routes_json(routes));
        // A failed assertion here leaves only start, not the calling test, which would go on
        // without a thread.
        ASSERT_TRUE(server->ok());
        online_settings s;
        s.update_base = server->url("");
        s.tidal_api_base = server->url("/tv1/");
        s.tidal_token = "token";
        // Short limits keep the stalled-service test quick: its answers are delayed by 60000 ms,
        // far beyond the one second of low speed allowed here.
        s.connect_timeout_s = 2;
        s.low_speed_time_s = 1;
        // The settings are in place before the thread starts, so its first request already goes to
        // the test server.
        online_settings_set(s);
        qn_http_msg_init();
        qn_http_msg_ota_setup();
    }
    // Posts from another thread, as a screen does, and waits for the final status.
    int32_t request(int32_t code, int32_t value) {
        std::thread([&] {
            // The status is set to 1 before posting. Set afterwards, it could overwrite the final
            // status of a request that had already finished, and the wait below would run to its
            // limit.
            qn_http_msg_set_status(code, 1);
            qn_http_msg_post(code, value);
        }).join();
        EXPECT_TRUE(eventually([&] { return qn_http_msg_get_status(code) != 1; }));
        return qn_http_msg_get_status(code);
    }
    // Drains the queue, so each call returns the codes posted since the previous one. Reading ends
    // at a failed read or at a message with code 0.
    std::vector<int32_t> posted() {
        std::vector<int32_t> out;
        qn_gui_msg m{};
        while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code != 0) out.push_back(m.code);
        return out;
    }
    int32_t description_lines() { return qn_list_get_count(qn_http_msg_get_list(3)); }

    qn_test::temp_data_root tree;
    qn_system system_{};
    std::unique_ptr<qn_test::HttpTestServer> server;
};

const char* const kOtaPath = "/orlo_ota/app/ota/getOtaInfo";

// The text is pasted into the JSON as it stands, so a line end has to arrive as a backslash and an
// n, written with a double backslash in the calls.
std::string offer(const std::string& describes) {
    return R"({"code":0,"result":{"versionNumber":"2.0","md5Code":"00","describes":")" + describes + R"("}})";
}

TEST_F(HttpMsg, LoginsPostTheirMessagesAndKeepCredentialsOnlyAfterSuccess) {
    start({{"/tv1/login/username", 401, R"({"status":401,"subStatus":3001})"}});
    qn_tidal_set_login_info("ann", "pw");
    EXPECT_EQ(request(QN_HTTP_MSG_TIDAL_LOGIN, 0), -2);
    EXPECT_EQ(posted(), std::vector<int32_t>{QN_MSG_USER_PWD_ERR});
    // After the refused login the file must still be empty or absent; the name and password may
    // not have been written.
    EXPECT_EQ(tree.read("res/MIREL/tidal_info"), "");
    qn_http_msg_deinit();
    server.reset();

    // The login data set before the first attempt is used again, which shows that the refusal did
    // not discard it in memory.
    start({{"/tv1/login/username", 200, R"({"userId":7,"sessionId":"S7","countryCode":"US"})"},
           {"/tv1/users/7/subscription", 200, R"({"highestSoundQuality":"HIGH"})"}});
    EXPECT_EQ(request(QN_HTTP_MSG_TIDAL_LOGIN, 0), 0);
    EXPECT_EQ(posted(), std::vector<int32_t>{});
    EXPECT_EQ(tree.read("res/MIREL/tidal_info").substr(0, 3), std::string("ann"));
    EXPECT_EQ(request(QN_HTTP_MSG_TIDAL_LOGOUT, 0), qn_http_msg_get_status(QN_HTTP_MSG_TIDAL_LOGOUT));
    EXPECT_EQ(qn_http_msg_is_busy(), 0);
}

// Needs no fixture, since the mapping uses neither thread nor server. The codes do not fall into
// plain ranges: -4 gives 4, -5 and -6 give 3, and -7 gives 4 again. Values without a case of their
// own, such as 0 and 404, end in 6.
TEST(HttpMsgStatus, CheckAnswersMapToStatuses) {
    const std::pair<int32_t, int32_t> rows[] = {
        {1, 0}, {2, 2}, {-35, 3}, {-5, 3}, {-6, 3}, {-4, 4}, {-1, 4}, {-7, 4}, {-17, 4},
        {-33, 5}, {-34, 5}, {-54, 5}, {-38, 7}, {-18, 6}, {0, 6}, {-55, 6}, {404, 6},
    };
    for (const auto& [answer, status] : rows) EXPECT_EQ(qn_http_msg_check_status(answer), status) << answer;
}

TEST_F(HttpMsg, CheckHonoursAWaitingDisclaimerAndKeepsOnlyEndedLines) {
    tree.write("res/MIREL/eula/status", "sc:0\nen:1\n");
    start({{kOtaPath, 200, offer("first\\nsecond")}});
    // With value 1 the check looks at the disclaimer mark. The mark en:1 makes it post the
    // agreement message and leave the description empty, although the version from the same answer
    // is already stored.
    EXPECT_EQ(request(QN_HTTP_MSG_OTA_CHECK, 1), 0);
    EXPECT_EQ(posted(), std::vector<int32_t>{QN_MSG_EULA});
    EXPECT_EQ(qn_http_msg_get_eula_flag(), 0);
    EXPECT_EQ(description_lines(), 0);
    EXPECT_STREQ(qn_http_msg_get_version(), "2.0");

    // Started by accepting: the description is read; its last line without an end stays out.
    EXPECT_EQ(request(QN_HTTP_MSG_OTA_CHECK, 0), 0);
    EXPECT_EQ(posted(), std::vector<int32_t>{});
    ASSERT_EQ(description_lines(), 1);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(qn_list_get(qn_http_msg_get_list(3), 0))), u"first\n");

    // With the mark at 0 nothing is waiting, and the same check with value 1 sets the flag to 1.
    tree.write("res/MIREL/eula/status", "en:0\n");
    EXPECT_EQ(request(QN_HTTP_MSG_OTA_CHECK, 1), 0);
    EXPECT_EQ(qn_http_msg_get_eula_flag(), 1);
}

TEST_F(HttpMsg, FailedDownloadAndRefusedCheckEndTheirStatuses) {
    start({{kOtaPath, 200, R"({"code":0,"result":{"versionNumber":"2.0","md5Code":"00","downUrl":"http://127.0.0.1:{port}/none"}})"}});
    EXPECT_EQ(request(QN_HTTP_MSG_OTA_CHECK, 0), 0);
    // The check accepts the offer without trying its address. Only the download finds that the
    // server has no such file, and it ends with status 2.
    EXPECT_EQ(request(QN_HTTP_MSG_OTA_DOWNLOAD, 0), 2);
    qn_http_msg_deinit();
    server.reset();
    start({{kOtaPath, 200, R"({"code":38})"}});
    // The service's code 38 comes out as status 7, the same status that the answer -38 has in the
    // mapping test.
    EXPECT_EQ(request(QN_HTTP_MSG_OTA_CHECK, 0), 7);
}

TEST_F(HttpMsg, AFullQueueLeavesNoStatusRunning) {
    // The thread is held in a slow check while the queue fills.
    start({{kOtaPath, 200, offer(""), 1500}});
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, 1);
    ASSERT_EQ(qn_http_msg_post(QN_HTTP_MSG_OTA_CHECK, 0), 0);
    // Waiting until the thread is busy makes sure it has taken the check, so the posts below pile
    // up behind it.
    ASSERT_TRUE(eventually([] { return qn_http_msg_is_busy() == 1; }));
    int32_t refused = 0;
    for (int32_t i = 0; i < 60; ++i) {
        // Set to running before each post, as a screen does. A refused post has to replace it, or
        // a screen would wait for a request that was never queued.
        qn_http_msg_set_status(QN_HTTP_MSG_QOBUZ_LOGOUT, 1);
        if (qn_http_msg_post(QN_HTTP_MSG_QOBUZ_LOGOUT, 0) != 0) ++refused;
    }
    EXPECT_GT(refused, 0);
    // The sixtieth post comes while the check is still delayed and the queue full, so the last
    // word on this status is the refusal.
    EXPECT_EQ(qn_http_msg_get_status(QN_HTTP_MSG_QOBUZ_LOGOUT), -1);
    EXPECT_TRUE(eventually([] { return qn_http_msg_is_busy() == 0; }));
}

TEST_F(HttpMsg, DisclaimerOfKoreanLandsUnderItsKeyWhateverTheAddressEndsIn) {
    sys_data_set(SYS_DATA_LANGUAGE, 5);
    const std::string text = "the agreement\n";
    tree.write("srv/files/other.txt", text);
    // Room for 32 hex digits and the terminator. The sum is taken from the served text itself, so
    // the answer and the file agree.
    char md5[33];
    ASSERT_EQ(md5_string_hex(text.c_str(), md5), 0);
    tree.write("res/MIREL/eula/status", "sc:0\nen:0\n");
    start({{"/orlo_ota/app/disclaimer/getDisclaimer", 200,
            std::string(R"({"md5":")") + md5 + R"(","url":"http://127.0.0.1:{port}/files/other.txt"})"}});
    qn_http_msg_get_disclaimer();
    EXPECT_TRUE(eventually([&] { return tree.read("res/MIREL/eula/status") == "sc:0\nen:1\n"; }));
    // Read without waiting, so the text has to be stored before the mark turns to 1.
    EXPECT_EQ(tree.read("res/MIREL/eula/en"), text);
    const auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests[0].find("productName=Orlo MIREL&languageCode=ko-kr"), std::string::npos);

    // The same text again: nothing is fetched.
    const size_t before = server->requests().size();
    qn_http_msg_get_disclaimer();
    // One more request is the question for the current sum; fetching the text again would have
    // made it two.
    EXPECT_EQ(server->requests().size(), before + 1);
}

TEST(EulaStatus, ReadAndWriteByKey) {
    qn_test::temp_data_root tree;
    char flag = 'x';
    qn_eula_read_status("z:\\eula\\status", "en", &flag);
    // A missing file leaves the caller's variable as it was, so callers must set a default first.
    EXPECT_EQ(flag, 'x');
    qn_eula_write_status("z:\\eula\\status", "en", '1');  // a missing file is not created
    EXPECT_FALSE(std::filesystem::exists(tree.path("res/MIREL/eula/status")));
    tree.write("res/MIREL/eula/status", "sc:1\nen:0\n");
    qn_eula_write_status("z:\\eula\\status", "en", '1');
    qn_eula_read_status("z:\\eula\\status", "en", &flag);
    EXPECT_EQ(flag, '1');
    // Only the line of the given key changes; the other language keeps its mark.
    EXPECT_EQ(tree.read("res/MIREL/eula/status"), "sc:1\nen:1\n");
}

TEST_F(HttpMsg, VersionReplySetsTheCacheItem) {
    // The order of the rows matters. Code 2 turns the item on and code 1 turns it off, while code
    // 0 keeps what was there: it reads 1 after the first row and 0 after the third.
    const std::pair<char, intptr_t> rows[] = {{'2', 1}, {'0', 1}, {'1', 0}, {'0', 0}};
    for (const auto& [code, cache] : rows) {
        start({{"/orlo_ota/app/ota/updateDeviceVersion", 200, std::string(R"({"code":)") + code + "}"}});
        qn_http_msg_update_device_version();
        EXPECT_EQ(sys_data_get(SYS_DATA_ONLINE_CACHE), cache) << code;
        const auto requests = server->requests();
        // Each round has a new server, so exactly one request belongs to this call.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(requests[0].find("versionNumber=1.0&deviceNumber="), std::string::npos);
        qn_http_msg_ota_stop();
        qn_http_msg_deinit();
    }
}

TEST_F(HttpMsg, StalledServiceNeverHoldsShutdown) {
    // Taken before the thread starts, so that a thread surviving the shutdown shows up as an extra
    // one.
    const qn_test::thread_set threads = qn_test::settled_threads();
    start({{kOtaPath, 200, offer(""), 60000},
           {"/orlo_ota/app/ota/updateDeviceVersion", 200, "{}", 60000}});
    qn_http_msg_update_device_version();  // bounded by the stall limit
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, 1);
    qn_http_msg_post(QN_HTTP_MSG_OTA_CHECK, 0);
    ASSERT_TRUE(eventually([] { return qn_http_msg_is_busy() == 1; }));
    qn_http_msg_ota_stop();
    qn_http_msg_deinit();
    // The interrupted check must not stay at 1, or a screen polling it would wait for ever.
    EXPECT_NE(qn_http_msg_get_status(QN_HTTP_MSG_OTA_CHECK), 1);
    EXPECT_TRUE(qn_test::no_more_threads(threads));
}

}  // namespace
