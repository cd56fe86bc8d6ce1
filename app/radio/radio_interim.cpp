// INTERIM: the least the start-up and the main activity need of radio; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/radio/radio.h"
#include "quarn/host/host.h"


int32_t qn_radio_create_table(const char* path) {
    qn_log_debug("interim", "qn_radio_create_table %s\n", path);
    return 0;
}

// The screens themselves come with their own work: the calls only leave their trace.
void* qn_fm_radio_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_fm_radio_create %s\n", name);
    return nullptr;
}

void* qn_step_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_step_create %s\n", name);
    return nullptr;
}

int32_t qn_radio_update_request(void) {
    qn_log_debug("interim", "qn_radio_update_request\n");
    return 0;
}

// No station database yet: no station is found.
int32_t qn_radio_get_station_at(const char*, int32_t, qn_radio_station*) { return -1; }
int32_t qn_radio_get_station(const char*, int32_t, int32_t, qn_radio_station*) { return -1; }
