// The main activity: the player's screens in player mode (side menu, module tab bar, now
// playing plane with its status bar, pull menus), or the launcher pages; on its first player
// start after a shutdown it resumes the last playback and reopens the lists that led to it.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/graphics/scroller.h"
#include "lists/listview/registry.h"

struct qn_media_record;

struct qn_listview;

struct qn_activity_main : qn_activity {
    void* playing_plane;
    qn_mutex registry_lock;
    int32_t lock_depth;
    qn_listview_entry registry_head;  // of the list-view registry; its list view is unused
    int32_t reserved;
    int32_t (*lock)(qn_activity_main* activity);
    int32_t (*unlock)(qn_activity_main* activity);
};

enum : int32_t {
    QN_LIST_KEY_UNITS = 260,
    QN_EXPLORER_LEVELS = 16,
    QN_EXPLORER_LEVEL_UNITS = 64,
};

int32_t qn_activity_main_register(void);
int32_t qn_activity_main_unregister(void);
int32_t qn_activity_main_construct(void* object);
int32_t qn_activity_main_run(qn_activity* activity, intptr_t first, intptr_t second);
qn_activity* qn_activity_main_loop(qn_activity* activity);
int32_t qn_activity_main_on_create(qn_activity* activity);
int32_t qn_activity_main_on_destroy(qn_activity* activity);
int32_t qn_activity_registry_lock(qn_activity_main* activity);
int32_t qn_activity_registry_unlock(qn_activity_main* activity);
// The empty list-view registry with its lock; the registry operations reach it from then on.
void qn_activity_main_init_registry(qn_activity_main* activity);

void qn_activity_main_show_launcher(qn_activity_main* activity);
void qn_activity_main_show_player(qn_activity_main* activity);
// Plays the saved resume point: the played index, or -1; the list key goes into `key`.
int32_t qn_activity_main_resume(char16_t* key);
void qn_activity_main_restore_lists(qn_activity_main* activity, const char16_t* key,
                                    int32_t index);
int32_t qn_activity_main_restore_explorer(qn_activity_main* activity, const char16_t* key,
                                          int32_t index);
// The row lookup the restores use (the music database's record position); tests put a recorder
// in its place, null puts the database back.
using qn_record_position_fn = int32_t (*)(const char16_t* key, const qn_media_record* record);
void qn_activity_main_set_position_lookup(qn_record_position_fn lookup);
void qn_listview_scroll_to_row(qn_listview* listview, int32_t row);
// The horizontal sliding of the library screens. slide moves every sliding view by the offset's
// x (1; 0 without activity or offset); set_offset also redraws the status bars.
int32_t qn_activity_main_slide(qn_activity* activity, const wmt_rect* offset);
int32_t qn_module_label_set_offset(qn_activity* activity, int32_t dx);
// Slides the views by the now-playing page's horizontal range so that page is in view.
void qn_activity_main_show_playing_plane(qn_activity_main* activity);
// Drag handler of the library lists and the now-playing plane: the movement, kept inside the
// dragged group's range, slides everything. 0; -1 for a null view or event.
int32_t qn_module_label_on_scroll(qn_view* unused, wmt_view* view, wmt_event* event);
int32_t qn_module_label_on_fling(qn_view* unused, wmt_view* view, wmt_event* event);
// Below 200 units a second the view coasts inside its range; faster, it snaps to a page.
void qn_activity_main_fling(qn_activity* activity, wmt_view* view, const wmt_event* event,
                            const wmt_fling_params* fling);
