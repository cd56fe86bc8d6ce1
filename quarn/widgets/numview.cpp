// The number view class: its operations, measuring and drawing. Characters without a picture
// are skipped and move nothing; every drawn picture has its top at the same line.
#include "quarn/widgets/numview.h"

#include <algorithm>

#include "quarn/widgets/widgets_private.h"

namespace {

// Draws a text as a row of pictures, one per character. The setters, reached through function
// pointers in the object, store text, alignment, spacing and picture source. Drawing measures the
// text, derives a start point from the alignment and walks the text again. Measuring and drawing
// use the same picture lookup, so they skip the same characters. Of the setters only set_text
// marks the view changed.
constexpr const char* kTag = "qn_numview";

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_numview",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_numview)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

int32_t text_length(const char16_t* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Copies pointers, not pictures. If the source is QN_NUMVIEW_OWN when the view ends, destruct
// releases them, so the caller must not do so too. The source is not switched here; that takes
// set_type.
int32_t set_images(qn_numview* v, qn_bitmap* const* images, int32_t count) {
    if (!v || !images) return 0;
    // A negative count copies nothing and a count of 20 copies 16. Slots from n upward keep their
    // old pointers.
    const int32_t n = std::clamp(count, 0, int32_t(QN_NUMVIEW_IMAGES));
    std::copy(images, images + n, v->images);
    return n;
}

qn_numview* set_type(qn_numview* v, int32_t source) {
    if (!v) {
        qn_log_error(kTag, "set_type param error.\n");
        return nullptr;
    }
    v->source = source;
    return v;
}

qn_numview* set_align(qn_numview* v, uint32_t align) {
    if (!v) {
        qn_log_error(kTag, "set_type param error.\n");
        return nullptr;
    }
    v->align = align;
    return v;
}

void set_text(qn_numview* v, const char16_t* text) {
    if (!v || !text) {
        qn_log_error(kTag, "set_text param error.\n");
        return;
    }
    const int32_t n = text_length(text);
    // The longest accepted text has 31 characters, which with the closing 0 fills the field
    // exactly.
    if (n >= QN_NUMVIEW_TEXT_CHARS) {
        qn_log_error(kTag, "set_text text too long.\n");
        return;
    }
    // The extra element is the closing 0, at which the measuring and drawing loops stop.
    std::copy(text, text + n + 1, v->text);
    qn_view_mark_changed(&v->base);
}

qn_numview* set_digit_spacing(qn_numview* v, int32_t spacing) {
    if (!v) {
        qn_log_error(kTag, "set_type param error.\n");
        return nullptr;
    }
    v->spacing = spacing;
    return v;
}

void load_images(qn_numview* v, const char* prefix) {
    if (!v || !prefix || !prefix[0]) return;
    // The view uses its own set even if pictures fail to load; their characters are then skipped,
    // not taken from the shared set.
    v->source = QN_NUMVIEW_OWN;
    qn_numview_load_own(v, prefix);
}

void draw_at(qn_numview* v, qn_canvas* canvas, int32_t base_x, int32_t base_y) {
    int32_t total = 0, height = 0;
    qn_numview_measure(v, &total, &height);
    const int32_t vw = v->base.rect.w, vh = v->base.rect.h;
    int32_t x = base_x;
    // With none of the tested bits set, x stays at base_x. For a view 100 wide and a text
    // measuring 48, centring adds 26 and right alignment adds 52.
    if (!(v->align & QN_TEXT_LEFT)) {
        if (v->align & QN_TEXT_CENTER) {
            x = base_x + (vw - total) / 2;
        } else if (v->align & QN_TEXT_RIGHT) {
            x = base_x + vw - total;
        }
    }
    int32_t y = base_y;
    // The greatest picture height places the whole row: in a view 30 high with pictures up to 20
    // high, vertical centring adds 5 and bottom alignment 10.
    if (!(v->align & QN_TEXT_TOP)) {
        if (v->align & QN_TEXT_VCENTER) {
            y = base_y + (vh - height) / 2;
        } else if (v->align & QN_TEXT_BOTTOM) {
            y = base_y + vh - height;
        }
    }
    for (const char16_t* c = v->text; *c; ++c) {
        const qn_bitmap* image = qn_numview_image_of(v, *c);
        if (!image) continue;
        const wmt_rect dst = {x, y, image->width, image->height};
        qn_draw_image_at(canvas, image, &dst);
        x += image->width + v->spacing;
    }
}

void draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    draw_at(reinterpret_cast<qn_numview*>(view), canvas, canvas->origin_x, canvas->origin_y);
}

// Redraws the whole text whatever rectangle is asked for, placed by the view's own rect instead of
// the canvas origin.
int32_t draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    if (!view || !canvas) return 0;
    draw_at(reinterpret_cast<qn_numview*>(view), canvas, view->rect.x, view->rect.y);
    return 0;
}

int32_t construct(void* object) {
    auto* v = static_cast<qn_numview*>(object);
    v->base.on_draw = draw;
    v->base.on_draw_rect = draw_rect;
    v->base.on_key = qn_view_key_ignore;
    v->base.on_touch = qn_view_touch_ignore;
    v->spacing = 1;
    v->align = QN_TEXT_LEFT | QN_TEXT_BOTTOM;
    v->source = QN_NUMVIEW_SHARED;
    v->set_images = set_images;
    v->set_type = set_type;
    v->set_align = set_align;
    v->set_text = set_text;
    v->set_digit_spacing = set_digit_spacing;
    v->load_images = load_images;
    return 0;
}

int32_t destruct(void* object) {
    auto* v = static_cast<qn_numview*>(object);
    // Shared pictures serve other views as well and are freed by qn_numview_free_digits, so only
    // an own set is released here.
    if (v->source != QN_NUMVIEW_OWN) return 0;
    for (qn_bitmap*& b : v->images) {
        qn_bitmap_release(b);
        b = nullptr;
    }
    return 0;
}

}  // namespace

int32_t qn_numview_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_numview_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

void qn_numview_measure(const qn_numview* view, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (view) {
        for (const char16_t* c = view->text; *c; ++c) {
            const qn_bitmap* image = qn_numview_image_of(view, *c);
            if (!image) continue;
            // The gap is added only when another character follows: three pictures 10 wide with
            // spacing 1 measure 10 + 1 + 10 + 1 + 10 = 32.
            w += image->width + (c[1] ? view->spacing : 0);
            h = std::max(h, image->height);
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}
