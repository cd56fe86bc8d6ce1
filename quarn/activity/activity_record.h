// The activity record: the frame in which the screens of the player run. It begins with the
// toolkit's frame (layout, scene, touch and scroll state: what widgets and the layout's scroll
// helpers read) and adds the system back pointer, the screen, the live views, the canvases, the
// dirty list, the locks, the start request, the pull-menu block and the method and lock slots.
//
// Lock order: activity lock -> live-view lock -> dirty-list lock; the broadcast queue lock
// before the live-view lock; the canvas lock is taken alone. All are auto-reset events used as
// mutexes and none is taken recursively.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/system/system.h"
#include "quarn/widgets/widgets.h"

struct qn_activity;
struct qn_window;

// The start request, copied whole into the activity it starts. The texts are not copied: they
// must outlive the activity (callers pass literals).
struct qn_activity_intent {
    int32_t type;      // 1 starts the activity named by `name`
    const char* arg;   // read by the started activity's on_create
    const char* name;  // as in the activity table
    int32_t reserved;
};

typedef void (*qn_live_destroy_fn)(void* instance);

// The entry of one shown layer.
struct qn_live_view {
    wmt_view* view;  // its name is a heap copy owned by the entry
    int32_t close_pending;
    void* instance;  // the owner of the screen
    qn_live_destroy_fn destroy;
};

// One node of the circular live-view list; the list head is a node without entry.
struct qn_live_node {
    qn_live_node* next;
    qn_live_node* prev;
    qn_live_view entry;
};

// One queued redraw of a layer.
struct qn_dirty_region {
    int32_t reserved[2];
    wmt_view* view;
    wmt_rect rect;  // in the view's coordinates
    intptr_t flag;  // handed unchanged to wmt_view_invalidate
};

// What a caller gives qn_activity_create_view_named.
struct qn_view_geometry {
    const char* name;
    int32_t zorder;
    int32_t x, y, w, h;
    int32_t scroll_x, scroll_y;
    int32_t content_w, content_h;
};

enum : int32_t {
    QN_PULL_IDLE = 0,
    QN_PULL_ARMED = 1,
    QN_PULL_PULLING = 2,
    QN_PULL_NONE = -1,
    QN_PULL_UP = 0,    // menu slot of the pull-up menu
    QN_PULL_DOWN = 1,  // menu slot of the pull-down menu
};

// The pull-menu block: the tracking state and, per menu slot, what the menu filled in.
struct qn_pull_menus {
    int32_t state;    // QN_PULL_IDLE, _ARMED or _PULLING
    int32_t menu;     // QN_PULL_NONE, QN_PULL_UP or QN_PULL_DOWN
    int32_t route;    // 1: touches go through the menu's view tree, 0: to its root's on_touch
    int32_t enabled;  // 0 turns all tracking off
    qn_view* root[2];
    wmt_view* view[2];
    int32_t rest_y[2];
    int32_t open_y[2];
};

enum : int32_t { QN_ACTIVITY_KEY_STATES = 16 };

typedef int32_t (*qn_activity_lock_fn)(qn_activity* activity);

struct qn_activity : qn_ui_frame {
    qn_system* system;      // written by the manager before each run
    wmt_screen* screen;     // of the element "layout_main"; null when the layout did not load
    void* list_thread;      // the list worker, made through a hook
    qn_live_node live;      // head of the live-view list, oldest first
    qn_canvas_list canvases;
    void* broadcast;  // the broadcast queue, made through a hook
    void* eq_page;    // the equalizer screen's page state
    qn_list* dirty;   // qn_dirty_region items
    int32_t exit;     // read and written atomically: the loop ends at the turn that sees it
    qn_mutex activity_lock;
    qn_mutex live_lock;
    qn_mutex canvas_lock;
    qn_mutex canvas_ready;  // raised once the awaited canvas is filled
    qn_mutex dirty_lock;
    qn_canvas* awaited_canvas;  // the canvas the GUI thread waits for; only its raise counts
    qn_activity_intent intent;
    qn_window* window;  // nothing installs a window: stays null
    int32_t volume_dialog;
    int32_t key_states[QN_ACTIVITY_KEY_STATES];
    qn_pull_menus pull;

    // Method slots, filled by the class's construct. run calls on_create, loop and on_destroy.
    int32_t (*on_create)(qn_activity* activity);
    int32_t (*on_destroy)(qn_activity* activity);
    qn_activity* (*loop)(qn_activity* activity);
    int32_t (*run)(qn_activity* activity, intptr_t first, intptr_t second);

    // Lock slots: the activity, live-view, canvas and dirty-list locks, in this order. Every
    // module reaches these locks only through them.
    qn_activity_lock_fn lock_activity, unlock_activity;
    qn_activity_lock_fn lock_live, unlock_live;
    qn_activity_lock_fn lock_canvas, unlock_canvas;
    qn_activity_lock_fn lock_dirty, unlock_dirty;
};

// The activity a layer belongs to (its user object), or null.
inline qn_activity* qn_activity_of(wmt_view* layer) {
    qn_ui_frame* frame = qn_ui_frame_of(layer);
    return frame ? static_cast<qn_activity*>(frame) : nullptr;
}
