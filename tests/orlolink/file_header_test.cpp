// The header of a file a controller sends: values stored only when a "<" follows them, the
// field limits, and the device path the file goes to (sheet and image tracks by song name).
#include <gtest/gtest.h>

#include <string>

#include "app/bluetooth_orlo/bluetooth_orlo.h"

namespace {

std::u16string target_of(const std::string& text) {
    bluetooth_orlo_file_header h;
    bluetooth_orlo_parse_file_header(text.c_str(), &h);
    char16_t out[BLUETOOTH_ORLO_TEXT_UNITS];
    bluetooth_orlo_file_target(&h, out);
    return out;
}

TEST(FileHeader, TagsAndValues) {
    bluetooth_orlo_file_header h;
    ASSERT_EQ(bluetooth_orlo_parse_file_header(
                  "<protocol>lrc<type>cue<index>12<auto>1<odd>x<name>A > B<url>\\a\\x.lrc<", &h),
              0);
    EXPECT_STREQ(h.protocol, "lrc");
    EXPECT_STREQ(h.type, "cue");
    EXPECT_EQ(h.index, 12);
    EXPECT_EQ(h.keep, 1);
    EXPECT_STREQ(h.name, "A > B");
    EXPECT_STREQ(h.url, "\\a\\x.lrc");

    // The last value without a closing "<" is dropped; absent numbers read as -1 and 0.
    ASSERT_EQ(bluetooth_orlo_parse_file_header("<name>song<url>\\a\\x.lrc", &h), 0);
    EXPECT_STREQ(h.name, "song");
    EXPECT_STREQ(h.url, "");
    EXPECT_EQ(h.index, -1);
    EXPECT_EQ(h.keep, 0);

    EXPECT_EQ(bluetooth_orlo_parse_file_header("name>x<", &h), -1);
    EXPECT_EQ(bluetooth_orlo_parse_file_header(nullptr, &h), -1);

    // Values stop at 259 bytes, and each field at its own size.
    const std::string long_value(400, 'v');
    ASSERT_EQ(bluetooth_orlo_parse_file_header(
                  ("<url>" + long_value + "<type>" + long_value + "<").c_str(), &h),
              0);
    EXPECT_EQ(std::string(h.url), long_value.substr(0, 259));
    EXPECT_EQ(std::string(h.type), long_value.substr(0, 31));
}

TEST(FileHeader, Targets) {
    struct row {
        const char* header;
        std::u16string target;
    };
    const row rows[] = {
        {"<protocol>lrc<name>song<url>\\a\\music\\song.lrc<", u"a:\\music\\song.lrc"},
        {"<protocol>lrc<type>cue<name>Track 2<url>\\a\\music\\album.lrc<",
         u"a:\\music\\Track 2.lrc"},
        {"<protocol>lrc<type>iso<name>Six<url>\\b\\disc.iso.lrc<", u"b:\\Six.lrc"},
        // A sheet track without a folder names nothing; without a name it keeps the url.
        {"<protocol>lrc<type>cue<name>x<url>album.lrc<", u""},
        {"<protocol>lrc<type>cue<url>\\a\\album.lrc<", u"a:\\album.lrc"},
        // Only lyrics are renamed after the song.
        {"<protocol>png<type>cue<name>x<url>\\a\\cover.png<", u"a:\\cover.png"},
        {"<url><", u""},
        {"<url>\\\xc3\xa9t\xc3\xa9.lrc<", u"\xe9:t\xe9.lrc"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.header);
        EXPECT_EQ(target_of(r.header), r.target);
    }
}

}  // namespace
