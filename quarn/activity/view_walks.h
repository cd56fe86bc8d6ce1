// How an activity drives the slots of its view trees: the draw walk into a canvas, the touch
// walk with its hit test at touch down, the gesture dispatcher installed on views bound by name,
// and the key and knob walks from "layout_main". Everything runs on the GUI thread.
#pragma once

#include <cstdint>

#include "quarn/activity/activity_record.h"
#include "quarn/widgets/widgets.h"

// One piece of a redraw that lies within one canvas page.
struct qn_draw_piece {
    int32_t used;
    int32_t x;
    int32_t y;  // row within its page; negative for rows above the content
    int32_t w;
    int32_t h;
    int32_t reserved;
    int32_t offset;     // distance of the piece's top from the area's top
    int32_t first_row;  // content rows the piece covers
    int32_t last_row;
};

// The unit by which screens bind gesture handlers to layout views by name.
struct qn_view_handler {
    char name[QN_VIEW_NAME_SIZE];
    qn_view_gestures handlers;
};

// Draws the view and, unless hidden, its subtree into the canvas: a view before its children,
// earlier siblings before later ones, each child with the canvas origin moved by its x and y.
void qn_activity_draw_tree(wmt_view* layer, const qn_draw_piece* piece, qn_activity* activity,
                           qn_view* view, qn_canvas* canvas);

// 1 when rect.x <= x < rect.x + rect.w and rect.y <= y <= rect.y + rect.h (the bottom edge
// line is inside, the right one is not).
int32_t qn_point_in_rect(int32_t x, int32_t y, const wmt_rect* rect);
// Sets the view's hit state at a touch down from its hit rectangle in the layer's coordinates.
void qn_activity_hit_test(wmt_view* layer, qn_view* view, wmt_event* event);
// The tree walk of one gesture event: intercept, then the children, then the view's on_touch
// when it was hit. A null view answers 1.
int32_t qn_activity_walk_touch(qn_activity* activity, wmt_view* layer, qn_view* view,
                               wmt_event* event);
// The on_touch of every view bound by name: routes the event to its gesture handler.
int32_t qn_activity_view_event(wmt_view* layer, qn_view* view, wmt_event* event);
// Records the layer's place as the touch reference and clears drag axis and dragged flag.
qn_activity* qn_activity_touch_ref(qn_activity* activity, wmt_view* layer);
// 1 when the activity exists and no scroll animation runs or the dragged flag is set.
int32_t qn_activity_can_tap(qn_activity* activity);
// Stores the record's handlers in the view and installs the dispatcher as its on_touch.
void qn_activity_bind_view(qn_view* view, const qn_view_handler* record);

// The key and knob walks: the view's on_key (on_wheel) first, a non-zero answer returned at
// once; else every child in order, answering the last child's result.
int32_t qn_activity_walk_key(qn_activity* activity, qn_view* view, const qn_key_event* event);
int32_t qn_activity_walk_wheel(qn_activity* activity, qn_view* view, const qn_knob_event* event);
