// The decoder fuzz entries. The output mode follows the input length, so every corpus file is
// decoded in one of the four modes without changing its bytes. A picture of plausible size is
// read whole, a larger one line by line (as the cover loader does), and JPEG files are decoded
// again at a reduced scale.
#include "tests/fuzz/image_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

// Whole reads allocate width x height pixels: keep those within what a fuzzer tolerates.
constexpr int64_t kWholeReadPixels = 4 << 20;
constexpr int32_t kLinesToRead = 64;

void read_some_lines(mp_image* image, int32_t width, int32_t height, int32_t bpp) {
    std::vector<uint8_t> row(static_cast<size_t>(width) * bpp);
    for (int32_t line = 0; line < height && line < kLinesToRead; ++line) {
        if (mp_image_read_line(image, row.data(), line) != 0) break;
    }
}

int run(const uint8_t* data, size_t size, int32_t type) {
    int32_t length = static_cast<int32_t>(size);
    uint32_t mode = static_cast<uint32_t>(size % 4);
    int32_t bpp = mp_image_mode_bytes(mode);
    for (int pass = 0; pass < (type == MP_IMAGE_TYPE_JPEG ? 2 : 1); ++pass) {
        mp_image_stream stream;
        mp_image_stream_init_memory(&stream, data, &length);
        // The JPEG decoder requires the recognition flag; a non-zero type is used as it is.
        uint32_t flags = type == MP_IMAGE_TYPE_JPEG ? MP_IMAGE_OPEN_PROBE : MP_IMAGE_OPEN_TYPED;
        mp_image* image = mp_image_open(&stream, type, mode, flags);
        if (image == nullptr) return 0;
        int32_t w = 0, h = 0;
        if (pass == 1 && mp_image_size(image, &w, &h) == 0) {
            mp_image_set_scale(image, 1, w / 4 + 1, h / 4 + 1);
        }
        if (mp_image_size(image, &w, &h) == 0 && w > 0 && h > 0) {
            if (pass == 0 && static_cast<int64_t>(w) * h <= kWholeReadPixels) {
                std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * bpp);
                mp_image_read(image, pixels.data(), w, h);
            } else {
                read_some_lines(image, w, h, bpp);
            }
        }
        mp_image_close(image);
    }
    return 0;
}

}  // namespace

int qn_png_fuzz_one(const uint8_t* data, size_t size) { return run(data, size, MP_IMAGE_TYPE_PNG); }
int qn_jpeg_fuzz_one(const uint8_t* data, size_t size) {
    return run(data, size, MP_IMAGE_TYPE_JPEG);
}
int qn_bmp_fuzz_one(const uint8_t* data, size_t size) { return run(data, size, MP_IMAGE_TYPE_BMP); }
