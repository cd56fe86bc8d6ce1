// The scene: the compositor at the centre of the graphics engine. It holds the current screen,
// owns the touch translator and the scroller, hands events to the views of the current screen
// and runs the render pass. The system has exactly one, "main_scene".
#pragma once

#include <cstdint>

#include "quarn/graphics/gesture.h"
#include "quarn/graphics/scroller.h"
#include "quarn/graphics/view.h"
#include "quarn/host/host.h"

// Events the scene makes itself.
enum : int32_t {
    WMT_EV_SCROLL_END = 100,
    WMT_EV_VIEW_REMOVED = 101,  // consumed by the scene, never delivered
};

// The scene's working state; it lies in the same block right behind the record.
struct wmt_scene_state {
    wmt_view* touch_target;    // receives the events of the current gesture
    wmt_screen* touch_screen;  // current when the touch target was chosen
    wmt_view* scroll_target;   // receives the animation's drag and scroll-end events
    int32_t scrolling;
    wmt_scroller* scroller;  // null when it could not be created
    int32_t last_x, last_y;  // scroller position at the previous animation step
    int32_t render_all;      // option "render_all"
    int32_t render_fps;      // option "render_fps"; 0 for no limit
    int32_t render_pending;
    uint32_t last_render_time;  // of the latest rate-limited render, 0 before the first
    int32_t frame_period;       // 1000 / render_fps ms, 0 without a limit
    int32_t scroll_ended;       // 1 when no animation was stepped since the latest end or abort
};

struct wmt_scene {
    const char* name;  // not copied
    intptr_t display;
    wmt_translator* translator;
    wmt_screen* screen;  // the current screen, or null
    wmt_scene_state* state;
};

// Lays the graphics memory pool over the display's region, then builds the easing tables. 0.
int32_t wmt_init(intptr_t display);
int32_t wmt_deinit(intptr_t display);

wmt_scene* wmt_scene_create(const char* name);
int32_t wmt_scene_destroy(wmt_scene* scene);
intptr_t wmt_scene_set_display(wmt_scene* scene, intptr_t display);
intptr_t wmt_scene_get_display(wmt_scene* scene);
// Makes the screen current and answers the previous one.
wmt_screen* wmt_scene_set_screen(wmt_scene* scene, wmt_screen* screen);
wmt_screen* wmt_scene_get_screen(wmt_scene* scene);
int32_t wmt_scene_set_option(wmt_scene* scene, const char* key, int32_t value);
int32_t wmt_scene_get_option(wmt_scene* scene, const char* key);
// Turns one raw host event into view events: animation drags and scroll ends on ticks, then the
// translator's events and gestures, each followed by the render decision. 0.
int32_t wmt_scene_dispatch_event(wmt_scene* scene, const wmt_event* event);
// The view of the current screen that shows the point (screen coordinates), or null.
wmt_view* wmt_scene_hit_test(wmt_scene* scene, int32_t x, int32_t y);
// 1 while the current screen has a change not yet drawn (a region marked dirty, a view waiting
// for its whole redraw, a render held back by the frame rate): the next event draws it.
int32_t wmt_scene_render_due(wmt_scene* scene);
// 1 while a finger rests on the screen, from its touch's down to its release, and that touch goes
// to the view (any view when null).
int32_t wmt_scene_touch_held(wmt_scene* scene, const wmt_view* view);

// Animations. Their drag events reach the scroll target on ticks; the tick after the end brings
// WMT_EV_SCROLL_END. Starting one while another runs replaces it.
int32_t wmt_scene_scroll_start(wmt_scene* scene, wmt_view* view, uint32_t time, int32_t dx,
                               int32_t dy, int32_t duration);
int32_t wmt_scene_fling(wmt_scene* scene, wmt_view* view, const wmt_fling_params* params);
int32_t wmt_scene_fling_continue(wmt_scene* scene, wmt_view* view,
                                 const wmt_fling_params* params, int32_t step, int32_t count);
int32_t wmt_scene_scroll_abort(wmt_scene* scene);
int32_t wmt_scene_scroll_finished(wmt_scene* scene);
wmt_view* wmt_scene_scroll_target(wmt_scene* scene);
int32_t wmt_scene_scroll_ended(wmt_scene* scene);
