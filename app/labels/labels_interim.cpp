// INTERIM: the least the start-up and the main activity need of the label bars; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/labels/labels.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void qn_label_set_module_of_list(const char* list) {
    qn_log_debug("interim", "qn_label_set_module_of_list %s\n", list);
}

void qn_label_select_list(const char* list) {
    qn_log_debug("interim", "qn_label_select_list %s\n", list);
}

void* qn_label_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_label_create %s\n", name);
    return &g_object;
}
