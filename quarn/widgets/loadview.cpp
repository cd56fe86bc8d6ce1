// The load view class: eight owned frame pictures loaded at construction, drawn whole or by
// part; the owner steps the frame and asks for the redraw.
#include "quarn/widgets/loadview.h"

#include "quarn/widgets/widgets_private.h"

namespace {

// Shows one picture out of a sequence: construction loads the pictures and hides the view, each
// step moves an index, and both drawing handlers draw the picture at that index. The index is the
// only link between stepping and drawing. The class descriptor ties loading to creation and
// release to destruction, so the pictures live as long as their view.
constexpr const char* kTag = "qn_loadview";

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_loadview",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_loadview)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

void next_frame(intptr_t, void* view) {
    auto* v = static_cast<qn_loadview*>(view);
    if (!v) return;
    // The remainder wraps the index, so 6 gives 7 and 7 gives 0, and current stays inside the
    // array.
    v->frame = (v->frame + 1) % QN_LOADVIEW_FRAMES;
    qn_view_mark_changed(&v->base);
}

// Null when that picture failed to load; both callers then draw nothing for this step.
const qn_bitmap* current(const qn_view* view) {
    auto* v = reinterpret_cast<const qn_loadview*>(view);
    return v->frames[v->frame];
}

void draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    const qn_bitmap* frame = current(view);
    if (!frame) return;
    const wmt_rect dst = {canvas->origin_x, canvas->origin_y, frame->width, frame->height};
    qn_draw_image_at(canvas, frame, &dst);
}

int32_t draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect* r) {
    if (!view || !canvas || !r) return 0;
    const qn_bitmap* frame = current(view);
    if (!frame) return 0;
    const qn_widgets::view_part part = qn_widgets::part_of(canvas, r);
    qn_draw_image_rect(canvas, frame, &part.dst, &part.src);
    return 0;
}

int32_t construct(void* object) {
    auto* v = static_cast<qn_loadview*>(object);
    v->base.on_draw = draw;
    v->base.on_draw_rect = draw_rect;
    v->base.on_key = qn_view_key_ignore;
    v->base.on_touch = qn_view_touch_ignore;
    v->base.on_wheel = qn_view_wheel_ignore;
    v->next_frame = next_frame;
    v->frame = 0;
    qn_view_set_hidden(&v->base, 1);
    for (int32_t i = 0; i < QN_LOADVIEW_FRAMES; ++i) {
        // A failed load is logged and leaves a null slot, but construction goes on, so the other
        // frames still show.
        v->frames[i] = qn_app_load_image(QN_LOADVIEW_FIRST_IMAGE + i);
        if (!v->frames[i]) qn_log_error(kTag, "i=%d\n", i);
    }
    return 0;
}

int32_t destruct(void* object) {
    auto* v = static_cast<qn_loadview*>(object);
    // The loop variable is a reference, so the slot itself is cleared after the release.
    for (qn_bitmap*& frame : v->frames) {
        qn_bitmap_release(frame);
        frame = nullptr;
    }
    return 0;
}

}  // namespace

int32_t qn_loadview_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_loadview_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }
