// The BMP and JPEG encoders: the exact BMP layout, and round trips through the decoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_fixture.h"

using img_test::memory_image;
using img_test::near_rgb;
using img_test::picture;

namespace {

// Encodes small pictures and checks them in two ways: byte by byte against the expected file, and
// by decoding them again through the fixture's memory_image and decode. Source bitmaps live in an
// owned_bitmap, which frees them at scope end. The encoders' results are plain buffers that each
// test releases itself, with qn_free for BMP and free for JPEG. memory_image owns a copy of the
// bytes, so the buffer can go before decoding starts.
struct owned_bitmap {
    qn_bitmap* b;
    owned_bitmap(int32_t w, int32_t h, uint32_t format) : b(qn_bitmap_create(w, h, format)) {}
    ~owned_bitmap() { qn_bitmap_free(b); }
    uint32_t* px32() { return static_cast<uint32_t*>(b->pixels); }
    uint16_t* px16() { return static_cast<uint16_t*>(b->pixels); }
};

TEST(BmpEncode, OnePixelImageIsByteExact) {
    uint32_t pixel = 0xFF112233;
    uint32_t size = 0;
    uint8_t* bmp = qn_bmp_encode(&pixel, 1, 1, &size);
    ASSERT_NE(bmp, nullptr);
    // 58 is a 54 byte header plus one row: 3 colour bytes padded to a multiple of 4. Multi-byte
    // fields are little-endian.
    const uint8_t want[58] = {'B',  'M',  58,   0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                              40,   0,    0,    0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0,
                              24,   0,                          // size, width, height, planes, bits
                              0,    0,    0,    0, 4, 0, 0, 0,  // compression, image size
                              0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,
                              0,    0,               // resolutions, colours
                              0x33, 0x22, 0x11, 0};  // blue, green, red, zero padding
    // An ASSERT, since the comparison below reads 58 bytes from the buffer.
    ASSERT_EQ(size, 58u);
    EXPECT_EQ(memcmp(bmp, want, 58), 0);
    qn_free(bmp);
}

TEST(BmpEncode, RowsAreStoredBottomFirstAndDecodeBack) {
    // Top row red, bottom row blue, so the order of the stored rows is visible.
    const uint32_t two[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    uint32_t size = 0;
    uint8_t* bmp = qn_bmp_encode(two, 2, 2, &size);
    ASSERT_NE(bmp, nullptr);
    // Two pixels take 6 bytes, padded to 8 a row: 54 + 2 * 8 = 70.
    EXPECT_EQ(size, 70u);
    EXPECT_EQ(bmp[54], 0xFF);  // the first stored pixel is the bottom row's blue
    EXPECT_EQ(bmp[56], 0x00);
    EXPECT_EQ(bmp[60], 0);  // padding after two pixels of the row
    EXPECT_EQ(bmp[61], 0);
    qn_free(bmp);

    // An odd width (padding on every row) decodes to the same pixels, opaque.
    std::vector<uint32_t> pattern(5 * 3);
    // The top byte is 0 in every source pixel, so the 0xFF expected after decoding cannot have
    // come from the input. Five pixels take 15 bytes, padded to 16.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint32_t(i * 0x0A1B2C) & 0x00FFFFFF;
    bmp = qn_bmp_encode(pattern.data(), 5, 3, &size);
    ASSERT_NE(bmp, nullptr);
    memory_image m(std::vector<uint8_t>(bmp, bmp + size));
    qn_free(bmp);
    picture p;
    ASSERT_TRUE(img_test::decode(m.open(0), 0, &p));
    for (size_t i = 0; i < pattern.size(); ++i) EXPECT_EQ(p.pixels[i], pattern[i] | 0xFF000000u);
}

TEST(BmpEncode, RefusesMissingInput) {
    // Each call below has just one bad argument: null pixels, zero width, zero height.
    uint32_t size = 7, pixel = 0;
    EXPECT_EQ(qn_bmp_encode(nullptr, 1, 1, &size), nullptr);
    EXPECT_EQ(qn_bmp_encode(&pixel, 0, 1, &size), nullptr);
    EXPECT_EQ(qn_bmp_encode(&pixel, 1, 0, &size), nullptr);
}

// Quadrants red, green, blue, white, 32 x 32.
void paint_quadrants(qn_bitmap* b) {
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int32_t y = 0; y < b->height; ++y) {
        for (int32_t x = 0; x < b->width; ++x) {
            // The lower half adds 2 and the right half adds 1: with 32 x 32, pixel (24, 8) gives
            // index 1, green, and (8, 24) gives index 2, blue.
            uint32_t c = colours[(y >= b->height / 2) * 2 + (x >= b->width / 2)];
            if (b->format == QN_FORMAT_RGB565) {
                static_cast<uint16_t*>(b->pixels)[y * b->width + x] = qn_color_to_rgb565(c);
            } else {
                static_cast<uint32_t*>(b->pixels)[y * b->width + x] = c;
            }
        }
    }
}

TEST(JpegEncode, BothFormatsRoundTripTheRightWayUp) {
    for (uint32_t format : {QN_FORMAT_ARGB8888, QN_FORMAT_RGB565}) {
        owned_bitmap src(32, 32, format);
        paint_quadrants(src.b);
        uint32_t size = 0;
        uint8_t* jpeg = qn_bitmap_encode_jpeg(src.b, 100, &size);
        ASSERT_NE(jpeg, nullptr);
        ASSERT_GT(size, 100u);
        // FF D8 is the marker that starts a JPEG stream.
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        memory_image m(std::vector<uint8_t>(jpeg, jpeg + size));
        free(jpeg);  // the library allocated it
        picture p;
        ASSERT_TRUE(img_test::decode(m.open(0), 0, &p));
        ASSERT_EQ(p.width, 32);
        // The four samples sit at the middle of their 16 x 16 quadrants, away from the colour
        // edges that JPEG smears. Wrong row order or swapped red and blue would show here.
        EXPECT_TRUE(near_rgb(p.at(8, 8), 0xFFFF0000, 10)) << std::hex << p.at(8, 8);
        EXPECT_TRUE(near_rgb(p.at(24, 8), 0xFF00FF00, 10)) << std::hex << p.at(24, 8);
        EXPECT_TRUE(near_rgb(p.at(8, 24), 0xFF0000FF, 10)) << std::hex << p.at(8, 24);
        // White in RGB565 widens to 248, 252, 248 when the dropped bits stay zero. The tolerance
        // of 10 also admits the 255 of the ARGB source, which is 7 away at most.
        EXPECT_TRUE(near_rgb(p.at(24, 24), 0xFFF8FCF8, 10)) << std::hex << p.at(24, 24);
    }
}

TEST(JpegEncode, RefusesWhatItCannotEncode) {
    uint32_t size = 0;
    // Also a bitmap of 32-bit pixels, but refused for its format.
    owned_bitmap other(4, 4, QN_FORMAT_XRGB8888);
    EXPECT_EQ(qn_bitmap_encode_jpeg(other.b, 50, &size), nullptr);
    EXPECT_EQ(qn_bitmap_encode_jpeg(nullptr, 50, &size), nullptr);
    // All fields zero: no pixels and no size, though the pointer itself is valid.
    qn_bitmap empty{};
    EXPECT_EQ(qn_bitmap_encode_jpeg(&empty, 50, &size), nullptr);
}

}  // namespace
