// The pull-up and pull-down menus.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_pull_up_menu_create(qn_activity* activity, const char* name);
void* qn_pull_down_menu_create(qn_activity* activity, const char* name);
