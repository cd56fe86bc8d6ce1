// The image view class: its four setters, the picture selection the layout's pictures feed,
// and its whole and part draws. The part draw maps the requested canvas rectangle back into the
// bitmap through the offset, never starting the source left of or above the bitmap.
#include "quarn/widgets/imageview.h"

#include <algorithm>

namespace {

// Keeps the bitmaps a view may show and paints the chosen one over the view's background. Pictures
// are first handed over as a set, which shows nothing by itself; a later selection copies one
// entry into the fields that the draws read. The setters raise the view's changed flag when a
// value differs. Whole and part draws take their bitmap from the same helper, so the focus flag
// acts alike on both.
constexpr const char* kTag = "qn_imageview";

int32_t g_live = 0;

int32_t construct(void* object);

const qn_class_desc kClass = {
    .name = "qn_imageview",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_imageview)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = nullptr,  // the bitmaps belong to their loaders
};

template <typename T>
void store(qn_imageview* view, T* field, T value) {
    // The comparison must come before the write. The flag is only raised, never cleared, so
    // repeating a value leaves an earlier change pending.
    if (*field != value) view->base.changed = 1;
    *field = value;
}

int32_t set_image(qn_imageview* v, qn_bitmap* image) {
    store(v, &v->image, image);
    return 0;
}

int32_t set_focus_image(qn_imageview* v, qn_bitmap* image) {
    store(v, &v->focus_image, image);
    return 0;
}

int32_t set_focus(qn_imageview* v, int32_t focus) {
    store(v, &v->focus, focus);
    return 0;
}

int32_t set_offset(qn_imageview* v, int32_t x, int32_t y) {
    if (v->offset_x != x || v->offset_y != y) v->base.changed = 1;
    v->offset_x = x;
    v->offset_y = y;
    return 0;
}

// Each array that is not null must hold at least `count` entries, up to eight. The bitmaps
// themselves are not copied.
int32_t set_pictures(qn_imageview* v, qn_bitmap* const* pictures, qn_bitmap* const* focus,
                     int32_t count) {
    if (!v) return 0;
    const int32_t n = std::clamp(count, 0, int32_t(QN_IMAGEVIEW_PICTURES));
    // Runs over all eight slots so that nothing of an earlier, longer set survives: a count of 3
    // empties slots 3..7.
    for (int32_t i = 0; i < QN_IMAGEVIEW_PICTURES; ++i) {
        v->pictures[i] = pictures && i < n ? pictures[i] : nullptr;
        v->focus_pictures[i] = focus && i < n ? focus[i] : nullptr;
    }
    return n;
}

bool has_focus_pictures(const qn_imageview* v) {
    return std::any_of(std::begin(v->focus_pictures), std::end(v->focus_pictures),
                       [](const qn_bitmap* b) { return b != nullptr; });
}

int32_t select(qn_imageview* v, int32_t index) {
    if (!v || index < 0 || index >= QN_IMAGEVIEW_PICTURES) return -1;
    set_image(v, v->pictures[index]);
    // An element without focus pictures keeps the one given through set_focus_image. If it has at
    // least one, an empty slot at this index clears the focus picture.
    if (has_focus_pictures(v)) set_focus_image(v, v->focus_pictures[index]);
    store(v, &v->state, index);
    return 0;
}

int32_t get_state(qn_imageview* v) { return v ? v->state : 0; }

// Images, focus flag and state are not set here, so the object must arrive zeroed for the view to
// start out empty.
int32_t construct(void* object) {
    auto* v = static_cast<qn_imageview*>(object);
    v->base.on_draw = qn_imageview_draw;
    v->base.on_draw_rect = qn_imageview_draw_rect;
    v->set_image = set_image;
    v->set_focus_image = set_focus_image;
    v->set_focus = set_focus;
    v->set_offset = set_offset;
    v->set_pictures = set_pictures;
    v->select = select;
    v->get_state = get_state;
    v->offset_x = 0;
    v->offset_y = 0;
    return 0;
}

// There is no fallback: with focus set and no focus picture, only the background is drawn.
const qn_bitmap* current_image(const qn_imageview* v) {
    return v->focus ? v->focus_image : v->image;
}

}  // namespace

int32_t qn_imageview_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_imageview_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

void qn_imageview_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    auto* v = reinterpret_cast<qn_imageview*>(view);
    // One source rectangle serves both bitmaps, so the offset shifts the background along with the
    // picture.
    const wmt_rect src = {v->offset_x, v->offset_y, view->rect.w, view->rect.h};
    if (const qn_bitmap* bg = view->background) {
        const wmt_rect dst = {canvas->origin_x, canvas->origin_y, bg->width, bg->height};
        qn_draw_image_rect(canvas, bg, &dst, &src);
    }
    if (const qn_bitmap* image = current_image(v)) {
        const wmt_rect dst = {canvas->origin_x, canvas->origin_y, image->width, image->height};
        qn_draw_image_rect(canvas, image, &dst, &src);
    }
}

int32_t qn_imageview_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect* r) {
    if (!view || !canvas || !r) return 0;
    auto* v = reinterpret_cast<qn_imageview*>(view);
    // The rectangle is in content rows; a canvas of a later page starts at its first row.
    const wmt_rect dst = {r->x, r->y - canvas->first_row, r->w, r->h};
    // With origin 10 and offset 5, x 30 reads the bitmap from column 25. With offset 0, x 4 would
    // give -6 and is held at 0, while the target rectangle stays where it is. dst.y is used
    // because the page's first row is already taken off there.
    const wmt_rect src = {std::max(0, r->x + v->offset_x - canvas->origin_x),
                          std::max(0, dst.y + v->offset_y - canvas->origin_y), r->w, r->h};
    if (view->background) qn_draw_image_rect(canvas, view->background, &dst, &src);
    if (const qn_bitmap* image = current_image(v)) qn_draw_image_rect(canvas, image, &dst, &src);
    return 0;
}
