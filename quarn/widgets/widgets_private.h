// Helpers shared inside the widget module: child iteration, name comparison and the class
// descriptor row every widget class is made of.
#pragma once

#include <cstring>

#include "quarn/graphics/graphics.h"
#include "quarn/widgets/view_base.h"

namespace qn_widgets {

inline bool same_name(const qn_view* a, const char* name) {
    return std::strncmp(a->name, name, QN_VIEW_NAME_SIZE) == 0;
}

inline int32_t child_count(const qn_view* view) {
    return view && view->children ? view->children->count : 0;
}

inline qn_view* child_at(const qn_view* view, int32_t i) {
    void* slot = qn_list_get(view->children, i);
    return slot ? *static_cast<qn_view**>(slot) : nullptr;
}

// Copies a text into a fixed field, always terminated.
template <size_t N>
void copy_text(char (&field)[N], const char* text) {
    if (!text) text = "";
    const size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// A part rectangle as the draw walk hands it (content coordinates) turned into where it lies in
// the canvas band (dst) and in the view's own coordinates (src), as the view group draws it.
struct view_part {
    wmt_rect dst;
    wmt_rect src;
};

inline view_part part_of(const qn_canvas* c, const wmt_rect* r) {
    return {{r->x, r->y - c->first_row, r->w, r->h},
            {r->x - c->origin_x, r->y - c->first_row - c->origin_y, r->w, r->h}};
}

// A view's background picture, drawn opaque (blend mode 1) or blended by its alpha: whole at the
// canvas origin, or the part from src (view coordinates) to dst (canvas band).
inline void draw_background(const qn_view* view, qn_canvas* canvas) {
    if (view->bg_blend == 1) {
        qn_draw_image_origin_opaque(canvas, view->background);
    } else {
        qn_draw_image_origin(canvas, view->background);
    }
}

inline void draw_background_part(const qn_view* view, qn_canvas* canvas, const wmt_rect* dst,
                                 const wmt_rect* src) {
    if (view->bg_blend == 1) {
        qn_draw_image_opaque(canvas, view->background, dst, src);
    } else {
        qn_draw_image_rect(canvas, view->background, dst, src);
    }
}

// The draw slots of a widget whose only own picture is its background.
inline void draw_background_slot(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (view && canvas && view->background) draw_background(view, canvas);
}

inline int32_t draw_background_rect_slot(wmt_view*, qn_view* view, qn_canvas* canvas,
                                         const wmt_rect* r) {
    if (!view || !canvas || !r || !view->background) return 0;
    const view_part part = part_of(canvas, r);
    draw_background_part(view, canvas, &part.dst, &part.src);
    return 0;
}

}  // namespace qn_widgets

struct qn_numview;
// Loads a number view's own set from prefix + the picture names (numview_digits.cpp).
void qn_numview_load_own(qn_numview* view, const char* prefix);
