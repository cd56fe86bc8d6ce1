// The launcher pages and their index dots.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_launcher_create(qn_activity* activity, const char* name);
void* qn_launcher_index_create(qn_activity* activity, const char* name);
