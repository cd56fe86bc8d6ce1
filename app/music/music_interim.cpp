// INTERIM: the least the start-up and the main activity need of the list item player and the
// player commands of the keys. Every call is logged under the tag "interim" (tests read the
// order from the log). Their own work replaces this file.
#include <cstring>
#include <string>

#include "app/music/music.h"
#include "quarn/dialog/dialog.h"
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

// The player's commands the hardware keys send, until the player thread takes them. Post codes:
// 1 previous, 2 next (with the open mode 0x10002, a user's step), 5 play/pause toggle, 6 pause.
void qn_music_player_post(int32_t code, intptr_t value) {
    qn_log_debug("interim", "qn_music_player_post %d 0x%lx\n", code, long(value));
}
void qn_music_player_seek(int32_t position_ms) {
    qn_log_debug("interim", "qn_music_player_seek %d\n", position_ms);
}
void qn_music_player_pause(int32_t) { note("qn_music_player_pause"); }
void qn_music_player_resume(void) { note("qn_music_player_resume"); }

void qn_playing_plane_update_progress(void*, int32_t position_ms) {
    qn_log_debug("interim", "qn_playing_plane_update_progress %d\n", position_ms);
}
void qn_playing_plane_release_seek(void*) { note("qn_playing_plane_release_seek"); }

void qn_playing_plane_post(void*, int32_t code, intptr_t) {
    qn_log_debug("interim", "qn_playing_plane_post %d\n", code);
}
void qn_music_player_stop_and_clear(void) { note("qn_music_player_stop_and_clear"); }
// The notice without the song's name, shown for two seconds.
qn_touch_dialog* qn_song_nosupport_dialog_show(void*, qn_activity* activity) {
    note("qn_song_nosupport_dialog_show");
    return qn_touch_dialog_show("song_nosupport", activity, 2000, nullptr);
}
qn_touch_dialog* qn_repeat_name_op_dialog_show(void*, qn_activity*) {
    note("qn_repeat_name_op_dialog_show");
    return nullptr;
}
