// Both streaming accounts against a loopback fake of the services: logins into the system
// record's slots, the subscription cap and the Qobuz rights, address hand-over and its notices,
// credentials files, contributors as information lines, and logouts racing address requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/qobuz/qobuz.h"
#include "app/tidal_search/tidal_search.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/system/list.h"
#include "quarn/system/messager.h"
#include "tests/guiservices/data_root.h"
#include "tests/online/stream/stream_fixture.h"
#include "tests/support/wait.h"

namespace {

using stream_test::Reply;

const std::string kLong600 = "http://h/" + std::string(591, 'a');
// Here 9 + 1015 makes exactly 1024 characters: one too many for a 1024-unit buffer, since the
// terminator needs a place as well.
const std::string kLong1024 = "http://h/" + std::string(1015, 'b');

Reply route(const std::string& path, const std::string& method, int status,
            const std::string& body) {
    Reply r;
    r.path = path;
    r.method = method;
    r.status = status;
    r.body = body;
    return r;
}

// Scripts both services at once: paths under /tv1/ answer for Tidal, those under /q/api.json/0.2/
// for Qobuz. The track number in a Tidal path selects the outcome a test wants. The subscription
// status arrives as text and goes through std::stoi, so it must be numeric; "500" breaks only that
// one step of the login.
std::vector<Reply> service_replies(const std::string& subscription_status = "200") {
    // Track 1 gets its address in a "urls" array, while tracks 5 and 6 use a single "url" string,
    // so both shapes of answer are covered.
    const std::string url_body = "{\"urls\":[\"http://media/t1.flac\"],\"codec\":\"flac\"}";
    std::vector<Reply> r = {
        // (path, method, status, body)
        route("/tv1/login/username", "POST", 200,
              "{\"userId\":7,\"sessionId\":\"SESSION-7f3a91\",\"countryCode\":\"US\"}"),
        route("/tv1/users/7/subscription", "GET", std::stoi(subscription_status),
              "{\"highestSoundQuality\":\"HIGH\"}"),
        route("/tv1/logout", "POST", 200, "{}"),
        route("/tv1/tracks/1/urlpostpaywall", "GET", 200, url_body),
        route("/tv1/tracks/2/urlpostpaywall", "GET", 401, "{\"status\":401,\"subStatus\":5002}"),
        route("/tv1/tracks/3/urlpostpaywall", "GET", 401, "{\"status\":401}"),
        route("/tv1/tracks/4/urlpostpaywall", "GET", 200, "{}"),
        route("/tv1/tracks/5/urlpostpaywall", "GET", 200,
              "{\"url\":\"" + kLong600 + "\",\"codec\":\"AAC\"}"),
        route("/tv1/tracks/6/urlpostpaywall", "GET", 200, "{\"url\":\"" + kLong1024 + "\"}"),
        route("/tv1/tracks/9/contributors", "GET", 200,
              "{\"limit\":300,\"offset\":0,\"totalNumberOfItems\":3,\"items\":["
              "{\"name\":\"Ann\",\"role\":\"Composer\"},{\"name\":\"Bob\",\"role\":\"Composer\"},"
              "{\"name\":\"Cy\",\"role\":\"Lyricist\"}]}"),
        route("/q/api.json/0.2/user/login", "GET", 200,
              "{\"user_auth_token\":\"QTOKEN-91b2c7\",\"user\":{\"id\":3,\"login\":\"qlogin\","
              "\"credential\":{\"parameters\":{\"lossy_streaming\":1,\"lossless_streaming\":1}}}}"),
        route("/q/api.json/0.2/track/getFileUrl", "GET", 200,
              "{\"url\":\"http://media/q.flac\",\"mime_type\":\"audio/flac\",\"sampling_rate\":96,"
              "\"bit_depth\":24,\"duration\":200}"),
        route("/q/api.json/0.2/logout", "POST", 200, "{}"),
        route("/q/api.json/0.2/album/get", "GET", 200,
              "{\"id\":\"alb1\",\"description\":\"About the album\","
              "\"tracks\":{\"items\":[{\"id\":12,\"title\":\"t\"}]}}"),
    };
    return r;
}

// Copies kind and text out of each line, so the result can be compared as a value and stays valid
// after the list is destroyed.
std::vector<std::pair<int32_t, std::u16string>> lines_of(qn_list* lines) {
    std::vector<std::pair<int32_t, std::u16string>> got;
    for (int32_t i = 0; i < qn_list_get_count(lines); ++i) {
        auto* line = static_cast<qn_info_line*>(qn_list_get(lines, i));
        got.emplace_back(line->kind, line->text);
    }
    return got;
}

// Widens byte by byte, which is right only for ASCII; the addresses compared here are plain ASCII.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class Accounts : public ::testing::Test {
protected:
    // The record has to be installed first because the logins store their sessions in its slots;
    // the queue receives the notices that posted() reads back.
    void SetUp() override {
        qn_system_set(&system_);
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    void TearDown() override {
        // Both logouts run while the record and the queue still exist. Their results are ignored
        // because a test may have logged out already, which gives -1. Locals of the test body, the
        // fake included, are gone by this point.
        qn_tidal_logout();
        qn_qobuz_logout();
        qn_gui_queue_destroy();
        // The record is a member of the fixture and dies with it, so the global pointer to it is
        // cleared last.
        qn_system_set(nullptr);
    }
    // Every message posted since the last call, as {code, second argument}.
    std::vector<std::pair<int32_t, intptr_t>> posted() {
        std::vector<std::pair<int32_t, intptr_t>> out;
        qn_gui_msg m{};
        // Drains the queue until a read fails or yields code 0. A message that really carried code
        // 0 would end the loop early and leave the rest for the next call.
        while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code != 0)
            out.emplace_back(m.code, m.second);
        return out;
    }

    // Value-initialised, so the session slots start out null; gtest builds a new fixture for each
    // test, and no login carries over through this record.
    qn_system system_{};
};

TEST_F(Accounts, TidalLoginAddressesAndTheirNotices) {
    stream_test::StreamFake fake(service_replies());
    ASSERT_TRUE(fake.ok());
    EXPECT_EQ(qn_tidal_is_logged_in(), 0);
    EXPECT_EQ(qn_tidal_get_user_id(), 0);
    int32_t status = 0;
    ASSERT_EQ(qn_tidal_login("ann", "pw", &status), 0);
    EXPECT_EQ(status, 200);
    EXPECT_NE(system_.tidal_session, nullptr);
    EXPECT_NE(system_.tidal_subscription, nullptr);
    EXPECT_EQ(qn_tidal_get_user_id(), 7);
    char id[64] = {};
    EXPECT_EQ(qn_tidal_get_session_id(id), 0);
    EXPECT_STREQ(id, "SESSION-7f3a91");
    EXPECT_EQ(qn_tidal_get_session_id(nullptr), -1);

    // Each row pins a result and its notice. Track 2 answers 401 with a subStatus, so the
    // subscription notice carries 5002; track 3 has no subStatus, so the load failure carries the
    // HTTP status 401. Track 4 answers 200 without an address and fails silently. Track 6 also
    // answers 200, but its 1024-character address is refused, hence a load failure carrying 200.
    struct row {
        int32_t id, quality;
        int32_t result;
        std::string url;
        std::vector<std::pair<int32_t, intptr_t>> messages;
    } const rows[] = {
        {1, 2, 0, "http://media/t1.flac", {}},
        {2, 2, -1, "", {{QN_MSG_TIDAL_SUBSCRIPTION, 5002}}},
        {3, 2, -1, "", {{QN_MSG_LOAD_FAIL, 401}}},
        {4, 2, -1, "", {}},
        {5, 2, 0, kLong600, {}},
        {6, 2, -1, "", {{QN_MSG_LOAD_FAIL, 200}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        qn_media_record record{};
        record.id = r.id;
        record.quality = r.quality;
        // A marker that none of the expected formats uses, so a failed call that wrote the field
        // would show.
        record.format = 99;
        // Filled with '#' rather than zeros, so the comparison below holds only if the call writes
        // its own terminator.
        std::vector<char16_t> url(1024, u'#');
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_tidal_get_stream_url(&record, url.data()), r.result);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Reading the notices also empties the queue, so each row sees only its own. The empty
        // list expected for the first row also shows that the login posted nothing.
        EXPECT_EQ(posted(), r.messages);
        // The message is expected for the 600-character address alone, although that address is
        // still delivered whole; the 1024-character one fails without it.
        EXPECT_EQ(log.find("the http url is too long (>1024)") != std::string::npos, r.id == 5);
        if (r.result == 0) {
            EXPECT_EQ(std::u16string(url.data()), u16(r.url));
            // The codec "flac" of track 1 becomes format 5 and the "AAC" of track 5 becomes format
            // 8.
            EXPECT_EQ(record.format, r.id == 1 ? 5 : 8);
        } else {
            EXPECT_EQ(record.format, 99);  // untouched on failure
        }
    }
    // No account, no request.
    qn_media_record none{};
    // The session is still open here; what differs from the rows is the null address buffer,
    // together with a zeroed record whose id is 0.
    EXPECT_EQ(qn_tidal_get_stream_url(&none, nullptr), -1);
}

TEST_F(Accounts, TidalSubscriptionCapsTheQuality) {
    stream_test::StreamFake fake(service_replies());
    ASSERT_EQ(qn_tidal_login("ann", "pw", nullptr), 0);
    // Requests an address and returns the quality named in the query of the newest request. The
    // call's own result is ignored, as only the query matters.
    auto quality_asked = [&](int32_t quality) {
        qn_media_record record{};
        record.id = 1;
        record.quality = quality;
        char16_t url[1024];
        qn_tidal_get_stream_url(&record, url);
        const std::string q = fake.requests().back().query;
        const size_t at = q.find("audioquality=");
        // The key "audioquality=" is 13 characters long. If it is the last parameter, the search
        // for '&' gives npos and the huge count makes substr run to the end. The key itself must
        // be present.
        return q.substr(at + 13, q.find('&', at) - at - 13);
    };
    EXPECT_EQ(quality_asked(3), "HIGH");  // the subscription's "HIGH" wins
    auto* sub = static_cast<tidal_subscription*>(system_.tidal_subscription);
    // The string belongs to the subscription and lives on the malloc heap, so the old one is freed
    // and the new one comes from strdup; a literal here would break a later free.
    std::free(sub->highestSoundQuality);
    sub->highestSoundQuality = strdup("LOSSLESS");
    // Unlike "HIGH", a stored "LOSSLESS" does not lower a request for quality 3.
    EXPECT_EQ(quality_asked(3), "HI_RES");
    EXPECT_EQ(quality_asked(0), "LOW");
    // A quality above 3 is treated like 3, so 7 also asks for HI_RES.
    EXPECT_EQ(quality_asked(7), "HI_RES");
}

TEST_F(Accounts, FailedSubscriptionKeepsTheSessionAndRefusesAddresses) {
    stream_test::StreamFake fake(service_replies("500"));
    int32_t status = 0;
    // -2 marks a login that got halfway: the session was opened and stays in its slot, but the
    // subscription request failed and that slot remains null.
    EXPECT_EQ(qn_tidal_login("ann", "pw", &status), -2);
    EXPECT_EQ(qn_tidal_is_logged_in(), 1);
    EXPECT_EQ(system_.tidal_subscription, nullptr);
    qn_media_record record{};
    // Track 1 has a good answer in the fake, so the refusal below can only come from the missing
    // subscription.
    record.id = 1;
    char16_t url[1024];
    const size_t before = fake.requests().size();
    EXPECT_EQ(qn_tidal_get_stream_url(&record, url), -1);
    EXPECT_EQ(fake.requests().size(), before);  // refused without asking the service
    EXPECT_EQ(qn_tidal_logout(), 0);
    EXPECT_EQ(system_.tidal_session, nullptr);
    // With the session gone there is nothing left to end, and the second logout reports -1.
    EXPECT_EQ(qn_tidal_logout(), -1);
}

TEST_F(Accounts, QobuzRightsChooseTheFormat) {
    stream_test::StreamFake fake(service_replies());
    EXPECT_EQ(qn_qobuz_get_login_name(), nullptr);
    char token[128] = {};
    // Before a login the two getters differ: the name is a null pointer, while the token call
    // succeeds and leaves an empty string.
    EXPECT_EQ(qn_qobuz_get_user_auth_token(token), 0);
    EXPECT_STREQ(token, "");
    ASSERT_EQ(qn_qobuz_login("bob", "pw", nullptr), 0);
    EXPECT_STREQ(qn_qobuz_get_login_name(), "qlogin");
    EXPECT_EQ(qn_qobuz_get_user_auth_token(token), 0);
    EXPECT_STREQ(token, "QTOKEN-91b2c7");

    // The rights are edited directly in the live session, which spares one login per row. The
    // pointer is good only until the logout below.
    auto* session = static_cast<qobuz_session*>(system_.qobuz_session);
    // The best right held decides the format. Purchases alone give "7"; with all four set, the
    // hires right wins and gives "27". With none of them the request still goes out, asking for
    // "5".
    struct row {
        int32_t lossy, lossless, hires, purchases;
        const char* format;
    } const rows[] = {
        {1, 1, 0, 0, "6"},
        {0, 0, 0, 1, "7"},
        {0, 0, 0, 0, "5"},
        {1, 1, 1, 1, "27"},
    };
    for (const row& r : rows) {
        session->lossy_streaming = r.lossy;
        session->lossless_streaming = r.lossless;
        session->hires_streaming = r.hires;
        session->hires_purchases_streaming = r.purchases;
        qn_media_record record{};
        // Qobuz takes its track id from the text in path, not from the numeric id as Tidal does.
        // copy() writes no terminator; the zeroed record supplies it.
        std::u16string(u"123456").copy(record.path, 259);
        char16_t url[1024];
        ASSERT_EQ(qn_qobuz_get_stream_url(&record, url), 0);
        const std::string q = fake.requests().back().query;
        EXPECT_NE(q.find(std::string("format_id=") + r.format), std::string::npos) << q;
        EXPECT_NE(q.find("track_id=123456"), std::string::npos);
        EXPECT_EQ(std::u16string(url), u"http://media/q.flac");
        EXPECT_EQ(record.format, 5);
        // The service gives kHz and seconds, the record holds Hz and milliseconds: 96 becomes
        // 96000, and a duration of 200 becomes an end time of 200000.
        EXPECT_EQ(record.sample_rate, 96000);
        EXPECT_EQ(record.bit, 24);
        EXPECT_EQ(record.end_time, 200000);
    }
    EXPECT_EQ(qn_qobuz_logout(), 0);
    EXPECT_EQ(qn_qobuz_logout(), -1);
    EXPECT_EQ(qn_qobuz_is_logged_in(), 0);
    qn_media_record record{};
    char16_t url[1024];
    EXPECT_EQ(qn_qobuz_get_stream_url(&record, url), -1);
    EXPECT_EQ(qn_qobuz_get_track_info(1, nullptr), -1);
}

TEST_F(Accounts, ContributorsGroupedUnderTheirRoles) {
    stream_test::StreamFake fake(service_replies());
    qn_list* lines = qn_list_create_default(8, sizeof(qn_info_line));
    // No login comes before this call, so contributors can be fetched without a session.
    EXPECT_EQ(qn_tidal_get_track_info(9, lines), 0);
    const auto got = lines_of(lines);
    // Ann and Bob share one Composer heading; a new heading appears only when the role changes to
    // Lyricist.
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::u16string>>{{QN_INFO_HEADING, u"Composer"},
                                                                    {QN_INFO_ENTRY, u"Ann"},
                                                                    {QN_INFO_ENTRY, u"Bob"},
                                                                    {QN_INFO_HEADING, u"Lyricist"},
                                                                    {QN_INFO_ENTRY, u"Cy"}}));
    // No answer from the service.
    EXPECT_EQ(qn_tidal_get_track_info(10, lines), 1);
    qn_list_destroy(lines);
}

// The lookup takes the picture of exactly the asked size among those stored under one id.
TEST(CachedImages, FoundByExactSize) {
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qn_find_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    tidal_cache* cache = tidal_cache_open(dir.c_str());
    // The size looked up first, 640, is neither the first nor the last stored, so returning either
    // end of the set would fail the test.
    for (int size : {320, 640, 160}) {
        auto* im = static_cast<tidal_image*>(obj_new(&tidal_image_class));
        im->set_uuid(im, "cover");
        im->set_size(im, size, size);
        im->set_data(im, "jpg", 3);
        tidal_cache_put(cache, im);
        // The test deletes its image right after storing it, and the lookups still succeed, so the
        // cache must not depend on the caller's object. A found image is likewise the caller's to
        // delete.
        obj_delete(im);
    }
    tidal_image* found = qn_tidal_cache_find_image(cache, "cover", 640, 640);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->width, 640);
    obj_delete(found);
    // The width matches but the height does not, which is enough for a miss.
    EXPECT_EQ(qn_tidal_cache_find_image(cache, "cover", 640, 320), nullptr);
    EXPECT_EQ(qn_tidal_cache_find_image(cache, "other", 640, 640), nullptr);
    EXPECT_EQ(qn_tidal_cache_find_image(nullptr, "cover", 640, 640), nullptr);
    qobuz_cache* q = qobuz_cache_open(dir.c_str());
    // The picture was stored through the Tidal cache and is found through the Qobuz one, because
    // both are opened on the same directory.
    qobuz_image* shared = qn_qobuz_cache_find_image(q, "cover", 160, 160);
    ASSERT_NE(shared, nullptr);
    obj_delete(shared);
    qobuz_cache_close(q);
    tidal_cache_close(cache);
    std::filesystem::remove_all(dir);
}

TEST(LoginFiles, LayoutOwnerOnlyAndShortFiles) {
    qn_test::temp_data_root tree;
    qn_tidal_write_login_info("ann", "secret");
    const std::string bytes = tree.read("res/MIREL/tidal_info");
    // The file is two fixed fields of 260 bytes, user name first and password from offset 260,
    // giving 520 bytes whatever the lengths of the texts.
    ASSERT_EQ(bytes.size(), 520u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("ann\0", 4));
    EXPECT_EQ(bytes.substr(260, 7), std::string("secret\0", 7));
    // "secret" and its terminator fill offsets 260 to 266, so from 267 on there must be only zero
    // padding, with no leftover memory written to disk.
    EXPECT_EQ(bytes.find_first_not_of('\0', 267), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(tree.path("res/MIREL/tidal_info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    char user[260], password[260];
    // Non-zero fill makes it visible whether a read touched the buffers at all.
    std::memset(user, 'x', sizeof user);
    std::memset(password, 'y', sizeof password);
    qn_qobuz_read_login_info(user, password);  // no file: both left as they were
    EXPECT_EQ(user[0], 'x');
    EXPECT_EQ(password[0], 'y');
    // The explicit length 9 keeps the embedded zeros. All nine bytes fall inside the 260-byte user
    // field, so "pa" lies behind the name's terminator and is not part of the password.
    tree.write("res/MIREL/qobuz_info", std::string("bob\0\0\0pa", 9));  // cut short
    qn_qobuz_read_login_info(user, password);
    EXPECT_STREQ(user, "bob");
    // The password field is absent from the short file, so the buffer is emptied instead of
    // keeping its earlier 'y' bytes.
    EXPECT_STREQ(password, "");

    qn_tidal_set_login_info("u", "p");
    char u[264], p[264];
    qn_tidal_get_login_info(u, p);
    EXPECT_STREQ(u, "u");
    EXPECT_STREQ(p, "p");
}

// Logins and logouts on one thread while another asks for addresses and identifiers: readers
// copy what they need under the accounts' lock, so the sanitizers see no freed session read.
TEST_F(Accounts, LogoutsRacingAddressRequestsStayClean) {
    stream_test::StreamFake fake(service_replies());
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            qn_media_record record{};
            record.id = 1;
            // One record serves both services: Tidal reads the id, Qobuz the path.
            std::u16string(u"1").copy(record.path, 259);
            char16_t url[1024];
            // Results are not checked, since whether a session exists at this moment depends on
            // the other thread.
            qn_tidal_get_stream_url(&record, url);
            qn_qobuz_get_stream_url(&record, url);
            char id[128] = {};
            qn_tidal_get_session_id(id);
            qn_qobuz_get_user_auth_token(id);
            qn_qobuz_get_login_name();
            qn_tidal_get_user_id();
        }
    });
    for (int i = 0; i < 15; ++i) {
        // Nothing asserts between starting the thread and joining it: an early return would
        // destroy a joinable std::thread and terminate the program.
        qn_tidal_login("ann", "pw", nullptr);
        qn_qobuz_login("bob", "pw", nullptr);
        qn_tidal_logout();
        qn_qobuz_logout();
    }
    done = true;
    reader.join();
    posted();
    // Each round ends with both logouts and the reader is joined, so the slots can be read without
    // a race and must be null.
    EXPECT_EQ(system_.tidal_session, nullptr);
    EXPECT_EQ(system_.qobuz_session, nullptr);
}

// The stored row gives the performers; the album's description, missing there, comes from the
// service.
TEST_F(Accounts, QobuzTrackInformationFromTheStoredRow) {
    // Declared first and so destroyed last, after the database has been closed below.
    qn_test::temp_data_root tree;
    ::testing::internal::CaptureStdout();
    qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
    ::testing::internal::GetCapturedStdout();
    // Performers are stored in one string separated by '\r', which is why "Ann\rBob" comes back as
    // two value lines. "alb1" is the album id that the request to the service must carry.
    qn_info_record info{12, const_cast<char*>("Ann\rBob"), const_cast<char*>("alb1"), nullptr, 0};
    ASSERT_EQ(qn_insert_into_list_table(32, 0, nullptr, &info), 0);
    stream_test::StreamFake fake(service_replies());
    ASSERT_EQ(qn_qobuz_login("bob", "pw", nullptr), 0);
    qn_list* lines = qn_list_create_default(8, sizeof(qn_info_line));
    EXPECT_EQ(qn_qobuz_get_track_info(12, lines), 0);
    const auto got = lines_of(lines);
    EXPECT_EQ(got,
              (std::vector<std::pair<int32_t, std::u16string>>{{QN_INFO_SECTION, u"Description : "},
                                                               {QN_INFO_VALUE, u"About the album"},
                                                               {QN_INFO_SECTION, u"Performers : "},
                                                               {QN_INFO_VALUE, u"Ann"},
                                                               {QN_INFO_VALUE, u"Bob"}}));
    EXPECT_NE(fake.requests().back().query.find("album_id=alb1"), std::string::npos);
    qn_list_destroy(lines);
    qn_music_db_close();
}

// A service that never answers its logouts can't hold the power-off: each shutdown logout gives
// up by itself, and the sessions end either way. The service's answer would come long after the
// test's guard, so the logouts' return is the proof, whatever the machine's pace.
TEST_F(Accounts, ShutdownLogoutsEndWhenTheServiceIsSilent) {
    {
        // The inner scope ends the fake before the silent server takes over; the sessions live on
        // in the system record.
        stream_test::StreamFake fake(service_replies());
        ASSERT_EQ(qn_tidal_login("ann", "pw", nullptr), 0);
        ASSERT_EQ(qn_qobuz_login("bob", "pw", nullptr), 0);
    }
    const std::string root = std::filesystem::temp_directory_path() / "qn_silent_logout";
    std::filesystem::create_directories(root);
    // The delay of 3600000 ms is one hour, so a logout that waited for its answer could not finish
    // within the guard.
    auto silent = std::make_unique<qn_test::HttpTestServer>(
        root, R"([{"path":"/tv1/logout","delay_ms":3600000,"body":"{}"},)"
              R"({"path":"/q/api.json/0.2/logout","delay_ms":3600000,"body":"{}"}])");
    ASSERT_TRUE(silent->ok());
    online_settings settings;
    settings.tidal_api_base = silent->url("/tv1/");
    settings.qobuz_api_base = silent->url("/q/api.json/0.2");
    settings.tidal_token = "token";
    // The new addresses must be in place before the logouts start, or they would not reach the
    // silent server.
    online_settings_set(settings);
    // launch::async forces a real thread; a deferred task would not start until get(), and
    // wait_for could not measure it.
    auto logouts = std::async(std::launch::async, qn_streaming_logout_at_shutdown);
    // An EXPECT, so a failure carries on to the reset below. Returning here would destroy the
    // future first, and its destructor blocks until the logouts finish, with the server still
    // holding them.
    EXPECT_EQ(logouts.wait_for(qn_test::kGuard), std::future_status::ready)
        << "a shutdown logout waits for the silent service";
    // The list is copied now because the server is destroyed on the next line.
    const std::vector<std::string> asked = silent->requests();
    silent.reset();  // closes the connections a logout may still wait on
    logouts.get();
    // Done only after get(), when no logout is still running, and before the assertions, so a
    // failure cannot leave later tests pointed at the closed server.
    online_settings_set(online_settings());
    // An ASSERT, because the lines below index both entries. They also fix the order: Tidal is
    // told first, then Qobuz.
    ASSERT_EQ(asked.size(), 2u) << "both services are told of the logout";
    EXPECT_NE(asked[0].find("/tv1/logout"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("/q/api.json/0.2/logout"), std::string::npos) << asked[1];
    EXPECT_EQ(system_.tidal_session, nullptr);
    EXPECT_EQ(system_.qobuz_session, nullptr);
    std::filesystem::remove_all(root);
}

}  // namespace
