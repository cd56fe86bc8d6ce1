// The least of the activity record that the view toolkit reads and writes: the layout, the
// scene that animates scrolls and flings, and the touch state the gesture dispatcher and the
// scroll helpers share. The activity base owns and extends it.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "quarn/system/system.h"

struct qn_layout;

struct qn_activity {
    qn_class_desc head;
    qn_layout* layout;    // the activity's parsed layout
    wmt_scene* scene;     // the system's scene; scrolls and flings run there
    int32_t touch_ref_x;  // x and y of the layer at the last touch down of a bound view
    int32_t touch_ref_y;
    int32_t drag_axis;     // 0 undecided, 1 horizontal, 2 vertical
    int32_t overscroll;    // 0, -2, -1 or 1
    int32_t dragged;       // set by the drag helpers, cleared after a scroll-end handler ran
    int32_t scroll_min_x;  // the dragged view group's horizontal range
    int32_t scroll_max_x;
};

// The live graphics-layer view of that name among the activity's shown layers, or null (also
// for a null activity or name).
wmt_view* qn_activity_find_view(qn_activity* activity, const char* name);
