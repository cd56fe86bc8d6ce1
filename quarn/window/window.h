// The window layer of the view toolkit: top-level and child window records, the window manager
// thread that forwards GUI messages to the running activity's window, the two-state button node
// of the graphics layer, and the dialog list of window dialogs with their shared time-out timer.
// None of it is driven by the running system except the creation and release of the dialog list.
#pragma once

#include <cstdint>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/widgets.h"

// ---------------------------------------------------------------------------------------------
// Window records.

enum : int32_t {
    QN_WINDOW_TOP = 1,    // has its own message queue
    QN_WINDOW_CHILD = 2,  // no queue
    QN_WINDOW_QUEUE_SLOTS = 100,
};

struct qn_window {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t kind;  // QN_WINDOW_TOP or QN_WINDOW_CHILD
    qn_mutex mutex;
    int32_t (*lock)(qn_window* window);    // waits without time-out
    int32_t (*unlock)(qn_window* window);  // releases
    qn_view* root;                         // the view shown in the window; not owned
    qn_messager* queue;                    // top-level windows only
    int32_t child_flag;                    // as given at creation
};

// child_flag 0 makes a top-level window with a queue of 100 messages, any other value a child
// window. Null when memory, the queue or the lock cannot be had.
qn_window* qn_window_new(int32_t child_flag, int32_t x, int32_t y, int32_t width, int32_t height,
                         qn_view* root);
// 0, also for null.
int32_t qn_window_free(qn_window* window);

// ---------------------------------------------------------------------------------------------
// The window manager: a thread that takes GUI messages from a source queue and writes those
// with codes 0..1023 to the queue of the running activity's window. Nothing in the system
// starts it.

enum : int32_t {
    QN_WIN_MNG_STACK_BYTES = 81920,
    QN_WIN_MNG_PRIORITY = 59,
    QN_WIN_MNG_LAST_FORWARDED = 1023,
};

// 0, or -1 (null queue, a manager already running, or a set-up failure).
int32_t qn_win_mng_start(qn_messager* source);
// Ends the thread and waits until it has left its loop. Does nothing while none runs.
void qn_win_mng_stop(void);
// One message of the source queue into `buffer`: the queue read's result, -1 without a queue.
int32_t qn_win_mng_read(void* buffer, int32_t length);
int32_t qn_win_mng_post(const qn_gui_msg* message);
// Posts {0, code, first, second, current tick}.
int32_t qn_win_mng_post_message(int32_t code, intptr_t first, intptr_t second);

// Services of the running activity that the manager uses, installed by the activity module
// above: the running activity's current window with its lock taken (null when no activity runs
// or it has no window), and the release of that lock. Without a table nothing is forwarded.
struct qn_win_mng_hooks {
    qn_window* (*lock_window)(void);
    int32_t (*unlock_window)(qn_window* window);
};
// Kept by pointer; null removes the table.
void qn_win_mng_set_hooks(const qn_win_mng_hooks* hooks);

// ---------------------------------------------------------------------------------------------
// The button node: a two-state touch button drawn straight into a graphics-layer view.

enum : int32_t {
    QN_BUTTON_TOGGLE = 0x1,  // flags: a touch down flips the state
    QN_BUTTON_EVENT = 101,   // the event type a touch produces
};

struct qn_button_image {
    int32_t width;
    int32_t height;
    int32_t stride;    // bytes, 4 x width
    uint32_t* pixels;  // owned by the node
};

struct qn_button_node {
    const char* type;  // "button"
    int32_t id;
    int32_t size;     // sizeof(qn_button_node)
    wmt_view* owner;  // the view that shows the button
    qn_button_image images[2];
    wmt_rect rect;
    wmt_rect touch_rect;
    int32_t flags;
    int32_t state;  // 0 or 1
};

// What the node answers a touch with.
struct qn_button_event {
    int32_t type;  // QN_BUTTON_EVENT
    uint32_t time;
    int32_t first;   // 1
    int32_t second;  // the new state
};

// touch_rect null: the rectangle. Null when memory runs out.
qn_button_node* qn_button_node_create(int32_t id, wmt_view* owner, const wmt_rect* rect,
                                      const wmt_rect* touch_rect, int32_t flags);
int32_t qn_button_node_destroy(qn_button_node* node);
// A theme-relative image for state 0 or 1: 0, -1 another state, -2 the image does not load,
// -3 the copy cannot be allocated.
int32_t qn_button_node_load_image(qn_button_node* node, const char* name, int32_t state);
// Stores the four values unchanged (the node then owns the pixels): 0, -1 another state.
int32_t qn_button_node_set_image(qn_button_node* node, const qn_button_image* image, int32_t state);
int32_t qn_button_node_state(qn_button_node* node);
qn_button_image* qn_button_node_image_of(qn_button_node* node, int32_t state);
// The previous state; a change asks the owner view to redraw the rectangle.
int32_t qn_button_node_set_state(qn_button_node* node, int32_t state);
// 0, or -1 when the state is neither 0 nor 1.
int32_t qn_button_node_draw(qn_button_node* node, qn_clip_ctx* clip);
// 1 when `out` was filled, else 0.
int32_t qn_button_node_on_event(qn_button_node* node, qn_button_event* out, const wmt_event* in);

#include "quarn/window/dialog_list.h"
