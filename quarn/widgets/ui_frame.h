// What the view toolkit reads and writes of the activity that shows its views: the layout, the
// scene that animates scrolls, the touch and scroll state the gesture handlers and the scroll
// helpers share, a shown layer by name, an element of the layout by name and kind, and the
// running activity. The toolkit declares this record and the activity fills it, so the toolkit
// never links the activity: every activity record begins with a `qn_ui_frame`, and a layer's
// user object is that frame. The look-ups go through a hook table the activity installs at
// start-up; with no table they answer null.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "quarn/system/system.h"

struct qn_layout;
struct qn_view;

struct qn_ui_frame {
    qn_class_desc head;  // the activity's class header
    qn_layout* layout;   // the activity's parsed layout
    wmt_scene* scene;    // the system's scene; scrolls and flings run there
    int32_t touch_ref_x;  // x and y of the layer at the last touch down of a bound view
    int32_t touch_ref_y;
    int32_t drag_axis;  // 0 undecided, 1 horizontal, 2 vertical
    int32_t scroll_min_x;  // the dragged layer's ranges
    int32_t scroll_max_x;
    int32_t scroll_min_y;
    int32_t scroll_max_y;
    int32_t dragged;     // set by the drag helpers; cleared at a bound touch down and scroll end
    int32_t fling;       // 1 from a fling until the next scroll end
    int32_t overscroll;  // side of an elastic drag: 0 undecided, -2, -1 or 1; 0 at up and scroll end
    int32_t touch_down_x;  // last touch down, in the touched layer's content coordinates
    int32_t touch_down_y;
    int32_t touch_up_x;  // last touch up, screen coordinates
    int32_t touch_up_y;
    int32_t up_origin_x;  // the touched layer's surface scroll origin at the last touch up
    int32_t up_origin_y;
    int32_t gesture_type;  // the last gesture delivered to any layer of the activity
    int32_t gesture_x;     // (step deltas for drags)
    int32_t gesture_y;
    int32_t raw_x;  // screen position of the last polled touch
    int32_t raw_y;
};

struct qn_ui_hooks {
    // The running activity's frame, or null.
    qn_ui_frame* (*current)(void);
    // The live layer of that name among the frame's shown layers, or null.
    wmt_view* (*find_layer)(qn_ui_frame* frame, const char* name);
    // The widget of the frame's layout element of that name and kind ("viewgroup",
    // "textview", "imageview", ...), or null.
    qn_view* (*find_element)(qn_ui_frame* frame, const char* name, const char* kind);
    // A view group's fill of its canvas is done (raised by on_refresh or its worker).
    void (*canvas_ready)(qn_ui_frame* frame, qn_canvas* canvas);
};

// Installs the table (kept by pointer; null removes it).
void qn_ui_set_hooks(const qn_ui_hooks* hooks);
qn_ui_frame* qn_ui_current(void);
wmt_view* qn_ui_find_layer(qn_ui_frame* frame, const char* name);
qn_view* qn_ui_find_element(qn_ui_frame* frame, const char* name, const char* kind);
// Tells the layer's activity that the canvas handed to on_refresh is filled.
void qn_ui_canvas_ready(wmt_view* layer, qn_canvas* canvas);
// The frame a layer belongs to (its user object), or null.
inline qn_ui_frame* qn_ui_frame_of(wmt_view* layer) {
    return layer ? static_cast<qn_ui_frame*>(layer->user) : nullptr;
}
