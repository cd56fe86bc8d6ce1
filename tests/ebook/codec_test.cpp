// The decoders: characters, per-character byte offsets and consumed bytes for the telling inputs
// of each family, units cut by the end of the input, the output capacity, and a decoder's slot
// emptied by close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ebook/ebook.h"

namespace {

// What one decode gave: offsets holds, for each character of text, the input byte where it starts.
// consumed may be less than the input when a unit is cut or the output is full.
struct decoded {
    std::u16string text;
    std::vector<uint16_t> offsets;
    int32_t consumed;
};

// Decodes the bytes in one call and checks the output bounds on the way. The capacity counts
// bytes, not characters: 7 gives room for 7 / 2 = 3 characters, and the buffer gets a fourth
// element as a guard.
decoded decode(const char* name, const std::string& bytes, int32_t capacity = 2048) {
    codec_slot* slot = codec_open(name, "r");
    EXPECT_NE(slot, nullptr) << name;
    std::vector<char16_t> out(size_t(capacity / 2 + 1), u'#');
    std::vector<uint16_t> offsets(out.size(), 0xEEEE);
    codec_convert r = {.in_length = int32_t(bytes.size()),
                       .out_capacity = capacity,
                       .out_count = -1,
                       .in = reinterpret_cast<const uint8_t*>(bytes.data()),
                       .out = out.data(),
                       .out_offsets = offsets.data()};
    decoded d;
    d.consumed = codec_decode(slot, &r);
    // The clamp to 0 keeps a count still at its initial -1 from turning into a huge size.
    d.text.assign(out.data(), size_t(std::max(r.out_count, 0)));
    d.offsets.assign(offsets.begin(), offsets.begin() + std::max(r.out_count, 0));
    // The element just after the last character must still hold the '#' filler. With a capacity of
    // 0 that is element 0, the only one in the buffer.
    EXPECT_EQ(out[size_t(std::max(r.out_count, 0))], u'#') << "written past the characters";
    // Counting alone, and each output alone, agree with the full call.
    for (int mode = 0; mode < 3; ++mode) {
        // Mode 0 passes neither output, mode 1 only the characters and mode 2 only the offsets.
        codec_convert c = r;
        // Clears the count copied from the full call, so that the comparison below tests what this
        // call stored.
        c.out_count = -1;
        c.out = mode == 1 ? out.data() : nullptr;
        c.out_offsets = mode == 2 ? offsets.data() : nullptr;
        EXPECT_EQ(codec_decode(slot, &c), d.consumed) << mode;
        EXPECT_EQ(c.out_count, r.out_count) << mode;
    }
    codec_init();  // close empties the slot, so every case starts from a fresh registry
    return d;
}

// One case of the table. capacity is in bytes of output, as decode() takes it.
struct decode_row {
    const char* what;
    const char* codec;
    std::string bytes;
    int32_t capacity;
    std::u16string text;
    std::vector<uint16_t> offsets;
    int32_t consumed;
};

// In "GBK pair", A is byte 0, the pair is bytes 1 and 2, and B is byte 3, hence offsets 0, 1, 3
// and 4 bytes consumed. The four-byte UTF-8 case encodes U+1F600, of which the low 16 bits, F600,
// remain. Literals are split after a hex escape because the escape would otherwise take a
// following B or a as another digit. Inputs with zero bytes give their length, since a plain
// literal would end at the first zero.
const decode_row kRows[] = {
    {"GBK pair",
     "GBK",
     "A\xB0\xA1"
     "B",
     2048,
     u"A\u554A"
     "B",
     {0, 1, 3},
     4},
    {"GBK pair cut at the end", "GBK", "A\xB0", 2048, u"A", {0}, 1},
    {"GBK lead 80 takes its trail", "gbk", "\x80\x41", 2048, u"\uFF1F", {0}, 2},
    {"GBK column 0 is the lead", "GBK", std::string("\x81\x00", 2), 2048, u"\u0081", {0}, 2},
    {"Shift-JIS katakana row takes the next byte",
     "SHIFT_JIS",
     "\xB1\x41",
     2048,
     u"\uFF71",
     {0},
     2},
    {"Shift-JIS kanji", "SHIFT_JIS", "\x88\x9F", 2048, u"\u4E9C", {0}, 2},
    {"KS C hangul", "KS_C_-1987", "\xB0\xA1", 2048, u"\uAC00", {0}, 2},
    {"KS C undefined pair", "KS_C_-1987", "\x80\x41", 2048, u"\uFF1F", {0}, 2},
    {"Big5 rows 80-9F repeat the lead",
     "BIG5",
     "\x85\xA1\xA4\x40",
     2048,
     u"\u0085\u4E00",
     {0, 2},
     4},
    {"UTF-8 three bytes", "UTF-8", "\xE4\xB8\xAD", 2048, u"\u4E2D", {0}, 3},
    {"UTF-8 four bytes keep 16 bits",
     "UTF-8",
     "\xF0\x9F\x98\x80"
     "a",
     2048,
     u"\uF600"
     "a",
     {0, 4},
     5},
    {"UTF-8 stray byte",
     "UTF-8",
     "\x80"
     "a",
     2048,
     u"?a",
     {0, 1},
     2},
    {"UTF-8 FE and FF stand alone", "UTF-8", "\xFE\xFF", 2048, u"??", {0, 1}, 2},
    {"UTF-8 cut sequence", "UTF-8", "a\xE4\xB8", 2048, u"a", {0}, 1},
    {"UTF-8 two bytes", "UTF-8", "\xC3\xA9", 2048, u"\u00E9", {0}, 2},
    {"UTF-16 odd length", "UTF-16", std::string("a\0b\0c", 5), 2048, u"ab", {0, 2}, 4},
    {"UTF-16 capacity of 7 bytes",
     "UTF-16",
     std::string("a\0b\0c\0d\0e\0", 10),
     7,
     u"abc",
     {0, 2, 4},
     6},
    {"UTF-16 big-endian",
     "UNICODEFFFE",
     std::string("\x4E\x2D\xD8\x3D\xDE\x00", 6),
     2048,
     u"\u4E2D\xD83D\xDE00",
     {0, 2, 4},
     6},
    {"single-byte capacity",
     "KOI8-R",
     "\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA",
     8,
     u"\u0430\u0431\u0446\u0434",
     {0, 1, 2, 3},
     4},
    {"WINDOWS1252 euro and a hole", "WINDOWS1252", "\x80\x81", 2048, u"\u20AC\uFF1F", {0, 1}, 2},
    {"WINDOWS1255 hole is a question mark", "WINDOWS1255", "\xFF", 2048, u"?", {0}, 1},
    {"WINDOWS874 hole", "WINDOWS874", "\xDB\xA1", 2048, u"\uFF1F\u0E01", {0, 1}, 2},
    {"IBM437", "IBM437", "\xB0", 2048, u"\u2591", {0}, 1},
    {"capacity of 0 decodes nothing", "GBK", "ab", 0, u"", {}, 0},
};

// A failed row does not stop the loop, because the checks are EXPECT; the trace names the row it
// came from.
TEST(Codecs, DecodeCharactersOffsetsAndConsumedBytes) {
    codec_init();
    for (const decode_row& row : kRows) {
        SCOPED_TRACE(row.what);
        const decoded d = decode(row.codec, row.bytes, row.capacity);
        EXPECT_EQ(d.text, row.text);
        EXPECT_EQ(d.offsets, row.offsets);
        EXPECT_EQ(d.consumed, row.consumed);
    }
}

// Closing removes the decoder from the registry, so a second open by the same name fails until
// codec_init registers it again.
TEST(Codecs, CloseEmptiesTheSlotUntilInit) {
    codec_init();
    codec_slot* gbk = codec_open("GBK", "r");
    ASSERT_NE(gbk, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(gbk->handle), 1);  // the handle is the use counter
    // Reset is refused with -1 even on an open decoder, the same result as for a null slot below.
    EXPECT_EQ(codec_reset(gbk, 0, 0), -1);
    EXPECT_EQ(codec_close(gbk), 0);
    EXPECT_EQ(codec_open("GBK", "r"), nullptr);
    EXPECT_NE(codec_open("BIG5", "r"), nullptr);  // the others stay registered
    codec_init();
    EXPECT_NE(codec_open("gbk", "r"), nullptr);
    // One extra character after a registered name is enough to miss: names are compared whole, not
    // by prefix.
    EXPECT_EQ(codec_open("KS_C_-1987X", "r"), nullptr);
    EXPECT_EQ(codec_open("WINDOWS12500", "r"), nullptr);  // too long
    EXPECT_EQ(codec_open(nullptr, "r"), nullptr);
    EXPECT_EQ(codec_close(nullptr), -1);
    EXPECT_EQ(codec_reset(nullptr, 0, 0), -1);
    codec_convert r = {};
    EXPECT_EQ(codec_decode(nullptr, &r), 0);
}

// Walks the engine's codec indices from 0 to TXT_CODEC_COUNT - 1, so an index whose name has no
// decoder fails here.
TEST(Codecs, EveryEngineNameIsRegistered) {
    codec_init();
    for (int32_t i = 0; i < TXT_CODEC_COUNT; ++i) {
        SCOPED_TRACE(i);
        codec_slot* slot = codec_open(txt_codec_name(i), "r");
        ASSERT_NE(slot, nullptr);
        // Every byte below 0x80 is itself in the byte-oriented decoders.
        if (i != TXT_CODEC_UTF16LE && i != TXT_CODEC_UTF16BE) {
            // The two UTF-16 decoders are left out because they would take these five bytes in
            // pairs. decode() ends with codec_init, so each round opens its decoder again by name.
            EXPECT_EQ(decode(txt_codec_name(i), "Az09\n").text, u"Az09\n");
        }
    }
}

}  // namespace
