// The streaming Lanczos resampler: fixed-point helpers and sine table, contribution lists for
// equal sizes and strong reductions, clamping of the negative lobes, destination row addressing
// with extra bytes, and the calling-order rules (rows after the last, unknown kinds).
#include <gtest/gtest.h>

#include <vector>

#include "pix_fixture.h"

namespace {

struct scaler_deleter {
    void operator()(struct mp_image_scaler* s) const {
        if (s != nullptr) s->destroy(s);
    }
};
using scaler_ptr = std::unique_ptr<struct mp_image_scaler, scaler_deleter>;

TEST(FixedPoint, MultiplyDivideAndSine) {
    EXPECT_EQ(mp_fx_mul(0x18000, 0x20000), 0x30000);
    EXPECT_EQ(mp_fx_mul(-65536, 32768), -32768);
    EXPECT_EQ(mp_fx_div(65536, 0), 0x7FFFFFFF);
    EXPECT_EQ(mp_fx_div(-1, 3), -21845);  // truncated toward zero
    EXPECT_EQ(mp_fx_div(3, 2), 0x18000);
    EXPECT_EQ(mp_sine_table[0], 0);
    EXPECT_NEAR(mp_sine_table[300], 32768, 1);
    EXPECT_NEAR(mp_sine_table[450], 46340, 1);
    EXPECT_EQ(mp_sine_table[900], 65536);
}

TEST(FixedPoint, LanczosWeights) {
    EXPECT_EQ(mp_lanczos3(0), 65536);
    EXPECT_EQ(mp_lanczos3(0x10000), 0);  // zero crossings at whole distances
    EXPECT_EQ(mp_lanczos3(0x20000), 0);
    EXPECT_EQ(mp_lanczos3(0x30000), 0);
    EXPECT_GT(mp_lanczos3(0x8000), 0);
    EXPECT_LT(mp_lanczos3(0x18000), 0);  // the first negative lobe
    EXPECT_EQ(mp_lanczos3(-0x18000), mp_lanczos3(0x18000));
}

TEST(Lanczos, EqualSizesCopyWithOpaqueAlpha) {
    const int w = 5, h = 4;
    std::vector<uint32_t> src(w * h), dst(w * h, 0xDEADBEEF);
    for (int i = 0; i < w * h; ++i) src[i] = 0x00010203u * i + 0x40000000u;
    scaler_ptr s(mp_image_scaler(w, h, w, h, MP_SCALE_KIND_32, dst.data(), 0));
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < w; ++i) {
        ASSERT_EQ(s->columns[i].count, 1);
        EXPECT_EQ(s->columns[i].entries[0].index, i);
        EXPECT_EQ(s->columns[i].entries[0].weight, 65536);
    }
    EXPECT_EQ(s->ring_rows, 7);
    for (int y = 0; y < h; ++y) EXPECT_EQ(s->push_row(s.get(), &src[y * w]), 0);
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(dst[i], (src[i] & 0x00FFFFFF) | 0xFF000000u) << i;

    std::vector<uint16_t> src565(w * h), dst565(w * h);
    for (int i = 0; i < w * h; ++i) src565[i] = static_cast<uint16_t>(0x0841 * i + 0x1234);
    scaler_ptr s565(mp_image_scaler(w, h, w, h, MP_SCALE_KIND_RGB565, dst565.data(), 0));
    for (int y = 0; y < h; ++y) s565->push_row(s565.get(), &src565[y * w]);
    EXPECT_EQ(dst565, src565);
}

TEST(Lanczos, EnlargingClampsTheNegativeLobes) {
    // One white column in black, and one black column in white, doubled in width. The
    // negative lobes (destination columns 5, 6, 11 and 12) fall below 0 or above 255 and must
    // come out clamped, not wrapped.
    for (uint32_t ground : {0x000000u, 0xFFFFFFu}) {
        std::vector<uint32_t> src(8, ground), dst(16);
        src[4] = ground ^ 0xFFFFFFu;
        scaler_ptr s(mp_image_scaler(8, 1, 16, 1, MP_SCALE_KIND_32, dst.data(), 0));
        s->push_row(s.get(), src.data());
        for (int d : {5, 6, 11, 12}) EXPECT_EQ(dst[d], ground | 0xFF000000u) << d;
        EXPECT_EQ(dst[8], dst[9]);
        EXPECT_EQ(dst[7], dst[10]);
        uint32_t centre = dst[8] & 0xFF;
        EXPECT_TRUE(ground == 0 ? centre > 200 : centre < 55) << centre;
    }
}

TEST(Lanczos, StrongReductionUsesAWideSupportAndRing) {
    // 1600 rows to 200: f = 8192, a support radius of 24 source rows.
    std::vector<uint32_t> column(1600), dst(200, 0);
    scaler_ptr s(mp_image_scaler(1, 1600, 1, 200, MP_SCALE_KIND_32, dst.data(), 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ring_rows, 49);
    int32_t widest = 0;
    for (int r = 0; r < 200; ++r) widest = std::max(widest, s->rows[r].count);
    EXPECT_LE(widest, 49);
    EXPECT_GE(widest, 47);
    // Destination row 100 is centred on source row 804 and reaches 24 rows either way.
    const mp_contrib_list& mid = s->rows[100];
    EXPECT_GE(mid.entries[0].index, 804 - 24);
    EXPECT_LE(mid.entries[mid.count - 1].index, 804 + 24);
    for (int k = 1; k < mid.count; ++k)
        EXPECT_EQ(mid.entries[k].index, mid.entries[k - 1].index + 1);

    // Bands of 2 source rows alternate between two greys, far finer than the output grid: the
    // wide support averages them away.
    for (int y = 0; y < 1600; ++y) {
        uint32_t v = (y / 2) % 2 ? 0xA0 : 0x60;
        uint32_t pixel = v * 0x010101u;
        s->push_row(s.get(), &pixel);
    }
    EXPECT_EQ(s->next_row, 200);
    for (int r = 2; r < 198; ++r) {
        EXPECT_NEAR(static_cast<int>(dst[r] & 0xFF), 0x80, 8) << r;
        EXPECT_EQ(dst[r] >> 24, 0xFFu);
    }
}

TEST(Lanczos, ExtraBytesSeparateDestinationRows) {
    const int dw = 100, extra = 40;
    std::vector<uint8_t> dst(3 * (dw * 4 + extra), 0xEE);
    std::vector<uint32_t> row(10, 0x00123456);
    scaler_ptr s(mp_image_scaler(10, 3, dw, 3, MP_SCALE_KIND_32, dst.data(), extra));
    for (int y = 0; y < 3; ++y) s->push_row(s.get(), row.data());
    for (int r = 0; r < 3; ++r) {
        uint32_t first;
        std::memcpy(&first, &dst[440 * r], 4);
        EXPECT_EQ(first, 0xFF123456u) << r;
        for (int b = 400; b < 440; ++b) EXPECT_EQ(dst[440 * r + b], 0xEE) << r << ":" << b;
    }
}

TEST(Lanczos, RowsAfterTheLastAndUnknownKindsChangeNothing) {
    std::vector<uint32_t> dst(4, 0), white(2, 0xFFFFFF), black(2, 0);
    scaler_ptr s(mp_image_scaler(2, 2, 2, 2, MP_SCALE_KIND_32, dst.data(), 0));
    s->push_row(s.get(), white.data());
    s->push_row(s.get(), white.data());
    std::vector<uint32_t> done = dst;
    EXPECT_EQ(s->push_row(s.get(), black.data()), 0);
    EXPECT_EQ(dst, done);

    std::vector<uint16_t> out(4, 0x7777), in(2, 0x7C1F);
    scaler_ptr rgb555(mp_image_scaler(2, 2, 2, 2, 3, out.data(), 0));
    ASSERT_NE(rgb555, nullptr);
    EXPECT_EQ(rgb555->push_row(rgb555.get(), in.data()), 0);
    EXPECT_EQ(rgb555->push_row(rgb555.get(), in.data()), 0);
    EXPECT_EQ(out, std::vector<uint16_t>(4, 0x7777));

    EXPECT_EQ(mp_image_scaler(0, 2, 2, 2, MP_SCALE_KIND_32, dst.data(), 0), nullptr);
    EXPECT_EQ(mp_image_scaler(2, 2, 2, -1, MP_SCALE_KIND_32, dst.data(), 0), nullptr);
}

}  // namespace
