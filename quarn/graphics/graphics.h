// The graphics engine: graphics-layer views and screens, the scene with its gestures and
// scroller, the render pass over ring-buffered surfaces, and software drawing on 32-bit and
// RGB565 targets. Its parts have headers of their own beside this one; other modules include
// only this header.
#pragma once

#include "quarn/host/host.h"
#include "quarn/system/system.h"

// Geometry, surfaces, views and screens, the scene, its scroller and gestures, the render pass.
#include "quarn/graphics/gesture.h"
#include "quarn/graphics/list.h"
#include "quarn/graphics/pool.h"
#include "quarn/graphics/rect.h"
#include "quarn/graphics/render.h"
#include "quarn/graphics/scene.h"
#include "quarn/graphics/scroller.h"
#include "quarn/graphics/surface.h"
#include "quarn/graphics/view.h"

// Software drawing: bitmaps and canvases, canvas primitives, image blits and scaling, the ring
// sector and sub-pixel draws, the Lanczos resampler, the clip context and surface primitives.
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/clip.h"
#include "quarn/graphics/draw.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/lanczos.h"

// Images: the decoder front end and its PNG, JPEG and BMP decoders, loading into bitmaps with the
// theme tint, the encoders and the bitmap filters.
#include "quarn/graphics/image.h"
#include "quarn/graphics/image_decoders.h"
#include "quarn/graphics/image_load.h"
#include "quarn/graphics/image_ops.h"

// Text: the glyph cache, the FreeType renderer and the font classes with the built-in font.
#include "quarn/graphics/font.h"
#include "quarn/graphics/ft_render.h"
#include "quarn/graphics/glyph_cache.h"
