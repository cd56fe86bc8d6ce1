// The BMP decoder: every supported depth and layout decoded from committed fixtures, the 16-bit
// output modes, refused headers with their messages, and lying files that must stay in bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_fixture.h"

using img_test::decode_fixture;
using img_test::memory_image;
using img_test::picture;

namespace {

struct bmp_case {
    const char* file;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;  // mode 0, top line first
};

const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;

const bmp_case kCases[] = {
    {"bmp1.bmp", 10, 2, {W, K, K, K, K, K, K, K, W, W, K, W, W, W, W, W, W, W, K, K}},
    {"bmp4.bmp", 5, 1, {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444, 0xFFFFFFFF}},
    {"bmp8.bmp", 3, 2, {0xFF00FF00, 0xFF649B32, 0xFFFF0000, 0xFF07F803, 0xFF08F704, 0xFF09F604}},
    {"bmp16.bmp", 2, 1, {0xFFF8F8F8, 0xFFF80000}},
    {"bmp16_565.bmp", 2, 1, {0xFFF80000, 0xFF00FCF8}},
    {"bmp24.bmp", 3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF030201, 0xFF060504, W}},
    {"bmp24_topdown.bmp", 3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF030201, 0xFF060504, W}},
    {"bmp32.bmp", 2, 1, {0xFF112233, 0xFFAABBCC}},
    {"bmp32_bitfields.bmp", 2, 1, {0xFF112233, 0xFFAABBCC}},
};

TEST(BmpDecoder, DecodesEveryDepthInModes0And1) {
    for (const bmp_case& c : kCases) {
        for (uint32_t mode : {0u, 1u}) {
            picture p = decode_fixture(c.file, mode);
            EXPECT_EQ(p.width, c.width) << c.file;
            EXPECT_EQ(p.height, c.height) << c.file;
            EXPECT_EQ(p.pixels, c.pixels) << c.file << " mode " << mode;
        }
    }
}

TEST(BmpDecoder, SixteenBitModesPackPalettesAndTrueColour) {
    picture p = decode_fixture("bmp8.bmp", 2);
    EXPECT_EQ(p.at(2, 0), 0xF800u);  // the palette's pure red
    p = decode_fixture("bmp24.bmp", 2);
    EXPECT_EQ(p.pixels[0], 0xF800u);
    EXPECT_EQ(p.pixels[1], 0x07E0u);
    EXPECT_EQ(p.pixels[2], 0x001Fu);
    p = decode_fixture("bmp24.bmp", 3);
    EXPECT_EQ(p.pixels[0], 0x7C00u);
    EXPECT_EQ(p.pixels[1], 0x03E0u);
    EXPECT_EQ(p.pixels[2], 0x001Fu);
    p = decode_fixture("bmp16.bmp", 3);
    EXPECT_EQ(p.pixels[0], 0x7FFFu);
    p = decode_fixture("bmp1.bmp", 3);
    EXPECT_EQ(p.pixels[0], 0x7FFFu);
    EXPECT_EQ(p.pixels[1], 0u);
}

TEST(BmpDecoder, RefusesUnsupportedHeadersWithTheirMessage) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"bad_os2_12.bmp", "only support the i1 header\n"},
        {"bad_info_64.bmp", "only support the i1 header\n"},
        {"bad_rle8.bmp", "not bmp file or not support bmp type\n"},
        {"bad_width_0.bmp", "not bmp file or not support bmp type\n"},
        {"bad_height_0.bmp", "not bmp file or not support bmp type\n"},
        {"bad_huge.bmp", "not bmp file or not support bmp type\n"},
        {"bad_bits_7.bmp", "not bmp file or not support bmp type\n"},
    };
    for (const auto& c : cases) {
        memory_image m(img_test::read_fixture(c.file));
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.open(0), nullptr) << c.file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.file;
    }
}

TEST(BmpDecoder, RefusesShortAndForeignStreamsGivenAsBmp) {
    memory_image one_byte({'B'});
    testing::internal::CaptureStdout();
    EXPECT_EQ(one_byte.open(0, MP_IMAGE_TYPE_BMP, MP_IMAGE_OPEN_TYPED), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read head fail\n");

    memory_image foreign({'X', 'Y', 0, 0, 0, 0, 0, 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(foreign.open(0, MP_IMAGE_TYPE_BMP, MP_IMAGE_OPEN_TYPED), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "not bmp file or not support bmp type\n");

    std::vector<uint8_t> header_only = img_test::read_fixture("bmp24.bmp");
    header_only.resize(10);
    memory_image short_header(header_only);
    testing::internal::CaptureStdout();
    EXPECT_EQ(short_header.open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read head fail\n");
}

TEST(BmpDecoder, LinesAreRandomAccessAndBounded) {
    memory_image m(img_test::read_fixture("bmp24.bmp"));
    ASSERT_NE(m.open(0), nullptr);
    uint32_t row[3];
    EXPECT_EQ(mp_image_read_line(m.image, row, 1), 0);
    EXPECT_EQ(row[0], 0xFF030201u);
    EXPECT_EQ(mp_image_read_line(m.image, row, 0), 0);
    EXPECT_EQ(row[0], 0xFFFF0000u);
    EXPECT_EQ(mp_image_read_line(m.image, row, 2), -1);
    EXPECT_EQ(mp_image_read_line(m.image, row, -1), -1);
    EXPECT_EQ(mp_image_set_scale(m.image, 1, 1, 1), -1);
    EXPECT_EQ(mp_image_reserved(m.image, row, 3, 1), -1);

    // A taller request fills every line of the image and then fails.
    uint32_t block[3 * 3];
    memset(block, 0xAB, sizeof block);
    EXPECT_EQ(mp_image_read(m.image, block, 3, 3), -1);
    EXPECT_EQ(block[0], 0xFFFF0000u);
    EXPECT_EQ(block[3], 0xFF030201u);
    EXPECT_EQ(block[6], 0xABABABABu);
    // A row narrower than the image's would be overrun: refused.
    EXPECT_EQ(mp_image_read(m.image, block, 2, 1), -1);
}

// Headers that lie about where the pixels are or how many there are: decoding stays within the
// stream and the caller's rows whatever the file claims.
TEST(BmpDecoder, LyingFilesStayInBounds) {
    std::vector<uint8_t> base = img_test::read_fixture("bmp24.bmp");
    auto patch32 = [](std::vector<uint8_t>& d, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    std::vector<std::vector<uint8_t>> files;
    files.push_back(base);
    patch32(files.back(), 10, 0x7FFFFFF0);  // pixel data far past the end
    files.push_back(base);
    patch32(files.back(), 10, 0xFFFFFFF0);  // an offset that is negative as a signed number
    files.push_back(base);
    patch32(files.back(), 22, 2000);  // more rows than stored
    files.push_back(base);
    files.back().resize(60);  // the pixel rows cut short
    for (auto& f : files) {
        memory_image m(f);
        ASSERT_NE(m.open(0), nullptr);
        picture p;
        EXPECT_TRUE(img_test::decode(m.image, 0, &p));
    }
    // A palette cut short by the end of the file reads as black past its end.
    std::vector<uint8_t> pal = img_test::read_fixture("bmp8.bmp");
    pal.resize(60);
    memory_image m(pal);
    ASSERT_NE(m.open(0), nullptr);
    picture p;
    EXPECT_TRUE(img_test::decode(m.image, 0, &p));
}

}  // namespace
