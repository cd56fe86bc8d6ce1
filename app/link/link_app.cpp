// Start and stop of the link's application half, and the player side of its signals: the hooks
// the lower half reads the player through, the track-change triple, the list key of the
// playing list.
#include <cstring>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/music.h"
#include "musicdb/media_record.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "bluetooth_orlo";

qn_list* g_records = nullptr;  // the rows the last list request loaded

// The player's record with its list key; a net radio's record has no path to name.
void player_record(qn_media_record* record, char16_t* key) {
    std::memset(record, 0, sizeof *record);
    key[0] = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, record, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    if (std::u16string_view(key).starts_with(u"net_radio")) record->path[0] = 0;
}

void send_track_change() {
    qn_media_record record;
    char16_t key[BLUETOOTH_ORLO_TEXT_UNITS];
    player_record(&record, key);
    bluetooth_orlo_list_key_of(key, key);
    char* name = bluetooth_orlo_utf8_copy(key);
    orlolink_notify_playlist_name(name ? name : "");
    qn_free(name);

    char* uuid = bluetooth_orlo_make_track_uuid(record.path, record.cue_id, record.name);
    orlolink_notify_play_index(uuid ? uuid : "");
    qn_free(uuid);

    qn_track_info info;
    qn_music_player_copy_song_info(&info);
    qn_track_info_to_record(&record, &info);
    orlolink_track_record* track = bluetooth_orlo_make_track_record(&info, &record);
    if (track) orlolink_notify_meta_info(track);
    bluetooth_orlo_free_track_record(track);
}

int32_t record_begin_ms() {
    int32_t begin = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_BEGIN, &begin, nullptr);
    return begin;
}

const bluetooth_orlo_hooks kHooks = {
    .player_state = qn_music_player_get_state_nolock,
    .record_begin_ms = record_begin_ms,
    .send_track_change = send_track_change,
    .sleep_ms = nullptr,
    .link_setting = nullptr,
    .send_cover = nullptr,
    .disconnected = bluetooth_orlo_transfer_abort,
};

}  // namespace

char* bluetooth_orlo_utf8_copy(const char16_t* text) {
    const char16_t* t = text ? text : u"";
    const int32_t n = qn_utf16_to_utf8(t, nullptr, 0);
    auto* out = static_cast<char*>(qn_malloc(size_t(n) + 1));
    if (!out) return nullptr;
    std::memset(out, 0, size_t(n) + 1);
    qn_utf16_to_utf8(t, out, n);
    return out;
}

qn_list* bluetooth_orlo_records() { return g_records; }

int32_t bluetooth_orlo_list_key(char16_t* out) {
    char16_t key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    return bluetooth_orlo_list_key_of(key, out);
}

int32_t bluetooth_orlo_init(void) {
    qn_log_error(kTag, "%s\n", "bluetooth_orlo_init");
    if (bluetooth_orlo_context_create() != 0) {
        qn_log_error(kTag, "bluetooth_orlo_init fail\n");
        return -1;
    }
    // The engine first, its Wi-Fi server last: a controller that connects the moment it listens
    // meets the setting's gate and the services, not an engine without them.
    orlolink_init(0);
    g_records = qn_list_create(8, int32_t(sizeof(qn_media_record)), 8);
    if (!g_records) {
        qn_log_error(kTag, "bluetooth_list_init fail\n");
        orlolink_wifi_init();  // the engine runs all the same, and refuses every session
        return -1;
    }
    bluetooth_orlo_set_hooks(&kHooks);
    orlolink_set_device_info_ops(bluetooth_orlo_device_info_ops());
    orlolink_set_media_list_ops(bluetooth_orlo_media_list_ops());
    orlolink_set_media_info_ops(bluetooth_orlo_media_info_ops());
    orlolink_set_media_ctrl_ops(bluetooth_orlo_media_ctrl_ops());
    orlolink_set_connect_callbacks(bluetooth_orlo_connect_callbacks());
    orlolink_set_scan_ctrl_ops(bluetooth_orlo_scan_ctrl_ops());
    orlolink_wifi_init();
    return 0;
}

void bluetooth_orlo_deinit(void) {
    qn_log_debug(kTag, "%s\n", "bluetooth_orlo_deinit");
    // No callback may run on what is released below.
    orlolink_deinit();
    orlolink_clear_connect_callbacks();
    bluetooth_orlo_set_hooks(nullptr);
    bluetooth_orlo_release_rows();
    bluetooth_orlo_transfer_abort();
    if (g_records) qn_list_destroy(g_records);
    g_records = nullptr;
    bluetooth_orlo_context_release();
}
