// INTERIM: the least the start-up and the main activity need of the module tab bar; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/tabbar/tabbar.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_module_label_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_module_label_create %s\n", name);
    return &g_object;
}
