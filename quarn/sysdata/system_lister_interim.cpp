// INTERIM: the least the start-up needs of the system state thread (its parameter block); the
// thread's own work replaces this file.
#include "quarn/host/host.h"
#include "quarn/sysdata/system_lister.h"

void system_lister_start(void) {
    system_lister_state_create();
    qn_log_debug("system_lister", "interim system_lister_start\n");
}

void system_lister_stop(void) {
    system_lister_state_destroy();
    qn_log_debug("system_lister", "interim system_lister_stop\n");
}
