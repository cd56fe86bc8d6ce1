// INTERIM: the least the start-up and the main activity need of the device link; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/link/link.h"
#include "quarn/host/host.h"


void bluetooth_orlo_init(void) {
    qn_log_debug("interim", "bluetooth_orlo_init\n");
}

void bluetooth_orlo_deinit(void) {
    qn_log_debug("interim", "bluetooth_orlo_deinit\n");
}

void bluetooth_orlo_close_wait(void) {
    qn_log_debug("interim", "bluetooth_orlo_close_wait\n");
}
