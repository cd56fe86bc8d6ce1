// INTERIM: the start and stop of the system message thread as the start-up calls them; the
// stop releases the connected Bluetooth device list as the thread's own stop does. The system
// message thread replaces this file.
#include "quarn/guiservices/bluetooth_list.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/host/host.h"

void qn_message_thread_init(void) {
    bluetooth_list_init();
    qn_log_debug("interim", "qn_message_thread_init\n");
}

void qn_message_thread_done(void) {
    bluetooth_list_deinit();
    qn_log_debug("interim", "qn_message_thread_done\n");
}
