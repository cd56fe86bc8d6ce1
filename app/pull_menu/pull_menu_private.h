// What the two pull menus share inside the module: the services table in force, the closing of
// a menu's scene view and the fill of a menu's canvas. GUI thread only.
#pragma once

#include "app/pull_menu/pull_menu.h"

namespace qn_pull_menu_impl {

const qn_pull_menu_services& svc();

// The root view group's on_refresh hook of both menus: raises the activity's canvas-ready
// signal, then fills the whole canvas with the group's background colour (RGB565 on format 2).
int32_t fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas);

// Takes a menu's scene view out: canvas, scene, live entry and layout subtree.
void close_scene_view(qn_activity* activity, wmt_view* view);

// A timed scroll of the menu by dy, the length of every opening and closing.
void timed_scroll(qn_activity* activity, wmt_view* view, const wmt_event* event, int32_t dy);

// (old + 1) mod 2 with the remainder taking the dividend's sign: 2 gives 1, 1 gives 0.
inline int32_t next_toggle(intptr_t old) { return static_cast<int32_t>((old + 1) % 2); }

}  // namespace qn_pull_menu_impl
