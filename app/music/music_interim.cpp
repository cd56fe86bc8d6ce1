// INTERIM: the least the start-up and the main activity need of playback. Every call is logged
// under the tag "interim" (tests read the order from the log); the resume answers come from
// music_interim_set_resume. The playback work replaces this file.
#include <cstring>
#include <string>

#include "app/music/music.h"
#include "app/music/music_interim.h"
#include "quarn/activity/activity.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

int32_t g_resume_index = -1;
std::u16string g_resume_key;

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

int32_t qn_music_player_get_param(int32_t number, void* out, void*) {
    if (number == 21 && out) {
        const size_t n = std::min<size_t>(g_resume_key.size(), 259);
        std::memcpy(out, g_resume_key.data(), n * sizeof(char16_t));
        static_cast<char16_t*>(out)[n] = 0;
    }
    return 0;
}

int32_t qn_lyric_view_register(void) { note("qn_lyric_view_register"); return 0; }
int32_t qn_lyric_view_unregister(void) { note("qn_lyric_view_unregister"); return 0; }
void qn_orlolink_cover_init(void) { note("qn_orlolink_cover_init"); }
void qn_orlolink_cover_free(int32_t) { note("qn_orlolink_cover_free"); }
