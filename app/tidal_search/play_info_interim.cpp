// INTERIM: the streaming track information list is not built yet; the call is logged under the
// tag "interim" and opens nothing. Its own work replaces this file.
#include "app/tidal_search/tidal_search.h"
#include "quarn/host/host.h"

void qn_tidal_play_info_open(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_tidal_play_info_open %s\n", name ? name : "");
}
