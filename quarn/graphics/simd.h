// Vector paths of the drawing hot loops: one table of row kernels per instruction-set target,
// chosen once at run time from what the processor supports. Every kernel computes exactly what
// the scalar loop it replaces computes (same integer formulas, same rounding); the scalar loops
// stay in their own files as the reference and as the path below the lowest target. A null
// kernel, and the whole "scalar" table, mean: run the scalar loop. Private to the graphics module.
//
//   caller (blit.cpp, draw_fill.cpp, dither.cpp, lanczos.cpp)
//      '-> qn_simd()->kernel  ?  vector kernel (simd_kernels.inc built per target)
//                             :  the caller's own scalar loop
//
// The target files are compiled with their own instruction-set flags and include nothing but
// this header and the compiler's intrinsics, so no inline function built for a wider target can
// be picked by the linker for code that runs on every processor.
#pragma once

#include <cstdint>

// What the horizontal resampler pass needs per destination column, laid out for the vector pass:
// `taps` weights per column, contiguous, starting at source pixel start[x] (zeros where the
// column has no tap, so every column reads the same number of consecutive source pixels).
struct qn_scale_columns_plan {
    int32_t kind;            // MP_SCALE_KIND_*
    int32_t count;           // destination columns
    int32_t taps;            // weights per column, all inside the source row
    const int32_t* start;    // first source pixel per column (the nearest pixel when recip is 0)
    const int32_t* weights;  // count x taps, 16.16
    const double* recip;     // 1 / weight sum per column; 0: the column takes pixel start[x]
};

struct qn_simd_ops {
    const char* name = nullptr;  // "scalar", "ssse3", "sse4", "avx2"
    // Alpha blend of format 0 pixels: d = s at alpha 255, kept at alpha 0, else the byte blend.
    void (*blend_row_32)(uint32_t* d, const uint32_t* s, int64_t n) = nullptr;
    // Exact blend of format 0 pixels onto RGB565 pixels.
    void (*blend_row_565)(uint16_t* d, const uint32_t* s, int64_t n) = nullptr;
    // The fill pixel rule of a 32-bit canvas (alpha byte becomes 0) for any alpha.
    void (*fill_row_32)(uint32_t* d, int64_t n, uint32_t colour, uint32_t alpha) = nullptr;
    // The exact blend of a colour onto RGB565 pixels.
    void (*fill_row_565)(uint16_t* d, int64_t n, uint32_t colour, uint32_t alpha) = nullptr;
    // RGB565 / RGB555 widened into 32-bit words (alpha 0, low bits zero).
    void (*widen_565)(uint32_t* d, const uint16_t* s, int64_t n) = nullptr;
    void (*widen_555)(uint32_t* d, const uint16_t* s, int64_t n) = nullptr;
    // The error-diffusion dither over an area, in place; err_row holds span + 2 zeroed words.
    void (*dither_area)(uint32_t* area, int64_t stride, int64_t span, int64_t rows,
                        uint32_t* err_row) = nullptr;
    // The resampler's horizontal pass over one source row into one ring row.
    void (*scale_columns)(const qn_scale_columns_plan* plan, const void* row, void* out) = nullptr;
    // The vertical pass: `taps` ring rows weighted into one destination row of `width` pixels;
    // recip is 1 / the weight sum. Alpha is set opaque on 32-bit pixels.
    void (*scale_rows)(int32_t kind, const void* const* rows, const int32_t* weights, int32_t taps,
                       double recip, void* out, int64_t width) = nullptr;
};

// The table in use: the widest target the processor supports, unless a test chose another.
const qn_simd_ops* qn_simd();
// Chooses the table by name ("scalar" always works); null returns to the automatic choice.
// False when that target is not compiled in or the processor lacks it.
bool qn_simd_select(const char* name);
// Names of every target compiled in that this processor supports: "scalar", then the widest
// first. Answers their count.
int32_t qn_simd_targets(const char** names, int32_t max);

// The largest weight sum magnitude x channel maximum a kernel's 32-bit lanes hold.
constexpr int64_t kQnSimdLaneLimit = INT32_MAX;
