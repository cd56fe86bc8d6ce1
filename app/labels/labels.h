// The label bars: the tabs of the lists of one module.
#pragma once

#include <cstdint>

struct qn_activity;

void qn_label_set_module_of_list(const char* list);
void qn_label_select_list(const char* list);
void* qn_label_create(qn_activity* activity, const char* name);
