// Information lines with a fixed-width fake font (10 pixels a character): the Qobuz sections,
// the wrap at spaces, and the hard break of a word wider than the list.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/qobuz/qobuz_private.h"
#include "quarn/graphics/font.h"
#include "quarn/system/list.h"

namespace {

// Makes widths easy to work out by hand: 340 pixels hold 34 characters.
constexpr int32_t kCharWidth = 10;

// Fills in two operations and leaves the rest of the font zeroed, so the code under test must get
// by with setting a size and measuring. The lambdas capture nothing, which lets them become plain
// function pointers and keeps the returned copy valid.
qn_font fixed_font() {
    qn_font f{};
    f.ops.set_size = [](qn_font*, int32_t, int32_t) { return int32_t(0); };
    // Width depends on the count alone, not on the characters, so a space is as wide as a letter.
    // Both outputs are written without a check and must not be null.
    f.ops.measure = [](qn_font*, const char16_t*, int32_t count, int32_t* w, int32_t* h) {
        *w = count * kCharWidth;
        *h = 16;
        return count;
    };
    return f;
}

using lines_t = std::vector<std::pair<int32_t, std::u16string>>;

// Copies kind and text out of each line, so the result can still be compared after the caller has
// destroyed the list.
lines_t read_lines(qn_list* list) {
    lines_t out;
    for (int32_t i = 0; i < qn_list_get_count(list); ++i) {
        auto* line = static_cast<qn_info_line*>(qn_list_get(list, i));
        out.emplace_back(line->kind, line->text);
    }
    return out;
}

// The record's texts are plain `char*`, hence the casts; the other fields stay zero. A null text
// or a release of 0 stands for a missing value, which lets each test switch on one section at a
// time.
lines_t describe(const char* description, const char* performers, int32_t released_at) {
    qn_font font = fixed_font();
    qn_list* list = qn_list_create_default(8, sizeof(qn_info_line));
    qn_info_record record{};
    record.album_description = const_cast<char*>(description);
    record.artists = const_cast<char*>(performers);
    record.released_at = released_at;
    qobuz_description_lines_in(&font, &record, list);
    lines_t out = read_lines(list);
    qn_list_destroy(list);
    return out;
}

lines_t wrap(const std::u16string& text, int32_t width) {
    qn_font font = fixed_font();
    qn_list* list = qn_list_create_default(8, sizeof(qn_info_line));
    // A non-fatal check, so the list is still read and destroyed when the wrap fails.
    EXPECT_EQ(qn_info_wrap_text(&font, text.c_str(), width, list), 0);
    lines_t out = read_lines(list);
    qn_list_destroy(list);
    return out;
}

TEST(InfoLines, QobuzSections) {
    EXPECT_EQ(describe("Short", nullptr, 0),
              (lines_t{{QN_INFO_SECTION, u"Description : "}, {QN_INFO_VALUE, u"Short"}}));
    // A carriage return separates the performers, and each piece becomes a value line of its own.
    EXPECT_EQ(describe(nullptr, "Ann\rBob", 0), (lines_t{{QN_INFO_SECTION, u"Performers : "},
                                                         {QN_INFO_VALUE, u"Ann"},
                                                         {QN_INFO_VALUE, u"Bob"}}));
    EXPECT_TRUE(describe("", "", 0).empty());  // no texts, release 0: no section at all

    // The date in local time, and an empty line for a negative time.
    const time_t when = 1600000000;
    // The expected date is worked out in the machine's own time zone, so the test holds wherever
    // it runs. Month and day carry no leading zeros: in UTC the value gives 2020/9/13.
    struct tm local {};
    localtime_r(&when, &local);
    const std::string date = std::to_string(local.tm_year + 1900) + "/" +
                             std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday);
    EXPECT_EQ(describe(nullptr, nullptr, int32_t(when)),
              (lines_t{{QN_INFO_SECTION, u"Released_at : "},
                       {QN_INFO_VALUE, std::u16string(date.begin(), date.end())}}));
    EXPECT_EQ(describe(nullptr, nullptr, -5),
              (lines_t{{QN_INFO_SECTION, u"Released_at : "}, {QN_INFO_VALUE, u""}}));

    // A performers piece longer than a line holds is cut to 259 characters.
    const std::string long_piece(400, 'p');
    const lines_t cut = describe(nullptr, ("A\r" + long_piece).c_str(), 0);
    ASSERT_GE(cut.size(), 3u);
    size_t total = 0;
    for (size_t i = 2; i < cut.size(); ++i) total += cut[i].second.size();
    EXPECT_EQ(total, 259u);
}

TEST(InfoLines, WrapAtSpacesAndHardBreakOfLongWords) {
    // At 10 pixels a character, width 100 holds ten: "aaaa bbbb " fits exactly and keeps its
    // trailing space. Width 5 holds none, yet each line still takes one character, so the wrap
    // always moves forward.
    struct row {
        const char* what;
        std::u16string text;
        int32_t width;
        std::vector<std::u16string> lines;
    } const rows[] = {
        {"fits", u"one two", 100, {u"one two"}},
        {"breaks after a space", u"aaaa bbbb cccc", 100, {u"aaaa bbbb ", u"cccc"}},
        // 600 pixels of one word in 340: the longest fitting prefix, then the rest.
        {"a word wider than the list",
         std::u16string(60, u'w'),
         340,
         {std::u16string(34, u'w'), std::u16string(26, u'w')}},
        {"a long word after a short one",
         u"ab " + std::u16string(50, u'x'),
         200,
         {u"ab ", std::u16string(20, u'x'), std::u16string(20, u'x'), std::u16string(10, u'x')}},
        {"narrower than one character", u"abc", 5, {u"a", u"b", u"c"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        lines_t expected;
        for (const auto& l : r.lines) expected.emplace_back(QN_INFO_VALUE, l);
        EXPECT_EQ(wrap(r.text, r.width), expected);
    }
    qn_font font = fixed_font();
    // An empty text together with no list is refused with -1, against 0 for a wrap that worked.
    EXPECT_EQ(qn_info_wrap_text(&font, u"", 100, nullptr), -1);
}

}  // namespace
