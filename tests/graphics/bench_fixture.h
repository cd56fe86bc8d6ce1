// Buffers shared by the drawing benchmarks: a full 360 x 480 canvas and a bitmap of the same size
// filled with seeded random bytes (per-pixel alpha included in format 0).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace bench {

constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 480;

struct target {
    std::vector<uint32_t> pixels;
    qn_canvas canvas{};
    explicit target(uint32_t format) : pixels(kWidth * kHeight) {
        std::mt19937 rng(3);
        for (uint32_t& p : pixels) p = rng();
        canvas.pixels = pixels.data();
        canvas.format = format;
        canvas.width = canvas.stride = kWidth;
        canvas.height = kHeight;
    }
    size_t bytes() const { return size_t(kWidth) * kHeight * (canvas.format == 0 ? 4 : 2); }
};

struct image {
    qn_bitmap* bitmap;
    explicit image(uint32_t format) : bitmap(qn_bitmap_create(kWidth, kHeight, format)) {
        std::mt19937 rng(7);
        auto* p = static_cast<uint8_t*>(bitmap->pixels);
        for (int32_t i = 0; i < bitmap->size; ++i) p[i] = static_cast<uint8_t>(rng());
    }
    ~image() { qn_bitmap_free(bitmap); }
    image(const image&) = delete;
    image& operator=(const image&) = delete;
};

}  // namespace bench
