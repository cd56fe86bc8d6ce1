// Inside the progress bar: the draw and touch callbacks of its track and cursor children.
#pragma once

#include "quarn/widgets/progress_bar.h"

namespace qn_progress {

inline qn_progress_bar* bar_of(qn_view* child) {
    return child ? static_cast<qn_progress_bar*>(child->user_data) : nullptr;
}

inline int32_t width_of(const qn_bitmap* b) { return b ? b->width : 0; }
inline int32_t height_of(const qn_bitmap* b) { return b ? b->height : 0; }

void track_draw(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t track_draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* r);
void cursor_draw(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t cursor_draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* r);
int32_t track_touch(wmt_view* layer, qn_view* view, wmt_event* event);
int32_t cursor_touch(wmt_view* layer, qn_view* view, wmt_event* event);

}  // namespace qn_progress
