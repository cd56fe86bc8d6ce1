// INTERIM: the least the start-up and the main activity need of the DLNA renderer bridge and the AirPlay receiver; each call is logged
// under the tag "interim" (tests read the order from the log). Its own work replaces this file.
#include "app/network/network.h"
#include "quarn/host/host.h"

void qn_dlna_init(void) {
    qn_log_debug("interim", "qn_dlna_init\n");
}

void qn_dlna_done(void) {
    qn_log_debug("interim", "qn_dlna_done\n");
}

void qn_airplay_init(void) {
    qn_log_debug("interim", "qn_airplay_init\n");
}

// No DLNA track is ever current here.
const qn_dlna_track* qn_dlna_get_track(int32_t) { return nullptr; }
int32_t qn_dlna_get_cover_event(void) { return 0; }

// The AirPlay screen and the DLNA play request.
void* qn_airplay_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_airplay_create %s\n", name);
    return nullptr;
}

void deal_dlna_play(void) { qn_log_debug("interim", "deal_dlna_play\n"); }

// The renderer is not built yet: nothing to tell.
void dmr_notify_set_duration(int32_t) {}
void dmr_notify_set_position(int32_t, int32_t) {}
void dmr_notify_play(void) {}
