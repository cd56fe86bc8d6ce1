// Pictures for the cover tests, made at test time: BMP files (lossless, so decoded colours are
// exact), PNG through the reference-image writer, JPEG through the player's own encoder; and
// the channels of an RGB565 pixel for checks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/music/covers.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/image_ops.h"
#include "tests/support/refimage.h"
#include "tests/support/wait.h"

namespace cover_test {

using pixel_fn = std::function<uint32_t(int, int)>;  // 0xRRGGBB of column x, row y

inline qn_test::image make_image(int w, int h, const pixel_fn& f) {
    qn_test::image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | f(x, y);
    return img;
}

inline void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> jpeg_bytes(int w, int h, const pixel_fn& f, int quality = 95) {
    qn_bitmap* b = qn_bitmap_create(w, h, QN_FORMAT_ARGB8888);
    auto* p = static_cast<uint32_t*>(b->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = 0xFF000000u | f(x, y);
    uint32_t size = 0;
    uint8_t* jpeg = qn_bitmap_encode_jpeg(b, quality, &size);
    std::vector<uint8_t> out(jpeg, jpeg + size);
    free(jpeg);
    qn_bitmap_free(b);
    return out;
}

// Writes a picture file by its extension: .bmp, .png or .jpg (case ignored).
inline void write_picture(const std::filesystem::path& file, int w, int h, const pixel_fn& f) {
    std::filesystem::create_directories(file.parent_path());
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(tolower(c));
    if (ext == ".png") {
        ASSERT_TRUE(qn_test::write_png(file.string(), make_image(w, h, f)));
    } else if (ext == ".jpg" || ext == ".jpeg") {
        write_bytes(file, jpeg_bytes(w, h, f));
    } else {
        // 24-bit bottom-up BMP.
        const int row = (w * 3 + 3) & ~3;
        const uint32_t data = static_cast<uint32_t>(row * h), total = 54 + data;
        std::vector<uint8_t> b(total, 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        put32(2, total);
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(w));
        put32(22, static_cast<uint32_t>(h));
        b[26] = 1;
        b[28] = 24;
        put32(34, data);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = f(x, y);
                uint8_t* p = &b[54 + static_cast<size_t>(h - 1 - y) * row + x * 3];
                p[0] = c & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = (c >> 16) & 0xFF;
            }
        write_bytes(file, b);
    }
}

inline pixel_fn solid(uint32_t rgb) {
    return [rgb](int, int) { return rgb; };
}

inline qn_rgb at(const qn_bitmap* b, int x, int y) {
    const auto* p = static_cast<const uint16_t*>(b->pixels);
    return qn_rgb565_unpack(p[static_cast<size_t>(y) * b->width + x]);
}

// Polls `done`; the loaders report on their own threads.
inline bool eventually(const std::function<bool()>& done) { return qn_test::eventually(done); }

}  // namespace cover_test
