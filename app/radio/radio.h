// Radio: the station database.
#pragma once

#include <cstdint>


int32_t qn_radio_create_table(const char* path);
// Asks for a refresh of the station database; answers 0.
int32_t qn_radio_update_request(void);

struct qn_activity;
// The FM radio screen and the step counter, opened over the current screen.
void* qn_fm_radio_create(qn_activity* activity, const char* name);
void* qn_step_create(qn_activity* activity, const char* name);
