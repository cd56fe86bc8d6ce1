// What requests answer beyond the plain path: refusals that send nothing, unknown codes, error
// replies with their subStatus, edit flags, paging, pictures, playlist versions and the signed
// stream-file address.
#include <unistd.h>

#include "online/md5/md5.h"
#include "tests/online/stream/stream_fixture.h"

namespace {

using namespace stream_test;

// Both pointers borrow the buffers of const strings from the included header. Those strings are
// defined earlier in this translation unit, so they exist when these initialisers run, and they
// live until the program ends.
const char* S = kSession.c_str();
const char* Q = kQobuzToken.c_str();

// Fields not set here keep the defaults of Reply, so these replies have no query condition and
// never send the picture file.
Reply reply(const char* path, const char* method, int status, const char* body,
            const char* type = "application/json", const char* etag = "") {
    Reply r;
    r.path = path;
    r.method = method;
    r.status = status;
    r.body = body;
    r.type = type;
    r.etag = etag;
    return r;
}

// One fake serves the whole suite, so its request record grows from test to test. Tests must
// compare with a count taken beforehand or look at the last request, never at an absolute number.
class StreamResults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<Reply> replies = {
            reply("/tv1/users/1/subscription", "GET", 404, R"({"status":404,"subStatus":2001})"),
            reply("/tv1/users/2/subscription", "GET", 401, R"({"status":401,"subStatus":6001})"),
            reply("/tv1/users/3/subscription", "GET", 401, R"({"status":401,"subStatus":0})"),
            reply("/q/api.json/0.2/playlists/gone", "GET", 404,
             R"({"status":404,"subStatus":2001,"userMessage":"No such playlist"})"),
            reply("/tv1/playlists/u-200", "DELETE", 200, ""),
            reply("/tv1/playlists/u-204", "DELETE", 204, ""),
            reply("/timg/images/ab/cd/80x80.jpg", "GET", 200, "<html>not a picture</html>",
             "text/html"),
            reply("/tv1/playlists/u-9", "GET", 200, R"({"uuid":"u-9","title":"Mine"})",
             "application/json", "\"e9\""),
        };
        // The fake is built once, before the first test, and deleted after the last one. Its
        // destructor is what puts the settings, log sink and log level back for other suites.
        fake_ = new StreamFake(replies);
    }
    static void TearDownTestSuite() {
        delete fake_;
        fake_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // server that did not start.
        ASSERT_TRUE(fake_->ok());
        log_lines().clear();
    }
    size_t sent() const { return fake_->requests().size(); }
    // The vector is a temporary, so the request is returned by value. At least one request must
    // have been recorded before this is called.
    Request last() const { return fake_->requests().back(); }
    std::string log() const {
        std::string all;
        for (const std::string& line : log_lines()) all += line;
        return all;
    }

    static StreamFake* fake_;
};
StreamFake* StreamResults::fake_ = nullptr;

struct RequestCase {
    const char* what;
    // Selects the request class, and with it the cast that the loop below uses.
    bool tidal;
    // Name and value pairs, passed to set_string in this order before perform runs.
    std::vector<std::pair<const char*, const char*>> texts;
    int32_t code;
    int32_t expected;
    const char* logged;  // a text the log must hold, or null
};

TEST_F(StreamResults, RefusedRequestsAnswerTheirCodeAndSendNothing) {
    const RequestCase cases[] = {
        {"login without password", true, {{"X-Tidal-Token", "t"}, {"username", "me"}}, 1, 22,
         nullptr},
        {"Tidal code 0", true, {}, 0, 23, "REQ_UNKNOWN ..."},
        {"Tidal code 64", true, {}, 64, 23, "REQ_UNKNOWN tokes"},
        {"Qobuz code 99", false, {}, 99, 23, "REQ_UNKNOWN ..."},
        {"line break in a header value", true, {{"X-Tidal-SessionId", "s\r\nX-Injected: 1"}}, 2,
         22, nullptr},
        {"line break in a Qobuz login", false, {{"username", "me\nX-A: b"}, {"password", "p"}}, 1,
         22, nullptr},
        {"Qobuz search without its paging", false,
         {{"sessionId", "s"}, {"query", "x"}, {"types", "track"}}, 56, 22, nullptr},
    };
    // For example, "Tidal code 64" sets no texts, must get 23 from perform, must log "REQ_UNKNOWN
    // tokes" and must leave the request count as it was.
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Two rows look for the same text, "REQ_UNKNOWN ...", so without this clearing the later
        // one could pass on the record of the earlier one.
        log_lines().clear();
        // The level stays at 4 for the tests that follow in this suite, until the destructor of
        // the fake sets it to 1.
        gt_log_set_level(4);
        size_t before = sent();
        void* request = obj_new(c.tidal ? &tidal_request_class : &qobuz_request_class);
        ASSERT_NE(request, nullptr);
        int32_t result;
        // The same flag chose the class above, so each cast matches the object. The branches can't
        // be merged, because each class has its own function pointers taking its own type.
        if (c.tidal) {
            auto* r = static_cast<tidal_request*>(request);
            for (const auto& [name, value] : c.texts) r->set_string(r, name, value);
            result = r->perform(r, c.code);
        } else {
            auto* r = static_cast<qobuz_request*>(request);
            for (const auto& [name, value] : c.texts) r->set_string(r, name, value);
            result = r->perform(r, c.code);
        }
        // The result is already a plain number, so the request can be freed before the checks.
        obj_delete(request);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(sent(), before);
        if (c.logged != nullptr) {
            EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        }
    }
}

TEST_F(StreamResults, SecondValueOfOneNameIsTheOneSent) {
    auto* r = static_cast<tidal_request*>(obj_new(&tidal_request_class));
    r->set_string(r, "X-Tidal-SessionId", "first");
    r->set_string(r, "X-Tidal-SessionId", "second");
    r->set_int(r, "userId", 4);
    // The result is ignored and no scripted reply names user 4. The check rests only on what the
    // server recorded.
    r->perform(r, 59);
    obj_delete(r);
    // at() throws when the header is missing, so an absent header fails the test as well.
    EXPECT_EQ(last().headers.at("X-Tidal-SessionId"), "second");
}

TEST_F(StreamResults, ErrorRepliesGiveTheirSubStatusWhenAboveZero) {
    struct {
        int32_t user;
        int32_t status;
    } cases[] = {{1, 2001}, {2, 6001}, {3, 401}};
    for (const auto& c : cases) {
        // Starting from 0 in each round keeps a status from the previous user from passing for
        // this one.
        int32_t status = 0;
        EXPECT_EQ(tidal_get_user_subscription(S, c.user, &status), nullptr);
        EXPECT_EQ(status, c.status) << c.user;
    }
    int32_t status = 0;
    // The scripted reply has status 404 and subStatus 2001, so the Qobuz calls follow the same
    // rule.
    EXPECT_EQ(qobuz_get_playlist_by_uuid(Q, "FR", "gone", &status), nullptr);
    EXPECT_EQ(status, 2001);
    // Without a status out-parameter the error reply is simply dropped.
    EXPECT_EQ(tidal_get_user_subscription(S, 1, nullptr), nullptr);
}

TEST_F(StreamResults, EditFlags) {
    size_t before = sent();
    // No reply in this suite gives -7, so finding it again after the refused calls proves that
    // none of them wrote the status.
    int32_t status = -7;
    EXPECT_EQ(tidal_add_tracks_to_favorite(S, 7, nullptr, "1", &status), -1);
    // The flag depends on which argument is null: without the country the answer is -1, but
    // without the track list it is 1, and still nothing is sent.
    EXPECT_EQ(tidal_add_tracks_to_favorite(S, 7, "US", nullptr, &status), 1);
    EXPECT_EQ(qobuz_add_tracks_to_favorite(Q, nullptr, "1", &status), -1);
    EXPECT_EQ(qobuz_del_tracks_from_favorite(nullptr, "1", &status), 1);
    EXPECT_EQ(tidal_del_playlist(S, "e1", nullptr, &status), -1);
    EXPECT_EQ(status, -7);
    EXPECT_EQ(sent(), before);

    // Both deletions get an empty body and differ only in status: 200 gives flag 1 and 204 gives
    // flag 0. The out-parameter holds the HTTP status in both cases.
    EXPECT_EQ(tidal_del_playlist(S, "e1", "u-200", &status), 1);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(tidal_del_playlist(S, "e1", "u-204", &status), 0);
    EXPECT_EQ(status, 204);
}

TEST_F(StreamResults, PagingIsLeftOutWithoutAPositiveLimit) {
    struct {
        // The calls return pointers to different types. Returning void* lets one table hold them
        // all.
        std::function<void*()> call;
        const char* query;
    } cases[] = {
        {[] { return tidal_get_tracks_from_playlist(S, "US", "u-1", 0, 0, nullptr); },
         "order=INDEX&orderDirection=ASC&countryCode=US"},
        {[] { return tidal_get_albums_from_favorite(S, 7, "US", 0, 0, nullptr); },
         "order=DATE&orderDirection=DESC&countryCode=US"},
        {[] { return tidal_get_albums_from_favorite(S, 7, "US", 50, -1, nullptr); },
         "order=DATE&orderDirection=DESC&countryCode=US"},
        {[] { return qobuz_get_search(Q, "album", "x", 300, 20, nullptr); },
         "app_id=123456789&query=x&limit=300&offset=20"},
    };
    for (const auto& c : cases) {
        // Only the recorded query matters here. The call may return null, which obj_delete
        // accepts.
        obj_delete(c.call());
        // The whole query is compared, so the order of the fields counts, and a stray limit or
        // offset would fail. The pair 50 and -1 leaves both out, while 300 and 20 give
        // limit=300&offset=20.
        EXPECT_EQ(last().query, c.query);
    }
}

TEST_F(StreamResults, PictureOfAnotherTypeGivesNothing) {
    int32_t status = 0;
    // The dash in the id becomes a slash and the sizes form the file name, so "ab-cd" at 80 by 80
    // asks for ab/cd/80x80.jpg. Status 200 with a null result shows that a successful reply alone
    // does not make a picture.
    EXPECT_EQ(tidal_get_image("ab-cd", 80, 80, &status), nullptr);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(last().path, "/timg/images/ab/cd/80x80.jpg");

    // The picture reply keeps its bytes and the address it was asked for.
    std::string address = fake_->url("/pic.jpg");
    qobuz_image* image = qobuz_get_image(address.c_str(), 50, 60, &status);
    ASSERT_NE(image, nullptr);
    // The length must come from dataSize, because the fifth byte of the picture is already zero
    // and would end a C string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image->data), image->dataSize),
              fake_->picture());
    EXPECT_STREQ(image->uuid, address.c_str());
    // One number checks both sizes: 50 * 1000 + 60 = 50060.
    EXPECT_EQ(image->width * 1000 + image->height, 50060);
    obj_delete(image);
}

TEST_F(StreamResults, PlaylistCarriesTheVersionOfItsReply) {
    tidal_playlist* p = tidal_get_playlist_by_uuid(S, 7, "US", "u-9", nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->title, "Mine");
    // The reply body has no such field, so the value can only come from the ETag header. Its
    // quotes are kept.
    EXPECT_STREQ(p->etag, "\"e9\"");
    obj_delete(p);
}

// Splits a query at each '&' and each piece at its first '='. Values are not percent-decoded, a
// repeated name keeps its last value, and "a=1&b" gives a as "1" and b as an empty text.
std::map<std::string, std::string> fields(const std::string& query) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // With <= a trailing '&' still gives an empty last piece. The loop ends because start then
    // becomes size + 1.
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        std::string pair = query.substr(start, amp - start);
        size_t eq = pair.find('=');
        out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        start = amp + 1;
    }
    return out;
}

TEST_F(StreamResults, StreamFileAddressIsSignedWithTheSecret) {
    obj_delete(qobuz_get_file_url(Q, "27", "t1", nullptr));
    // A copy is needed, since last() will answer with another request after the second call.
    Request first = last();
    auto a = fields(first.query);
    // Names and values are joined without separators, then the timestamp and the secret. The
    // timestamp is read back from the request itself, so the test does not depend on the clock.
    std::string signed_text = "trackgetFileUrlformat_id27track_idt1" + a["request_ts"] + kSecret;
    // An MD5 digest is 32 hex digits, plus the terminator.
    char digest[33];
    md5_string_hex(signed_text.c_str(), digest);
    EXPECT_EQ(a["request_sig"], digest);
    EXPECT_EQ(a["user_auth_token"], kQobuzToken);
    EXPECT_EQ(a["format_id"], "27");

    // The pause gives the second request a later timestamp, and so another signature.
    sleep(1);
    obj_delete(qobuz_get_file_url(Q, "27", "t1", nullptr));
    auto b = fields(last().query);
    EXPECT_NE(a["request_ts"], b["request_ts"]);
    EXPECT_NE(a["request_sig"], b["request_sig"]);
    // With the two changing fields removed, everything else in both queries must be identical.
    for (auto* m : {&a, &b}) {
        m->erase("request_ts");
        m->erase("request_sig");
    }
    EXPECT_EQ(a, b);
    // The secret goes into the signature, but must not show up in any record logged since SetUp.
    EXPECT_EQ(log().find(kSecret), std::string::npos);
}

}  // namespace
