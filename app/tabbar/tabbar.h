// The module tab bar of the main activity.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_module_label_create(qn_activity* activity, const char* name);
