// The logical font `qn_font_log`: its own size, colour, rotation, style, spacing, character set,
// canvas and clip over a shared font it draws through. Each measure or draw pushes all of them
// onto the shared font under that font's lock, so text views with different looks can share one
// set of loaded font files from several threads.
#include "quarn/graphics/font_private.h"

using namespace qn_font_internal;

namespace {

constexpr const char* kTag = "qn_font_log";

int32_t g_live = 0;

qn_font_log* self_of(qn_font* font) { return log_of(font); }

int32_t op_open(qn_font* font, qn_font* through, const char*, int32_t width, int32_t height) {
    qn_font_log* f = self_of(font);
    if (through) {
        f->through = through;
        f->width = width;
        f->height = height;
    }
    return 0;
}

int32_t op_close(qn_font* font) { return close_quietly(font, kTag); }

int32_t op_set_size(qn_font* font, int32_t width, int32_t height) {
    log_of(font)->width = width;
    log_of(font)->height = height;
    return 0;
}

// Pushes this font's attributes onto the shared font (whose lock the caller holds).
void push_attributes(const qn_font_log* f, qn_font* shared, bool drawing) {
    shared->ops.set_size(shared, f->width, f->height);
    shared->ops.set_color(shared, f->color);
    shared->ops.set_rotation(shared, f->rotation);
    shared->ops.set_style(shared, f->style);
    shared->ops.set_spacing(shared, f->spacing);
    shared->ops.set_charset(shared, f->charset);
    if (!drawing) return;
    shared->ops.set_canvas(shared, f->canvas);
    if (f->clip_set)
        shared->ops.set_clip(shared, f->clip_x, f->clip_y, f->clip_width, f->clip_height);
}

int32_t op_measure(qn_font* font, const char16_t* text, int32_t count, int32_t* out_width,
                   int32_t* out_height) {
    qn_font_log* f = self_of(font);
    qn_font* shared = f->through;
    if (!shared) return -1;
    shared->ops.lock(shared);
    push_attributes(f, shared, false);
    const int32_t result = shared->ops.measure(shared, text, count, out_width, out_height);
    shared->ops.unlock(shared);
    return result;
}

int32_t op_draw(qn_font* font, int32_t x, int32_t y, const char16_t* text, int32_t count,
                int32_t* out_x, int32_t* out_y) {
    qn_font_log* f = self_of(font);
    qn_font* shared = f->through;
    if (!shared) return -1;
    shared->ops.lock(shared);
    push_attributes(f, shared, true);
    const int32_t result = shared->ops.draw(shared, x, y, text, count, out_x, out_y);
    shared->ops.unlock(shared);
    return result;
}

constexpr qn_font_ops kOps = {
    .open = op_open,
    .close = op_close,
    .lock = nothing,
    .unlock = nothing,
    .add_font = add_no_font,
    .prefer_font = prefer_no_font,
    .set_size = op_set_size,
    .set_color = store_color,
    .set_rotation = store_rotation,
    .set_style = store_style,
    .set_canvas = store_canvas,
    .set_spacing = store_spacing,
    .set_clip = store_clip,
    .set_charset = store_charset,
    .measure = op_measure,
    .draw = op_draw,
};

int32_t construct(void* object) {
    qn_font_log* f = static_cast<qn_font_log*>(object);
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

const qn_class_desc qn_font_log_class = {
    .name = "qn_font_log",
    .parent = "qn_font",
    .kind = QN_CLASS_FONT,
    .size = int32_t(sizeof(qn_font_log)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

int32_t qn_font_log_register(void) {
    qn_class_register(&qn_font_log_class);
    return 0;
}

int32_t qn_font_log_unregister(void) {
    return qn_class_module_unregister(&qn_font_log_class, kTag);
}
