// The PNG decoder: every colour type and depth from committed fixtures in the four output modes,
// transparency, interlacing, line reads in and out of order, and damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "image_fixture.h"

using img_test::decode_fixture;
using img_test::memory_image;
using img_test::picture;

namespace {

// Words are laid out as 0xAARRGGBB, so both constants are fully opaque.
const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;

struct png_case {
    const char* file;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;  // mode 0 words, top row first
};

// Colour is expected to survive transparency unchanged: 0x00FF0000 keeps full red at alpha 0, and
// 0x8000FF00 keeps full green at alpha 0x80. A decoder that premultiplied by alpha would fail on
// these entries.
const png_case kCases[] = {
    {"grey1.png", 10, 2, {K, W, K, W, K, W, K, W, K, W, W, K, W, K, W, K, W, K, W, K}},
    {"grey8.png", 4, 1, {K, 0xFF404040, 0xFF808080, W}},
    {"grey_alpha.png", 2, 1, {0xFF0A0A0A, 0x07C8C8C8}},
    {"palette_trns.png", 4, 1, {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xFF090807}},
    {"palette4.png", 5, 1, {0xFF090807, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF090807}},
    {"rgb16.png", 2, 2, {0xFF12569A, 0xFFFF0080, 0xFF010203, 0xFFFE7F00}},
    {"rgba8.png", 3, 1, {0xFFFF0000, 0x8000FF00, 0x00010203}},
    {"rgb_trns.png", 2, 1, {0xFF0A141E, 0x0028323C}},
};

// Keeps the top 5, 6 and 5 bits of red, green and blue by truncation and drops alpha. For
// 0xFF404040 the parts are 8, 16 and 8, giving 0x4208.
uint32_t to565(uint32_t c) {
    return ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F);
}
// As to565 but with 5 bits of green, leaving bit 15 clear: 0xFF404040 gives parts 8, 8 and 8, or
// 0x2108.
uint32_t to555(uint32_t c) {
    return ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
}

TEST(PngDecoder, DecodesEveryColourTypeInEveryMode) {
    for (const png_case& c : kCases) {
        picture p = decode_fixture(c.file, 0);
        EXPECT_EQ(p.width, c.width) << c.file;
        EXPECT_EQ(p.height, c.height) << c.file;
        EXPECT_EQ(p.pixels, c.pixels) << c.file;
        // Mode 1 must yield the same words as mode 0.
        EXPECT_EQ(decode_fixture(c.file, 1).pixels, c.pixels) << c.file;
        std::vector<uint32_t> want565, want555;
        // The 16-bit expectations are derived from the mode 0 words. Since alpha is dropped and
        // not blended, the fully transparent 0x00FF0000 must still come out as plain red, 0xF800
        // in 565.
        for (uint32_t v : c.pixels) {
            want565.push_back(to565(v));
            want555.push_back(to555(v));
        }
        EXPECT_EQ(decode_fixture(c.file, 2).pixels, want565) << c.file;
        EXPECT_EQ(decode_fixture(c.file, 3).pixels, want555) << c.file;
    }
}

TEST(PngDecoder, InterlacedPicturesDecodeWholeButNotByLine) {
    picture plain = decode_fixture("rgba_9x9.png", 0);
    picture interlaced = decode_fixture("interlaced.png", 0);
    EXPECT_EQ(interlaced.pixels, plain.pixels);
    // A literal value anchors the comparison above, which alone would also pass if both files were
    // decoded wrongly in the same way.
    EXPECT_EQ(plain.at(0, 2), 0xFF00381Cu);

    auto m = img_test::open_fixture("interlaced.png", 0);
    uint32_t row[9];
    // An interlaced file refuses line reads with -2 from the very first row, so the refusal does
    // not depend on the order of the rows.
    EXPECT_EQ(mp_image_read_line(m->image, row, 0), -2);
    EXPECT_EQ(mp_image_read_line(m->image, row, 1), -2);
}

// The row argument does not seek. Asking for 0, 1 and then 3 returns rows 0, 1 and 2; the skipped
// row only causes a message, and the call still answers 0.
TEST(PngDecoder, LinesComeInDecodingOrderWhateverIsAsked) {
    auto m = img_test::open_fixture("rgba_9x9.png", 0);
    uint32_t row[9];
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp_image_read_line(m->image, row, 0), 0);
    EXPECT_EQ(mp_image_read_line(m->image, row, 1), 0);
    EXPECT_EQ(mp_image_read_line(m->image, row, 3), 0);
    // The capture spans all three reads, so the exact match also proves that the two reads in
    // order print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "png_readline don't support random line read\n");
    EXPECT_EQ(row[0], 0xFF00381Cu);  // row 2, the next one decoded
    EXPECT_EQ(mp_image_set_scale(m->image, 1, 4, 4), -1);
    EXPECT_EQ(mp_image_reserved(m->image, row, 9, 1), -1);
}

TEST(PngDecoder, CloseOfNothingSaysSo) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp_png_close(nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image_png is NULL\n");
}

// Rewrites the IHDR width and fixes its CRC, so only the size check can refuse the file.
std::vector<uint8_t> with_width(std::vector<uint8_t> png, uint32_t width) {
    // A PNG starts with an 8-byte signature, then the IHDR length at 8, its type at 12 and the
    // width at 16, most significant byte first: 20000 is stored as 00 00 4E 20.
    for (int i = 0; i < 4; ++i) png[16 + i] = uint8_t(width >> (24 - 8 * i));
    // The CRC covers the 4 type bytes and the 13 data bytes, 17 from offset 12, and is stored
    // right behind them at offset 29. It must be computed after the width is changed.
    uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

TEST(PngDecoder, RefusesForeignShortAndOversizedFiles) {
    // Nine bytes are enough to cover the 8-byte PNG signature, so this file fails on its contents,
    // while the 3-byte file below fails because the signature cannot be read whole.
    memory_image foreign({'B', 'M', 1, 2, 3, 4, 5, 6, 7});
    testing::internal::CaptureStdout();
    EXPECT_EQ(foreign.open(0, MP_IMAGE_TYPE_PNG, MP_IMAGE_OPEN_TYPED), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "check file type failed, not a png file\n");

    memory_image short_file({0x89, 'P', 'N'});
    testing::internal::CaptureStdout();
    EXPECT_EQ(short_file.open(0, MP_IMAGE_TYPE_PNG, MP_IMAGE_OPEN_TYPED), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read head fail\n");

    // A library error is our log record alone: nothing of the library's own on standard error.
    memory_image huge(with_width(img_test::read_fixture("grey8.png"), 20000));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(huge.open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::string said = testing::internal::GetCapturedStdout();
    // Searches instead of comparing the whole output, since other text may stand around these two
    // lines.
    EXPECT_NE(said.find("png user error\ndecode png header failed\n"), std::string::npos) << said;
}

TEST(PngDecoder, DamagedImageDataFailsTheRead) {
    std::vector<uint8_t> cut = img_test::read_fixture("rgba_9x9.png");
    cut.resize(cut.size() - 40);  // into the image data
    memory_image m(cut);
    // The header is still intact, so opening succeeds and the damage shows only when the pixels
    // are read.
    ASSERT_NE(m.open(0), nullptr);
    // One word for each pixel of the 9 x 9 picture.
    std::vector<uint32_t> block(81);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(mp_image_read(m.image, block.data(), 9, 9), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("png user error\ndecode png read failed\n"), std::string::npos) << said;

    // A block smaller than the picture is refused before the library writes into it.
    memory_image small(img_test::read_fixture("rgba_9x9.png"));
    ASSERT_NE(small.open(0), nullptr);
    // Each dimension is tried one short on its own, so a check of only the width or only the
    // height would be caught.
    EXPECT_EQ(mp_image_read(small.image, block.data(), 9, 8), -1);
    EXPECT_EQ(mp_image_read(small.image, block.data(), 8, 9), -1);
}

}  // namespace
