// UTF-16 <-> UTF-8: the one-character forms and their refusals, the text conversions with
// surrogate pairs, lone surrogates, lack of room and the counting mode, and a round trip over
// every code point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarn/system/system.h"

namespace {

using bytes = std::string;

// Each row goes through the encoder twice, once with a buffer and once with a null output, and
// both must give the same answer: the number of bytes, or -1.
TEST(Utf8Char, EncodeFormsAndRefusals) {
    struct row {
        uint32_t cp;
        // The bytes the encoder may use. The limit is exact: 0x7F fits in 1, while 0xE9 needs 2
        // and is refused with 1.
        int32_t room;
        int32_t result;
        bytes out;
    };
    const row rows[] = {
        {0x41, 4, 1, "A"},
        {0x7F, 1, 1, "\x7F"},
        {0x80, 4, 2, "\xC2\x80"},
        {0xE9, 4, 2, "\xC3\xA9"},
        {0x7FF, 4, 2, "\xDF\xBF"},
        {0x800, 4, 3, "\xE0\xA0\x80"},
        {0x20AC, 4, 3, "\xE2\x82\xAC"},
        {0xFFFF, 4, 3, "\xEF\xBF\xBF"},
        {0x10000, 4, 4, "\xF0\x90\x80\x80"},
        {0x1F600, 4, 4, "\xF0\x9F\x98\x80"},
        {0x10FFFF, 4, 4, "\xF4\x8F\xBF\xBF"},
        {0x110000, 4, -1, ""},  // beyond Unicode
        {0xD800, 4, -1, ""},    // surrogates are not characters
        {0xDFFF, 4, -1, ""},
        {0x1F600, 3, -1, ""},  // no room: nothing written
        {0xE9, 1, -1, ""},
    };
    for (const row& r : rows) {
        // The zero fill lets the buffer be read back as a C string, so a refused character must
        // leave it empty. With at most 4 bytes written, a zero always follows.
        char out[8] = {};
        EXPECT_EQ(qn_utf8_encode_char(r.cp, out, r.room), r.result) << std::hex << r.cp;
        EXPECT_EQ(bytes(out), r.out) << std::hex << r.cp;
        // Room still counts without a buffer: 0x1F600 with room 3 stays -1.
        EXPECT_EQ(qn_utf8_encode_char(r.cp, nullptr, r.room), r.result) << std::hex << r.cp;
    }
}

TEST(Utf8Char, DecodeFormsAndRefusals) {
    struct row {
        bytes in;
        int32_t result;
        // Compared only when the result is positive; the 0 in the refused rows is a filler.
        uint32_t cp;
    };
    const row rows[] = {
        {"A", 1, 0x41},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC0\x80", -1, 0},              // overlong zero
        {"\xE0\x80\xAF", -1, 0},          // overlong '/'
        {"\xF0\x8F\xBF\xBF", -1, 0},      // overlong U+FFFF
        {"\xED\xA0\x80", -1, 0},          // a surrogate
        {"\xF4\x90\x80\x80", -1, 0},      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", -1, 0},  // five bytes
        {"\xFC\x84\x80\x80\x80\x80", -1, 0},
        {"\xFE\x80\x80\x80\x80\x80\x80", -1, 0},
        {"\x80", -1, 0},  // a continuation byte on its own
        {"\xC3", -1, 0},  // cut short by the terminator
        {"\xE2\x82", -1, 0},
        {"\xC3(", -1, 0},  // not a continuation byte
    };
    for (const row& r : rows) {
        // No row expects this value, so a decoder that gave the right length without storing the
        // character would fail.
        uint32_t cp = 0xDEAD;
        // The decoder gets no length. For a sequence cut short, the string's own terminator is the
        // byte that fails as a continuation.
        EXPECT_EQ(qn_utf8_decode_char(r.in.c_str(), &cp), r.result) << r.in;
        if (r.result > 0) {
            EXPECT_EQ(cp, r.cp) << r.in;
        }
    }
}

// The result counts the terminator when it fits: a pair gives 4 + 1 = 5. "ab" in room 2 also
// answers 2, so the result alone does not tell whether the text was terminated.
TEST(Utf16ToUtf8, Texts) {
    struct row {
        const char* what;
        std::u16string in;  // the terminator is added by the test
        // The null pointer selects counting, not the zero room: the "no room" row passes a real
        // buffer with room 0 and gets 0.
        int32_t room;       // -1: null output
        int32_t result;
        bytes out;
    };
    const row rows[] = {
        {"pair", u"\xD83D\xDE00", 16, 5, bytes("\xF0\x9F\x98\x80", 4) + bytes(1, '\0')},
        {"count a-acute", u"a\u00E9", -1, 4, ""},
        {"count pair", u"\xD83D\xDE00", -1, 5, ""},
        {"lone low dropped",
         u"\xDC00"
         u"b",
         16, 2, bytes("b") + bytes(1, '\0')},
        {"lone high then a",
         u"\xD800"
         u"a",
         16, 2, bytes("a") + bytes(1, '\0')},
        {"high at the end", u"x\xDBFF", 16, 2, bytes("x") + bytes(1, '\0')},
        {"two highs then low", u"\xD800\xD83D\xDE00", 16, 5, bytes("\xF0\x9F\x98\x80\0", 5)},
        {"full room: no terminator", u"ab", 2, 2, "ab"},
        {"stops at what no longer fits", u"a\u00E9b", 2, 1, "a"},
        {"pair does not fit", u"ab\xD83D\xDE00", 5, 2, "ab"},
        {"no room", u"ab", 0, 0, ""},
    };
    for (const row& r : rows) {
        std::u16string in = r.in + char16_t(0);
        if (r.room < 0) {
            EXPECT_EQ(qn_utf16_to_utf8(in.c_str(), nullptr, 0), r.result) << r.what;
            continue;
        }
        // The four spare bytes keep an overrun by one whole character inside the vector, where the
        // '#' check below can see it.
        std::vector<char> out(size_t(r.room) + 4, '#');
        EXPECT_EQ(qn_utf16_to_utf8(in.c_str(), out.data(), r.room), r.result) << r.what;
        EXPECT_EQ(bytes(out.data(), size_t(std::max(r.result, 0))), r.out) << r.what;
        EXPECT_EQ(out[size_t(r.room)], '#') << r.what;  // nothing beyond the room
    }
}

// Results are in UTF-16 units, terminator included: the "count" row is 1 + 1 + 2 + 1 = 5. Invalid
// input answers -1 here, whereas the other direction drops a lone surrogate and goes on.
TEST(Utf8ToUtf16, Texts) {
    struct row {
        const char* what;
        bytes in;
        int32_t room;  // -1: null output
        int32_t result;
        std::u16string out;  // the units written
    };
    const row rows[] = {
        {"pair", "\xF0\x9F\x98\x80", 8, 3, std::u16string(u"\xD83D\xDE00") + char16_t(0)},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC", 8, 4, std::u16string(u"a\u00E9\u20AC") + char16_t(0)},
        {"count", "a\xC3\xA9\xF0\x9F\x98\x80", -1, 5, u""},
        {"overlong zero", "\xC0\x80", 8, -1, u""},
        {"surrogate", "\xED\xA0\x80", 8, -1, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 8, -1, u""},
        {"count stops at invalid", "ab\xC0\x80", -1, -1, u""},
        {"no half pair", "a\xF0\x9F\x98\x80", 2, 1, u"a"},
        {"full room: no terminator", "ab", 2, 2, u"ab"},
    };
    for (const row& r : rows) {
        if (r.room < 0) {
            EXPECT_EQ(qn_utf8_to_utf16(r.in.c_str(), nullptr, 0), r.result) << r.what;
            continue;
        }
        std::vector<char16_t> out(size_t(r.room) + 2, u'#');
        EXPECT_EQ(qn_utf8_to_utf16(r.in.c_str(), out.data(), r.room), r.result) << r.what;
        // A result of -1 cannot serve as a length or an index, so these rows check the answer
        // only.
        if (r.result >= 0) {
            EXPECT_EQ(std::u16string(out.data(), size_t(r.result)), r.out) << r.what;
            EXPECT_EQ(out[size_t(r.result)], u'#') << r.what;  // nothing more written
        }
    }
    // An invalid sequence ends the conversion; what came before it stays written.
    char16_t out[8] = {};
    EXPECT_EQ(qn_utf8_to_utf16("ab\xED\xA0\x80", out, 8), -1);
    // With -1 there is no length to go by; the array's zero fill ends the text after "ab".
    EXPECT_EQ(std::u16string(out), u"ab");
}

// Starts at 1 because a zero unit would end the text at once.
TEST(Utf, EveryCodePointSurvivesARoundTrip) {
    for (uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // Lone surrogates are dropped on the way to UTF-8, so they could not come back.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::u16string in;
        // Above 0xFFFF a pair is built by hand: 0x1F600 leaves 0xF600, whose top bits 0x3D give
        // 0xD83D and low ten bits 0x200 give 0xDE00.
        if (cp < 0x10000) {
            in = char16_t(cp);
        } else {
            in += char16_t(0xD800 | ((cp - 0x10000) >> 10));
            in += char16_t(0xDC00 | ((cp - 0x10000) & 0x3FF));
        }
        // Room for the longest form, 4 bytes, and the terminator, which the conversion back needs
        // to find its end.
        char utf8[8];
        int32_t n = qn_utf16_to_utf8(in.c_str(), utf8, sizeof utf8);
        ASSERT_EQ(n, qn_utf16_to_utf8(in.c_str(), nullptr, 0)) << std::hex << cp;
        char16_t back[4] = {};
        int32_t units = qn_utf8_to_utf16(utf8, back, 4);
        ASSERT_EQ(units, int32_t(in.size()) + 1) << std::hex << cp;
        ASSERT_EQ(std::u16string(back), in) << std::hex << cp;
    }
}

}  // namespace
