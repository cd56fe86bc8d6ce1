// INTERIM: the power-save and sleep countdown dialogs; each call is logged under the tag
// "interim".
#include "app/settings/settings.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_power_save_shutdown_timer_dialog_show(void*, qn_activity*) {
    qn_log_debug("interim", "qn_power_save_shutdown_timer_dialog_show\n");
    return &g_object;
}

void* qn_sleep_shutdown_timer_dialog_show(void*, qn_activity*) {
    qn_log_debug("interim", "qn_sleep_shutdown_timer_dialog_show\n");
    return &g_object;
}
