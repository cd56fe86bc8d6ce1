// INTERIM: the now-playing plane's progress and refresh requests and the playlist name-conflict
// dialog, the least the keys and the GUI messages need until their screens are built. Every
// call is logged under the tag "interim" (tests read the order from the log).
#include "app/music/music.h"
#include "quarn/host/host.h"

namespace {

void note(const char* what) { qn_log_debug("interim", "%s\n", what); }

}  // namespace

void qn_playing_plane_update_progress(void*, int32_t position_ms) {
    qn_log_debug("interim", "qn_playing_plane_update_progress %d\n", position_ms);
}
void qn_playing_plane_release_seek(void*) { note("qn_playing_plane_release_seek"); }

void qn_playing_plane_post(void*, int32_t code, intptr_t) {
    qn_log_debug("interim", "qn_playing_plane_post %d\n", code);
}
qn_touch_dialog* qn_repeat_name_op_dialog_show(void*, qn_activity*) {
    note("qn_repeat_name_op_dialog_show");
    return nullptr;
}
