// INTERIM: the least the start-up and the main activity need of the status bar; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/topbar/topbar.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_topbar_attach(qn_activity*, const char* name, wmt_view*) {
    qn_log_debug("interim", "qn_topbar_attach %s\n", name);
    return &g_object;
}

void qn_topbar_update(void) {
    qn_log_debug("interim", "qn_topbar_update\n");
}
