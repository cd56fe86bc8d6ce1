// INTERIM: the least the start-up and the main activity need of the Wi-Fi list; each call is logged
// under the tag "interim" (tests read the order from the log). Its own work replaces this file.
#include "app/network/network.h"
#include "quarn/host/host.h"

void qn_wifi_listview_refresh(qn_activity*) {
    qn_log_debug("interim", "qn_wifi_listview_refresh\n");
}
