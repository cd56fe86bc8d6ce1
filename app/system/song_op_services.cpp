// What the list framework's song operations and playlist lists reach above it: the playlist
// manager and its dialogs, the settings title bar, the player, the link, the label bar, the
// empty state and the radio favourites.
#include <cstring>
#include <string_view>

#include "app/explorer/explorer.h"
#include "app/labels/labels.h"
#include "app/library/library.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "app/radio/radio.h"
#include "app/settings/settings.h"
#include "app/system/system.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "lists/listview/song_dialogs.h"
#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "quarn/system/utf.h"

namespace {

// Connects the list framework's song operations to the application through one table of function
// pointers, which the installer at the end fills and registers. Where a signature fits, an entry
// is the module's own function; elsewhere a small lambda adapts arguments or reduces the answer to
// 1 or 0. Removing a radio favourite has logic of its own: it refuses the station being played,
// deletes the row from the database, then lets the radio module correct the player's index and
// count.
constexpr const char* kRadioDb = "..\\..\\data\\res\\radio.db";

// Carries over the id, province and name only, with ck_id and dis_id holding the two numbers as
// when a favourite is added; the other fields, the URL among them, stay zero.
radio_station station_of(const qn_media_record& row) {
    radio_station s{};
    s.id = row.ck_id;
    s.province_id = row.dis_id;
    qn_radio_station_set_name(&s, row.name);
    return s;
}

// The station the player is on, when it plays the radio favourites.
bool plays_station(const qn_media_record& row) {
    if (!qn_music_player_is_open()) return false;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    // The whole key must match, so the same station played from another list does not count.
    if (std::u16string_view(key) != u"net_radio##2") return false;
    qn_media_record current{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &current, nullptr);
    // The province is compared too, so a station of the same name in another province is not taken
    // for this one.
    return std::u16string_view(current.name) == std::u16string_view(row.name) && current.dis_id == row.dis_id;
}

// Answers -1 for a null row or a database that does not open, 1 when the station is playing and
// nothing was removed, and 0 once the delete has been issued.
int32_t remove_favourite(const qn_media_record* row, int32_t removed_row) {
    if (!row) return -1;
    if (plays_station(*row)) return 1;
    sqlite3* db = qn_radio_db_open(kRadioDb);
    if (!db) return -1;
    const radio_station s = station_of(*row);
    qn_radio_delete_station(db, "collect", &s);
    qn_radio_db_close(db);
    int32_t index = 0, count = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &index, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, nullptr);
    // Index and count are passed by address and go back to the player only when the helper reports
    // a change.
    if (qn_radio_position_after_removal(&index, &count, removed_row)) {
        qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, index, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, count, 0);
        qn_gui_post_message(QN_MSG_SONG_COUNT);
    }
    return 0;
}

}  // namespace

// Must run before the text entry is installed: that step copies the registered table and adds
// name_screen_open and name_screen_close, which are null here.
void qn_system_install_song_ops(void) {
    // Static, so the registered pointer stays valid after the return.
    static qn_song_op_services s{};
    s.m3u_load_all = [](qn_list* records) { return qn_m3ulist_load_all(records); };
    s.m3u_load_songs = [](const char16_t* path, qn_list* records) { return qn_m3ulist_load_songs(path, records); };
    s.m3u_make_path = qn_m3ulist_make_path;
    s.m3u_name_is_valid = qn_m3ulist_name_is_valid;
    s.m3u_create = qn_m3ulist_create;
    s.m3u_add_song = qn_m3ulist_add_song;
    s.m3u_add_song_quiet = qn_m3ulist_add_song_quiet;
    s.m3u_notify_change = qn_m3ulist_notify_change;
    s.m3u_song_count = qn_m3ulist_get_song_count;
    s.m3u_save_dialog = [](qn_activity* a) { qn_m3u_save_type_dialog_show(nullptr, a, u""); };
    s.m3u_load_dialog = [](qn_activity* a) { qn_loading_dialog_show(nullptr, a, 2, nullptr); };
    s.playlist_files_present = []() -> int32_t {
        // An access answer of 0 means the folder exists; if it is missing, the search inside it is
        // skipped and the result is 0.
        return qfaccessW(u"a:\\playlist_data\\", 0) == 0 &&
                       qn_explorer_folder_has_playlist(u"a:\\playlist_data\\*") == 1
                   ? 1
                   : 0;
    };
    s.title_bar_create = [](qn_activity* a, const char* layout, const char16_t* title, int32_t numbered,
                            const char* owner) -> void* {
        return qn_set_sub_back_create(a, layout, title, numbered, owner);
    };
    s.title_bar_destroy = [](void* bar) { qn_set_sub_back_destroy(bar); };
    s.title_bar_of = [](qn_listview* lv) -> void* { return qn_settings_list_title_bar(lv); };
    s.player_list_changed = qn_music_player_list_changed;
    s.player_complete_record = qn_music_player_complete_record;
    // The now-playing heart reads the favourites again (with the song count).
    s.playing_plane_refresh_collect = [](const qn_media_record*) {
        qn_gui_post_message(QN_MSG_SONG_COUNT);
    };
    s.link_notice = bluetooth_orlo_reset_data;
    s.empty_state = [](qn_activity* a, const char* key) { qn_exception_create(a, "orlo_exception", key); };
    s.current_tab = qn_label_current_list;
    s.is_online_key = [](const char16_t* key) -> int32_t { return qn_app_is_online_source(key, nullptr) == 1; };
    s.radio_remove_favourite = remove_favourite;
    s.radio_user_count = [] { return qn_radio_count_user_list("a:\\radio.txt"); };
    s.network_connected = [] { return system_if_wifi_connect_status(); };
    qn_song_op_set_services(&s);
    qn_playlist_lists_install();
}
