// What the two pull menus share inside the module: the services table in force, the closing of
// a menu's scene view and the fill of a menu's canvas. GUI thread only.
#pragma once

#include "app/pull_menu/pull_menu.h"

struct qn_layout_viewgroup_node;

namespace qn_pull_menu_impl {

const qn_pull_menu_services& svc();

// The root view group's on_refresh hook of both menus: raises the activity's canvas-ready
// signal, then fills the whole canvas with the group's background colour (RGB565 on format 2).
int32_t fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas);

// A menu's layout loaded and its scene view made, not yet shown.
struct menu_parts {
    char* screen;  // the full layout path (owned by the menu record)
    wmt_view* view;
    qn_view* root;
    qn_layout_viewgroup_node* node;  // gives the scroll range
};

// Loads `file` of the theme's layout folder and makes the scene view of its root group
// `root_name`, closed through `destroy` with `record`; false, with nothing left behind, when
// either cannot be had.
bool load_menu(qn_activity* activity, const char* file, const char* root_name,
               qn_live_destroy_fn destroy, void* record, menu_parts* out);
// Shows it: the record and the canvas fill on the root group, the scene view attached and its
// canvas made.
void show_menu(qn_activity* activity, const menu_parts& parts, void* record);
// Takes its scene view down (canvas, scene, live entry, layout subtree), clears the activity's
// root and view slots of the menu and frees the layout path.
void close_menu(qn_activity* activity, wmt_view* view, int32_t slot, char* screen);

// The gesture state of one menu (one menu of each kind per program, on the GUI thread).
struct motion {
    int32_t direction;  // the last fling's way; 0 none
    int32_t down_y;     // screen y of the last press and release on the menu (0: none)
    int32_t up_y;
    int32_t last_y;  // the menu's y after the previous drag step
};

// Touch down: the press's y, no release yet. Touch up: the release's y. Both answer 1.
int32_t note_press(motion& m, wmt_view* view);
int32_t note_release(motion& m, wmt_view* view);

// A drag step of the menu: the vertical delta through the drag-axis lock, clamped so that the
// view stays within its scroll range.
int32_t drag_step(qn_activity* activity, wmt_view* view, wmt_event* event);

// A timed scroll of the menu by dy, the length of every opening and closing.
void timed_scroll(qn_activity* activity, wmt_view* view, const wmt_event* event, int32_t dy);

// (old + 1) mod 2 with the remainder taking the dividend's sign: 2 gives 1, 1 gives 0.
inline int32_t next_toggle(intptr_t old) { return static_cast<int32_t>((old + 1) % 2); }

}  // namespace qn_pull_menu_impl
