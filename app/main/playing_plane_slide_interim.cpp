// INTERIM: the horizontal sliding of the main activity's screens; bringing the now-playing
// plane into view is only logged. The list-view registry and sliding replace this file.
#include "app/main/main_activity.h"

void qn_activity_main_show_playing_plane(qn_activity_main*) {
    qn_log_debug("interim", "qn_activity_main_show_playing_plane\n");
}
