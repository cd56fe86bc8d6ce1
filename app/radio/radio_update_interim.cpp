// INTERIM: the station-list update; the call is logged under the tag "interim". The update itself
// replaces this file.
#include "app/radio/radio.h"
#include "quarn/host/host.h"

int32_t qn_radio_update_request(void) {
    qn_log_debug("interim", "qn_radio_update_request\n");
    return 0;
}
