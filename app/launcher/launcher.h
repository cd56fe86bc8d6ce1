// The launcher: the home screen of launcher mode. Two pages of application icons swiped
// sideways, with two index dots under them that follow the page while the user drags; the page
// carries a black status bar. An icon starts the player (the main activity again, in player
// mode) or opens a screen over the launcher; the theme icon only shows a notice.
#pragma once

#include <cstdint>

#include "app/topbar/topbar.h"

struct qn_launcher {
    wmt_view* view;
    char* screen;  // the layout file the page was loaded from
    qn_activity* activity;
    qn_topbar* topbar;
};

struct qn_launcher_index {
    wmt_view* view;
    char* screen;
    qn_activity* activity;
};

enum : int32_t {
    QN_LAUNCHER_ICONS = 8,
    QN_LAUNCHER_DOT_SWITCH_X = 180,  // the scroll x at which the dots change page
};

qn_launcher* qn_launcher_create(qn_activity* activity, const char* name);
qn_launcher_index* qn_launcher_index_create(qn_activity* activity, const char* name);
int32_t qn_launcher_destroy(qn_launcher* launcher);
int32_t qn_launcher_index_destroy(qn_launcher_index* index);
void qn_launcher_index_set(qn_activity* activity, int32_t page);
// Draws the dots again over the part of the wallpaper now under them (the page has moved).
void qn_launcher_index_follow(qn_activity* activity);

// The page's gesture handlers (bound by name at creation).
int32_t qn_launcher_on_drag(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_launcher_on_fling(qn_view* view, wmt_view* layer, wmt_event* event);
