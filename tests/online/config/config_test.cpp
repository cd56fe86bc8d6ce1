// Online settings: the file form, the user's copy over the defaults, and the masking of secrets
// in log text.
#include "online/config/config.h"

#include <gtest/gtest.h>

#include "tests/guiservices/data_root.h"

namespace {

// Covers the settings from text to use: parsing a file's lines into a struct, loading two files on
// top of each other into the shared settings, and masking secrets before text is logged. Parsing
// changes only the fields it finds valid values for, so a fresh `online_settings` supplies the
// values to compare with.
TEST(OnlineSettings, ParseTakesKnownKeysAndWholeNumbers) {
    online_settings s;
    // The text opens with a UTF-8 byte order mark and mixes both line endings; neither may end up
    // in a key or value.
    online_settings_parse(
        "\xEF\xBB\xBF# service hosts\n"
        "tidal_api_base = https://tidal.test/v1/\r\n"
        "qobuz_app_secret=s3cr=et\n"
        "unknown=1\n"
        "no equals sign\n"
        "connect_timeout= 4 \n"
        "low_speed_time=-3\n"
        "low_speed_limit=12x\n"
        "max_body=99999999999\n",
        &s);
    EXPECT_EQ(s.tidal_api_base, "https://tidal.test/v1/");
    EXPECT_EQ(s.qobuz_app_secret, "s3cr=et");  // only the first '=' splits
    EXPECT_EQ(s.connect_timeout_s, 4);
    EXPECT_EQ(s.low_speed_time_s, online_settings().low_speed_time_s);  // malformed: kept
    EXPECT_EQ(s.low_speed_limit_bps, online_settings().low_speed_limit_bps);
    // This value is beyond 32 bits, so the field and its parsing have to be wider.
    EXPECT_EQ(s.max_body_bytes, 99999999999);
    EXPECT_TRUE(s.tidal_token.empty());
}

TEST(OnlineSettings, UserCopyOverridesTheDefaultsKeyByKey) {
    qn_test::temp_data_root root;
    EXPECT_EQ(online_settings_load(), -1);  // no file: the empty defaults
    EXPECT_TRUE(online_settings_get().update_base.empty());

    root.write("res/MIREL/online.cfg", "update_base=http://z.test:8080\ntidal_token=ztoken\n");
    // The sys file names only the token, so update_base must survive from the res file.
    root.write("sys/online.cfg", "tidal_token=atoken\n");
    EXPECT_EQ(online_settings_load(), 0);
    online_settings s = online_settings_get();
    EXPECT_EQ(s.update_base, "http://z.test:8080");
    EXPECT_EQ(s.tidal_token, "atoken");

    // `s` is a copy; the change counts only once it is set.
    s.ca_file = "/tmp/ca.pem";
    online_settings_set(s);
    EXPECT_EQ(online_settings_get().ca_file, "/tmp/ca.pem");
}

TEST(OnlineMask, SecretsPrintAsStars) {
    // Where a value ends depends on its form: at '&' in a query, at the line end in a header, at
    // the closing quote in JSON. An escaped quote doesn't close it, so a\"b is masked whole.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"redirect to http://h/x?app_id=12&user_auth_token=abc&limit=5\n",
         "redirect to http://h/x?app_id=12&user_auth_token=******&limit=5\n"},
        {"X-Tidal-SessionId: 1234-5678\r\nX-Tidal-Token:tok\r\nAccept: */*\r\n",
         "X-Tidal-SessionId: ******\r\nX-Tidal-Token:******\r\nAccept: */*\r\n"},
        {"username=bob&password=p%26w&client_unique_key=k",
         "username=bob&password=******&client_unique_key=k"},
        {"header device_manufacturer_id:secret!", "header device_manufacturer_id:******"},
        {"{\"sessionId\": \"s-1\", \"userId\": 7, \"accessToken\":\"a\\\"b\"}",
         "{\"sessionId\": \"******\", \"userId\": 7, \"accessToken\":\"******\"}"},
        {"Authorization: Bearer xyz", "Authorization: ******"},
        {"token= &session", "token= &session"},  // nothing to mask
        {"Content-Type: text/plain; a=b", "Content-Type: text/plain; a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(online_mask_secrets(c.in), c.out);
    }
}

}  // namespace
