// The plain-text engine: encoding detection, the word-wrap rule, the line ring with its seeks by
// lines, bytes and ten-thousandths, paging back through 8 KB blocks in every encoding, repeated
// opens, and text that measures 0 px wide.
#include <cstdio>

#include "tests/ebook/book_fixture.h"

namespace {

using ebook_test::Book;
using ebook_test::line;

struct detect_row {
    const char* what;
    std::string bytes;
    int32_t codec;
    int32_t mark;
};

std::string filler(size_t n) { return std::string(n, 'x'); }

const detect_row kDetect[] = {
    {"UTF-16 LE mark",
     std::string("\xFF\xFE"
                 "a\0",
                 4),
     TXT_CODEC_UTF16LE, 2},
    {"UTF-16 BE mark", std::string("\xFE\xFF\0a", 4), TXT_CODEC_UTF16BE, 2},
    {"UTF-8 mark",
     "\xEF\xBB\xBF"
     "abc",
     TXT_CODEC_UTF8, 3},
    {"UTF-8 mark alone", "\xEF\xBB\xBF", TXT_CODEC_UTF8, 3},
    {"empty file", "", TXT_CODEC_GBK, 0},
    {"one byte", "a", TXT_CODEC_GBK, 0},
    {"two letters: empty window", "ab", TXT_CODEC_UTF8, 0},
    {"four-byte sequence in the window",
     "abc"
     "\xF0\x9F\x98\x80",
     TXT_CODEC_GBK, 0},
    {"GBK pair in the window", "abc\xB0\xA1", TXT_CODEC_GBK, 0},
    {"window ends inside a three-byte sequence", "abc" + filler(254) + "\xE4\xB8", TXT_CODEC_UTF8,
     0},
    {"window ends inside a two-byte sequence", "abc" + filler(255) + "\xC3", TXT_CODEC_UTF8, 0},
    {"bytes past the window are not tested", "abc" + filler(256) + "\xFF", TXT_CODEC_UTF8, 0},
    {"the first three bytes are not tested",
     "\xB0\xA1"
     "a"
     "bc",
     TXT_CODEC_UTF8, 0},
};

TEST_F(Book, DetectsTheEncodingFromTheMarkOrTheFirstBytes) {
    for (const detect_row& row : kDetect) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(open(row.bytes), nullptr);
        EXPECT_EQ(docdrv_get_codec(doc_), row.codec);
        EXPECT_EQ(txt_mark_length(), row.mark);
        EXPECT_EQ(docdrv_get_text_length(doc_), int32_t(row.bytes.size()) - row.mark);
        EXPECT_EQ(docdrv_tell(doc_), 0);
    }
    open(
        std::string("\xFF\xFE"
                    "a\0\n\0b\0",
                    8));
    EXPECT_EQ(lines(5), (std::vector<line>{{u"a", 0, 4}, {u"b", 4, 2}}));
}

struct wrap_row {
    const char* what;
    std::string bytes;
    int16_t width;
    std::vector<line> lines;
};

const wrap_row kWrap[] = {
    {"a long word splits where it overflows",
     "ab cdefghijklm n\n",
     50,
     {{u"ab ", 0, 3}, {u"cdefg", 3, 5}, {u"hijkl", 8, 5}, {u"m n", 13, 4}}},
    {"a short word that does not fit moves whole",
     "abc defg\n",
     50,
     {{u"abc ", 0, 4}, {u"defg", 4, 5}}},
    {"a line exactly as wide as the width stays", "abcde\nf", 50, {{u"abcde", 0, 6}, {u"f", 6, 1}}},
    {"Chinese breaks between ideographs",
     ebook_test::utf8(u"中文中文\n"),
     50,
     {{u"中文", 0, 6}, {u"中文", 6, 7}}},
    {"punctuation and spaces break too; a closing mark takes the word before it along, a space"
     " ends the line it does not fit on",
     "a,b.c;d e!",
     30,
     {{u"a,", 0, 2}, {u"b.", 2, 2}, {u"c;d ", 4, 4}, {u"e!", 8, 2}}},
    {"a closing mark never starts a line: the ideograph before it goes down with it",
     ebook_test::utf8(u"中文中、文"),
     60,
     {{u"中文", 0, 6}, {u"中、文", 6, 9}}},
    {"nor does a run of closing marks",
     ebook_test::utf8(u"中文中」。"),
     60,
     {{u"中文", 0, 6}, {u"中」。", 6, 9}}},
    {"a word goes down with its comma", "ab cd, e", 50, {{u"ab ", 0, 3}, {u"cd, e", 3, 5}}},
    {"a mark after a word filling the line stays where it falls",
     "abcde,f",
     50,
     {{u"abcde", 0, 5}, {u",f", 5, 2}}},
    {"a CRLF line ends without its CR; the last line has no end",
     "ab\r\ncd",
     350,
     {{u"ab", 0, 4}, {u"cd", 4, 2}}},
    {"a CR alone is an ordinary character", "a\rb\r\r\n", 350, {{u"a\rb\r", 0, 6}}},
    {"empty lines keep their line ends", "\n\na\n", 350, {{u"", 0, 1}, {u"", 1, 1}, {u"a", 2, 2}}},
    {"a character wider than the line stands alone",
     "abc",
     5,
     {{u"a", 0, 1}, {u"b", 1, 1}, {u"c", 2, 1}}},
    {"a negative width still moves on", "a b", -1, {{u"a ", 0, 2}, {u"b", 2, 1}}},
    {"the spaces where a line wraps all end it", "ab  cd", 25, {{u"ab  ", 0, 4}, {u"cd", 4, 2}}},
    {"however many there are",
     "ab       cd e",
     25,
     {{u"ab       ", 0, 9}, {u"cd ", 9, 3}, {u"e", 12, 1}}},
    {"a space before a closing mark stays on the line it ends; the word goes down",
     "xy ab ,",
     60,
     {{u"xy ", 0, 3}, {u"ab ,", 3, 4}}},
};

TEST_F(Book, WrapsWordsAtTheLineWidth) {
    for (const wrap_row& row : kWrap) {
        SCOPED_TRACE(row.what);
        open(row.bytes, row.width);
        EXPECT_EQ(lines(20), row.lines);  // one line per call, as the reader asks
        open(row.bytes, row.width);
        EXPECT_EQ(lines(20, 20), row.lines);  // all at once
    }
}

// "line 0000\n" ... : ten bytes a line.
std::string numbered(int32_t count) {
    std::string text;
    char buffer[32];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, "line %04d\n", i);
        text += buffer;
    }
    return text;
}

std::u16string number(int32_t i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "line %04d", i);
    return std::u16string(buffer, buffer + 9);
}

TEST_F(Book, PagesBackThroughTheRingThenByBlocks) {
    open(numbered(3000));
    lines(10, 10);  // a freshly filled ring
    EXPECT_EQ(docdrv_seek(doc_, -3, DOC_SEEK_LINES_CUR), 0);
    EXPECT_EQ(next().text, number(7));
    // Past the start of the text: refused, the position kept and the ring emptied.
    EXPECT_EQ(docdrv_seek(doc_, -20, DOC_SEEK_LINES_CUR), -1);
    EXPECT_EQ(docdrv_tell(doc_), 80);
    EXPECT_EQ(next().text, number(8));

    EXPECT_EQ(docdrv_seek(doc_, 1000, DOC_SEEK_BYTES), 0);
    EXPECT_EQ(lines(10, 10).back().text, number(109));
    EXPECT_EQ(docdrv_seek(doc_, -20, DOC_SEEK_LINES_CUR), 0);  // 10 from the ring, 10 laid out
    EXPECT_EQ(next(), (line{number(90), 900, 10}));
    EXPECT_EQ(docdrv_seek(doc_, 5, DOC_SEEK_LINES_CUR), 0);
    EXPECT_EQ(next().text, number(96));

    EXPECT_EQ(docdrv_seek(doc_, 20000, DOC_SEEK_BYTES), 0);
    EXPECT_EQ(docdrv_seek(doc_, -1000, DOC_SEEK_LINES_CUR), 0);  // two 8 KB blocks back
    EXPECT_EQ(next(), (line{number(1000), 10000, 10}));
}

TEST_F(Book, SeeksByLinesBytesAndTenThousandths) {
    open(numbered(3000));  // 30000 bytes
    struct {
        int32_t count;
        int32_t whence;
        int32_t result;
        int32_t next;  // number of the next line, -1 none
    } const rows[] = {
        {25, DOC_SEEK_LINES, 0, 25},
        {1500, DOC_SEEK_LINES, 0, 1500},  // more lines than the ring holds
        {-5, DOC_SEEK_LINES_END, 0, 2995},
        {0, DOC_SEEK_LINES_END, 0, -1},
        {30000, DOC_SEEK_BYTES, 0, -1},
        {10000, DOC_SEEK_PER_10000, 0, -1},
        {5000, DOC_SEEK_PER_10000, 0, 1499},  // the middle is a line start: the line before
        {5001, DOC_SEEK_PER_10000, 0, 1500},
        {1, DOC_SEEK_PER_10000, 0, 0},
        {0, DOC_SEEK_PER_10000, 0, 0},
        {4000, DOC_SEEK_LINES, -2, 0},  // more lines than the text has: the position is kept
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " whence " << row.whence);
        docdrv_seek(doc_, 0, DOC_SEEK_LINES);
        EXPECT_EQ(docdrv_seek(doc_, row.count, row.whence), row.result);
        if (row.next < 0) {
            EXPECT_EQ(lines(1), std::vector<line>{});
        } else {
            EXPECT_EQ(next(), (line{number(row.next), row.next * 10, 10}));
        }
    }
    // Refused arguments change nothing.
    EXPECT_EQ(docdrv_seek(doc_, 123, DOC_SEEK_BYTES), 0);
    const struct {
        int32_t count, whence, result;
    } refused[] = {
        {-1, DOC_SEEK_LINES, -1},        {30001, DOC_SEEK_LINES, -2},
        {1, DOC_SEEK_LINES_END, -2},     {-1, DOC_SEEK_BYTES, -1},
        {30001, DOC_SEEK_BYTES, -2},     {-1, DOC_SEEK_PER_10000, -1},
        {10001, DOC_SEEK_PER_10000, -2}, {7, 99, 0},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.count << " whence " << r.whence);
        EXPECT_EQ(docdrv_seek(doc_, r.count, r.whence), r.result);
        EXPECT_EQ(docdrv_tell(doc_), 123);
    }
}

// Every line reached by paging back equals the line the forward pass laid out there, in every
// encoding the reader detects, across 8 KB blocks and 1 KB pieces.
TEST_F(Book, PagingBackLandsOnTheForwardLinesInEveryEncoding) {
    std::u16string text;
    for (int i = 0; i < 400; ++i) {
        text += u"中文 啊 paragraph ";
        text += number(i);
        text += i % 3 ? u" with more words to wrap\n" : u"\n";
    }
    const struct {
        const char* what;
        std::string bytes;
    } books[] = {
        {"UTF-8", "\xEF\xBB\xBF" + ebook_test::utf8(text)},
        {"UTF-16 LE", "\xFF\xFE" + ebook_test::utf16(text, false)},
        {"UTF-16 BE", "\xFE\xFF" + ebook_test::utf16(text, true)},
        {"GBK", ebook_test::gbk(text)},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.what);
        open(book.bytes, 120);
        const std::vector<line> forward = lines(100000);
        ASSERT_GT(forward.size(), 800u);
        int32_t covered = 0;
        for (const line& l : forward) {
            ASSERT_EQ(l.offset, covered);
            covered += l.bytes;
        }
        EXPECT_EQ(covered, docdrv_get_text_length(doc_));
        for (size_t k : {size_t(5), size_t(300), forward.size() - 1}) {
            for (int32_t back : {1, 7, 260, int32_t(k)}) {
                SCOPED_TRACE(testing::Message() << "line " << k << " back " << back);
                if (back > int32_t(k)) continue;
                ASSERT_EQ(docdrv_seek(doc_, forward[k].offset, DOC_SEEK_BYTES), 0);
                ASSERT_EQ(docdrv_seek(doc_, -back, DOC_SEEK_LINES_CUR), 0);
                EXPECT_EQ(next(), forward[k - size_t(back)]);
            }
        }
        ASSERT_EQ(docdrv_seek(doc_, -3, DOC_SEEK_LINES_END), 0);
        EXPECT_EQ(next(), forward[forward.size() - 3]);
    }
}

// Runs of spaces where lines wrap, some of them cut by the end of a 1 KB piece: no line starts
// with a space, whichever way the lines are reached.
TEST_F(Book, NoWrappedLineStartsWithASpace) {
    std::u16string text;
    for (int i = 0; i < 900; ++i) {
        text += i % 5 ? u"ab" : u"ab,";
        text += std::u16string(size_t(1 + i * 7 % 9 + (i % 97 == 0 ? 40 : 0)), u' ');
        if (i % 31 == 30) text += u"\n";
    }
    const struct {
        const char* what;
        std::string bytes;
    } books[] = {
        {"UTF-8", "\xEF\xBB\xBF" + ebook_test::utf8(text)},
        {"UTF-16 LE", "\xFF\xFE" + ebook_test::utf16(text, false)},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.what);
        open(book.bytes, 25);
        const std::vector<line> forward = lines(100000, 7);
        int32_t covered = 0;
        std::vector<line> led_by_a_space;
        for (const line& l : forward) {
            ASSERT_EQ(l.offset, covered);
            covered += l.bytes;
            if (!l.text.empty() && l.text[0] == u' ') led_by_a_space.push_back(l);
        }
        EXPECT_EQ(covered, docdrv_get_text_length(doc_));
        EXPECT_EQ(led_by_a_space, std::vector<line>{});
        open(book.bytes, 25);
        EXPECT_EQ(lines(100000), forward);  // one line at a time
        for (size_t k : {size_t(100), size_t(600), forward.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "line " << k);
            ASSERT_EQ(docdrv_seek(doc_, forward[k].offset, DOC_SEEK_BYTES), 0);
            ASSERT_EQ(docdrv_seek(doc_, -50, DOC_SEEK_LINES_CUR), 0);
            EXPECT_EQ(next(), forward[k - 50]);
        }
    }
}

TEST_F(Book, ASecondOpenSharesTheDocumentUntilTheLastClose) {
    write("sys/book.txt", "one\ntwo\n");
    vfile_init();
    codec_init();
    void* first = txt_ops.open("a:\\book.txt", "rb", nullptr, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(txt_ops.open("a:\\other.txt", "rb", nullptr, 16), first);
    EXPECT_EQ(txt_ops.close(first), 0);
    std::vector<doc_line> got(2);
    doc_line_list list = {.capacity = 2, .lines = got.data()};
    EXPECT_EQ(txt_ops.get_lines(first, &list, 2), 2);  // still open
    EXPECT_EQ(txt_ops.close(first), 0);
    EXPECT_EQ(txt_ops.get_lines(first, &list, 2), 0);  // released
    EXPECT_EQ(txt_ops.close(first), 0);
    EXPECT_EQ(txt_ops.open("a:\\missing.txt", "rb", nullptr, 16), nullptr);
    EXPECT_NE(txt_ops.open("a:\\book.txt", "rb", nullptr, 16),
              nullptr);  // a failed open counts not
    txt_ops.close(first);
}

// Without a GUI font every character measures 0 px: nothing ever overflows, so whole chunks
// become lines longer than a ring entry. They are cut to ring entries, and nothing is lost.
TEST_F(Book, TextOfNoWidthIsLaidOutWhole) {
    txt_set_width_measure(nullptr);  // the real measurement, with no GUI font
    std::u16string text;
    for (int i = 0; i < 3000; ++i) text += char16_t(i % 7 ? u'a' + i % 26 : u'中');
    for (const std::string& bytes :
         {ebook_test::utf8(text), "\xFF\xFE" + ebook_test::utf16(text, false)}) {
        open(bytes);
        const std::vector<line> got = lines(1000, 3);
        std::u16string joined;
        int32_t covered = 0;
        for (const line& l : got) {
            EXPECT_LE(l.text.size(), 512u);
            EXPECT_EQ(l.offset, covered);
            covered += l.bytes;
            joined += l.text;
        }
        EXPECT_TRUE(joined == text) << "text lost or changed";
        EXPECT_EQ(covered, docdrv_get_text_length(doc_));
        ASSERT_EQ(docdrv_seek(doc_, -1, DOC_SEEK_LINES_END), 0);
        EXPECT_EQ(next().offset, got.back().offset);
    }
}

TEST_F(Book, SettersAnswerThePreviousValue) {
    open("a\tb\n");
    EXPECT_EQ(next().text, u"a\tb");
    EXPECT_EQ(docdrv_set_line_width(doc_, 200), 350);
    EXPECT_EQ(docdrv_set_line_width(doc_, 100), 200);
    EXPECT_EQ(docdrv_set_text_size(doc_, 20), 16);
    EXPECT_EQ(docdrv_get_text_size(doc_), 20);
    EXPECT_EQ(docdrv_set_param(doc_, 7), 0);
    EXPECT_EQ(docdrv_get_param(doc_), 7);
    EXPECT_EQ(docdrv_set_font_style(doc_, 2), 0);
    EXPECT_EQ(docdrv_get_font_style(doc_), 2);
    EXPECT_EQ(docdrv_set_codec(doc_, TXT_CODEC_UTF16LE), TXT_CODEC_UTF8);
    EXPECT_EQ(docdrv_get_codec(doc_), TXT_CODEC_UTF16LE);
    EXPECT_EQ(docdrv_set_codec(doc_, 20), TXT_CODEC_UTF16LE);  // out of range: kept
    glyph_info glyph = {};
    EXPECT_EQ(docdrv_glyph_metrics(doc_, u'\t', &glyph), 0);
    EXPECT_EQ(glyph.advance, 40);  // four spaces
    EXPECT_EQ(docdrv_glyph_metrics(doc_, u'\n', &glyph), 0);
    EXPECT_EQ(glyph.advance, 0);
    EXPECT_EQ(docdrv_glyph_metrics(doc_, u'A', &glyph), -1);  // no font
    EXPECT_EQ(docdrv_set_font(doc_, "a:\\msyh.ttf", 16), 0);
}

// A decoder that is no longer registered leaves the document without one: nothing is handed
// out and no move loops.
TEST_F(Book, ADocumentWithoutADecoderHandsOutNothing) {
    open(numbered(2000));
    codec_unregister("GBK");
    docdrv_set_codec(doc_, TXT_CODEC_GBK);
    EXPECT_EQ(lines(3), std::vector<line>{});
    EXPECT_EQ(docdrv_seek(doc_, 3, DOC_SEEK_LINES), -2);
    EXPECT_EQ(docdrv_seek(doc_, -3, DOC_SEEK_LINES_END), -1);
    EXPECT_EQ(docdrv_seek(doc_, 5000, DOC_SEEK_PER_10000), -1);
    // Registering the decoders again while the book is open leaves its slot unopened.
    open(numbered(20));
    codec_init();
    EXPECT_EQ(lines(3), std::vector<line>{});
}

// A file that ends inside a multi-byte unit ends where its last whole character ends.
TEST_F(Book, ACutUnitAtTheEndIsNotALine) {
    open("abc\xE4\xB8");
    EXPECT_EQ(lines(5), (std::vector<line>{{u"abc", 0, 3}}));
}

}  // namespace
