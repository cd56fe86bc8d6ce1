// The JPEG decoder: baseline and progressive pictures at every scale, grey and CMYK files, the
// truncated-file rule, line order, and failures at open. Full-size output is checked against a
// plain libjpeg decode of the same bytes.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image_fixture.h"

using img_test::memory_image;
using img_test::near_rgb;
using img_test::picture;

namespace {

// Red, green, blue and white quadrants.
const uint32_t kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// The same file through libjpeg alone, RGB, at 1/denom: 0xFFRRGGBB words.
picture reference_decode(const std::vector<uint8_t>& bytes, unsigned denom) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_start_decompress(&cinfo);
    picture p;
    p.width = int32_t(cinfo.output_width);
    p.height = int32_t(cinfo.output_height);
    std::vector<uint8_t> row(cinfo.output_width * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            p.pixels.push_back(0xFF000000u | row[3 * x] << 16 | row[3 * x + 1] << 8 |
                               row[3 * x + 2]);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return p;
}

// Scales asked as target sizes, the denominator each must choose.
TEST(JpegDecoder, BaselineAndProgressiveAtEveryScale) {
    for (const char* file : {"baseline.jpg", "progressive.jpg"}) {
        std::vector<uint8_t> bytes = img_test::read_fixture(file);
        for (unsigned denom : {1u, 2u, 4u, 8u}) {
            memory_image m(bytes);
            ASSERT_NE(m.open(0), nullptr);
            int32_t target = 64 / int32_t(denom);
            ASSERT_EQ(mp_image_set_scale(m.image, 1, target, target), 0);
            picture p;
            ASSERT_TRUE(img_test::decode(m.image, 0, &p)) << file;
            EXPECT_EQ(p.width, target) << file << " 1/" << denom;
            EXPECT_EQ(p.height, target) << file << " 1/" << denom;
            EXPECT_EQ(p.pixels, reference_decode(bytes, denom).pixels) << file << " 1/" << denom;
            int32_t q = target / 4;  // the middle of each quadrant
            for (int i = 0; i < 4; ++i) {
                uint32_t got = p.at(q + (i % 2) * target / 2, q + (i / 2) * target / 2);
                EXPECT_TRUE(near_rgb(got, kQuadrants[i], 12))
                    << file << " 1/" << denom << " quadrant " << i << std::hex << " " << got;
            }
        }
    }
}

TEST(JpegDecoder, SixteenBitModesPackTheSameColours) {
    picture full = img_test::decode_fixture("baseline.jpg", 0);
    picture p565 = img_test::decode_fixture("baseline.jpg", 2);
    picture p555 = img_test::decode_fixture("baseline.jpg", 3);
    for (size_t i = 0; i < full.pixels.size(); ++i) {
        uint32_t r = (full.pixels[i] >> 16) & 0xFF, g = (full.pixels[i] >> 8) & 0xFF,
                 b = full.pixels[i] & 0xFF;
        ASSERT_EQ(p565.pixels[i], (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        ASSERT_EQ(p555.pixels[i], (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    }
}

TEST(JpegDecoder, GreyAndCmykFilesComeOutOpaque) {
    picture grey = img_test::decode_fixture("grey.jpg", 0);
    ASSERT_EQ(grey.width, 64);
    for (uint32_t v : grey.pixels) {
        ASSERT_EQ(v >> 24, 0xFFu);
        ASSERT_EQ((v >> 16) & 0xFF, v & 0xFF);
        ASSERT_EQ((v >> 8) & 0xFF, v & 0xFF);
    }
    EXPECT_TRUE(near_rgb(grey.at(48, 48), 0xFFFFFFFF, 8));
    picture cmyk = img_test::decode_fixture("cmyk.jpg", 0);
    ASSERT_EQ(cmyk.width, 64);
    for (uint32_t v : cmyk.pixels) ASSERT_EQ(v >> 24, 0xFFu);
}

TEST(JpegDecoder, TruncatedFileDeliversEveryLine) {
    memory_image m(img_test::read_fixture("truncated.jpg"));
    ASSERT_NE(m.open(0), nullptr);
    uint32_t row[64];
    for (int32_t line = 0; line < 64; ++line) ASSERT_EQ(mp_image_read_line(m.image, row, line), 0);
    EXPECT_EQ(mp_image_read_line(m.image, row, 64), -1);
}

TEST(JpegDecoder, LinesComeInDecodingOrder) {
    picture full = img_test::decode_fixture("baseline.jpg", 0);
    memory_image m(img_test::read_fixture("baseline.jpg"));
    ASSERT_NE(m.open(0), nullptr);
    uint32_t row[64];
    ASSERT_EQ(mp_image_read_line(m.image, row, 5), 0);
    EXPECT_EQ(std::vector<uint32_t>(row, row + 64),
              std::vector<uint32_t>(full.pixels.begin(), full.pixels.begin() + 64));
    EXPECT_EQ(mp_image_reserved(m.image, row, 64, 1), -1);
    // Scaling once decoding has begun is refused, not a crash.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp_image_set_scale(m.image, 1, 8, 8), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image long jump\n");
    EXPECT_EQ(mp_image_set_scale(m.image, 2, 8, 8), -1);
}

TEST(JpegDecoder, SizeBeforeAndAfterScaling) {
    memory_image m(img_test::read_fixture("progressive.jpg"));
    ASSERT_NE(m.open(0), nullptr);
    int32_t w = 0, h = 0;
    ASSERT_EQ(mp_image_size(m.image, &w, &h), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    // 1600 -> 300 picks 1/4 (as for a cover), here 64 -> 12: m = 12288.
    ASSERT_EQ(mp_image_set_scale(m.image, 1, 12, 12), 0);
    ASSERT_EQ(mp_image_size(m.image, &w, &h), 0);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(mp_image_set_scale(m.image, 0, 12, 12), -1);
}

TEST(JpegDecoder, FailuresAtOpen) {
    memory_image empty(std::vector<uint8_t>{});
    testing::internal::CaptureStdout();
    EXPECT_EQ(empty.open(0, MP_IMAGE_TYPE_JPEG, MP_IMAGE_OPEN_PROBE), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image long jump\n");

    // Without the recognition flag the decoder refuses the stream.
    memory_image typed(img_test::read_fixture("baseline.jpg"));
    EXPECT_EQ(typed.open(0, MP_IMAGE_TYPE_JPEG, MP_IMAGE_OPEN_TYPED), nullptr);

    // A header announcing 20000 x 64 is refused before anything is decoded.
    std::vector<uint8_t> big = img_test::read_fixture("baseline.jpg");
    for (size_t i = 0; i + 9 < big.size(); ++i) {
        if (big[i] == 0xFF && (big[i + 1] == 0xC0 || big[i + 1] == 0xC2)) {
            big[i + 7] = 20000 >> 8;  // width, after length, precision and height
            big[i + 8] = 20000 & 0xFF;
            break;
        }
    }
    memory_image huge(big);
    testing::internal::CaptureStdout();
    EXPECT_EQ(huge.open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image long jump\n");

    // Garbage after the start marker.
    memory_image garbage({0xFF, 0xD8, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05});
    testing::internal::CaptureStdout();
    EXPECT_EQ(garbage.open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image long jump\n");
}

// A progressive file repeating its last scan hundreds of times is cut off instead of costing a
// pass over the whole image per scan.
TEST(JpegDecoder, EndlessScanSequencesAreRefused) {
    std::vector<uint8_t> bytes = img_test::read_fixture("progressive.jpg");
    size_t last_scan = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) last_scan = i;
    }
    ASSERT_GT(last_scan, 0u);
    std::vector<uint8_t> scan(bytes.begin() + long(last_scan), bytes.end() - 2);  // without EOI
    std::vector<uint8_t> endless(bytes.begin(), bytes.end() - 2);
    for (int i = 0; i < 600; ++i) endless.insert(endless.end(), scan.begin(), scan.end());
    endless.push_back(0xFF);
    endless.push_back(0xD9);
    memory_image m(endless);
    ASSERT_NE(m.open(0), nullptr);
    uint32_t row[64];
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp_image_read_line(m.image, row, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image long jump\n");
}

}  // namespace
