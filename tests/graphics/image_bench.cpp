// Cover decoding cost: a 1600 x 1600 JPEG cover made into a 300 x 300 bitmap the way the cover
// loader does it (decoded at 1/4 line by line, each line pushed through the Lanczos resampler),
// against plain libjpeg-turbo decodes of the same file at 1/4 (the decoding share's baseline) and
// at full size, in the same run.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

// Times four ways of decoding one generated JPEG, so that their differences split up the cost of
// making a cover. All four take the bytes from cover_jpeg, which builds them on the first call,
// before the timed loop starts. The first benchmark decodes and resamples; the second repeats it
// without the resampler, so the gap between them is the resampling. The last two call libjpeg
// directly, at 1/4 and at full size, and show what the library costs alone.
constexpr int32_t kCover = 1600;
// At 1/4 the 1600 pixel cover becomes 400, still above 300, so the resampler only shrinks. At 1/8
// it would be 200, too small for the target.
constexpr int32_t kTarget = 300;

// A photo-like cover: smooth gradients with fine texture, encoded at quality 85.
const std::vector<uint8_t>& cover_jpeg() {
    // A function-local static is built once, so later benchmarks reuse the same bytes.
    static const std::vector<uint8_t> bytes = [] {
        qn_bitmap* b = qn_bitmap_create(kCover, kCover, QN_FORMAT_ARGB8888);
        auto* px = static_cast<uint32_t*>(b->pixels);
        for (int32_t y = 0; y < kCover; ++y) {
            for (int32_t x = 0; x < kCover; ++x) {
                // Each channel must stay within 0 to 255, or the shifts below would spill into its
                // neighbour. Red peaks at 128 + 100 + 6 = 234, green at 232, and blue at 3198 *
                // 255 / 3200 = 254.
                uint32_t r = uint32_t(128 + 100 * std::sin(x * 0.004) + (x * y) % 7);
                uint32_t g = uint32_t(128 + 100 * std::cos(y * 0.003) + (x ^ y) % 5);
                uint32_t bl = uint32_t((x + y) * 255 / (2 * kCover));
                px[y * kCover + x] = 0xFF000000u | r << 16 | g << 8 | bl;
            }
        }
        uint32_t size = 0;
        uint8_t* jpeg = qn_bitmap_encode_jpeg(b, 85, &size);
        // The encoder's buffer is copied into the vector first, as it is released with free() on
        // the next line.
        std::vector<uint8_t> out(jpeg, jpeg + size);
        free(jpeg);
        qn_bitmap_free(b);
        return out;
    }();
    return bytes;
}

void BM_CoverQuarterScaleThenLanczos(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = cover_jpeg();
    std::vector<uint32_t> target(kTarget * kTarget);
    // Opening, scaling setup and closing are timed along with the decode; only the target buffer
    // is allocated outside.
    for (auto _ : state) {
        int32_t size = int32_t(jpeg.size());
        mp_image_stream stream;
        mp_image_stream_init_memory(&stream, jpeg.data(), &size);
        mp_image* image = mp_image_open(&stream, 0, 0, MP_IMAGE_OPEN_PROBE);
        // Must come before the size query, which then reports the reduced 400 x 400 that the
        // scaler and the row buffer are sized from.
        mp_image_set_scale(image, 1, kTarget, kTarget);
        int32_t w = 0, h = 0;
        mp_image_size(image, &w, &h);  // 400 x 400
        struct mp_image_scaler* scaler =
            mp_image_scaler(w, h, kTarget, kTarget, MP_SCALE_KIND_32, target.data(), 0);
        std::vector<uint32_t> row(static_cast<size_t>(w));
        // Lines are read and pushed from top to bottom, one row buffer serving for all of them.
        for (int32_t line = 0; line < h; ++line) {
            mp_image_read_line(image, row.data(), line);
            scaler->push_row(scaler, row.data());
        }
        scaler->destroy(scaler);
        mp_image_close(image);
        // Keeps the compiler from treating the finished picture as unused.
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CoverQuarterScaleThenLanczos)->Unit(benchmark::kMillisecond);

// The decoding share of the cover path: 1/4 scale, lines read and dropped.
void BM_CoverQuarterScaleDecodeOnly(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = cover_jpeg();
    // The setup matches the full cover path step by step, row allocation included, so these costs
    // cancel when the two times are compared.
    for (auto _ : state) {
        int32_t size = int32_t(jpeg.size());
        mp_image_stream stream;
        mp_image_stream_init_memory(&stream, jpeg.data(), &size);
        mp_image* image = mp_image_open(&stream, 0, 0, MP_IMAGE_OPEN_PROBE);
        mp_image_set_scale(image, 1, kTarget, kTarget);
        int32_t w = 0, h = 0;
        mp_image_size(image, &w, &h);
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int32_t line = 0; line < h; ++line) mp_image_read_line(image, row.data(), line);
        mp_image_close(image);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_CoverQuarterScaleDecodeOnly)->Unit(benchmark::kMillisecond);

// A bare libjpeg-turbo decode at the cover path's scale, into the same 32-bit rows.
void BM_PlainLibjpegQuarterScaleDecode(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = cover_jpeg();
    // 1600 / 4 = 400 pixels of 4 bytes, exactly one BGRA output row.
    std::vector<uint32_t> row(kCover / 4);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The standard handler ends the process on a fatal error, which is why no decode call
        // below is checked.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        // Scale and colour space go between jpeg_read_header, which sets their defaults, and
        // jpeg_start_decompress, which fixes them for the decode. BGRA bytes read as ARGB words on
        // a little-endian machine.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 4;
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        // jpeg_read_scanlines advances output_scanline, so the loop needs no counter of its own.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW r = reinterpret_cast<JSAMPROW>(row.data());
            jpeg_read_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_PlainLibjpegQuarterScaleDecode)->Unit(benchmark::kMillisecond);

void BM_PlainLibjpegFullDecode(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = cover_jpeg();
    // With no colour space chosen, a colour JPEG comes out as RGB, 3 bytes a pixel: 4800 bytes a
    // row.
    std::vector<uint8_t> row(kCover * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&cinfo, &r, 1);
        }
        // Valid only once all scanlines are read; libjpeg treats an earlier call as an error.
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_PlainLibjpegFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace
