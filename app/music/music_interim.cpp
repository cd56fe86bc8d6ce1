// INTERIM: the least the start-up and the main activity need of the list item player, the
// now-playing plane and the lyric view class. Every call is logged under the tag "interim"
// (tests read the order from the log). Their own work replaces this file.
#include <cstring>
#include <string>

#include "app/music/music.h"
#include "quarn/activity/activity.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

void note(const char* what) { qn_log_debug("interim", "%s\n", what); }

}  // namespace

int32_t qn_play_list_item(int32_t index, int32_t start_ms, int32_t mode) {
    qn_log_debug("interim", "qn_play_list_item %d %d 0x%x\n", index, start_ms, mode);
    return index < 0 ? -1 : 0;
}

// The plane is its empty page: the layout file of its name, opened as a theme view.
void* qn_playing_plane_view_create(qn_activity* activity, const char* name) {
    qn_log_debug("interim", "qn_playing_plane_view_create %s\n", name);
    const std::string file = std::string(name) + ".view";
    return activity && activity->layout ? qn_theme_open_view(activity, file.c_str(), nullptr, 0) : nullptr;
}

wmt_view* qn_playing_plane_get_view(void* plane) {
    return plane ? static_cast<qn_theme_view*>(plane)->view : nullptr;
}
int32_t qn_lyric_view_register(void) { note("qn_lyric_view_register"); return 0; }
int32_t qn_lyric_view_unregister(void) { note("qn_lyric_view_unregister"); return 0; }
