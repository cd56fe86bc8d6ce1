// Activities and the system's main thread. For now this module holds the least of it: the
// system main thread runs the host loop on the GUI thread until power-off.
#pragma once

#include <cstdint>

// Runs on the program's main thread, which stays the GUI thread: start-up, the loop until
// power-off, shutdown.
void system_main_thread(void);
int32_t qn_system_nop(int32_t a, int32_t b);

// The running activity; null before the first activity starts. Until the activity manager
// exists no activity ever runs, so the answer stays null.
struct qn_activity;
qn_activity* qn_activity_mng_current(void);

// The activity record as the view toolkit sees it, and the walks over the view trees.
#include "quarn/activity/activity_record.h"
#include "quarn/activity/view_walks.h"
