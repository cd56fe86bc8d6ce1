// The decoder front end: type recognition from the first bytes, the open flags, argument checks
// that never reach a decoder, and the memory stream with its seek rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image_fixture.h"

using img_test::memory_image;

namespace {

// Two leading bytes settle JPEG and BMP, and whatever follows is ignored: B, A, 0 is answered just
// like a bare two-byte mark. PNG needs its whole eight-byte signature, so seven matching bytes
// give no type. Heads that are too short or empty also answer MP_IMAGE_TYPE_NONE instead of
// failing.
TEST(ImageFrontEnd, ProbeRecognisesTypesFromTheFirstBytes) {
    const struct {
        std::vector<uint8_t> head;
        int32_t type;
    } cases[] = {
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, MP_IMAGE_TYPE_PNG},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, MP_IMAGE_TYPE_NONE},  // shorter than 8
        {{0xFF, 0xD8}, MP_IMAGE_TYPE_JPEG},
        {{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5}, MP_IMAGE_TYPE_JPEG},
        {{'B', 'M'}, MP_IMAGE_TYPE_BMP},
        {{'B', 'A', 0}, MP_IMAGE_TYPE_BMP},
        {{'C', 'I'}, MP_IMAGE_TYPE_BMP},
        {{'C', 'P'}, MP_IMAGE_TYPE_BMP},
        {{'I', 'C'}, MP_IMAGE_TYPE_BMP},
        {{'P', 'T'}, MP_IMAGE_TYPE_BMP},
        {{'G', 'I', 'F', '8', '9', 'a'}, MP_IMAGE_TYPE_NONE},
        {{'B'}, MP_IMAGE_TYPE_NONE},
        {{}, MP_IMAGE_TYPE_NONE},
    };
    for (const auto& c : cases) {
        memory_image m(c.head);
        EXPECT_EQ(mp_image_probe(&m.stream), c.type);
    }
}

// One set of PNG bytes is opened under every row, so only type and flags decide the outcome.
// Probing fills in a type of 0 but does not replace one that was given: type 4 with
// MP_IMAGE_OPEN_PROBE is refused although the bytes are a PNG. With neither flag set nothing
// opens.
TEST(ImageFrontEnd, OpenSettlesTheTypeByTheFlags) {
    std::vector<uint8_t> png = img_test::read_fixture("grey8.png");
    const struct {
        int32_t type;
        uint32_t flags;
        bool opens;
        const char* extension;
    } cases[] = {
        {0, MP_IMAGE_OPEN_PROBE, true, "png"},
        {MP_IMAGE_TYPE_PNG, MP_IMAGE_OPEN_TYPED, true, "png"},
        {MP_IMAGE_TYPE_PNG, MP_IMAGE_OPEN_PROBE, true, "png"},
        {0, MP_IMAGE_OPEN_TYPED, false, nullptr},
        {4, MP_IMAGE_OPEN_TYPED, false, nullptr},
        {4, MP_IMAGE_OPEN_PROBE, false, nullptr},
        {0, 0, false, nullptr},
        {MP_IMAGE_TYPE_BMP, MP_IMAGE_OPEN_TYPED, false, nullptr},  // the BMP decoder refuses it
    };
    for (const auto& c : cases) {
        memory_image m(png);
        testing::internal::CaptureStdout();
        mp_image* image = m.open(2, c.type, c.flags);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(image != nullptr, c.opens) << c.type << " " << c.flags;
        // The first argument of open sits above the three lowest bits and the open flags below it,
        // so mode 2 contributes 16. The check also runs for refused rows: the flags must be stored
        // whether or not an image results.
        EXPECT_EQ(m.stream.flags, (2u << 3) | c.flags);
        if (image != nullptr) {
            EXPECT_STREQ(image->extension, c.extension);
        }
    }
}

// The probe judges the two-letter mark alone, while the kind of header is judged by the decoder at
// open. A recognised type is therefore no promise that the stream opens.
TEST(ImageFrontEnd, BaHeaderOfOs2KindIsRecognisedThenRefused) {
    memory_image m(img_test::read_fixture("bad_os2_12.bmp"));
    EXPECT_EQ(mp_image_probe(&m.stream), MP_IMAGE_TYPE_BMP);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.open(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "only support the i1 header\n");
}

TEST(ImageFrontEnd, ArgumentChecksAnswerWithoutTheDecoder) {
    auto m = img_test::open_fixture("bmp24.bmp", 0);
    ASSERT_NE(m->image, nullptr);
    uint32_t block[6];
    int32_t w, h;
    // Each call spoils one argument and keeps the others usable, so a wrong answer points to a
    // single check. The block has six words, enough for 3 x 2 pixels of 32 bits.
    EXPECT_EQ(mp_image_read(m->image, block, 0, 2), -1);
    EXPECT_EQ(mp_image_read(m->image, block, 3, 0), -1);
    EXPECT_EQ(mp_image_read(m->image, nullptr, 3, 2), -1);
    EXPECT_EQ(mp_image_read(nullptr, block, 3, 2), -1);
    EXPECT_EQ(mp_image_read_line(m->image, nullptr, 0), -1);
    EXPECT_EQ(mp_image_read_line(nullptr, block, 0), -1);
    EXPECT_EQ(mp_image_size(m->image, nullptr, &h), -1);
    EXPECT_EQ(mp_image_size(nullptr, &w, &h), -1);
    EXPECT_EQ(mp_image_set_scale(nullptr, 1, 1, 1), -1);
    EXPECT_EQ(mp_image_reserved(m->image, block, 0, 1), -1);
    // There is no result to compare; the line passes if the call returns.
    mp_image_close(nullptr);
    EXPECT_EQ(mp_image_open(nullptr, 0, 0, MP_IMAGE_OPEN_PROBE), nullptr);
}

TEST(ImageFrontEnd, MemoryStreamSeekAndRead) {
    std::vector<uint8_t> data(100);
    for (int i = 0; i < 100; ++i) data[i] = uint8_t(i);
    memory_image m(data);
    ASSERT_EQ(mp_image_stream_open(&m.stream), 0);
    // The rows form one sequence, because the stream is not rewound between them and origin 1
    // counts from where the previous row stopped. Position 0 plus 500 clamps to 99, then -10 gives
    // 89. Reordering the rows changes the expected positions.
    const struct {
        int32_t offset;
        int32_t whence;
        int32_t position;
    } seeks[] = {
        {0, 2, 99},                          // the end lands on the last byte
        {-5, 0, 0},                          // negative positions clamp to 0
        {500, 1, 99},                        // beyond the end clamps to the last byte
        {-10, 1, 89}, {7, 0, 7}, {3, 9, 7},  // an unknown origin changes nothing
    };
    for (const auto& s : seeks) {
        // A clamped or ignored seek still returns 0, so only the tell that follows shows where the
        // stream really stands.
        EXPECT_EQ(mp_image_stream_seek(&m.stream, s.offset, s.whence), 0);
        EXPECT_EQ(mp_image_stream_tell(&m.stream), s.position) << s.offset << "," << s.whence;
    }
    uint8_t buf[10] = {};
    mp_image_stream_seek(&m.stream, 95, 0);
    // Bytes 95 to 99 are left, so a request for ten delivers five. Reading, unlike seeking, can
    // move past the last byte, which is why the next read returns 0.
    EXPECT_EQ(mp_image_stream_read(&m.stream, buf, 1, 10), 5);
    EXPECT_EQ(buf[0], 95);
    EXPECT_EQ(buf[4], 99);
    EXPECT_EQ(mp_image_stream_read(&m.stream, buf, 1, 10), 0);
    EXPECT_EQ(mp_image_stream_write(&m.stream, buf, 1, 1), 0);  // read-only: no write callback
    mp_image_stream_close(&m.stream);

    // Without data there is no last byte to land on, and the end must be position 0, not -1.
    memory_image empty(std::vector<uint8_t>{});
    ASSERT_EQ(mp_image_stream_open(&empty.stream), 0);
    EXPECT_EQ(mp_image_stream_seek(&empty.stream, 0, 2), 0);
    EXPECT_EQ(mp_image_stream_tell(&empty.stream), 0);
    EXPECT_EQ(mp_image_stream_read(&empty.stream, buf, 1, 10), 0);
    mp_image_stream_close(&empty.stream);
}

}  // namespace
