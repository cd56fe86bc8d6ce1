// Pieces of the bitmap filters shared between their files; not part of the module interface.
#pragma once

#include <cstdint>

// Floyd-Steinberg composition of three 8-bit planes into a width x height target, per channel in
// units of 1/64: RGB565 words, or 0x00RRGGBB words when `format` is 0. Writes nothing when its
// working memory cannot be had.
void qn_dither_compose_565(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           int32_t width, int32_t height, void* target, uint32_t format);
