// Scroll helpers for the gesture handlers of scrolling screens (swiped pages, menus, tab bars,
// lists): lock a drag to one axis, keep a graphics-layer view's position or scroll origin inside
// the ranges its view group's layout record gives, remember on which side of its rest position
// an elastic drag started, snap to two or three positions when the finger lifts, and turn a
// fling into a free glide or a page turn. The activity is the layer's user pointer; the helpers
// keep their state (axis, overscroll side, drag flag) in its record. GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_ui_frame;
struct qn_view;

// The view group record's ranges for the layer (found by the layer's name); the out values are
// left as they were when an argument is null or the layer has no view-group record.
void qn_scroll_get_range_x(qn_ui_frame* activity, wmt_view* view, int32_t* min, int32_t* max);
void qn_scroll_get_range_y(qn_ui_frame* activity, wmt_view* view, int32_t* min, int32_t* max);
void qn_scroll_get_drag_range_y(qn_ui_frame* activity, wmt_view* view, int32_t* min, int32_t* max);
// bd_min_x into first, bd_max_x (the page width of the fling snap) into second.
void qn_scroll_get_bd_x(qn_ui_frame* activity, wmt_view* view, int32_t* first, int32_t* second);

// The part of delta that keeps the view's x (y, scroll x, scroll y) within [min, max].
void qn_scroll_clamp_x(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out);
void qn_scroll_clamp_y(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out);
void qn_scroll_clamp_sx(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out);
void qn_scroll_clamp_sy(wmt_view* view, int32_t min, int32_t max, int32_t delta, int32_t* out);

// Decides the gesture's axis at its first drag (horizontal when the drag moves sideways and
// ratio > |dy| / |dx|) and passes only that axis's delta; a first drag with |dx| = |dy| decides
// nothing and writes nothing.
void qn_scroll_axis_lock(qn_ui_frame* activity, const wmt_event* drag, int32_t* dx, int32_t* dy,
                         float ratio);
// The same decision, then both deltas passed unchanged.
void qn_scroll_axis_pick(qn_ui_frame* activity, const wmt_event* drag, int32_t* dx, int32_t* dy,
                         float ratio);
// Narrows [min, max] (which holds the rest position 0) to the side of 0 the drag started on, so
// one drag never crosses the rest position. 0; -1 for a null view, min or max.
int32_t qn_scroll_overscroll(qn_view* unused, wmt_view* view, int32_t dx, int32_t* min,
                             int32_t* max);

// When the finger lifts: scrolls to the nearer (fraction 512) or the next (fraction 1) of two
// positions; axis 1 horizontal, else vertical (always in the direction of travel).
void qn_scroll_snap2(wmt_view* view, const wmt_event* event, int32_t fraction, int32_t axis,
                     int32_t duration);
// The same over three positions (min, middle, max).
void qn_scroll_snap3(wmt_view* view, const wmt_event* event, int32_t fraction, int32_t axis,
                     int32_t middle, int32_t duration);
// A fling on a paged scroll origin: turns to the page the fling points at, or the nearer one.
void qn_scroll_fling_snap(wmt_view* view, const wmt_event* fling, int32_t unused, int32_t axis,
                          int32_t duration);
// A horizontal fling: a free glide within the range when slow, else a page turn. 0; -1 for a
// null view or event.
int32_t qn_scroll_fling(qn_view* unused, wmt_view* view, const wmt_event* fling, int32_t duration);
// Moves the layer's y by the part of dy its range allows, and answers that part (-1 for a null
// view).
int32_t qn_scroll_drag_y(wmt_view* view, qn_view* unused, int32_t dy);
// Moves the layer's scroll origin by -dy within its range, at a third of the speed beyond the
// content unless no_elastic is set; answers the change applied (-1 for a null argument).
int32_t qn_scroll_drag_y_elastic(wmt_view* view, qn_view* group, int32_t dy, int32_t no_elastic);
// 1 when no scroll animation runs or it runs on this view; 0 otherwise and for a null view.
int32_t qn_scroll_is_free(wmt_view* view);
// A horizontal drag handler: axis lock (0.55), then the layer's x moved within its x range,
// which is also stored in the activity. 0.
int32_t qn_scroll_drag_x(qn_view* unused, wmt_view* view, wmt_event* drag);

// A page swiped aside (the about, step and tuning pages). Drag: follows a sideways gesture within
// the layer's horizontal range and answers 1, else 0 with the vertical delta in *dy (may be null)
// for the page's own use. Fling: a sideways one turns the page. Release (scroll end): 1 when the
// page rests at the far end of its range (the owner closes it), else it snaps back or on: 0.
int32_t qn_scroll_page_drag(qn_ui_frame* activity, wmt_view* layer, const wmt_event* event, int32_t* dy);
void qn_scroll_page_fling(qn_ui_frame* activity, wmt_view* layer, const wmt_event* event);
int32_t qn_scroll_page_release(qn_ui_frame* activity, wmt_view* layer, const wmt_event* event);
// A page's vertical fling: pulled beyond its top or bottom it springs back in `spring_ms`, else it
// glides on at the fling's speed divided by `slowdown`, within its view group's content. The
// animation's steps come back as drags, which move the page at full pace
// (`qn_scroll_page_animating`).
void qn_scroll_page_fling_y(qn_ui_frame* activity, wmt_view* layer, const qn_view* group,
                            const wmt_event* event, int32_t spring_ms, int32_t slowdown);
// 1 while the layer's own spring-back or glide runs, else 0.
int32_t qn_scroll_page_animating(qn_ui_frame* activity, wmt_view* layer);
