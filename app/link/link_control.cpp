// Playback from a controller: play, pause and stop, the play mode, the volume, previous and next,
// seeking, playing a track of a list or of a playlist file in a folder, and the cover size. Each
// request becomes the player calls and settings the player's own screens use, so the outcome
// reaches the controller through the player's signals. The same request table carries the list
// editing (link_edit.cpp) and the files a controller stores (link_transfer.cpp).
#include <algorithm>
#include <cstring>
#include <string>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/covers.h"
#include "app/music/music.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"

namespace {

constexpr const char* kTag = "bluetooth_orlo";

int32_t set_play_state(uint8_t state) {
    const int32_t now = qn_music_player_get_state_nolock();
    if (state == 1) {
        if (now == 1) qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
    } else if (state == 2) {
        // After a song failed the pause keeps the player stopped on it instead of stepping on.
        if (now == 0 || qn_music_player_failure_pending())
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
    } else {
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_CLOSE, 0);
    }
    return 0;
}

int32_t set_play_mode(uint8_t mode) {
    // The controller's 1 order, 2 loop, 3 single, 4 random as the player's modes.
    const int32_t player = mode == 2   ? QN_PLAYER_MODE_LOOP
                           : mode == 3 ? QN_PLAYER_MODE_SINGLE_LOOP
                           : mode == 4 ? QN_PLAYER_MODE_RANDOM
                                       : QN_PLAYER_MODE_ORDER;
    sys_data_set(SYS_DATA_PLAY_MODE, player);
    qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, player, 0);
    return 0;
}

// The output follows only a volume the settings store accepted, so a controller cannot pass
// the user's ceiling.
int32_t set_volume(uint8_t volume) {
    if (volume > sys_data_get(SYS_DATA_MAX_VOLUME)) return 0;
    sys_data_set(SYS_DATA_VOLUME, volume);
    if (sys_data_get(SYS_DATA_VOLUME) == volume) system_if_set_volume(volume, volume);
    return 0;
}

// The row at a raw position of a database list is the one the track id names.
bool row_at_matches(const char16_t* key, int32_t position, const char* track_id) {
    if (position < 0) return false;
    qn_list* row = qn_list_create_default(1, int32_t(sizeof(qn_media_record)));
    if (!row) return false;
    qn_select_music_db(row, position, 1, 0, key);
    const auto* r = static_cast<const qn_media_record*>(qn_list_get(row, 0));
    const bool same = r && bluetooth_orlo_row_matches(*r, track_id);
    qn_list_destroy(row);
    return same;
}

void set_offsets(int32_t code, const char16_t* db_key) {
    int32_t folders = 0;
    int32_t playlists = 0;
    bluetooth_orlo_list_offsets(code, db_key, &folders, &playlists);
    qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, folders, playlists);
}

// Plays the row a track id names in a list: false, with the player untouched, when the list
// holds no such row.
bool play_list_track(const char16_t* key, const char* track_id) {
    int32_t code = 0;
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    bluetooth_orlo_list_count(key, &code, db_key);
    if (code == BLUETOOTH_ORLO_LIST_NONE) return false;
    const int32_t position = bluetooth_orlo_track_position(code, db_key, track_id);
    // A search over all songs plays within "all"; the history is shown newest first.
    const char16_t* played = code == 18 ? u"all" : code == 15 ? u"history" : db_key;
    const int32_t raw =
        code == 15 ? qn_get_table_record_count(u"history") - position - 1 : position;
    if (!row_at_matches(played, raw, track_id)) return false;
    set_offsets(code, db_key);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(played), 0);
    qn_play_list_item(position, -1, QN_OPEN_USER);
    return true;
}

int32_t play_uuid(const char* key, const char* track_id) {
    const char* id = track_id ? track_id : "";
    if (system_if_get_netdisk_status() != 0 || std::strstr(id, "<cue_id>-4")) {
        orlolink_notify_error_code(1);
        return 1;
    }
    std::u16string k;
    if (!bluetooth_orlo_utf16_of(key, &k)) return 1;
    if (!play_list_track(k.c_str(), id)) {
        qn_log_error(kTag, "play_uuid: no row for %s\n", id);
        orlolink_notify_error_code(1);
    }
    return 1;
}

int32_t play_track_uuid(const char* folder_key, const char* list_id, const char* song_id) {
    std::u16string k;
    if (!bluetooth_orlo_utf16_of(bluetooth_orlo_playlist_file_key(folder_key, list_id).c_str(), &k))
        return 0;
    int32_t code = 0;
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    bluetooth_orlo_load_list_page(&code, k.c_str(), -1, -1, song_id, db_key);
    if (qn_list_get_count(bluetooth_orlo_records()) == 0) return 0;
    const auto* row = static_cast<const qn_media_record*>(qn_list_get(bluetooth_orlo_records(), 0));
    if (code != BLUETOOTH_ORLO_LIST_PLAYLIST || !bluetooth_orlo_row_matches(*row, song_id)) {
        qn_log_error(kTag, "play_track_uuid: no row for %s\n", song_id ? song_id : "");
        orlolink_notify_error_code(1);
        return 1;
    }
    const int32_t position = bluetooth_orlo_track_position(code, db_key, song_id);
    qn_music_player_close();
    qn_media_record list{};
    bluetooth_orlo_parse_track_uuid(list_id ? list_id : "", list.path, list.name, &list.cue_id);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(list.path), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, 0, 0);
    qn_play_list_item(position, -1, QN_OPEN_USER);
    return 0;
}

int32_t set_progress(uint32_t position) {
    int32_t begin = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_BEGIN, &begin, nullptr);
    qn_music_player_seek_nolock(int32_t(position) + begin);
    return 0;
}

const ol_media_ctrl kMediaCtrl = {
    .setPlayState = set_play_state,
    .setPlayMode = set_play_mode,
    .setVolume = set_volume,
    .playUuid = play_uuid,
    .playPrevious =
        [] {
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_PREV, QN_OPEN_USER);
            return int32_t(1);
        },
    .playNext =
        [] {
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
            return int32_t(1);
        },
    .setProgress = set_progress,
    .setFileInit = bluetooth_orlo_set_file_init,
    .setFileData = bluetooth_orlo_set_file_data,
    .playTrackUuid = play_track_uuid,
    .addToPlaylist = bluetooth_orlo_add_to_playlist,
    .removeFromPlaylist = bluetooth_orlo_remove_from_playlist,
    .deleteFromPlaylist = bluetooth_orlo_delete_from_playlist,
    .createPlaylist = bluetooth_orlo_create_playlist,
    .deletePlaylist = bluetooth_orlo_delete_playlists,
    .renamePlaylist = bluetooth_orlo_rename_playlist,
    .setCoverSize =
        [](uint16_t width, uint16_t height) {
            qn_orlolink_cover_set_size(width, height);
            return int32_t(0);
        },
};

}  // namespace

const ol_media_ctrl* bluetooth_orlo_media_ctrl_ops() { return &kMediaCtrl; }

void bluetooth_orlo_list_offsets(int32_t code, const char16_t* db_key, int32_t* folders,
                                 int32_t* playlists) {
    *folders = *playlists = 0;
    if (code != BLUETOOTH_ORLO_LIST_FOLDER) return;
    qn_manager_record m{};
    std::u16string_view key(db_key);
    std::memcpy(m.path, key.data(), std::min<size_t>(key.size(), 259) * 2);
    qn_get_manager_record_by_path(&m);
    *folders = m.dir_count;
    *playlists = m.m3u_count;
}
