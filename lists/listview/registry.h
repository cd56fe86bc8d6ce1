// The registry of the list views an activity shows: list code, message handlers and screens
// find a list view by name or data key and reach the topmost one (the current list view). The
// registry never owns its list views. The activity that keeps it fills the hooks at start-up;
// without hooks every look-up finds nothing.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_listview;

// One registered list view; the head of the circular list lives in the activity record.
struct qn_listview_entry {
    qn_listview_entry* next;
    qn_listview_entry* prev;
    qn_listview* listview;
};

struct qn_listview_registry_hooks {
    // The head {next, prev} of the activity's circular list, or null when it keeps none.
    qn_listview_entry* (*head)(qn_activity* activity);
    // The activity's registry lock: not recursive; every operation holds it for its whole walk.
    int32_t (*lock)(qn_activity* activity);
    int32_t (*unlock)(qn_activity* activity);
};

void qn_listview_registry_set_hooks(const qn_listview_registry_hooks* hooks);

// Appends a list view (a null one is ignored). 0.
int32_t qn_activity_add_listview(qn_activity* activity, qn_listview* listview);
// Unlinks and frees the first entry of that name: 0, or -1 without a name.
int32_t qn_activity_remove_listview(qn_activity* activity, const char* name);
// Unlinks the entry of that very list view (names may repeat): 0, or -1 for null.
int32_t qn_activity_remove_listview_entry(qn_activity* activity, qn_listview* listview);
// 1 when a registered list view has that name, 0 when none does, -1 without a name.
int32_t qn_activity_has_listview(qn_activity* activity, const char* name);
// out = the first registered list view of that name, or null: 0, or -1 without a name.
int32_t qn_activity_find_listview(qn_activity* activity, const char* name, qn_listview** out);
// The list view a request was made for while it is registered (two lists may share a name),
// else the first registered one of the name, or null.
qn_listview* qn_activity_find_request_listview(qn_activity* activity, const char* name, qn_listview* wanted);
// out = the first registered list view with that data key, or null: 0, or -1 without a key.
int32_t qn_activity_find_listview_by_key(qn_activity* activity, const char16_t* key,
                                         qn_listview** out);
// out = the list view whose scene view has the highest z-order (the newest registered among
// equals, which shows over the others), or null when none is registered. 0.
int32_t qn_activity_top_listview(qn_activity* activity, qn_listview** out);
int32_t qn_activity_current_listview(qn_activity* activity, qn_listview** out);
// Calls fn for every list view in registration order under the lock; fn must not call another
// registry operation. 0.
int32_t qn_activity_foreach_listview(qn_activity* activity,
                                     void (*fn)(qn_listview* listview, void* user), void* user);
