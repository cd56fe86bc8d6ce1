// INTERIM: the least the main activity needs of the pull-up menu; the call is logged under the
// tag "interim" (tests read the order from the log). Its own work replaces this file.
#include "app/pull_menu/pull_menu.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creator answers: an address that is never read
}  // namespace

void* qn_pull_up_menu_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_pull_up_menu_create %s\n", name);
    return &g_object;
}
