// INTERIM: the least the start-up and the main activity need of the module tab bar; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/tabbar/tabbar.h"
#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_module_label_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_module_label_create %s\n", name);
    return &g_object;
}

void qn_module_label_move(qn_activity*, const wmt_rect* rect, uint32_t flags) {
    qn_log_debug("interim", "qn_module_label_move %d 0x%x\n", rect ? rect->x : 0, flags);
}

void qn_module_label_set_module(qn_activity*, const char* view_group, int32_t module) {
    qn_log_debug("interim", "qn_module_label_set_module %s %d\n", view_group, int(module));
}
