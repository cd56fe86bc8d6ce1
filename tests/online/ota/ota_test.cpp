// The update client: the check's answers from the service's replies, the package download with
// its abort and its verification, and the escaping of the package address.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tests/online/ota/ota_fixture.h"

namespace {

using ota_test::OtaFixture;

// Each row goes through a whole cycle of serve, check and deinit, because serve() asserts that
// ota_init answers 0 and starts a new server. A refusal by the service comes back negated: code 38
// gives -38.
TEST_F(OtaFixture, CheckAnswersFromTheReply) {
    struct row {
        std::string body;
        int32_t answer;
    } rows[] = {
        {ota_test::reply(R"("versionNumber": "1.0", "md5Code": "x")"), OTA_ERR_NOT_NEWER},
        {R"({"code": 38})", -38},
        {R"({"result": {"versionNumber": "2.0"}})", OTA_ERR_REPLY},
        {R"({"code": 0})", OTA_ERR_REPLY},
        {R"({"code": 0, "result": [{"versionNumber": "2.0"}]})", OTA_ERR_KIND},
        {ota_test::reply(R"("versionNumber": "2.0", "md5Code": "0123")"), 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        serve(r.body);
        EXPECT_EQ(ota_check(nullptr), r.answer);
        ota_deinit();
    }
}

TEST_F(OtaFixture, SameVersionIsNotOfferedEvenByACompareOfferingAnyDifference) {
    serve(ota_test::reply(R"("versionNumber": "1.0")"));
    // Both versions are "1.0" here, so strcmp gives 0 and the compare offers nothing. Inequality
    // is symmetric, so the order in which the client passes the two does not matter.
    auto differ = [](const char* a, const char* b, int32_t) -> int32_t { return std::strcmp(a, b) != 0; };
    EXPECT_EQ(ota_check(differ), OTA_ERR_NOT_NEWER);
}

TEST_F(OtaFixture, CheckSendsTheFormAndKeepsTheInformation) {
    // The reply leaves out md5Code on purpose: the check still answers 1, and asking for the
    // digest further down gives OTA_ERR_NO_INFO.
    serve(ota_test::reply(R"("versionNumber": "2.0", "isDownVersion": "yes", "packageSize": "12")"));
    ASSERT_EQ(ota_check(nullptr), 1);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The values are those serve() set, in this order, with the space in the product name sent
    // unescaped.
    EXPECT_NE(requests[0].find("productName=Orlo MIREL&versionNumber=1.0&deviceNumber=D1&languageCode=en-us"),
              std::string::npos);
    char text[16];
    EXPECT_EQ(ota_get_info(OTA_INFO_VERSION, text, sizeof text), 0);
    EXPECT_STREQ(text, "2.0");
    EXPECT_EQ(ota_get_info(OTA_INFO_MD5, text, sizeof text), OTA_ERR_NO_INFO);
    EXPECT_EQ(ota_get_info(99, text, sizeof text), OTA_ERR_KIND);
}

TEST_F(OtaFixture, CallsBeforeInitAndMissingParameters) {
    // Before init the check answers 0 where the other two calls answer OTA_ERR_NOT_INIT, so a
    // caller cannot tell this 0 from an error code.
    EXPECT_EQ(ota_check(nullptr), 0);
    EXPECT_EQ(ota_set_url("http://x"), OTA_ERR_NOT_INIT);
    EXPECT_EQ(ota_download(nullptr, nullptr), OTA_ERR_NOT_INIT);
    ASSERT_EQ(ota_init(), 0);
    ASSERT_EQ(ota_set_url("http://127.0.0.1:9/ota"), 0);
    // No product name: the post's own code, raised like any answer below 100.
    EXPECT_EQ(ota_check(nullptr), 99);
    EXPECT_EQ(ota_download(nullptr, nullptr), OTA_ERR_KIND);
}

// Escapes use lowercase hex, as in byte e9 to %e9. A percent sign passes unchanged, so an address
// that is already escaped is not escaped twice.
TEST(OtaEscape, KeepsAddressCharactersAndEscapesTheRest) {
    struct row {
        const char* in;
        const char* out;
    } rows[] = {
        {"http://h/a b\xe9.upt", "http://h/a%20b%e9.upt"},
        {"http://h/f.upt?k=v&x=%41~", "http://h/f.upt?k=v&x=%41~"},
        {"http://h/#\"", "http://h/%23%22"},
    };
    for (const row& r : rows) {
        char out[128];
        ota_escape_url(r.in, out, sizeof out);
        EXPECT_STREQ(out, r.out);
    }
    char small[8];  // stops before the last four bytes
    // Four bytes are what one %xx escape and the terminating null take, so 8 - 4 leaves room for
    // "abcd".
    ota_escape_url("abcdefgh", small, sizeof small);
    EXPECT_STREQ(small, "abcd");
}

TEST_F(OtaFixture, VerifiedDownloadAndWrongDigest) {
    // The address holds %20 while the file name on disk holds a space. Escaping the percent sign
    // again would ask for %2520 and miss the file.
    serve(offer(package_md5, "/pkg%20one.bin"));
    std::filesystem::copy_file(data.path("srv/pkg.bin"), data.path("srv/pkg one.bin"));
    ASSERT_EQ(ota_check(nullptr), 1);
    double last_total = 0;
    auto progress = [](void* user, double, double total) -> int32_t {
        *static_cast<double*>(user) = total;
        return 0;
    };
    EXPECT_EQ(ota_download(&last_total, progress), 0);
    EXPECT_EQ(last_total, double(package.size()));
    EXPECT_TRUE(installed() == package);
    // Now present with the right digest: the check and the download answer 2, no transfer.
    const size_t before = server->requests().size();
    EXPECT_EQ(ota_check(nullptr), 2);
    EXPECT_EQ(ota_download(nullptr, nullptr), 2);
    // The one extra request is the check's own; the download adds none.
    EXPECT_EQ(server->requests().size(), before + 1);
    ota_deinit();

    // The file installed above is still there, but its digest is not the one offered now, so the
    // check answers 1 and not 2.
    serve(offer("00000000000000000000000000000000"));
    ASSERT_EQ(ota_check(nullptr), 1);
    EXPECT_EQ(ota_download(nullptr, nullptr), OTA_ERR_MD5);
}

TEST_F(OtaFixture, AbortMidDownloadLeavesThePartialFile) {
    serve(offer(package_md5));
    ASSERT_EQ(ota_check(nullptr), 1);
    auto progress = [](void* asked, double done, double) -> int32_t {
        // Testing done first keeps a report of zero bytes from using up the flag; exchange then
        // lets the abort be set once. The callback itself returns 0, so the stop comes from the
        // option.
        if (done > 0 && !std::exchange(*static_cast<bool*>(asked), true)) ota_set_option(OTA_OPTION_ABORT);
        return 0;
    };
    bool asked = false;
    EXPECT_EQ(ota_download(&asked, progress), OTA_ERR_ABORTED);
    const std::string partial = installed();
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), package.size());
    // The next download starts the file anew.
    EXPECT_EQ(ota_download(nullptr, nullptr), 0);
    EXPECT_TRUE(installed() == package);
}

TEST_F(OtaFixture, RefusedTransferIsRaisedAndOnlyWebSchemesAreSpoken) {
    serve(offer(package_md5, "/missing.bin"));
    ASSERT_EQ(ota_check(nullptr), 1);
    // An HTTP status is answered as it is, while a curl error is raised by 100, as the file
    // address below shows.
    EXPECT_EQ(ota_download(nullptr, nullptr), 404);
    ota_deinit();
    serve(ota_test::reply(R"("versionNumber": "2.0", "md5Code": "x", "downUrl": "file:///etc/passwd")"));
    ASSERT_EQ(ota_check(nullptr), 1);
    EXPECT_EQ(ota_download(nullptr, nullptr), 100 + CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(installed().find("root:"), std::string::npos);
}

}  // namespace
