// Entry functions of the image decoder fuzz targets. Each takes one input as a whole file and
// drives one decoder over a memory stream through every call a caller makes; the libFuzzer
// programs and the corpus replay under CTest call the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

int qn_png_fuzz_one(const uint8_t* data, size_t size);
int qn_jpeg_fuzz_one(const uint8_t* data, size_t size);
int qn_bmp_fuzz_one(const uint8_t* data, size_t size);
