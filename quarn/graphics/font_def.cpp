// The built-in font `qn_font_def`: 8 x 16 bitmap glyphs in code page 437 order written straight
// into a 32-bit canvas in the text colour. It keeps its fixed size and draws no rotation; the
// system registers it but never creates one.
#include "quarn/graphics/font_private.h"

using namespace qn_font_internal;

namespace {

constexpr const char* kTag = "qn_font_def";
constexpr int32_t kGlyphWidth = 8;
constexpr int32_t kGlyphHeight = 16;

int32_t g_live = 0;

int32_t op_open(qn_font* font, qn_font*, const char*, int32_t, int32_t) {
    log_of(font)->width = kGlyphWidth;
    log_of(font)->height = kGlyphHeight;
    return 0;
}

int32_t op_close(qn_font* font) { return close_quietly(font, kTag); }

int32_t op_keep_size(qn_font* font, int32_t, int32_t) {
    log_of(font)->width = kGlyphWidth;
    log_of(font)->height = kGlyphHeight;
    return 0;
}

int32_t op_no_rotation(qn_font*, int32_t) { return 0; }

int32_t op_measure(qn_font*, const char16_t*, int32_t count, int32_t* out_width,
                   int32_t* out_height) {
    if (out_width) *out_width = count * kGlyphWidth;
    if (out_height) *out_height = kGlyphHeight;
    return count;
}

// Whether the pixel may be written: inside the canvas, and left of and above the clip's far
// edges once a clip was set.
bool writable(const qn_font_def* f, int32_t x, int32_t y) {
    const qn_canvas* c = f->canvas;
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return false;
    if (!f->clip_set) return true;
    return x < f->clip_x + f->clip_width && y < f->clip_y + f->clip_height;
}

// An RGB565 canvas holds 16-bit pixels: a 32-bit word would land past its buffer.
void put_pixel(qn_canvas* c, int32_t x, int32_t y, uint32_t color) {
    const size_t at = size_t(y) * c->width + x;
    if (c->format == QN_FORMAT_ARGB8888) {
        c->pixels[at] = color;
    } else {
        reinterpret_cast<uint16_t*>(c->pixels)[at] = qn_color_to_rgb565(color);
    }
}

void draw_glyph(const qn_font_def* f, int32_t x, int32_t y, char16_t code) {
    const uint8_t* glyph = &qn_font_def_glyphs[(code < 256 ? code : 0) * kGlyphHeight];
    for (int32_t row = 0; row < kGlyphHeight; ++row) {
        for (int32_t column = 0; column < kGlyphWidth; ++column) {
            if (!(glyph[row] & (0x80 >> column))) continue;
            const int32_t px = x + column;
            const int32_t py = y + row;
            if (writable(f, px, py)) put_pixel(f->canvas, px, py, f->color);
        }
    }
}

// The run is drawn up to its terminating 0 code; the count is only answered.
int32_t op_draw(qn_font* font, int32_t x, int32_t y, const char16_t* text, int32_t count, int32_t*,
                int32_t*) {
    const qn_font_def* f = log_of(font);
    if (!text) return -1;
    const bool target = f->canvas && f->canvas->pixels;
    for (const char16_t* p = text; *p; ++p) {
        if (target) draw_glyph(f, x, y, *p);
        x += kGlyphWidth + f->spacing;
    }
    return count;
}

constexpr qn_font_ops kOps = {
    .open = op_open,
    .close = op_close,
    .lock = nothing,
    .unlock = nothing,
    .add_font = add_no_font,
    .prefer_font = prefer_no_font,
    .set_size = op_keep_size,
    .set_color = store_color,
    .set_rotation = op_no_rotation,
    .set_style = store_style,
    .set_canvas = store_canvas,
    .set_spacing = store_spacing,
    .set_clip = store_clip,
    .set_charset = store_charset,
    .measure = op_measure,
    .draw = op_draw,
};

int32_t construct(void* object) {
    qn_font_def* f = static_cast<qn_font_def*>(object);
    f->base.ops = kOps;
    f->charset = 1;
    qn_log_debug(kTag, "construct.\n");
    return 0;
}

int32_t destruct(void* object) {
    qn_log_debug(kTag, "destruct.\n");
    return op_close(static_cast<qn_font*>(object));
}

}  // namespace

const qn_class_desc qn_font_def_class = {
    .name = "qn_font_def",
    .parent = "qn_font",
    .kind = QN_CLASS_FONT,
    .size = int32_t(sizeof(qn_font_def)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

int32_t qn_font_def_register(void) {
    qn_class_register(&qn_font_def_class);
    return 0;
}

int32_t qn_font_def_unregister(void) {
    return qn_class_module_unregister(&qn_font_def_class, kTag);
}
