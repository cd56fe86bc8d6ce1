// INTERIM: the least the start-up and the main activity need of the step counter; each call is logged
// under the tag "interim" (tests read the order from the log). Its own work replaces this file.
#include "app/radio/radio.h"
#include "quarn/host/host.h"

void* qn_step_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_step_create %s\n", name);
    return nullptr;
}
