// Font objects: every piece of text is measured and drawn through an object of kind 6 whose
// sixteen operation slots form one interface. `qn_font_ft2` owns a FreeType renderer with its
// glyph cache and up to twelve font files; `qn_font_log` is a logical font that keeps its own
// attributes and pushes them onto a shared `qn_font_ft2` under that font's lock for every call;
// `qn_font_def` is the built-in 8 x 16 bitmap font.
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/ft_render.h"
#include "quarn/system/system.h"

struct qn_font;

// The sixteen operations, in slot order. Every one takes the font object first.
struct qn_font_ops {
    // `through`: the font a logical font draws through (ignored by the others).
    int32_t (*open)(qn_font* self, qn_font* through, const char* name_or_path, int32_t width,
                    int32_t height);
    int32_t (*close)(qn_font* self);
    int32_t (*lock)(qn_font* self);
    int32_t (*unlock)(qn_font* self);
    int32_t (*add_font)(qn_font* self, const char* path, int32_t unused_a, int32_t unused_b);
    int32_t (*prefer_font)(qn_font* self, const char* path);
    int32_t (*set_size)(qn_font* self, int32_t width, int32_t height);
    int32_t (*set_color)(qn_font* self, uint32_t color);      // previous colour
    int32_t (*set_rotation)(qn_font* self, int32_t degrees);  // previous rotation
    int32_t (*set_style)(qn_font* self, int32_t style);       // previous style
    int32_t (*set_canvas)(qn_font* self, qn_canvas* canvas);
    int32_t (*set_spacing)(qn_font* self, int32_t spacing);  // previous spacing
    int32_t (*set_clip)(qn_font* self, int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t (*set_charset)(qn_font* self, int32_t charset);
    // Characters measured or drawn, or negative.
    int32_t (*measure)(qn_font* self, const char16_t* text, int32_t count, int32_t* out_width,
                       int32_t* out_height);
    int32_t (*draw)(qn_font* self, int32_t x, int32_t y, const char16_t* text, int32_t count,
                    int32_t* out_x, int32_t* out_y);
};

// The head every font object starts with.
struct qn_font {
    qn_class_desc head;
    qn_font_ops ops;
};

// The FreeType font.
struct qn_font_ft2 {
    qn_font base;
    qn_font_attr attr;
    ft2_render render;
    qn_canvas* canvas;
    int32_t charset;  // character-set number, 1 (Unicode) at construction
    qn_mutex lock;    // makes a logical font's push-then-call sequence atomic
    int32_t open;
};

// The logical font and the built-in font share one record.
struct qn_font_log {
    qn_font base;
    qn_font* through;  // logical font only
    qn_canvas* canvas;
    int32_t width;
    int32_t height;
    uint32_t color;
    int32_t style;
    int32_t rotation;
    int32_t spacing;
    int32_t charset;
    int32_t clip_x;
    int32_t clip_y;
    int32_t clip_width;
    int32_t clip_height;
    int32_t clip_set;
};
using qn_font_def = qn_font_log;

extern const qn_class_desc qn_font_ft2_class;
extern const qn_class_desc qn_font_log_class;
extern const qn_class_desc qn_font_def_class;

int32_t qn_font_log_register(void);
int32_t qn_font_ft2_register(void);
int32_t qn_font_def_register(void);
int32_t qn_font_log_unregister(void);
int32_t qn_font_ft2_unregister(void);
int32_t qn_font_def_unregister(void);

// The built-in font's glyphs: 256 of 8 x 16 pixels in code page 437 order, 16 bytes a glyph,
// top row first, bit 7 leftmost.
extern const uint8_t qn_font_def_glyphs[256 * 16];

// The mask of character sets a TrueType character map serves, by platform and encoding id; 0
// for maps that serve none.
uint32_t qn_font_charmap_mask(int32_t platform_id, int32_t encoding_id);
// Chooses the slot's character map for a character set: 0, or -1 (choice kept) when no map of
// the face serves it.
int32_t qn_font_choose_charmap(ft2_face_slot* slot, int32_t charset);
