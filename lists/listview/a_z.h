// The A-Z view: the letter a drag on the scrollbar's letter handle has reached, shown large over
// the list while the drag lasts.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_listview_scrollbar;
struct qn_view;
struct wmt_view;

struct qn_view_a_z {
    char name[16];     // "view_a_z"
    qn_view* group;    // "vg_listview_a_z_orlo"
    qn_view* letter;   // its text view "listview_tv_a_z", or null
    wmt_view* view;    // its layer
    char path[260];    // its layout file
    qn_listview_scrollbar* owner;  // forgets the view when it is destroyed
};
// The record's name once the function of the same name hides it.
using qn_view_a_z_record = qn_view_a_z;

// Creates the view ("vg_listview_a_z"), shown; null when its layout gives no view group.
struct qn_view_a_z* qn_view_a_z(qn_activity* activity, const char* name, qn_listview_scrollbar* bar);
void qn_view_a_z_show(struct qn_view_a_z* view, int32_t hidden);
void qn_view_a_z_set_letter(struct qn_view_a_z* view, int32_t letter);
void qn_view_a_z_destroy(struct qn_view_a_z* view);
