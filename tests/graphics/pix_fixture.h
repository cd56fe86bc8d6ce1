// Small fixtures for the drawing tests: canvases and bitmaps whose pixel blocks are allocated
// exactly to size, so that AddressSanitizer reports any write or read past their last pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "quarn/graphics/graphics.h"

namespace pix {

// A drawing target that owns its pixel block. Rows follow each other without padding, since stride
// equals width, and the accessors rely on that. Every format other than ARGB8888 is laid out with
// two bytes per pixel. Copying is disabled because the destructor frees the block.
struct canvas {
    qn_canvas c{};
    canvas(int32_t w, int32_t h, uint32_t format = QN_FORMAT_ARGB8888, uint32_t fill = 0) {
        std::snprintf(c.name, sizeof c.name, "canvas_test");
        c.format = format;
        c.width = c.stride = w;
        c.height = h;
        size_t bytes = size_t(w) * size_t(h) * (format == QN_FORMAT_ARGB8888 ? 4 : 2);
        // A canvas with no area still asks for one byte, so qn_malloc is never called with 0.
        c.pixels = static_cast<uint32_t*>(qn_malloc(bytes > 0 ? bytes : 1));
        for (int32_t i = 0; i < w * h; ++i) {
            if (format == QN_FORMAT_ARGB8888) {
                c.pixels[i] = fill;
            } else {
                px16()[i] = static_cast<uint16_t>(fill);
            }
        }
    }
    ~canvas() { qn_free(c.pixels); }
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    qn_canvas* get() { return &c; }
    uint16_t* px16() { return reinterpret_cast<uint16_t*>(c.pixels); }
    // For ARGB8888 canvases; at16 serves the two-byte formats. Neither checks its coordinates.
    uint32_t& at(int32_t x, int32_t y) { return c.pixels[y * c.width + x]; }
    uint16_t& at16(int32_t x, int32_t y) { return px16()[y * c.width + x]; }
    // Number of pixels that differ from `value`.
    int32_t count_not(uint32_t value) {
        int32_t n = 0;
        for (int32_t i = 0; i < c.width * c.height; ++i) {
            // A 16-bit pixel is widened with zeros, so the value compared against must itself fit
            // in 16 bits.
            uint32_t p = c.format == QN_FORMAT_ARGB8888 ? c.pixels[i] : px16()[i];
            n += p != value;
        }
        return n;
    }
};

struct bitmap_deleter {
    void operator()(qn_bitmap* b) const { qn_bitmap_free(b); }
};
using bitmap_ptr = std::unique_ptr<qn_bitmap, bitmap_deleter>;

// The size and format must be ones qn_bitmap_create accepts, because the result is used without a
// null check. Two-byte formats keep only the low 16 bits of fill.
inline bitmap_ptr make_bitmap(int32_t w, int32_t h, uint32_t format, uint32_t fill) {
    bitmap_ptr b(qn_bitmap_create(w, h, format));
    for (int32_t i = 0; i < w * h; ++i) {
        if (qn_bitmap_bytes_per_pixel(format) == 4) {
            static_cast<uint32_t*>(b->pixels)[i] = fill;
        } else {
            static_cast<uint16_t*>(b->pixels)[i] = static_cast<uint16_t>(fill);
        }
    }
    return b;
}

inline uint32_t& px(qn_bitmap* b, int32_t x, int32_t y) {
    return static_cast<uint32_t*>(b->pixels)[y * b->width + x];
}

// What a piece of code writes to the log (standard output).
template <typename F>
std::string logged(F&& f) {
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one capture of standard output at a time, so f must not start its own.
    f();
    return ::testing::internal::GetCapturedStdout();
}

inline int32_t occurrences(const std::string& text, const std::string& what) {
    int32_t n = 0;
    // The search resumes one character further on, so overlapping matches count: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace pix
