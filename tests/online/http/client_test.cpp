// The HTTP client against the loopback test server: what a reply leaves in the client, the one
// redirect, the failures, TLS, and the safety rules that hold whatever the caller sets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/online/http/http_fixture.h"
#include "tests/support/wait.h"

namespace {

using http_test::HttpClientTest;
using http_test::recorded;

// Headers come either as an object or as a list of pairs. The list form can repeat a name, which
// /many needs for its second Date, Server and ETag. X-Other is outside the count, so the ten
// counted lines of /many end with the last ETag.
const char* const reply_routes = R"([
  {"path": "/json", "headers": {"Content-Type": "application/json; charset=utf-8"},
   "body": "{\"a\": 1}"},
  {"path": "/lower", "headers": [["content-type", "application/json"]], "body": "{\"a\": 1}"},
  {"path": "/textjson", "headers": {"Content-Type": "text/json"}, "body": "{\"a\": 1}"},
  {"path": "/noreason", "reason": "", "headers": {"Content-Type": "application/json"},
   "body": "[]"},
  {"path": "/many", "headers": [["Accept-Ranges", "bytes"], ["Age", "5"], ["Date", "d1"],
   ["ETag", "\"e1\""], ["Server", "s1"], ["X-Other", "not counted"],
   ["Last-Modified", "lm"], ["Content-Type", "text/plain"], ["Date", "d2"], ["Server", "s2"],
   ["ETag", "  \"w\""]], "body": "many"},
  {"path": "/length", "status": 201, "headers": [["ETag", "  \"v1\""]], "body_file": "len1234"}
])";

// One row per route. The expected strings are compared with EXPECT_STREQ, which accepts null and
// matches it only with null, so a null here demands that the field was left unset.
struct reply_case {
    const char* path;
    int32_t result;
    bool json;
    const char* version;  // null: absent
    const char* reason;
    const char* etag;
    const char* server;
    int32_t content_length;
};

// All rows run on the same client, so each one also checks that the fields of the row before are
// replaced: /lower must end without JSON right after /json produced some.
TEST_F(HttpClientTest, RepliesFillStatusHeaderAndJson) {
    const std::string root = testing::TempDir() + "/http_replies";
    std::filesystem::create_directories(root);
    // The temporary stream is closed at the end of this statement, so all 1234 bytes are on disk
    // before the server can be asked for them.
    std::ofstream(root + "/len1234") << std::string(1234, 'x');
    qn_test::HttpTestServer server(root, reply_routes);
    ASSERT_TRUE(server.ok());
    // JSON needs both the exact name Content-Type and the type application/json: /lower differs
    // from /json only in the case of the name, /textjson only in the type. In /noreason the empty
    // reason takes the version with it, while the code 200 is still read.
    const reply_case cases[] = {
        {"/json", 200, true, "HTTP/1.1", "OK", nullptr, nullptr, 8},
        {"/lower", 200, false, "HTTP/1.1", "OK", nullptr, nullptr, 8},
        {"/textjson", 200, false, "HTTP/1.1", "OK", nullptr, nullptr, 8},
        {"/noreason", 200, true, nullptr, nullptr, nullptr, nullptr, 2},
        // ten recognised lines are read; the server's own Content-Length line is the eleventh
        {"/many", 200, false, "HTTP/1.1", "OK", "\"w\"", "s2", 0},
        {"/length", 201, false, "HTTP/1.1", "Created", "\"v1\"", nullptr, 1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A completed transfer returns the HTTP status itself, so the result, the client's status
        // and the header's code must agree.
        EXPECT_EQ(get(server.url(c.path)), c.result);
        EXPECT_EQ(client_->status, c.result);
        EXPECT_EQ(client_->json != nullptr, c.json);
        const http_response_header* h = client_->response_header;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->code, c.result);
        EXPECT_STREQ(h->version, c.version);
        EXPECT_STREQ(h->reason, c.reason);
        EXPECT_STREQ(h->etag, c.etag);
        EXPECT_STREQ(h->server, c.server);
        EXPECT_EQ(h->content_length, c.content_length);
    }
    // The last reply of the loop was /length, so /many is fetched again to look at its other
    // fields. Where a name is repeated the later line wins, here d2 over d1.
    EXPECT_EQ(get(server.url("/many")), 200);
    EXPECT_STREQ(client_->response_header->date, "d2");
    EXPECT_EQ(client_->response_header->age, 5);
    EXPECT_STREQ(client_->response_header->content_type, "text/plain");
}

TEST_F(HttpClientTest, NothingOfAnEarlierReplySurvives) {
    // The /cut body is 13 bytes long, 8 for the object and 5 spaces, so stopping after 8 leaves a
    // complete JSON text inside an incomplete transfer.
    qn_test::HttpTestServer server(http_test::fixture_dir(), R"([
      {"path": "/plain", "headers": {"Content-Type": "text/plain"}, "body": "{\"b\": 2}"},
      {"path": "/cut", "headers": {"Content-Type": "application/json"},
       "body": "{\"c\": 3}     ", "cut_after": 8}])");
    ASSERT_TRUE(server.ok());
    // No route has this path, so the reply is the file of that name in the fixture directory. It
    // gives the client JSON and a body that the next request has to clear.
    EXPECT_EQ(get(server.url("/reply.json")), 200);
    ASSERT_NE(client_->json, nullptr);
    EXPECT_EQ(body(), "{\"items\":[1,2,3]}");

    EXPECT_EQ(get(server.url("/plain")), 200);
    // The body would parse as JSON, but its type is text/plain, so the pointer must be null and
    // not still hold the earlier object.
    EXPECT_EQ(client_->json, nullptr);
    EXPECT_EQ(body(), "{\"b\": 2}");  // the body of this reply only

    // Puts JSON back into the client, so that the null after /cut cannot simply be left over from
    // /plain.
    EXPECT_EQ(get(server.url("/reply.json")), 200);
    // A body cut short of its length: libcurl's code, and no JSON even though the part that
    // came is valid JSON.
    EXPECT_EQ(get(server.url("/cut")), CURLE_PARTIAL_FILE);
    EXPECT_EQ(client_->json, nullptr);

    // A transfer that fails before any header leaves no status or header of the last one.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which makes bind pick a free one. getsockname then reads back which
    // port that was.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);  // nothing listens there now
    // A good reply first, so that status, header and JSON are all set when the failing transfer
    // begins.
    EXPECT_EQ(get(server.url("/reply.json")), 200);
    EXPECT_EQ(get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"),
              CURLE_COULDNT_CONNECT);
    EXPECT_EQ(client_->status, 0);
    EXPECT_EQ(client_->response_header, nullptr);
    EXPECT_EQ(client_->json, nullptr);
}

TEST_F(HttpClientTest, OneRedirectIsFollowedWithItsSecretsMasked) {
    qn_test::HttpTestServer server(http_test::fixture_dir(), R"([
      {"path": "/r1", "status": 302,
       "headers": {"Location": "http://127.0.0.1:{port}/reply.json?user_auth_token=SECRET1"}},
      {"path": "/r2", "status": 302, "headers": {"Location": "/r3"}},
      {"path": "/r3", "status": 302, "headers": {"Location": "/reply.json"}, "body": "r3"},
      {"path": "/file", "status": 301, "headers": {"Location": "file:///etc/passwd"}}])");
    ASSERT_TRUE(server.ok());

    EXPECT_EQ(get(server.url("/r1")), 200);
    EXPECT_NE(client_->json, nullptr);
    EXPECT_EQ(body(), "{\"items\":[1,2,3]}");
    // The fixture sets log level 4, so every kind is written, and the redirect must still be the
    // only record. The query keeps its parameter name while the value SECRET1 becomes asterisks.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], "(GT:I)HTTP: redirect to http://127.0.0.1:" + std::to_string(server.port()) +
                           "/reply.json?user_auth_token=******\n");

    EXPECT_EQ(get(server.url("/r2")), 302);  // the second redirect in a row is returned
    // The client is left with the body of the reply it returned, the one from /r3.
    EXPECT_EQ(body(), "r3");
    EXPECT_EQ(get(server.url("/file")), 301);  // never followed outside http and https
    EXPECT_EQ(body(), "");

    // The server's record shows what was really sent: /r2 leads to /r3 but no further, and /file
    // causes no second request.
    std::vector<std::string> paths;
    for (const auto& line : server.requests()) paths.push_back(recorded(line, {"path"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"/r1", "/reply.json", "/r2", "/r3", "/file"}));
}

TEST_F(HttpClientTest, SecretHeaderLinesStayWithTheirOrigin) {
    qn_test::HttpTestServerOptions options;
    options.root = http_test::fixture_dir();
    // The second loopback address serves the same port, so /away changes the origin by its host
    // alone.
    options.also_bind = "127.0.0.2";
    options.routes_json = R"([
      {"path": "/same", "status": 302, "headers": {"Location": "/reply.json"}},
      {"path": "/away", "status": 302,
       "headers": {"Location": "http://127.0.0.2:{port}/reply.json"}}])";
    qn_test::HttpTestServer server(options);
    ASSERT_TRUE(server.ok());
    // Each append returns the head of the list, which is passed on to the next. libcurl does not
    // copy a header list, so this one is freed only after both transfers are done.
    curl_slist* lines = curl_slist_append(nullptr, "X-Tidal-SessionId: S1");
    lines = curl_slist_append(lines, "X-User-Auth-Token: T1");
    lines = curl_slist_append(lines, "Accept: application/json");
    client_->setopt(client_.get(), CURLOPT_HTTPHEADER, lines);
    EXPECT_EQ(get(server.url("/same")), 200);
    EXPECT_EQ(get(server.url("/away")), 200);
    curl_slist_free_all(lines);

    const auto record = server.requests();
    // Two requests with one redirect each make four records. This has to be an ASSERT because the
    // loop below uses the record's index in the four-row table.
    ASSERT_EQ(record.size(), 4u);
    const struct {
        const char* host;
        const char* session;
        const char* token;
    } expected[] = {
        {"127.0.0.1", "S1", "T1"},
        {"127.0.0.1", "S1", "T1"},
        {"127.0.0.1", "S1", "T1"},
        {"127.0.0.2", "<none>", "<none>"},
    };
    for (size_t i = 0; i < record.size(); ++i) {
        SCOPED_TRACE(record[i]);
        // A search limited to position 0 is a prefix test, needed because the Host value also
        // carries the port.
        EXPECT_EQ(recorded(record[i], {"headers", "Host"}).rfind(expected[i].host, 0), 0u);
        EXPECT_EQ(recorded(record[i], {"headers", "X-Tidal-SessionId"}), expected[i].session);
        EXPECT_EQ(recorded(record[i], {"headers", "X-User-Auth-Token"}), expected[i].token);
        // Accept reaches both origins, so a redirect to another host drops the secret lines and
        // not the whole list.
        EXPECT_EQ(recorded(record[i], {"headers", "Accept"}), "application/json");
    }
}

TEST_F(HttpClientTest, FailuresEndWithLibcurlCodesWithinTheBound) {
    online_settings s = online_settings_get();
    s.max_body_bytes = 100;
    online_settings_set(s);
    // The client is made again after the bound of 100 is stored, so it is created with that bound
    // in force. The 500 bytes of /big then run past it.
    client_.reset(static_cast<http_client*>(obj_new(&http_client_class)));
    qn_test::HttpTestServer server(http_test::fixture_dir(), R"([
      {"path": "/stall", "delay_ms": 8000, "body": "late"},
      {"path": "/big", "body": ")" + std::string(500, 'b') + R"("}])");
    ASSERT_TRUE(server.ok());
    const struct {
        const char* what;
        std::string url;
        int32_t result;
        int32_t low_speed_time_s;  // the stall ends on this short bound; the rest keep a long one
    } cases[] = {
        {"a stall past the low-speed time", server.url("/stall"), CURLE_OPERATION_TIMEDOUT, 1},
        {"a body past the bound", server.url("/big"), CURLE_WRITE_ERROR, 60},
        {"a peer off the loopback network", "http://192.0.2.1:9/", CURLE_COULDNT_CONNECT, 60},
        {"a scheme other than http", "file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.low_speed_time_s = c.low_speed_time_s;
        online_settings_set(s);
        // The reset comes after the settings are stored, so that the client takes up this row's
        // low-speed time. get() sets the URL anew each time, so the reset loses nothing the
        // request needs.
        client_->reset(client_.get());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(get(c.url), c.result);
        // Six seconds is less than the 8-second delay of /stall and far less than the 60-second
        // bounds, so no row can pass by waiting for the late reply or for a long time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
        EXPECT_EQ(client_->json, nullptr);
    }
}

TEST_F(HttpClientTest, HttpsIsRefusedUntilItsCaIsTrusted) {
    const std::string dir = testing::TempDir() + "/http_tls";
    std::filesystem::create_directories(dir);
    qn_test::HttpTestServerOptions options;
    options.root = http_test::fixture_dir();
    // Fills in both paths, so it must run before the server is built from these options.
    ASSERT_TRUE(qn_test::make_test_certificate(dir, &options.tls_cert, &options.tls_key));
    qn_test::HttpTestServer server(options);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(server.url("/").rfind("https://", 0), 0u);

    // Switching verification off is not the caller's to do.
    client_->setopt(client_.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    client_->setopt(client_.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    // Failing here shows that the two options set above had no effect on the check.
    EXPECT_EQ(get(server.url("/reply.json")), CURLE_PEER_FAILED_VERIFICATION);

    online_settings s = online_settings_get();
    s.ca_file = options.tls_cert;
    online_settings_set(s);
    // The new CA file is taken up at the reset. Server and certificate are the same as before, so
    // the setting alone turns the refusal into a 200.
    client_->reset(client_.get());
    EXPECT_EQ(get(server.url("/reply.json")), 200);
    EXPECT_NE(client_->json, nullptr);
}

// A libcurl write callback: the data has no terminating zero, and returning anything but the full
// byte count would end the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

TEST_F(HttpClientTest, CallerSinksAndTheBuiltInSinkTakeTurns) {
    qn_test::HttpTestServer server(http_test::fixture_dir(), R"([
      {"path": "/chunked", "chunked": true, "headers": {"Content-Type": "application/json"},
       "body": "{\"chunks\": [1, 2, 3, 4, 5]}"}])");
    ASSERT_TRUE(server.ok());
    std::string mine;
    client_->setopt(client_.get(), CURLOPT_WRITEFUNCTION, collect);
    client_->setopt(client_.get(), CURLOPT_WRITEDATA, &mine);
    EXPECT_EQ(get(server.url("/chunked")), 200);
    EXPECT_EQ(mine, "{\"chunks\": [1, 2, 3, 4, 5]}");
    // The reply is declared as JSON, but it all went to the caller's function, so the built-in
    // sink stays empty.
    EXPECT_EQ(client_->body_sink->size, 0u);
    EXPECT_EQ(client_->json, nullptr);  // the body was the caller's

    // A null function hands the body back to the built-in sink, even though the data pointer set
    // above is not cleared.
    client_->setopt(client_.get(), CURLOPT_WRITEFUNCTION,
                    static_cast<curl_write_callback>(nullptr));
    EXPECT_EQ(get(server.url("/chunked")), 200);
    EXPECT_EQ(body(), "{\"chunks\": [1, 2, 3, 4, 5]}");
    EXPECT_NE(client_->json, nullptr);

    // Files answer byte ranges with 206.
    curl_slist* range = curl_slist_append(nullptr, "Range: bytes=2-5");
    client_->setopt(client_.get(), CURLOPT_HTTPHEADER, range);
    EXPECT_EQ(get(server.url("/digits.txt")), 206);
    EXPECT_EQ(body(), "2345");
    EXPECT_EQ(client_->response_header->content_length, 4);
    curl_slist_free_all(range);
    // The list has just been freed, so it must be taken off the client before the next transfer
    // would read it.
    client_->setopt(client_.get(), CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    EXPECT_EQ(get(server.url("/missing")), 404);

    client_->cleanup(client_.get());
    // The client object outlives its cleanup and answers with a code. TearDown still deletes it
    // afterwards.
    EXPECT_EQ(client_->perform(client_.get()), CURLE_FAILED_INIT);
}

// Power-off's cancel ends transfers whose server never finishes its reply: the client's (also
// behind a caller's progress function) and a handle another module drives; a client set up on a
// thread with a time limit (shutdown's own requests) is left to its limit.
TEST_F(HttpClientTest, CancelEndsTransfersThatNeverFinish) {
    qn_test::HttpTestServer server(http_test::fixture_dir(), R"([
      {"path": "/endless", "headers": {"Content-Type": "application/json"}, "body": "{",
       "trickle_bps": 2}])");
    ASSERT_TRUE(server.ok());
    const std::string url = server.url("/endless");
    int progress_calls = 0;
    const struct {
        const char* what;
        std::function<int32_t()> run;
        int32_t result;
    } cases[] = {
        {"the client", [&] { return get(url); }, CURLE_ABORTED_BY_CALLBACK},
        {"the client with a caller's progress function",
         [&] {
             // Returning 0 tells libcurl to go on, so the abort expected here can come only from
             // the cancel and not from the caller's function.
             client_->setopt(client_.get(), CURLOPT_XFERINFOFUNCTION,
                             static_cast<curl_xferinfo_callback>(
                                 [](void* calls, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
                                     ++*static_cast<int*>(calls);
                                     return 0;
                                 }));
             client_->setopt(client_.get(), CURLOPT_XFERINFODATA, &progress_calls);
             return get(url);
         },
         CURLE_ABORTED_BY_CALLBACK},
        {"a handle with the safe options",
         [&] {
             // A plain libcurl handle without the client around it. Its write function discards
             // the body, which libcurl would otherwise print to standard output.
             CURL* h = curl_easy_init();
             http_easy_apply_safe_options(h);
             curl_easy_setopt(h, CURLOPT_URL, url.c_str());
             curl_easy_setopt(h, CURLOPT_WRITEFUNCTION,
                              static_cast<curl_write_callback>([](char*, size_t size, size_t count,
                                                                  void*) { return size * count; }));
             const int32_t result = curl_easy_perform(h);
             curl_easy_cleanup(h);
             return result;
         },
         CURLE_ABORTED_BY_CALLBACK},
        {"a client of a thread with a time limit",
         [&] {
             // This runs on the transfer thread, the one the limit is meant for. The reset takes
             // the limit up, and clearing it before the transfer starts shows that the client
             // keeps the 3 seconds it was set up with.
             http_set_thread_time_limit(3);
             client_->reset(client_.get());
             http_set_thread_time_limit(0);
             return get(url);
         },
         CURLE_OPERATION_TIMEDOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the progress function an earlier row may have set. It runs before the transfer
        // thread starts, so the two never use the client at once.
        client_->reset(client_.get());
        // Counted before the thread starts, otherwise a quick request could already be included
        // and the wait below would never see an increase.
        const size_t before = server.requests().size();
        int32_t result = -1;
        std::thread transfer([&] { result = c.run(); });
        // The cancel comes once the request is with the server, whose reply then never ends.
        EXPECT_TRUE(qn_test::eventually([&] { return server.requests().size() > before; }));
        http_cancel_all(1);
        transfer.join();
        // The cancel is lifted only after the join, so the transfer has time to notice it, and the
        // next row starts without it.
        http_cancel_all(0);
        EXPECT_EQ(result, c.result);
    }
    // The count was raised on a transfer thread that has since been joined, so it can be read
    // without a lock. It proves that the caller's function still ran.
    EXPECT_GT(progress_calls, 0);
}

}  // namespace
