// INTERIM: the least the start-up and the main activity need of the label bar screens; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/labels/labels.h"
#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_label_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_label_create %s\n", name);
    return &g_object;
}

void qn_label_move(qn_activity*, const wmt_rect* rect, uint32_t flags) {
    qn_log_debug("interim", "qn_label_move %d 0x%x\n", rect ? rect->x : 0, flags);
}
