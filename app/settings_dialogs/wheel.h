// The picker wheel shared by the clock, date and language dialogs: an image view showing a strip
// of 30-pixel rows (a blank row above and below the values) from an offset in pixels.
//
//   touch down ─ remember the offset
//   drag ─────── offset -= vertical movement (axis locked), clamped to 0 .. (count - 1) × 30
//   release ──── |vy| > 600: fling that settles on a row; else a 500 ms scroll to the row
//                ahead in the direction moved since touch down
//   the scroll and the fling come back as drags, so they move the wheel the same way
#pragma once

#include <cstdint>
#include <ctime>

#include "app/settings_dialogs/frame.h"

namespace qn_set_dialog {

struct wheel_ref {
    int32_t* offset;
    int32_t* down_offset;
    int32_t count;
    // Rows past the last value are cut off (the day wheel, whose strip always holds 31 days).
    bool clip_tail;
};

// Handles one touch event of a wheel: 1 (consumed).
int32_t wheel_touch(wmt_view* layer, qn_view* view, wmt_event* event, const wheel_ref& wheel);
// Draws the strip from the wheel's offset into the view's rectangle.
void wheel_draw(qn_view* view, qn_canvas* canvas, const wheel_ref& wheel);
// Gives the view its draw and touch handlers and the dialog as user data.
qn_view* bind_wheel(qn_touch_dialog* d, const char* name, qn_view_draw_fn draw, qn_view_touch_fn touch);

// The local time, from the replaceable source.
void local_time(std::tm* out);

}  // namespace qn_set_dialog
