// INTERIM: the least the start-up and the main activity need of the launcher; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/launcher/launcher.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_launcher_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_launcher_create %s\n", name);
    return &g_object;
}

void* qn_launcher_index_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_launcher_index_create %s\n", name);
    return &g_object;
}
