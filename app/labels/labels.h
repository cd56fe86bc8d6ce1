// The label bars: the tabs of the lists of one module, and the label group table that ties each
// tab to its list view, layout views and list key, with the selected group and, per group, the
// selected tab (each group reopens on the tab last chosen in it). GUI thread only.
#pragma once

#include <cstdint>

struct qn_activity;
struct wmt_rect;

enum : int32_t {
    QN_LABEL_GROUPS = 6,
    QN_LABEL_TABS = 8,
    QN_LABEL_NAME_BYTES = 64,  // every name buffer below
};

// 1 when some group holds the list view name; changes no selection.
int32_t qn_label_is_tab_list(qn_activity* activity, const char* list);
// The selected group's selected list; the buffer stays as it was when no group is selected.
void qn_label_current_list(qn_activity* activity, char* out);
// The list of the tab with that view-group name.
void qn_label_list_of_tab(qn_activity* activity, const char* group_view, char* out);
// At most `length` units of the list's data key (terminated when there is room).
void qn_label_list_key(qn_activity* activity, const char* list, char16_t* out, int32_t length);
// The tab text-view name of the list.
void qn_label_tab_text_name(qn_activity* activity, const char* list, char* out);
int32_t qn_label_group_count(void);
void qn_label_group_view_name(int32_t index, char* out);
// The label bar name of group 0 to 5, or null.
const char* qn_label_group_bar_name(int32_t index);
// Selects the group of that label bar, on its last chosen tab; an unknown name selects none.
void qn_label_select(qn_activity* activity, const char* bar);
// Selects the group holding the list, on the list's tab; an unknown list selects none.
void qn_label_select_list(qn_activity* activity, const char* list);
// Tells the module tab bar the module of the group holding the list; selects nothing.
void qn_label_set_module_of_list(qn_activity* activity, const char* list);
// Group 0 selected and every group on its first tab, as at start.
void qn_label_reset_groups(void);

void* qn_label_create(qn_activity* activity, const char* name);
// Moves the shown label bar with the library screens (wmt_view_set_geometry flags).
void qn_label_move(qn_activity* activity, const wmt_rect* rect, uint32_t flags);
