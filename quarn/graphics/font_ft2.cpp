// The FreeType font class `qn_font_ft2`: one renderer with its glyph cache and up to twelve font
// files searched in order. Attribute setters re-apply the attributes to every loaded face only
// when a value changes. The object's own calls take no lock; a logical font drawing through it
// takes `lock` around its whole push-attributes-then-call sequence.
#include <cstring>

#include "quarn/graphics/font.h"

namespace {

// Callers reach these functions through the operation table that construct copies into each
// object. Setters record values in the attribute block or the render target, and op_open,
// op_add_font and the setters hand them on to the renderer, which then measures and draws with
// them. The open flag ties this together: until op_open raises it, values are only stored, and
// measuring or drawing answers -1. On an open font the canvas has to be set before the clip,
// because setting a canvas resets the clip.
constexpr const char* kTag = "qn_font_ft2";
constexpr int32_t kCacheEntries = 500;
constexpr int32_t kCacheCell = 26;
// At 72 dots per inch one typographic point is exactly one pixel.
constexpr int32_t kDotsPerInch = 72;

int32_t g_live = 0;

// The cast relies on base being the first member of qn_font_ft2.
qn_font_ft2* self_of(qn_font* font) { return reinterpret_cast<qn_font_ft2*>(font); }

// Applies the attributes to every loaded face; the last face's result.
int32_t apply_all(qn_font_ft2* f) {
    int32_t result = 0;
    for (int32_t i = 0; i < f->render.loaded; ++i)
        result = ft2_render_apply(&f->render, &f->attr, &f->render.slots[i]);
    return result;
}

// Stores one attribute word; re-applies when it changed on an open font. The previous value.
int32_t store_attr(qn_font_ft2* f, int32_t qn_font_attr::*field, int32_t value) {
    const int32_t previous = f->attr.*field;
    f->attr.*field = value;
    // A logical font pushes all its attributes before each call, so the comparison spares the
    // faces a re-apply when the same font draws twice running.
    if (previous != value && f->open) apply_all(f);
    return previous;
}

// Can run twice, once as the close operation and again from destruct; the cleared cache pointer
// and open flag keep the second run from freeing the same things again.
int32_t op_close(qn_font* font) {
    qn_font_ft2* f = self_of(font);
    qn_log_debug(kTag, "on_destroy.\n");
    ft2_cache_destroy(f->render.cache);
    f->render.cache = nullptr;
    if (f->open) {
        ft2_render_release(&f->render);
        f->render.loaded = 0;
        f->open = 0;
    }
    return 0;
}

int32_t op_add_font(qn_font* font, const char* path, int32_t, int32_t) {
    qn_font_ft2* f = self_of(font);
    ft2_render& r = f->render;
    if (r.loaded >= FT2_MAX_FACES || !path) return -1;
    ft2_face_slot& slot = r.slots[r.loaded];
    // The slot is counted in loaded only further down, so a file that fails to open leaves it free
    // for the next call.
    if (ft2_render_open_face(&r.library, &slot, path, 0) != 0) return -1;
    std::strncpy(slot.path, path, FT2_PATH_BYTES - 1);
    slot.path[FT2_PATH_BYTES - 1] = '\0';
    // qn_font_choose_charmap leaves the slot alone when no map serves the set, so -1 has to be in
    // place first to mark a face without a chosen map.
    slot.charmap = -1;
    qn_font_choose_charmap(&slot, f->charset);
    // The id is the load position and stays with the slot when op_prefer_font reorders the faces,
    // so cached glyphs still belong to the right face.
    slot.font_id = r.loaded;
    ++r.loaded;
    // A face that missed the last attribute change would have no size, and every glyph found
    // in it would be skipped instead of drawn.
    if (f->open) ft2_render_apply(&r, &f->attr, &slot);
    return 0;
}

int32_t op_open(qn_font* font, qn_font*, const char* path, int32_t width, int32_t height) {
    qn_font_ft2* f = self_of(font);
    ft2_render& r = f->render;
    // Opening again starts from nothing: the old cache holds glyphs of the old font ids.
    ft2_cache_destroy(r.cache);
    r.cache = nullptr;
    r.loaded = 0;
    if (ft2_render_init(&r, kDotsPerInch, kDotsPerInch, FT2_TARGET_ARGB32, nullptr, width,
                        height) != 0) {
        return -1;
    }
    r.cache = ft2_cache_create(kCacheEntries, kCacheCell);
    if (!r.cache) {
        ft2_render_release(&r);
        return -1;
    }
    const int32_t result = op_add_font(font, path, 0, 0);
    // The flag goes up before set_size, which passes a size on to the faces only while the font is
    // open. If the first file did not load, the answer is -1, yet the font is open without faces
    // and add_font can still supply them.
    f->open = 1;
    font->ops.set_size(font, width, height);
    return result;
}

// Waits without limit, and the caller must pair it with op_unlock. No other operation in the table
// takes this mutex, so the holder can call them without blocking on itself.
int32_t op_lock(qn_font* font) {
    qn_mutex_lock(self_of(font)->lock, QN_WAIT_FOREVER);
    return 0;
}

int32_t op_unlock(qn_font* font) {
    qn_mutex_unlock(self_of(font)->lock);
    return 0;
}

int32_t op_prefer_font(qn_font* font, const char* path) {
    if (!path || path[0] == '0') return 0;  // "0": the GUI's mark for an empty font setting
    ft2_render& r = self_of(font)->render;
    int32_t found = -1;
    for (int32_t i = 0; i < r.loaded && found < 0; ++i)
        if (std::strcmp(r.slots[i].path, path) == 0) found = i;
    if (found < 0) return 0;
    r.preferred = found;
    // Moves the found face to the front and shifts those before it back by one, keeping their
    // order: with A, B, C loaded and C preferred, the search order becomes C, A, B. The copy is
    // needed because the memmove overwrites the found slot.
    if (found > 0) {
        const ft2_face_slot moved = r.slots[found];
        std::memmove(&r.slots[1], &r.slots[0], sizeof(ft2_face_slot) * size_t(found));
        r.slots[0] = moved;
    }
    return 0;
}

// Both values are stored before applying, so a change of width and height costs one pass over the
// faces. Unlike the other attribute setters it answers the apply result, not a previous value.
int32_t op_set_size(qn_font* font, int32_t width, int32_t height) {
    qn_font_ft2* f = self_of(font);
    const bool changed = f->attr.width != width || f->attr.height != height;
    f->attr.width = width;
    f->attr.height = height;
    return changed && f->open ? apply_all(f) : 0;
}

int32_t op_set_color(qn_font* font, uint32_t color) {
    return store_attr(self_of(font), &qn_font_attr::color, int32_t(color));
}

int32_t op_set_rotation(qn_font* font, int32_t degrees) {
    return store_attr(self_of(font), &qn_font_attr::rotation, degrees);
}

int32_t op_set_style(qn_font* font, int32_t style) {
    return store_attr(self_of(font), &qn_font_attr::style, style);
}

int32_t op_set_spacing(qn_font* font, int32_t spacing) {
    return store_attr(self_of(font), &qn_font_attr::spacing, spacing);
}

int32_t op_set_canvas(qn_font* font, qn_canvas* canvas) {
    qn_font_ft2* f = self_of(font);
    ft2_render& r = f->render;
    f->canvas = canvas;
    if (!canvas) {
        r.pixels = nullptr;
        return 0;
    }
    // A canvas whose format word is not 0 holds 16-bit RGB565 pixels: drawing 32-bit words into
    // it would write past its buffer.
    const bool wide = canvas->format == QN_FORMAT_ARGB8888;
    r.target_type = wide ? FT2_TARGET_ARGB32 : FT2_TARGET_RGB565;
    r.pixels = reinterpret_cast<uint8_t*>(canvas->pixels);
    // Bytes per row: a canvas 320 pixels wide gives 1280 for 32-bit pixels and 640 for RGB565.
    r.stride = canvas->width * (wide ? 4 : 2);
    r.width = canvas->width;
    r.height = canvas->height;
    // Opens the clip to the whole new canvas, dropping any earlier clip, so set_clip must follow
    // set_canvas.
    if (f->open) ft2_render_set_clip(&r, 0, canvas->width, 0, canvas->height);
    return 0;
}

int32_t op_set_clip(qn_font* font, int32_t x, int32_t y, int32_t width, int32_t height) {
    qn_font_ft2* f = self_of(font);
    // The renderer takes edges, left and right before top and bottom: x 10 with width 100 becomes
    // 10 and 110.
    if (f->open) ft2_render_set_clip(&f->render, x, x + width, y, y + height);
    return 0;
}

// A face with no map for the new set keeps its earlier one. The answer is the last face's result,
// and a set chosen before opening is used by op_add_font as files load.
int32_t op_set_charset(qn_font* font, int32_t charset) {
    qn_font_ft2* f = self_of(font);
    if (f->charset == charset) return 0;
    f->charset = charset;
    if (!f->open) return 0;
    int32_t result = 0;
    for (int32_t i = 0; i < f->render.loaded; ++i)
        result = qn_font_choose_charmap(&f->render.slots[i], charset);
    return result;
}

int32_t op_measure(qn_font* font, const char16_t* text, int32_t count, int32_t* out_width,
                   int32_t* out_height) {
    qn_font_ft2* f = self_of(font);
    if (!f->open) return -1;
    int32_t x = 0;
    int32_t y = 0;
    const int32_t result = ft2_render_measure(&f->render, text, count, &x, &y);
    if (out_width) *out_width = result > 0 ? x : 0;
    // The pen starts at y 0 and its final y is subtracted from the font height: height 24 with y
    // ending at -24 gives 48. A result of 0 or less reports both sizes as 0.
    if (out_height) *out_height = result > 0 ? f->attr.height - y : 0;
    return result;
}

int32_t op_draw(qn_font* font, int32_t x, int32_t y, const char16_t* text, int32_t count,
                int32_t* out_x, int32_t* out_y) {
    qn_font_ft2* f = self_of(font);
    if (!f->open) return -1;
    const int32_t result = ft2_render_draw(&f->render, text, count, &x, &y);
    // x and y are local copies that the renderer updates; the caller's outputs stay untouched
    // unless something was drawn.
    if (result > 0) {
        if (out_x) *out_x = x;
        if (out_y) *out_y = y;
    }
    return result;
}

constexpr qn_font_ops kOps = {
    .open = op_open,
    .close = op_close,
    .lock = op_lock,
    .unlock = op_unlock,
    .add_font = op_add_font,
    .prefer_font = op_prefer_font,
    .set_size = op_set_size,
    .set_color = op_set_color,
    .set_rotation = op_set_rotation,
    .set_style = op_set_style,
    .set_canvas = op_set_canvas,
    .set_spacing = op_set_spacing,
    .set_clip = op_set_clip,
    .set_charset = op_set_charset,
    .measure = op_measure,
    .draw = op_draw,
};

// Width and height start at 0, so a first open at 24 x 24 counts as a change in op_set_size and
// reaches the faces.
constexpr qn_font_attr kInitialAttr = {.size_mode = -2,
                                       .width = 0,
                                       .height = 0,
                                       .color = 0,
                                       .reserved1 = -1,
                                       .style = 0,
                                       .rotation = 0,
                                       .spacing = 0,
                                       .reserved2 = 0};

int32_t construct(void* object) {
    qn_font_ft2* f = static_cast<qn_font_ft2*>(object);
    f->base.ops = kOps;
    f->attr = kInitialAttr;
    f->canvas = nullptr;
    f->charset = 1;
    f->open = 0;
    // Creating the mutex is the one step here that can fail; construct then answers -1.
    f->lock = qn_mutex_create(1);
    if (!f->lock) return -1;
    qn_log_debug(kTag, "construct.\n");
    return 0;
}

int32_t destruct(void* object) {
    qn_font_ft2* f = static_cast<qn_font_ft2*>(object);
    qn_log_debug(kTag, "destruct.\n");
    // The mutex can go before op_close because closing takes no lock; by now no logical font may
    // still be drawing through this object.
    qn_mutex_destroy(f->lock);
    f->lock = nullptr;
    return op_close(&f->base);
}

}  // namespace

// The size must be that of the whole record, not of its qn_font head, since construct writes
// fields beyond the head.
const qn_class_desc qn_font_ft2_class = {
    .name = "qn_font_ft2",
    .parent = "qn_font",
    .kind = QN_CLASS_FONT,
    .size = int32_t(sizeof(qn_font_ft2)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

int32_t qn_font_ft2_register(void) {
    qn_class_register(&qn_font_ft2_class);
    return 0;
}

int32_t qn_font_ft2_unregister(void) {
    return qn_class_module_unregister(&qn_font_ft2_class, kTag);
}
