// INTERIM: the least the start-up and the main activity need of radio; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/radio/radio.h"
#include "quarn/host/host.h"


int32_t qn_radio_create_table(const char* path) {
    qn_log_debug("interim", "qn_radio_create_table %s\n", path);
    return 0;
}
