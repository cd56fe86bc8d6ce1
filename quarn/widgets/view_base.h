// The widget base record `qn_view`: name, geometry, state flags, background, the place in a view
// tree and the callback slots through which the activity draws a widget and routes touches,
// keys and knob steps to it. Accessors and setters used all over the GUI, and the redraw
// requests that turn a changed view into a dirty rectangle of its graphics-layer view.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "quarn/system/system.h"

struct qn_view;

// What on_key receives: one key message of the GUI queue.
struct qn_key_event {
    uint32_t tick;  // of the message
    int32_t code;   // 1 down, 2 up, 3 repeat, 4 long press
    int32_t key;    // one QN_KEY_* bit
};

// What on_wheel receives: one knob step of the GUI queue.
struct qn_knob_event {
    uint32_t tick;
    intptr_t value;  // the message's first argument
    int32_t code;    // 48 one step down, 49 one step up
};

typedef void (*qn_view_draw_fn)(wmt_view* layer, qn_view* view, qn_canvas* canvas);
typedef int32_t (*qn_view_draw_at_fn)(void* context, qn_view* view, qn_canvas* canvas,
                                      const wmt_rect* rect);
typedef int32_t (*qn_view_draw_rect_fn)(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                        const wmt_rect* rect);
typedef int32_t (*qn_view_touch_fn)(wmt_view* layer, qn_view* view, wmt_event* event);
typedef int32_t (*qn_view_key_fn)(qn_view* view, const qn_key_event* event);
typedef int32_t (*qn_view_wheel_fn)(qn_view* view, const qn_knob_event* event);
typedef int32_t (*qn_view_intercept_fn)(qn_view* view, wmt_event* event);
// Fills a new canvas of the group: 0 (the draw waits for the canvas-ready raise unless the
// group's tag says otherwise), or QN_REFRESH_LATER when the group draws what it has now and asks
// for the canvas's rows to be drawn again once they are in (the draw does not wait).
typedef int32_t (*qn_view_refresh_fn)(qn_view* group, wmt_view* layer, qn_canvas* canvas);
enum : int32_t { QN_REFRESH_LATER = 1 };
typedef void (*qn_view_canvas_fn)(qn_view* group, int32_t dropped);
typedef void (*qn_view_broadcast_fn)(qn_view* group, wmt_view* layer, int32_t value, int32_t code,
                                     const char16_t* text);
typedef int32_t (*qn_view_redraw_fn)(wmt_view* layer, qn_view* group);
// A gesture handler bound by name: (the view it is bound to, the layer, the event).
typedef int32_t (*qn_view_gesture_fn)(qn_view* view, wmt_view* layer, wmt_event* event);

// The eight gesture handlers, in the order screens give them.
struct qn_view_gestures {
    qn_view_gesture_fn drag;
    qn_view_gesture_fn fling;
    qn_view_gesture_fn click;
    qn_view_gesture_fn down;
    qn_view_gesture_fn long_press;
    qn_view_gesture_fn scroll_end;
    qn_view_gesture_fn up;
    qn_view_gesture_fn move;
};

enum : int32_t {
    QN_VIEW_NAME_SIZE = 64,
    QN_VIEW_TYPE_SIZE = 16,
};

// Hit states.
enum : uint8_t {
    QN_VIEW_HIT = 1,         // the last touch down lies in the view's hit area
    QN_VIEW_HIT_MARKER = 2,  // a second marker state some owners use
};

struct qn_view {
    qn_class_desc head;  // copy of the class descriptor; head.name is the class name
    char name[QN_VIEW_NAME_SIZE];
    char type[QN_VIEW_TYPE_SIZE];  // "wmt_view" for a view group owning a layer, else "qn_view"
    int32_t index;                 // row number of a list row view
    int32_t tag;                   // non-zero: the canvas refresh does not wait for on_refresh
    int32_t list_flag;             // kept by the list framework
    void* user_data;               // the owner of the view; not owned
    wmt_rect rect;                 // relative to the parent (to the layer for a layer's view group)
    wmt_rect content_rect;
    wmt_rect layout_content_rect;  // the content rect as the layout gave it
    wmt_rect touch_rect;           // widens the hit area when its w and h are both non-zero
    uint8_t hit;                   // QN_VIEW_HIT, QN_VIEW_HIT_MARKER or 0
    uint8_t highlight;             // non-zero: a translucent highlight is drawn over the view
    wmt_rect highlight_rect;       // where the highlight was drawn, in layer coordinates
    wmt_rect redraw_rect;          // the list framework's pending redraw area
    int32_t move_x;                // x of the latest touch move; first word of an offset pair
    int32_t offset_y;
    uint32_t bg_color;      // 0 none, 1 black, else 0xAARRGGBB
    uint32_t focus_color;   // highlight colour; 0 means 0x16FFFFFF
    qn_bitmap* background;  // not owned
    qn_view* parent;        // null for a root
    qn_list* children;      // qn_view pointers; view groups only
    int32_t dirty;          // status words for owners: set by redraw requests ...
    int32_t redraw_area;
    int32_t changed;     // ... and by changes of geometry, visibility or children
    uint8_t hidden;      // the view and its subtree are not drawn (still touch-walked)
    uint8_t group_flag;  // 1 in view groups
    int32_t bg_blend;    // 1: the group draws its background image opaque
    int32_t shown;

    qn_view_draw_fn on_draw;
    qn_view_draw_at_fn on_draw_at;
    qn_view_draw_rect_fn on_draw_rect;
    qn_view_touch_fn on_touch;
    qn_view_key_fn on_key;
    qn_view_wheel_fn on_wheel;
    qn_view_intercept_fn intercept;
    qn_view_refresh_fn on_refresh;
    qn_view_canvas_fn on_canvas;
    qn_view_broadcast_fn on_broadcast;
    qn_view_redraw_fn on_redraw;

    qn_view_gestures gestures;
};

// Redraw requests. While the backlight is off they are dropped, not queued.
// Asks for the redraw of every view of the view's name under its top view, in `layer`; sets
// dirty. The view, or null when the screen is off.
qn_view* qn_view_invalidate(wmt_view* layer, qn_view* view);
// The same with the layer looked up through the running activity.
qn_view* qn_view_invalidate_self(qn_view* view);
// Logs and forwards one rectangle of the layer: wmt_view_invalidate's answer, 0 when off.
int32_t qn_view_invalidate_rect(wmt_view* layer, const wmt_rect* rect, intptr_t value);
qn_view* qn_view_mark_dirty(qn_view* view);
qn_view* qn_view_mark_changed(qn_view* view);
qn_view* qn_view_mark_changed_tree(qn_view* view);
qn_view* qn_view_mark_dirty_tree(qn_view* view);
qn_view* qn_view_clear_dirty_tree(qn_view* view);

// Geometry and state. Results 0, or -1 for a null argument, unless noted.
int32_t qn_view_set_rect_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t qn_view_set_rect(qn_view* view, const wmt_rect* rect);
// "x", "y", "w" or "h"; other names change nothing.
int32_t qn_view_set_coord(qn_view* view, int32_t value, const char* which);
int32_t qn_view_get_xywh(qn_view* view, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
int32_t qn_view_get_rect(qn_view* view, int32_t out[4]);
int32_t qn_view_get_size(qn_view* view, int32_t* w, int32_t* h);
// The target's place below the root (the root's own x and y not added); out untouched when the
// target is not in the root's subtree.
void qn_view_get_abs_rect(qn_view* root, wmt_view* layer, qn_view* target, wmt_rect* out);
int32_t qn_view_set_content_rect(qn_view* view, const wmt_rect* rect);
int32_t qn_view_set_content_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t qn_view_set_layout_content_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t qn_view_set_touch_rect(qn_view* view, const wmt_rect* rect);
int32_t qn_view_set_touch_xywh(qn_view* view, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t qn_view_set_hidden(qn_view* view, int32_t hidden);
qn_view* qn_view_set_hit(qn_view* view, int32_t state);
// which 1: 0 or 1; which 2: 0 or 2; other: 0.
int32_t qn_view_get_hit(qn_view* view, int32_t which);
qn_view* qn_view_clear_hit(qn_view* view);
int32_t qn_view_mark_hit_path(qn_view* view);
const char* qn_view_set_type(qn_view* view, const char* type);
qn_view* qn_view_set_tag(qn_view* view, int32_t tag);
qn_view* qn_view_set_user_data(qn_view* view, void* user_data);
void* qn_view_get_user_data(qn_view* view);
int32_t qn_view_set_group_flag(qn_view* view, int32_t flag);
int32_t qn_view_rect_intersect(wmt_rect* out, const wmt_rect* a, const wmt_rect* b);

// Appearance. 0, or -1 (logged under "qn_view") for a null view or image.
int32_t qn_view_set_background(qn_view* view, qn_bitmap* image);
int32_t qn_view_set_background_blend(qn_view* view, qn_bitmap* image);
int32_t qn_view_set_bg_color(qn_view* view, uint32_t color);
int32_t qn_view_set_focus_color(qn_view* view, uint32_t color);

// Callback setters: 0, or -1 for a null view.
int32_t qn_view_set_on_draw(qn_view* view, qn_view_draw_fn fn);
int32_t qn_view_set_on_draw_at(qn_view* view, qn_view_draw_at_fn fn);
int32_t qn_view_set_on_draw_rect(qn_view* view, qn_view_draw_rect_fn fn);
int32_t qn_view_set_on_touch(qn_view* view, qn_view_touch_fn fn);
int32_t qn_view_set_on_key(qn_view* view, qn_view_key_fn fn);
int32_t qn_view_set_on_wheel(qn_view* view, qn_view_wheel_fn fn);
int32_t qn_view_set_on_refresh(qn_view* view, qn_view_refresh_fn fn);
int32_t qn_view_set_on_canvas(qn_view* view, qn_view_canvas_fn fn);
int32_t qn_view_set_on_broadcast(qn_view* view, qn_view_broadcast_fn fn);
int32_t qn_view_set_on_redraw(qn_view* view, qn_view_redraw_fn fn);

// Answers 0; the slot filler of widgets that take no keys, touches or wheel steps.
int32_t qn_view_key_ignore(qn_view* view, const qn_key_event* event);
int32_t qn_view_touch_ignore(wmt_view* layer, qn_view* view, wmt_event* event);
int32_t qn_view_wheel_ignore(qn_view* view, const qn_knob_event* event);
