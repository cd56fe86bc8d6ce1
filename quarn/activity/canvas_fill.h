// The plain canvas refresh that screens without a background picture share.
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/graphics.h"

// Tells the layer's activity that the canvas is ready, then fills the canvas with `rgb`
// (0xRRGGBB; RGB565 on a 16-bit canvas).
void qn_activity_fill_ready_canvas(wmt_view* layer, qn_canvas* canvas, uint32_t rgb);
