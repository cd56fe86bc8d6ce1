// Error-diffusion dither of a drawn canvas area. The pass reads a copy of the area and writes
// the canvas: each pixel takes the carried sixteenths of its neighbours' dropped bits, then
// hands its own dropped bits (3 of blue, 2 of green, 3 of red) on to the right (7) and to the
// row below (3, 5, 1). Errors travel bytewise inside whole 32-bit words; no byte can overflow
// (an entry collects at most 7 + 35 + 21, a carry at most 63 + 49).
#include "quarn/graphics/dither.h"

#include <cstring>

#include "quarn/graphics/simd.h"
#include "quarn/host/host.h"

namespace {

// Scratch copy of the area and the error row (one entry per column plus two), grown on demand so
// that any area fits; they live for the whole run like the canvases they serve.
struct dither_buffers {
    uint32_t* scratch = nullptr;
    size_t scratch_words = 0;
    uint32_t* errors = nullptr;
    size_t error_words = 0;
};
dither_buffers g_buffers;

bool reserve(uint32_t** block, size_t* have, size_t need) {
    if (*have >= need) return true;
    void* grown = qn_realloc(*block, need * sizeof(uint32_t));
    if (grown == nullptr) return false;
    *block = static_cast<uint32_t*>(grown);
    *have = need;
    return true;
}

constexpr uint32_t kLowBits = 0x00070307u;  // the bits RGB565 drops: blue 3, green 2, red 3
constexpr uint32_t kSixteenths = 0x00F0F0F0u;

// Adds the carried error to blue, green and red, each limited to 255; alpha stays.
uint32_t add_error(uint32_t pixel, uint32_t carry) {
    uint32_t add = (carry & kSixteenths) >> 4;
    uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t v = ((pixel >> shift) & 0xFFu) + ((add >> shift) & 0xFFu);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

}  // namespace

int32_t qn_dither_area(uint32_t* area, int32_t stride, int32_t span, int32_t rows) {
    if (area == nullptr || span <= 0 || rows <= 0) return 0;
    if (auto vector_pass = qn_simd()->dither_area) {
        // The vector pass works in place and needs only the error row.
        if (!reserve(&g_buffers.errors, &g_buffers.error_words, static_cast<size_t>(span) + 2)) {
            return 0;
        }
        std::memset(g_buffers.errors, 0, (static_cast<size_t>(span) + 2) * sizeof(uint32_t));
        vector_pass(area, stride, span, rows, g_buffers.errors);
        return 0;
    }
    size_t words = static_cast<size_t>(span) * static_cast<size_t>(rows);
    if (!reserve(&g_buffers.scratch, &g_buffers.scratch_words, words) ||
        !reserve(&g_buffers.errors, &g_buffers.error_words, static_cast<size_t>(span) + 2)) {
        return 0;  // the blit itself is done; only its dither is skipped
    }
    uint32_t* scratch = g_buffers.scratch;
    uint32_t* err_row = g_buffers.errors;
    for (int32_t i = 0; i < rows; ++i) {
        std::memcpy(scratch + static_cast<size_t>(i) * span,
                    area + static_cast<int64_t>(i) * stride,
                    static_cast<size_t>(span) * sizeof(uint32_t));
    }
    std::memset(err_row, 0, (static_cast<size_t>(span) + 2) * sizeof(uint32_t));

    for (int32_t i = 0; i < rows; ++i) {
        const uint32_t* src = scratch + static_cast<size_t>(i) * span;
        uint32_t* dst = area + static_cast<int64_t>(i) * stride;
        uint32_t carry = err_row[0];
        err_row[0] = 0;
        for (int32_t j = 0; j < span; ++j) {
            uint32_t pixel = add_error(src[j], carry);
            dst[j] = pixel;
            uint32_t err = pixel & kLowBits;
            err_row[j] += 5 * err;
            if (j + 1 < span) {
                carry = err_row[j + 1] + 7 * err;
                err_row[j + 1] = err;
            }
            if (j > 0) err_row[j - 1] += 3 * err;
        }
    }
    return 0;
}
