// Expands the generated tables of codec_tables.inc at compile time. The double-byte tables are
// stored there as a compact record stream (see tools/codepages/make_tables.py); the filler of
// every cell that no record names is U+FF1F.
#include "ebook/codec_tables.h"

#include <array>
#include <cstddef>

namespace {

#include "ebook/codec_tables.inc"

using table = std::array<char16_t, ebook::kDoubleByteCells>;

constexpr int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

template <size_t N>
struct word_reader {
    const char (&text)[N];
    size_t at = 0;
    constexpr bool done() const { return at + 1 >= N; }  // the terminating NUL
    constexpr uint16_t next() {
        uint16_t w = 0;
        for (int i = 0; i < 4; ++i) w = uint16_t(w << 4 | hex_digit(text[at++]));
        return w;
    }
};

template <size_t N>
constexpr table expand(const char (&stream)[N]) {
    table cells{};
    for (char16_t& c : cells) c = 0xFF1F;
    word_reader<N> in{stream};
    while (!in.done()) {
        const uint16_t cell = in.next();
        const uint16_t head = in.next();
        const int kind = head >> 14;
        const int count = head & 0x3FFF;
        if (kind == 0) {
            for (int i = 0; i < count; ++i) cells[cell + i] = in.next();
            continue;
        }
        const uint16_t value = in.next();
        for (int i = 0; i < count; ++i) cells[cell + i] = char16_t(kind == 1 ? value + i : value);
    }
    return cells;
}

constexpr table kGbk = expand(kDoubleGBK);
constexpr table kBig5 = expand(kDoubleBIG5);
constexpr table kShiftJis = expand(kDoubleSHIFT_JIS);
constexpr table kKsc = expand(kDoubleKS_C);

// Anchors the generator's rules: if one of these fails, the stream format drifted.
static_assert(kGbk[(0xB0 - 0x80) * 256 + 0xA1] == 0x554A);
static_assert(kGbk[(0x81 - 0x80) * 256] == 0x0081 && kGbk[(0x80 - 0x80) * 256 + 0x41] == 0xFF1F);
static_assert(kShiftJis[(0xB1 - 0x80) * 256 + 0x41] == 0xFF71);
static_assert(kKsc[(0xB0 - 0x80) * 256 + 0xA1] == 0xAC00);
static_assert(kBig5[(0x85 - 0x80) * 256 + 0x40] == 0x0085);

}  // namespace

namespace ebook {

const single_byte_tables kSingleByte = {
    .windows874 = kSingleWINDOWS874,
    .windows125x = {kSingleWINDOWS1250, kSingleWINDOWS1251, kSingleWINDOWS1252, kSingleWINDOWS1253,
                    kSingleWINDOWS1254, kSingleWINDOWS1255, kSingleWINDOWS1256, kSingleWINDOWS1257,
                    kSingleWINDOWS1258},
    .ibm437 = kSingleIBM437,
    .koi8r = kSingleKOI8R,
    .koi8u = kSingleKOI8U,
};

const char16_t* const kGbkTable = kGbk.data();
const char16_t* const kBig5Table = kBig5.data();
const char16_t* const kShiftJisTable = kShiftJis.data();
const char16_t* const kKscTable = kKsc.data();

}  // namespace ebook
