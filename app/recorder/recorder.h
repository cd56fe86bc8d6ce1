// The recorder: its screen "vg_record_orlo", opened over the current screen.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_record_create(qn_activity* activity, const char* name);
// The recordings list "vg_listview_record_operation" on a wide folder pattern.
void* qn_record_operation_listview_create(qn_activity* activity, const char16_t* pattern);
