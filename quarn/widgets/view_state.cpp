// Geometry and state accessors of the view base: rectangles, hit state, type, tag, owner and
// the absolute place of a view below a root. Setters only store (and mark the view changed
// where geometry or visibility really change); the owner asks for the redraw.
#include <algorithm>
#include <cstring>

#include "quarn/widgets/view_base.h"
#include "quarn/widgets/widgets_private.h"

using qn_widgets::child_at;
using qn_widgets::child_count;
using qn_widgets::same_name;

namespace {

// Reads and writes the per-view fields behind the toolkit's accessors, and answers geometry
// questions that need more than one view. Most calls check their pointers, then copy values in or
// out of one record, and the rectangle and hidden setters compare with the stored value first so
// that an unchanged value does not mark the view. Clearing hits, marking the hit path and finding
// an absolute place instead recurse through the child lists, parent before children, and pass over
// empty slots.
template <typename Fn>
void for_tree(qn_view* view, Fn fn) {
    fn(view);
    for (int32_t i = 0; i < child_count(view); ++i) {
        if (qn_view* child = child_at(view, i)) for_tree(child, fn);
    }
}

// Carries the position of view relative to the root in ox and oy, adding each child's own x and y
// on the way down. With a child at (10, 20) and its child at (5, 6), the inner view is reached
// with (15, 26). Without a match, out is left untouched.
void find_place(qn_view* view, const qn_view* target, int32_t ox, int32_t oy, wmt_rect* out) {
    // The match goes by name, not by pointer, so the target needs a name that no other view in the
    // tree shares. The size is taken from the target itself.
    if (same_name(view, target->name)) {
        *out = {ox, oy, target->rect.w, target->rect.h};
        return;
    }
    for (int32_t i = 0; i < child_count(view); ++i) {
        qn_view* child = child_at(view, i);
        if (child) find_place(child, target, ox + child->rect.x, oy + child->rect.y, out);
    }
}

}  // namespace

int32_t qn_view_set_rect_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!view) return -1;
    const wmt_rect r = {x, y, w, h};
    // The comparison has to come before the store, since afterwards the old rectangle is gone and
    // a real change could no longer be told.
    if (std::memcmp(&r, &view->rect, sizeof r) != 0) view->changed = 1;
    view->rect = r;
    return 0;
}

int32_t qn_view_set_rect(qn_view* view, const wmt_rect* rect) {
    if (!view || !rect) return -1;
    return qn_view_set_rect_xywh(view, rect->x, rect->y, rect->w, rect->h);
}

int32_t qn_view_set_coord(qn_view* view, int32_t value, const char* which) {
    if (!view || !which) return -1;
    struct row {
        const char* name;
        int32_t wmt_rect::*field;
    };
    static constexpr row kCoords[] = {
        {"x", &wmt_rect::x}, {"y", &wmt_rect::y}, {"w", &wmt_rect::w}, {"h", &wmt_rect::h}};
    for (const row& c : kCoords) {
        // The table pairs a name with a member pointer, so "w" with 40 writes 40 to rect.w. A name
        // that is not in the table matches no row and the call still answers 0.
        if (std::strcmp(which, c.name) == 0) view->rect.*c.field = value;
    }
    return 0;
}

int32_t qn_view_get_xywh(qn_view* view, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (!view) return -1;
    // Each output is optional here, so a caller can ask for x alone, whereas qn_view_get_size
    // insists on both of its pointers.
    if (x) *x = view->rect.x;
    if (y) *y = view->rect.y;
    if (w) *w = view->rect.w;
    if (h) *h = view->rect.h;
    return 0;
}

int32_t qn_view_get_rect(qn_view* view, int32_t out[4]) {
    if (!view || !out) return -1;
    return qn_view_get_xywh(view, &out[0], &out[1], &out[2], &out[3]);
}

int32_t qn_view_get_size(qn_view* view, int32_t* w, int32_t* h) {
    if (!view || !w || !h) return -1;
    *w = view->rect.w;
    *h = view->rect.h;
    return 0;
}

void qn_view_get_abs_rect(qn_view* root, wmt_view* layer, qn_view* target, wmt_rect* out) {
    if (!root || !layer || !target || !out) return;
    // The walk starts at (0, 0), so the result is relative to the root's top left corner and the
    // root's own x and y are not added.
    find_place(root, target, 0, 0, out);
}

int32_t qn_view_set_content_rect(qn_view* view, const wmt_rect* rect) {
    if (!view || !rect) return -1;
    // This call sets both content rectangles to the same value; the two xywh setters that follow
    // each write just one of them, which lets the pair differ.
    view->layout_content_rect = *rect;
    view->content_rect = *rect;
    return 0;
}

int32_t qn_view_set_content_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!view) return -1;
    view->content_rect = {x, y, w, h};
    return 0;
}

int32_t qn_view_set_layout_content_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!view) return -1;
    view->layout_content_rect = {x, y, w, h};
    return 0;
}

int32_t qn_view_set_touch_rect(qn_view* view, const wmt_rect* rect) {
    if (!view || !rect) return -1;
    view->touch_rect = *rect;
    return 0;
}

int32_t qn_view_set_touch_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!view) return -1;
    view->touch_rect = {x, y, w, h};
    return 0;
}

int32_t qn_view_set_hidden(qn_view* view, int32_t hidden) {
    if (!view) return -1;
    // Only the low byte is kept, and the comparison uses that reduced value: 256 becomes 0 and
    // counts as not hidden.
    const uint8_t flag = uint8_t(hidden & 0xFF);
    if (flag != view->hidden) view->changed = 1;
    view->hidden = flag;
    return 0;
}

qn_view* qn_view_set_hit(qn_view* view, int32_t state) {
    if (!view) return nullptr;
    // States other than 1 and 2 are stored as 0, so passing 5 clears the hit.
    view->hit = (state == 1 || state == 2) ? uint8_t(state) : 0;
    return view;
}

int32_t qn_view_get_hit(qn_view* view, int32_t which) {
    if (!view) return 0;
    if (which == 1) return view->hit & QN_VIEW_HIT;
    if (which == 2) return view->hit & QN_VIEW_HIT_MARKER;
    return 0;
}

qn_view* qn_view_clear_hit(qn_view* view) {
    if (view) for_tree(view, [](qn_view* v) { v->hit = 0; });
    return view;
}

int32_t qn_view_mark_hit_path(qn_view* view) {
    if (!view) return 0;
    for (int32_t i = 0; i < child_count(view); ++i) {
        qn_view* child = child_at(view, i);
        // The store sits inside the loop, so a view without child slots keeps its hit value, while
        // one with an empty first slot is still marked.
        view->hit = QN_VIEW_HIT;
        if (!child) continue;
        if (child->hit & QN_VIEW_HIT) return 1;
        qn_view_mark_hit_path(child);  // marks the way down; only direct children answer
    }
    return 0;
}

const char* qn_view_set_type(qn_view* view, const char* type) {
    if (!view) return nullptr;
    // The field keeps at most 15 characters and its terminator.
    qn_widgets::copy_text(view->type, type);
    return view->type;
}

qn_view* qn_view_set_tag(qn_view* view, int32_t tag) {
    if (view) view->tag = tag;
    return view;
}

qn_view* qn_view_set_user_data(qn_view* view, void* user_data) {
    // A null pointer is ignored, so this call can replace the stored pointer but cannot clear it.
    if (view && user_data) view->user_data = user_data;
    return view;
}

void* qn_view_get_user_data(qn_view* view) { return view ? view->user_data : nullptr; }

int32_t qn_view_set_group_flag(qn_view* view, int32_t flag) {
    if (!view) return -1;
    view->group_flag = uint8_t(flag & 0xFF);
    return 0;
}

int32_t qn_view_rect_intersect(wmt_rect* out, const wmt_rect* a, const wmt_rect* b) {
    if (!a || !b) return 0;
    const int32_t x = std::max(a->x, b->x);
    // Width is the nearer right edge minus the farther left edge. For {0, 0, 10, 10} and {6, 4,
    // 10, 10} that is min(10, 16) - 6 = 4, the height is min(10, 14) - 4 = 6, and the result is
    // {6, 4, 4, 6}. Rectangles that merely touch give 0 and count as apart.
    const int32_t w = std::min(a->x + a->w, b->x + b->w) - x;
    if (w > 0) {
        const int32_t y = std::max(a->y, b->y);
        const int32_t h = std::min(a->y + a->h, b->y + b->h) - y;
        if (h > 0) {
            // Both inputs have been read in full by now, so out may be the same record as a or b.
            if (out) *out = {x, y, w, h};
            return 1;
        }
    }
    if (out) *out = {0, 0, 0, 0};
    return 0;
}
