// The recorder: its screen "vg_record_orlo", opened over the current screen.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_record_create(qn_activity* activity, const char* name);
