// Extracting one key's value from a whole UTF-16 text: the tag search, cutting to the buffer,
// and the texts that have no value for the key.
#include <gtest/gtest.h>

#include <string>

#include "quarn/guiservices/guiservices.h"

namespace {

// On a failed lookup, value holds the buffer's old content, so a row with result -1 also checks
// that the function wrote nothing.
struct extract_case {
    const char* what;
    std::u16string text;
    const char* key;
    int32_t capacity;
    int32_t result;
    std::u16string value;  // the buffer afterwards
    bool logs_cut;
};

TEST(TextExtract, Cases) {
    const std::u16string sample =
        u"\uFEFF<name>Playlist</name>\n<name_input>Enter playlist name</name_input>\n"
        u"<empty></empty><multi>two\nlines</multi><zh>请输入密码</zh>";
    // "Playlist" is 8 units long. Capacity 10 takes it silently. Capacity 9 still holds all 8
    // units and the terminator but is logged as a cut, capacity 5 leaves "Play", and capacity 1
    // leaves only the terminator. A cut still returns 0, so the log is the sole sign of it.
    const extract_case cases[] = {
        {"plain", sample, "name", 64, 0, u"Playlist", false},
        {"prefix key finds only its own", sample, "name_input", 64, 0, u"Enter playlist name",
         false},
        {"side by side tags", sample, "empty", 64, 0, u"", false},
        {"spans lines", sample, "multi", 64, 0, u"two\nlines", false},
        {"non-Latin value", sample, "zh", 64, 0, u"请输入密码", false},
        {"exactly capacity - 2 fits", sample, "name", 10, 0, u"Playlist", false},
        {"capacity - 1 is cut and logged", sample, "name", 9, 0, u"Playlist", true},
        {"longer is cut", sample, "name", 5, 0, u"Play", true},
        {"capacity 1", sample, "name", 1, 0, u"", true},
        {"missing key", sample, "absent", 64, -1, u"keep", false},
        {"case matters", sample, "NAME", 64, -1, u"keep", false},
        {"closing tag before the opening one", u"</k>x<k>value</k>", "k", 64, 0, u"value", false},
        {"only a stray closing tag first", u"</k><k>value", "k", 64, -1, u"keep", false},
        {"opening tag only", u"<k>value", "k", 64, -1, u"keep", false},
    };
    for (const extract_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string buffer(64, u'\0');
        // Five units are swapped for four, which leaves 63 units plus the string's own terminator:
        // exactly the 64 that the largest capacity in the table promises.
        buffer.replace(0, 5, u"keep");
        testing::internal::CaptureStdout();
        EXPECT_EQ(qn_text_extract(c.text.c_str(), c.key, buffer.data(), c.capacity), c.result);
        std::string log = testing::internal::GetCapturedStdout();
        // Reading through c_str() stops at the first terminator, so the padding behind the value
        // doesn't take part in the comparison.
        EXPECT_EQ(std::u16string(buffer.c_str()), c.value);
        EXPECT_EQ(log.find("max_count no enough!") != std::string::npos, c.logs_cut) << log;
        // The expected text ends at "line:" because the number after it is not pinned down by this
        // test.
        if (c.result != 0) {
            std::string expected =
                std::string("get_str_res: error!!! not find string '") + c.key + "',line:";
            EXPECT_NE(log.find(expected), std::string::npos) << log;
        }
    }
}

// Each call spoils one argument and keeps the others usable, so each refusal has a single cause.
// The last check shows that the calls which did receive the buffer left it alone.
TEST(TextExtract, RefusesBuffersItCannotWrite) {
    char16_t buffer[4] = u"abc";
    EXPECT_EQ(qn_text_extract(u"<k>v</k>", "k", buffer, 0), -1);
    EXPECT_EQ(qn_text_extract(u"<k>v</k>", "k", nullptr, 4), -1);
    EXPECT_EQ(qn_text_extract(nullptr, "k", buffer, 4), -1);
    EXPECT_EQ(qn_text_extract(u"<k>v</k>", nullptr, buffer, 4), -1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
}

}  // namespace
