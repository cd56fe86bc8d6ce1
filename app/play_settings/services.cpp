// The play settings' reach into the device services and the player, replaceable for tests, and
// the helpers the list and the dialogs share.
#include <cstdio>

#include "app/music/music.h"
#include "app/play_settings/play_settings_private.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"

namespace {

// The record is zeroed first, so the flag reads 0 if the player's copy leaves it unfilled.
int32_t track_is_mqa() {
    qn_track_info info{};
    qn_music_player_copy_song_info(&info);
    return info.mqa_flag;
}

const qn_play_settings_services kBuiltIn = {
    .output_device = system_if_get_output_device,
    .track_is_mqa = track_is_mqa,
    .set_balance = system_if_set_balance,
    .set_volume = system_if_set_volume,
    .set_volume_mode = system_if_set_volume_mode,
    .player_post = qn_music_player_post,
    .topbar_update = qn_topbar_update,
};
// Replaced only at start-up or by a test before the screen opens.
qn_play_settings_services g_services = kBuiltIn;

// A null entry falls back to the built-in, not to what the slot holds now. Replacing one entry in
// a first call and another in a second therefore leaves only the second replaced.
template <typename T>
void take(T* slot, T given, T built_in) {
    *slot = given ? given : built_in;
}

}  // namespace

void qn_play_settings_set_services(const qn_play_settings_services* s) {
    if (!s) {
        g_services = kBuiltIn;
        return;
    }
    take(&g_services.output_device, s->output_device, kBuiltIn.output_device);
    take(&g_services.track_is_mqa, s->track_is_mqa, kBuiltIn.track_is_mqa);
    take(&g_services.set_balance, s->set_balance, kBuiltIn.set_balance);
    take(&g_services.set_volume, s->set_volume, kBuiltIn.set_volume);
    take(&g_services.set_volume_mode, s->set_volume_mode, kBuiltIn.set_volume_mode);
    take(&g_services.player_post, s->player_post, kBuiltIn.player_post);
    take(&g_services.topbar_update, s->topbar_update, kBuiltIn.topbar_update);
}

namespace qn_play_set {

// Hands out the live table by reference, so a later replacement shows at the next call through it.
const qn_play_settings_services& svc() { return g_services; }

int32_t get(uint32_t item) { return int32_t(sys_data_get(item)); }

void text(const char* file, const char* key, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    // A failed lookup may have left something in the buffer, so it is emptied again.
    if (qn_get_text_from_ini(file, key, out, chars) != 0) out[0] = 0;
}

// The format must take exactly one int. The result is cut to 31 characters, ample for the short
// labels used here. Unlike text(), nothing here checks the output buffer, so callers pass a real
// one.
void number(const char* format, int32_t value, char16_t* out, int32_t chars) {
    char digits[32];
    std::snprintf(digits, sizeof digits, format, value);
    qn_utf8_to_utf16(digits, out, chars);
}

}  // namespace qn_play_set
