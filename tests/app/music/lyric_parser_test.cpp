// The lyric parser: one table of lyric cases read from every encoding a lyric file comes in
// (UTF-8 with and without mark, UTF-16 little and big-endian, GBK as the language's code page);
// wrapping with a fixed-width measure (Latin breaks before blanks, CJK between characters, the
// 259-unit cut, the eight-segment cap); the position lookup; loading from files (empty, missing,
// too large); the link; and a lyric replaced a thousand times while another thread draws it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/music/lyrics.h"
#include "quarn/system/system.h"
#include "quarn/unicode/unicode.h"
#include "tests/support/code_pages.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/wait.h"

namespace {

std::string utf8(const char16_t* text) {
    if (!text) return "-";
    std::u16string s(text);
    std::string out(s.size() * 3 + 1, '\0');
    out.resize(size_t(qn_ucs2_to_utf8(s.c_str(), out.data())));
    return out;
}

std::string dump(const qn_lrc_record& lrc) {
    std::string out;
    for (const qn_lrc_entry& e : lrc.entries) out += std::to_string(e.time) + ":" + utf8(e.text) + "|";
    return out;
}

std::string utf16(const std::u16string& s, bool big) {
    std::string out;
    for (char16_t c : s) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

std::string utf8_bytes(const std::u16string& s) { return utf8(s.c_str()); }

std::string gbk_bytes(const std::u16string& s) {
    std::string out(s.size() * 2 + 1, '\0');
    qn_ucs2_to_mbcs(QN_CP_GB18030, s.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

struct encoding {
    const char* name;
    std::string (*encode)(const std::u16string&);
};

const encoding kEncodings[] = {
    {"UTF-8", [](const std::u16string& s) { return utf8_bytes(s); }},
    {"UTF-8 with mark", [](const std::u16string& s) { return "\xEF\xBB\xBF" + utf8_bytes(s); }},
    {"UTF-16LE", [](const std::u16string& s) { return utf16(u"\uFEFF" + s, false); }},
    {"UTF-16BE", [](const std::u16string& s) { return utf16(u"\uFEFF" + s, true); }},
    {"GBK", [](const std::u16string& s) { return gbk_bytes(s); }},
};

// Widths of the fixed measure: '.' 1 px, blanks 8, ideographs 20, everything else 8.
int32_t fixed_measure(const char16_t* text, int32_t count, int32_t) {
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) w += text[i] == u'.' ? 1 : text[i] >= 0x2E80 ? 20 : 8;
    return w;
}

qn_lrc_record parse(const std::string& bytes) {
    qn_lrc_record lrc;
    EXPECT_EQ(qn_lrc_decode(&lrc, reinterpret_cast<const uint8_t*>(bytes.data()),
                            int32_t(bytes.size()), false), 0);
    qn_lrc_parse(&lrc);
    qn_lrc_finish(&lrc);
    return lrc;
}

class LyricParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(qn_test::load_code_pages(), 1);
    }
    static void TearDownTestSuite() { qn_converts_release_tables(); }
    void SetUp() override { qn_lrc_set_measure(fixed_measure); }
    void TearDown() override {
        qn_lrc_unload();
        qn_lrc_set_measure(nullptr);
    }
};

TEST_F(LyricParser, CasesInEveryEncoding) {
    struct {
        const char* what;
        std::u16string text;
        std::string entries;
    } const cases[] = {
        {"fractions: tenths, hundredths, thousandths",
         u"[00:00.50]a\n[00:01.5]b\n[00:01.250]c\n[00:02.12345]d\n",
         "500:a|1250:c|1500:b|2123:d|"},
        {"short and odd time forms, sorted",
         u"[1:05]x\r\n[01:5]y\r\n[00:05.5]z\r\n[00:12:34]w", "5500:z|12000:w|65000:x|65000:y|"},
        {"word times of enhanced lyrics are not shown",
         u"[00:01.00]<00:01.00>Hello <00:01.60>world<00:02.10>\n[00:03.00] <00:03.00>again",
         "1000:Hello world|3000:again|"},
        {"tags before an empty line keep no text",
         u"[00:01][00:02]\n\n[00:03][00:04] 合唱  \n", "3000:合唱|4000:合唱|"},
        {"equal times both kept", u"[00:02]第一\n[00:02]第二\n", "2000:第一|2000:第二|"},
        {"a time tag inside a line", u"[00:01.00]one [00:02.00]two", "1000:one|2000:two|"},
        {"text before the first tag ignored", u"junk\n[00:03]歌", "3000:歌|"},
        {"unreadable tags skipped", u"[00:01]a\n[00]\n[x]\n[00: ]\n[00:04]d", "1000:a|4000:d|"},
        {"header tags give no lines", u"[ar:歌手]\n[ti:Title]\n[al:专辑]\n[by:me]\n[offset:+300]\n", ""},
    };
    for (const encoding& enc : kEncodings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(enc.name) + ": " + c.what);
            const qn_lrc_record lrc = parse(enc.encode(c.text));
            EXPECT_EQ(dump(lrc), c.entries);
            EXPECT_EQ(lrc.ready, 1);
            EXPECT_EQ(lrc.encoding, QN_LRC_UTF16LE);
            EXPECT_TRUE(lrc.text.empty());
        }
        SCOPED_TRACE(enc.name);
        const qn_lrc_record h = parse(enc.encode(u"[ti:标题]\n[ar: 歌手 ]\n[al:A]\n[by:B]\n[offset:-250]\n[00:01]歌"));
        EXPECT_EQ(utf8(h.title.c_str()), "标题");  // right after the mark
        EXPECT_EQ(utf8(h.artist.c_str()), "歌手");
        EXPECT_EQ(utf8(h.album.c_str()) + utf8(h.by.c_str()), "AB");
        EXPECT_EQ(h.offset, -250);
        EXPECT_EQ(dump(h), "1000:歌|");  // the offset is kept, never applied
    }
}

// Byte-order marks inside the text have no GBK form: the Unicode encodings only.
TEST_F(LyricParser, MalformedFileKeepsEveryTimedLine) {
    const std::u16string text =
        u"  [00:01.00]Leading blanks\n\t[00:02.00]\uFEFFMarked text\n\uFEFF[00:03.00]Marked line\n"
        u"[00:04.00][ar:Not a header]\n[00:05.00]  spaced \u3000\n[00:07.00 missing bracket\n[00:08]end";
    for (const encoding& enc : kEncodings) {
        if (std::string(enc.name) == "GBK") continue;
        SCOPED_TRACE(enc.name);
        const qn_lrc_record lrc = parse(enc.encode(text));
        EXPECT_EQ(dump(lrc), "1000:Leading blanks|2000:Marked text|3000:Marked line|"
                             "4000:[ar:Not a header]|5000:spaced|8000:end|");
        EXPECT_FALSE(lrc.has_artist);
    }
}

TEST_F(LyricParser, MarksOddBytesAndInvalidUtf8) {
    struct {
        std::string bytes;
        std::string entries;
    } const cases[] = {
        {"\xFE\xFF", ""},
        {std::string("\xFF\xFE[\0" "0\0:\0" "1\0]\0x\0\x41", 15), "1000:x|"},  // odd byte ignored
        {"[00:01]\xB8\xE8", "1000:歌|"},  // not UTF-8: the language's code page
        {"\xEF\xBB\xBF[00:01]a", "1000:a|"},
        {"[99999999999:99999999999.9999999999]big", "2147483647:big|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(dump(parse(c.bytes)), c.entries);
    }
    // A lyric from the track's tags is UTF-16LE without a mark, whatever its first bytes.
    const std::string tag = utf16(u"[00:02]歌词", false);
    qn_lrc_record embedded;
    ASSERT_EQ(qn_lrc_decode(&embedded, reinterpret_cast<const uint8_t*>(tag.data()),
                            int32_t(tag.size()), true), 0);
    EXPECT_EQ(embedded.skip, 0);
    qn_lrc_parse(&embedded);
    qn_lrc_finish(&embedded);
    EXPECT_EQ(dump(embedded), "2000:歌词|");
}

TEST_F(LyricParser, WrapsAtTheBandWidth) {
    struct {
        const char* what;
        std::u16string text;
        std::vector<int32_t> lengths, widths;
    } const cases[] = {
        {"fits whole", u"short line", {10}, {80}},
        {"300 units cut to 259", std::u16string(300, u'.'), {240, 19}, {240, 19}},
        {"CJK per character", std::u16string(15, u'歌'), {12, 3}, {240, 60}},
        {"Latin before blanks", u"aaaaaaaaaa bbbbbbbbbb cccccccccc dddd",
         {21, 16}, {168, 128}},
        {"a word too long for the band", std::u16string(40, u'a'), {30, 10}, {240, 80}},
        {"never more than eight rows", std::u16string(120, u'歌'),
         {12, 12, 12, 12, 12, 12, 12, 12}, {240, 240, 240, 240, 240, 240, 240, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qn_lrc_lines lines;
        qn_lrc_break_line(c.text.c_str(), 16, &lines);
        std::vector<int32_t> lengths, widths;
        for (int32_t k = 0; k < QN_LRC_MAX_SEGMENTS && lines.length[k] > 0; ++k) {
            lengths.push_back(lines.length[k]);
            widths.push_back(lines.width[k]);
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(widths, c.widths);
    }
}

TEST_F(LyricParser, LooksUpPositionsAndLoadsFiles) {
    qn_test::temp_data_root tree;
    int32_t index = -7;
    EXPECT_EQ(qn_lrc_find_index(500, &index), -1);  // no lyric
    tree.write("sys/song.lrc", "[00:01]one\n[00:02]two\n[00:03]three\n");
    ASSERT_EQ(qn_lrc_load(u"a:\\song.lrc", QN_LRC_SOURCE_FILE, u"\n[00:04]four"), 0);
    EXPECT_EQ(qn_lrc_is_ready(), 1);
    EXPECT_EQ(qn_lrc_get_count(), 4);
    struct {
        int32_t position, index;
    } const lookups[] = {{0, 0}, {999, 0}, {1000, 0}, {2000, 0}, {2001, 1}, {9000, 3}};
    for (const auto& l : lookups) {
        EXPECT_EQ(qn_lrc_find_index(l.position, &index), 0);
        EXPECT_EQ(index, l.index) << l.position;
    }
    {
        const qn_lrc_ref held = qn_lrc_hold();
        EXPECT_EQ(utf8(qn_lrc_get_entry(3)->text), "four");
        EXPECT_EQ(qn_lrc_get_lines(3)->length[0], 4);
        EXPECT_EQ(qn_lrc_get_focus_lines(3)->width[0], 32);
        EXPECT_EQ(qn_lrc_get_entry(4), nullptr);
    }

    tree.write("sys/empty.lrc", "");
    ASSERT_EQ(qn_lrc_load(u"a:\\empty.lrc", QN_LRC_SOURCE_FILE, nullptr), 0);
    EXPECT_EQ(qn_lrc_is_ready(), 1);
    EXPECT_EQ(qn_lrc_get_count(), 0);

    // Most songs have no lyric file: looking for one is no error.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_lrc_load(u"a:\\missing.lrc", QN_LRC_SOURCE_FILE, nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("fopen fail"), std::string::npos);
    EXPECT_EQ(qn_lrc_hold(), nullptr);
    EXPECT_EQ(qn_lrc_is_ready(), 0);

    tree.write("sys/huge.lrc", std::string(QN_LRC_MAX_FILE_BYTES + 1, 'a'));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_lrc_load(u"a:\\huge.lrc", QN_LRC_SOURCE_FILE, nullptr), -1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("lyric file refused"), std::string::npos);
    EXPECT_EQ(qn_lrc_load(u"a:\\song.lrc", 1, nullptr), -1);  // other kinds build nothing

    // No controller is connected: nothing goes over the link.
    EXPECT_EQ(qn_lrc_link_send(u"a:\\song.lrc", u"song", 1, 3, "x", 1), -1);
}

// The view's draw path holds the lyric while the loader replaces it: run under AddressSanitizer
// a freed lyric being read would be reported.
TEST_F(LyricParser, ReplacedWhileAnotherThreadReadsIt) {
    qn_test::temp_data_root tree;
    tree.write("sys/a.lrc", "[00:01]first line of a\n[00:02]second\n[00:03]" + std::string(300, 'x'));
    tree.write("sys/b.lrc", "[00:01]歌词\n");
    std::atomic<bool> done{false};
    std::atomic<int32_t> held{0};
    std::thread loader([&] {
        // A thousand replacements at least, and on until the reader has held twenty lyrics
        // (a busy machine may not run the reader at all during the first thousand).
        const auto guard = std::chrono::steady_clock::now() + qn_test::kGuard;
        for (int i = 0; i < 1000 || (held < 20 && std::chrono::steady_clock::now() < guard); ++i)
            qn_lrc_load(i % 2 ? u"a:\\a.lrc" : u"a:\\b.lrc", QN_LRC_SOURCE_FILE, nullptr);
        done = true;
    });
    uint64_t sum = 0;
    while (!done) {
        const qn_lrc_ref lyric = qn_lrc_hold();
        if (!lyric) continue;
        ++held;
        for (size_t i = 0; i < lyric->entries.size(); ++i) {
            for (const char16_t* p = lyric->entries[i].text; *p; ++p) sum += *p;
            sum += uint64_t(lyric->lines[i].length[0] + lyric->focus_lines[i].width[0]);
        }
    }
    loader.join();
    EXPECT_GT(sum, 0u);
}

}  // namespace
