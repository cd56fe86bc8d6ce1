// INTERIM: the user agreement and firmware check, whose own work comes later; each call is logged under the tag
// "interim" (tests read the order from the log).
#include "app/settings/settings.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creator answers: an address that is never read
}  // namespace

void* qn_eula_op_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_eula_op_create %s\n", name);
    return &g_object;
}

void* qn_check_upgrade_dialog_show(void*, qn_activity*, int32_t mode) {
    qn_log_debug("interim", "qn_check_upgrade_dialog_show %d\n", mode);
    return nullptr;
}
