// The list framework: list views made from their descriptors, the language list and the touch
// list view class.
#pragma once

#include <cstdint>

struct qn_activity;
struct wmt_view;
struct wmt_rect;
// The fields of a list view that the frame reads.
struct qn_listview {
    char name[64];
    char16_t key[260];
    wmt_view* view;          // its scene view, or null
    int32_t row_height;
    int32_t content_height;  // of its scrolled area
    uint32_t features;       // feature bits (bit 4: the module bars slide with it, bit 10: snaps to two pages)
};

qn_listview* qn_listview_create(qn_activity* activity, const char* name, const char16_t* key);
void qn_listview_destroy(qn_listview* listview);
void qn_language_listview_open(qn_activity* activity);
int32_t qn_touch_listview_register(void);
int32_t qn_touch_listview_unregister(void);
// Reloads the history list view after a song was added to it.
void qn_listview_history_refresh(void);
// Moves the top list view, or every registered one, by the rectangle (wmt_view_set_geometry
// flags).
void qn_listview_move_all(qn_activity* activity, const wmt_rect* rect, uint32_t flags);
// 1 when the list view has the feature bit, else 0 (also for a null list view).
int32_t qn_listview_has_feature(qn_listview* listview, int32_t bit);
// Moves the overlays of the current list page.
void qn_list_overlays_set_geometry(qn_activity* activity, const wmt_rect* rect, uint32_t flags);
