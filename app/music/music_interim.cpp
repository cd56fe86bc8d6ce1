// INTERIM: the least the start-up and the main activity need of playback. Every call is logged
// under the tag "interim" (tests read the order from the log); the resume answers come from
// music_interim_set_resume. The playback work replaces this file.
#include <cstring>
#include <string>

#include "app/music/music.h"
#include "app/music/music_interim.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

int32_t g_resume_index = -1;
std::u16string g_resume_key;

struct player_answers {
    int32_t state = 2;
    int32_t open = 0;
    int32_t position = 0;
    int32_t begin = 0;
    int32_t end = 0;
};
player_answers g_player;

void note(const char* what) { qn_log_debug("interim", "%s\n", what); }

}  // namespace

void music_interim_set_resume(int32_t index, const char16_t* key) {
    g_resume_index = index;
    g_resume_key = key ? key : u"";
}

void qn_app_cmn_init(void) { note("qn_app_cmn_init"); }
void qn_app_cmn_done(void) { note("qn_app_cmn_done"); }
void qn_music_player_init(void) { note("qn_music_player_init"); }
void qn_music_player_done(void) { note("qn_music_player_done"); }
void qn_music_player_save_breakpoint(void) { note("qn_music_player_save_breakpoint"); }

int32_t qn_music_player_load_list_file(void) {
    note("qn_music_player_load_list_file");
    return g_resume_index;
}

int32_t qn_play_list_item(int32_t index, int32_t start_ms, int32_t mode) {
    qn_log_debug("interim", "qn_play_list_item %d %d 0x%x\n", index, start_ms, mode);
    return index < 0 ? -1 : 0;
}

void music_interim_set_player(int32_t state, int32_t open, int32_t position_ms, int32_t begin_ms,
                              int32_t end_ms) {
    g_player = {state, open, position_ms, begin_ms, end_ms};
}

int32_t qn_music_player_get_param(int32_t number, void* out, void*) {
    if (out && (number == 5 || number == 13 || number == 14)) {
        *static_cast<int32_t*>(out) =
            number == 5 ? g_player.position : number == 13 ? g_player.begin : g_player.end;
    }
    if (number == 21 && out) {
        const size_t n = std::min<size_t>(g_resume_key.size(), 259);
        std::memcpy(out, g_resume_key.data(), n * sizeof(char16_t));
        static_cast<char16_t*>(out)[n] = 0;
    }
    return 0;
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
void qn_orlolink_cover_init(void) { note("qn_orlolink_cover_init"); }
void qn_orlolink_cover_free(int32_t) { note("qn_orlolink_cover_free"); }

int32_t qn_music_player_get_state(void) { return g_player.state; }
int32_t qn_music_player_is_open(void) { return g_player.open; }

void qn_music_player_post(int32_t code, intptr_t value) {
    qn_log_debug("interim", "qn_music_player_post %d 0x%lx\n", code, long(value));
}

void qn_music_player_seek(int32_t position_ms) {
    qn_log_debug("interim", "qn_music_player_seek %d\n", position_ms);
    g_player.position = position_ms;
}

void qn_music_player_pause(int32_t) { note("qn_music_player_pause"); }
void qn_music_player_resume(void) { note("qn_music_player_resume"); }

void qn_playing_plane_update_progress(void*, int32_t position_ms) {
    qn_log_debug("interim", "qn_playing_plane_update_progress %d\n", position_ms);
}

void qn_playing_plane_release_seek(void*) { note("qn_playing_plane_release_seek"); }

// The notice shows on outputs whose volume the DAC fixes (3, 4 and 5) while the setting locks it.
int32_t qn_app_check_locked_volume(qn_activity* activity) {
    const int32_t output = qn_key_services_get().output_device();
    if (sys_data_get(SYS_DATA_LOCKED_DIGITAL_VOLUME) == 0 || output < 3 || output > 5) return 0;
    char16_t text[128] = {};
    qn_get_text_from_ini("exception.ini", "locked_digital_vol", text, 128);
    qn_touch_dialog_show_text("notice", activity, text, 2000, nullptr);
    return 1;
}
