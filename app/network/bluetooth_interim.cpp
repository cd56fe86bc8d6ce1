// INTERIM: the Bluetooth list, the device-file reader and the Bluetooth-input screen; each call is
// logged under the tag "interim". The Bluetooth work replaces this file.
#include "app/network/network.h"
#include "quarn/host/host.h"

void* qn_bt_listview_create(qn_activity*) {
    qn_log_debug("interim", "qn_bt_listview_create\n");
    return nullptr;
}

void qn_bt_listview_refresh(qn_activity*) {
    qn_log_debug("interim", "qn_bt_listview_refresh\n");
}

// Without the device-file reader the list stays empty.
void bluetooth_parse_devices(const char* path, qn_list*) {
    qn_log_debug("interim", "bluetooth_parse_devices %s\n", path);
}

// The Bluetooth-input screen.
void* qn_bt_input_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_bt_input_create %s\n", name);
    return nullptr;
}

void qn_bt_input_destroy(void*) { qn_log_debug("interim", "qn_bt_input_destroy\n"); }
