// The dither pass that follows an alpha blit of a photo onto a 32-bit canvas: it spreads the
// low bits that an RGB565 panel drops over the neighbouring pixels (Floyd-Steinberg weights 7, 3,
// 5, 1 in sixteenths) and leaves the canvas in 32-bit form. Private to the graphics module.
#pragma once

#include <cstdint>

// Dithers span x rows pixels starting at `area`, whose rows lie `stride` pixels apart. Its scratch
// buffers are shared by all calls (GUI thread only) and grow to the largest area seen. 0.
int32_t qn_dither_area(uint32_t* area, int32_t stride, int32_t span, int32_t rows);
