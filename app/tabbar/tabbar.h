// The module tab bar of the main activity.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_module_label_create(qn_activity* activity, const char* name);
struct wmt_rect;
// Moves the module tab bar with the library screens (wmt_view_set_geometry flags).
void qn_module_label_move(qn_activity* activity, const wmt_rect* rect, uint32_t flags);
// Stores the module code shown as current by the module tab bar of that view group.
void qn_module_label_set_module(qn_activity* activity, const char* view_group, int32_t module);
