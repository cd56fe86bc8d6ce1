// INTERIM: the network settings page, whose own work comes later; each call is logged under the tag
// "interim" (tests read the order from the log).
#include "app/settings/settings.h"
#include "quarn/host/host.h"

void qn_net_settings_refresh_item(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_net_settings_refresh_item %s\n", name);
}
