// The graphics engine: graphics-layer views and screens, the scene with its gestures and
// scroller, the render pass over ring-buffered surfaces, and software drawing on 32-bit and
// RGB565 targets. Its parts have headers of their own beside this one; other modules include
// only this header.
#pragma once

#include "quarn/host/host.h"
#include "quarn/system/system.h"
