// The hook tables through which the lower modules reach the modules above: the activities'
// (message dispatch, start mode, link close, touch dialogs, broadcasts) and the key thread's
// (F1 render-all, F7 verbose touch log). Filled once, before the first start-up step, so no early
// event meets an empty table that a later step would have filled.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string_view>

#include "app/bluetooth/bluetooth.h"
#include "app/airplay/airplay.h"
#include "app/book/book.h"
#include "app/dlna/dlna.h"
#include "app/equalizer/equalizer.h"
#include "app/explorer/explorer.h"
#include "app/gui_message/gui_message.h"
#include "app/labels/labels.h"
#include "app/library/library.h"
#include "app/main/main_activity.h"
#include "app/link/link.h"

#include "app/music/covers.h"
#include "app/music/dlna_player.h"
#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "app/playing_plane/playing_plane.h"
#include "app/radio/lists/radio_lists.h"
#include "app/radio/fm/fm_radio.h"
#include "app/play_settings/play_settings.h"
#include "app/tabbar/tabbar.h"
#include "app/music_update/music_update.h"
#include "app/pull_menu/pull_menu.h"
#include "app/radio/radio.h"
#include "app/settings/settings.h"
#include "app/settings_dialogs/settings_dialogs.h"
#include "app/volume/volume.h"
#include "app/usb/usb.h"
#include "app/wifi_song/wifi_song.h"
#include "app/network/network.h"
#include "app/qobuz/qobuz.h"
#include "app/text_entry/text_entry.h"
#include "app/tidal_search/tidal_search.h"
#include "online/msg/msg.h"
#include "app/update/update.h"
#include "app/recorder/recorder.h"
#include "app/wifi/wifi.h"
#include "app/net_settings/net_settings.h"
#include "app/topbar/topbar.h"
#include "musicdb/list_tables.h"
#include "musicdb/playlists.h"
#include "musicdb/system_lists.h"
#include "app/system/system.h"
#include "app/steps/steps.h"
#include "app/tuning/tuning.h"
#include "app/text_entry/text_entry.h"
#include "app/tidal_search/tidal_search.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "audio/audio.h"
#include "quarn/device/device.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/input/input.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/operations.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/rows.h"
#include "lists/listview/title_bar.h"
#include "lists/listview/small_lists.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_ops.h"
#include "quarn/sysdata/sys_data_hooks.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/utf.h"

namespace {

void set_start_mode(const char* mode) { qn_context_set(QN_CONTEXT_START_MODE, mode); }

// Opens a dialog by name; a plain close callback rides in the close data (function and data
// pointers have one size on this platform).
void run_close_call(qn_touch_dialog*, void* data) {
    if (data) reinterpret_cast<void (*)(void)>(data)();
}

void show_touch_dialog(qn_activity* activity, const char* name, int32_t ms,
                       void (*on_close)(void)) {
    qn_touch_dialog_callbacks callbacks{};
    if (on_close) {
        callbacks.on_close = run_close_call;
        callbacks.close_data = reinterpret_cast<void*>(on_close);
    }
    qn_touch_dialog_show(name, activity, ms, &callbacks);
}

qn_activity_hooks make_activity_hooks() {
    qn_activity_hooks hooks{};
    hooks.dispatch_message = qn_gui_message_dispatch;
    hooks.dispatch_message_charge = qn_gui_message_dispatch_charge;
    hooks.link_close_wait = bluetooth_orlo_close_wait;
    hooks.set_start_mode = set_start_mode;
    hooks.topbar_refresh = qn_topbar_refresh_group;
    hooks.pull_menu_reset = qn_pull_menu_reset;
    hooks.side_menu_touch = qn_settings_side_menu_touch;
    qn_dialog_fill_hooks(&hooks);
    qn_broadcast_fill_hooks(&hooks);
    qn_list_thread_fill_hooks(&hooks);
    qn_listview_fill_activity_hooks(&hooks);
    hooks.touch_dialog_list_create = [] { qn_touch_dialog_list_create(); };
    // Playlist jobs end before the dialogs they report to are freed.
    hooks.touch_dialog_list_destroy = [] {
        qn_loading_jobs_stop();
        qn_touch_dialog_list_destroy();
    };
    hooks.answer_name_conflict = qn_m3ulist_answer_name_conflict;
    hooks.touch_dialog_show = show_touch_dialog;
    qn_volume_dialog_fill_hooks(&hooks);
    hooks.check_locked_volume = qn_app_check_locked_volume;
    hooks.player_state = qn_music_player_get_state;
    hooks.music_update_stop = qn_music_update_stop;
    hooks.music_update_is_done = qn_music_update_is_done;
    hooks.power_off_begun = qn_music_player_power_off_begun;
    return hooks;
}

const qn_activity_hooks kActivityHooks = make_activity_hooks();

// The kind of the daily step rows in the music database.
constexpr int32_t kStepRowKind = 27;

// The system state thread asks the player, the link and the library update before it counts
// idle time, switches the screen off and re-reads the storage capacities.
const system_lister_hooks kListerHooks = {
    .player_state = qn_music_player_get_state_nolock,
    .music_update_is_done =
        [] {
            const qn_activity_hooks* h = qn_activity_get_hooks();
            return h && h->music_update_is_done ? h->music_update_is_done() : 1;
        },
    .http_msg_is_busy = qn_http_msg_is_busy,
    .dlna_state = qn_dlna_get_state,
    .link_connected = [] { return bluetooth_orlo_get(0); },
    .screen_off = [] { qn_activity_screen_off(); },
    .storage_info_refresh = qn_storage_info_refresh,
    .insert_step_row =
        [](const char16_t* date, int32_t steps) {
            auto record = std::make_unique<qn_media_record>();
            std::u16string_view text(date);
            text.copy(record->name, std::min<size_t>(text.size(), 259));
            record->list_id = steps;
            return qn_insert_record(kStepRowKind, nullptr, record.get(), 0);
        },
};

// The list rows' cover request items are the list cover loader's items, field for field.
static_assert(sizeof(qn_row_cover_item) == sizeof(qn_cover_item));
static_assert(offsetof(qn_row_cover_item, picture) == offsetof(qn_cover_item, target));
static_assert(offsetof(qn_row_cover_item, cover_path) == offsetof(qn_cover_item, picture_text));
static_assert(offsetof(qn_row_cover_item, list_key) == offsetof(qn_cover_item, list_key));
static_assert(offsetof(qn_row_cover_item, mqa) == offsetof(qn_cover_item, mqa));

// Every list cover loader reports to the rows' one done callback.
int32_t (*g_row_cover_done)(void*, const char*, qn_row_cover_item*) = nullptr;

void install_row_services() {
    static qn_listview_row_services rows{};
    rows.player_open = qn_music_player_is_open;
    rows.player_busy = qn_music_player_is_busy;
    rows.player_state = qn_music_player_get_state_nolock;
    rows.player_list = [](char16_t* key, int32_t offsets[2], qn_media_record* current) {
        if (key) qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
        if (offsets) qn_music_player_get_param(QN_PLAYER_PARAM_OFFSETS, &offsets[0], &offsets[1]);
        if (current) qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, current, nullptr);
    };
    rows.list_record = [](const char16_t* key, int32_t n, qn_media_record* record) {
        return qn_get_list_record(key, n, record) < 0 ? -1 : 0;
    };
    rows.is_audio_file = qn_app_get_audio_type;
    rows.cover_start = [](int32_t (*done)(void*, const char*, qn_row_cover_item*), const char* name,
                          const qn_bitmap* templ, int32_t queue) -> void* {
        g_row_cover_done = done;
        return qn_cover_parser_init(
            [](qn_cover_parser* loader, const char* list_name, qn_cover_item* row) {
                if (g_row_cover_done)
                    g_row_cover_done(loader, list_name, reinterpret_cast<qn_row_cover_item*>(row));
            },
            name, templ, queue);
    };
    rows.cover_request = [](void* loader, int32_t code, intptr_t a, intptr_t b) {
        qn_cover_parser_request(static_cast<qn_cover_parser*>(loader), code, a, b);
    };
    rows.cover_wake = [](void* loader) { qn_cover_parser_wake(static_cast<qn_cover_parser*>(loader)); };
    rows.cover_stop = [](void* loader) { qn_cover_parser_free(static_cast<qn_cover_parser*>(loader)); };
    rows.cover_progress = [](void* loader, int32_t* index, int32_t* count, int32_t* single) {
        const auto* p = static_cast<const qn_cover_parser*>(loader);
        *index = qn_cover_parser_row_index(p);
        *count = qn_cover_parser_row_count(p);
        *single = qn_cover_parser_online(p);
    };
    qn_listview_set_row_services(&rows);
}

// The current-song and language lists reach the player through these.
void install_small_list_services() {
    static const qn_small_list_services small = {
        .player_post = [](int32_t message, intptr_t value) { qn_music_player_post(message, value); },
        .player_set_busy = qn_music_player_set_busy,
        .player_close = qn_music_player_close,
        .player_set_list_key =
            [](const char16_t* key) {
                qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(key), 0);
            },
        .go_player = nullptr,
        .qrcode_show = nullptr,
    };
    qn_listview_set_small_list_services(&small);
}

// The list framework reaches the label bars and the dialogs through its hooks; the message
// handlers and the bars reach the list operations through theirs.
void install_list_hooks() {
    static qn_listview_hooks list{};
    list.is_tab_list = qn_label_is_tab_list;
    list.activity_layout = [](qn_activity* activity) { return activity ? activity->layout : nullptr; };
    list.shows_lists = [](qn_activity* activity) { return activity ? 1 : 0; };
    // A tapped song row hands the player its list, then plays the row.
    list.set_play_list = [](const char16_t* key, int32_t total, int32_t folders,
                            int32_t playlists, int32_t recordings) {
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(key),
                                  recordings ? QN_PLAYER_LIST_RECORDINGS : 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, total, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, folders, playlists);
        // The row that played before, so that its playing mark is redrawn away.
        int32_t index = 0;
        qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &index, nullptr);
        qn_music_player_set_param(QN_PLAYER_PARAM_PREV_INDEX, index, 0);
    };
    // A song whose file has gone is not handed to the player.
    list.access = [](const char16_t* path) { return qfaccessW(path, 0) == 0 ? 1 : 0; };
    list.play_list_item = [](int32_t row) { return qn_play_list_item(row, 0, 0); };
    list.notice = [](qn_activity* activity, const char* name, int32_t ms) {
        qn_touch_dialog_show(name, activity ? activity : qn_activity_mng_current(), ms, nullptr);
    };
    list.current_tab_list = qn_label_current_list;
    list.tab_bar_offset = [](qn_activity* activity, int32_t x) {
        wmt_view* bar = qn_activity_find_view(activity, "vg_module_label_orlo");
        if (bar && bar->x != x) qn_module_label_set_offset(activity, x - bar->x);
    };
    // The screens a closed folder list brings back, each unless its view is shown.
    list.open_screen = [](qn_activity* activity, const char* name) {
        const std::string_view n(name);
        char view[64];
        std::snprintf(view, sizeof view, "vg_%s_orlo", name + std::strlen("orlo_"));
        if (!n.starts_with("orlo_") || qn_activity_find_view(activity, view)) return;
        if (n == "orlo_settings")
            qn_settings_create(activity, name);
        else if (n == "orlo_icon")
            qn_icon_create(activity, name);
        else if (n == "orlo_module_label")
            qn_module_label_create(activity, name);
        else if (n.ends_with("_label"))
            qn_label_create(activity, name);
    };
    list.topbar_update = [](qn_activity* activity) { qn_topbar_update(activity); };
    list.open_notice_view = qn_library_open_notice;
    // `created` stays empty, so every slide moves only the top list: the start-up restores its
    // lists before it slides to now playing, and a list under the top one that slid with it then
    // would stay a page aside when the top one slides back.
    qn_listview_set_hooks(&list);
    // Sideways drags of the library lists slide the module pages; the player's track change
    // holds the streaming lists' touches.
    static qn_listview_touch_hooks touch{};
    touch.tab_scroll = qn_module_label_on_scroll;
    touch.tab_fling = qn_module_label_on_fling;
    touch.tab_on_list = [](qn_activity* activity, const char* name) {
        qn_module_label_on_list(activity, name);
    };
    touch.player_busy = qn_music_player_is_busy;
    touch.playing_plane_move = [](qn_activity* activity, int32_t x, int32_t relative) {
        const wmt_rect at = {x, 0, 0, 0};
        const uint32_t flags = WMT_GEOM_X | (relative ? uint32_t(WMT_GEOM_RELATIVE) : 0u);
        qn_playing_plane_move(activity, &at, 0, flags);
    };
    // The list's own cover loader (started by the rows' set-up): held during a drag or fling.
    touch.has_cover_loader = [](qn_listview* lv) -> int32_t { return lv && lv->cover_loader ? 1 : 0; };
    touch.covers_run = [](qn_listview* lv, int32_t run) {
        const qn_listview_row_services& rows = qn_listview_row_services_get();
        if (lv && lv->cover_loader && rows.cover_request) rows.cover_request(lv->cover_loader, 5, run, 0);
    };
    // Settings pages: lists with a settings title bar are pages of their own, closed through it.
    touch.has_title_bar = [](qn_listview* lv) -> int32_t { return qn_settings_list_title_bar(lv) ? 1 : 0; };
    touch.close_settings_page = qn_settings_close_list_page;
    touch.swipe_followers = [](qn_listview* lv, int32_t dx) {
        const wmt_rect move = {dx, 0, 0, 0};
        if (wmt_view* bar = qn_set_sub_back_get_view(qn_settings_list_title_bar(lv)))
            wmt_view_set_geometry(bar, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    };
    touch.multi_select_menu = [](qn_listview* lv) {
        if (lv && !lv->mult_menu) lv->mult_menu = qn_listview_mult_menu_create(lv->activity, "orlo_listview_mult_menu", lv);
    };
    // A tap in a row's menu zone opens the row menu.
    touch.row_menu = qn_listview_row_menu_tap;
    // Folder and playlist-file rows of the explorer open only when they hold something to play.
    touch.folder_is_empty = qn_explorer_folder_is_empty;
    touch.playlist_song_count = qn_m3ulist_get_song_count;
    qn_listview_set_touch_hooks(&touch);
    static qn_gui_list_hooks gui{};
    gui.tidal_error_text = qn_tidal_error_text;
    gui.refresh = qn_listview_refresh;
    gui.refresh_obj = qn_listview_refresh_obj;
    gui.request_row_covers = [](qn_listview* lv, wmt_view* view) { qn_listview_request_row_covers(lv, view); };
    qn_gui_message_set_list_hooks(&gui);
    static qn_bar_services bars{};
    bars.listview_locate_playing = [](qn_listview* lv) {
        if (lv) qn_listview_locate_playing(lv->activity, lv->name);
    };
    bars.listview_destroy_current = qn_listview_destroy_current;
    // The now-playing and settings tabs slide the main pane to an end of the list's range.
    bars.listview_scroll_to_end = [](qn_listview* lv, int32_t direction, int32_t, uint32_t start) {
        if (!lv) return;
        wmt_event event{};
        event.time = start;
        qn_listview_scroll_to_end(lv->activity, &event, direction);
    };
    bars.listview_slide_notices = [](qn_activity* a, wmt_view* view, wmt_event* event, int32_t flag) {
        qn_listview_slide_notices(a, view, event, flag);
    };
    bars.library_pages_open = qn_library_pages_open;
    // Opening the recently-added list may start a walk of the card for new songs.
    bars.explorer_scan_check = [](const char*) {
        if (qn_system* system = qn_system_get())
            qn_explorer_scan_check(static_cast<qn_explorer_scan*>(system->folder_scanner));
    };
    qn_bar_set_services(&bars);
}

// The settings screens fill their list slots and reach the library update.
void install_settings_hooks() {
    qn_settings_install_lists();
    static qn_settings_hooks settings{};
    settings.music_update = [](qn_activity* activity) { qn_music_update_dialog_show(nullptr, activity, 1); };
    settings.step_date_dialog = [](qn_activity* activity) { qn_step_date_dialog_open(nullptr, activity); };
    qn_settings_set_hooks(&settings);
    // The list framework reads and closes a settings title bar's owner page through these.
    static qn_settings_title_hooks title{};
    title.owner_name = [](void* record) { return qn_settings_title_owner(static_cast<qn_set_sub_back*>(record)); };
    title.close_owner = [](void* record) {
        auto* bar = static_cast<qn_set_sub_back*>(record);
        const char* owner = qn_settings_title_owner(bar);
        wmt_view* layer = qn_set_sub_back_get_view(bar);
        qn_activity* activity = layer ? qn_activity_of(layer) : qn_activity_mng_current();
        if (owner && *owner && activity) qn_activity_close_view(activity, owner);
    };
    qn_set_settings_title_hooks(&title);
}

// The list pages' title bars carry a status bar. The recorder's back and settings come with the
// recorder.
void install_list_chrome_services() {
    static const qn_sub_back_services chrome = {
        .topbar_attach = [](qn_activity* activity, wmt_view* host) -> void* {
            return qn_topbar_attach(activity, "topbar", host);
        },
        .topbar_detach = [](qn_activity* activity, void* topbar) {
            qn_topbar_detach_if_live(activity, static_cast<qn_topbar*>(topbar));
        },
        .record_on_back = nullptr,
        .record_set_open = nullptr,
        .record_setting = nullptr,
    };
    qn_set_sub_back_services(&chrome);
}

// The row menu and the row removal reach the player, the playlists, the explorer, the radio
// favourites and the song information page through these. Book and streaming actions wait for
// their owners (absent: nothing happens).
void install_row_ops() {
    static qn_row_ops_services ops{};
    ops.link_reset_data = bluetooth_orlo_reset_data;
    ops.player_path = [](char16_t* path, int32_t units) {
        char16_t source[1024] = {};
        qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, source, nullptr);
        for (int32_t i = 0; i < units; ++i) {
            path[i] = i == units - 1 ? 0 : source[i];
            if (!source[i]) break;
        }
    };
    ops.player_close = qn_music_player_close;
    ops.player_post = [](int32_t message, intptr_t value) { qn_music_player_post(message, value); };
    ops.complete_record = qn_music_player_complete_record;
    ops.delete_dir = delete_dir;
    ops.explorer_after_delete = qn_explorer_after_delete;
    ops.m3ulist_remove_song = qn_m3ulist_remove_song;
    ops.m3ulist_remove = qn_m3ulist_remove;
    ops.is_online_source = [](const char16_t* key, const char16_t* pattern) -> int32_t {
        if (pattern) return qn_app_is_online_source(key, pattern);
        return qn_app_is_online_source(key, u"tidal_") || qn_app_is_online_source(key, u"qobuz_") ? 1 : 0;
    };
    ops.song_info = [](qn_activity* activity, const qn_media_record* record) {
        qn_song_info_view_create(activity, "orlo_song_info", record);
    };
    ops.book_remove = qn_book_row_remove;
    ops.save_playlist_as = [](qn_activity* activity, const char16_t* path) {
        qn_m3u_save_type_dialog_show(nullptr, activity, path);
    };
    ops.radio_add_favourite = [](const qn_media_record* row) -> int32_t {
        sqlite3* db = qn_radio_db_open("..\\..\\data\\res\\radio.db");
        if (!db) return -1;
        radio_station station{};
        station.id = row->ck_id;
        station.province_id = row->dis_id;
        qn_radio_station_set_name(&station, row->name);
        qn_utf16_to_utf8(row->path, station.url_1, int32_t(sizeof station.url_1));
        int32_t added = 0;
        if (qn_radio_count_stations(db, "collect", &station) == 0)
            added = qn_radio_insert_station(db, "collect", &station) == 0 ? 1 : -2;
        qn_radio_db_close(db);
        return added;
    };
    qn_row_ops_set_services(&ops);
    qn_listview_menu_install();
}

// The internet radio lists fill their descriptor slot and the framework's radio hooks.
void install_radio_lists() { qn_radio_lists_install(); }

// The play settings list and its screen; storing gapless and fade reaches the audio engine.
void install_book() { qn_book_install(); }

void install_play_settings() {
    qn_play_settings_install();
    sys_data_hooks sound{};
    sound.av_set_gapless = [](int32_t on) { av_set_gapless(on); };
    sound.av_set_fade = [](int32_t seek, int32_t track) { av_set_fade(seek, track); };
    sys_data_install_hooks(&sound);
}

// The Bluetooth list and its screen; the device files reach the paired list of the system
// message thread, the sends reach the device layer.
void install_bluetooth() {
    qn_bluetooth_install();
    static const bluetooth_hooks device = {
        .send_audio_position = system_if_bluetooth_send_audio_position,
        .send_audio_status = system_if_bluetooth_send_audio_status,
        .send_key = system_if_bluetooth_send_key,
        .send_mediainfo = system_if_bluetooth_send_mediainfo,
        .replace_pairs = qn_message_thread_replace_pairs,
    };
    bluetooth_set_hooks(&device);
    static qn_bluetooth_services paired{};
    paired.find_paired = qn_message_thread_copy_paired;
    qn_bluetooth_set_services(&paired);
}

// The DLNA bridge steers the player and reloads the now-playing cover.
void install_dlna() {
    static qn_dlna_services services = *qn_music_dlna_services();
    services.reload_cover = [] {
        qn_media_record record{};
        qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &record, nullptr);
        qn_album_cover* parser = qn_playing_plane_get_cover_parser();
        if (!record.path[0] || !parser) return false;
        qn_album_cover_set_path(parser, record.path);
        return true;
    };
    qn_dlna_set_services(&services);
}

// The AirPlay screen stops the player and opens through the mode-screen service.
void install_airplay() {
    static const qn_airplay_services services = {
        .player_is_open = qn_music_player_is_open,
        .player_close = qn_music_player_close,
        .player_stop_and_clear = qn_music_player_stop_and_clear,
        .show_mode_screen = qn_gui_message_show_mode_screen,
        .current_activity = nullptr,
    };
    qn_airplay_set_services(&services);
}

// The network settings page and the Wi-Fi list, opened by name from the side menu and the page.
void install_network() {
    qn_net_settings_install();
    qn_wifi_install();
}

const qn_input_activity_calls kInputCalls = {
    .request_render_all = qn_activity_request_render_all,
    .toggle_test_log = [] { qn_activity_toggle_test_log(); },
};

// The text entry reaches the accounts, the request thread, the player and the Wi-Fi list; the
// playlist lists and the label bars reach the playlist-name screen, the login and the keyboard.
void (*g_playlist_name_done)(qn_activity*, const char16_t*) = nullptr;

void install_text_entry() {
    static const qn_text_entry_services text_entry = {
        .read_login = [](const char* service, char* user, char* password) {
            if (std::strcmp(service, "qobuz") == 0)
                qn_qobuz_read_login_info(user, password);
            else
                qn_tidal_read_login_info(user, password);
        },
        .set_login = [](const char* service, const char* user, const char* password) {
            if (std::strcmp(service, "qobuz") == 0)
                qn_qobuz_set_login_info(user, password);
            else
                qn_tidal_set_login_info(user, password);
        },
        .player_list_key = [](char16_t* key) { qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr); },
        .player_stop_and_clear = qn_music_player_stop_and_clear,
        .wifi_list_refresh = qn_wifi_listview_refresh,
        .http_post = qn_http_msg_post,
        .http_status = qn_http_msg_get_status,
        .http_set_status = qn_http_msg_set_status,
    };
    qn_text_entry_set_services(&text_entry);
    static qn_song_op_services songs{};
    songs = qn_song_op_services_get();
    songs.name_screen_open = [](qn_activity* a, const char* layout, void (*done)(qn_activity*, const char16_t*)) {
        g_playlist_name_done = done;
        qn_playlist_name_create(a, layout, [](int32_t) {
            qn_activity* current = qn_activity_mng_current();
            qn_name_screen* screen = qn_playlist_name_find(current);
            if (screen && g_playlist_name_done) g_playlist_name_done(current, screen->name);
        });
    };
    songs.name_screen_close = [](qn_activity* a) { qn_playlist_name_destroy(qn_playlist_name_find(a)); };
    qn_song_op_set_services(&songs);
    static qn_bar_services bars{};
    bars = qn_bar_services_get();
    bars.tidal_login_create = [](qn_activity* a, const char* layout, const char* service) -> void* {
        return qn_tidal_login_create(a, layout, service);
    };
    bars.keyboard_close = [](qn_activity* a) { qn_keyboard_close(a); };
    qn_bar_set_services(&bars);
}

}  // namespace

// The streaming item lists, their entry pages and the Tidal fetch's session and row store; the
// log-out rows (home pages, online home list) open the text entry's "login_out" dialog.
void install_streaming_lists() {
    qn_streaming_lists_install();
    static qn_listview_touch_hooks touch{};
    touch = *qn_listview_get_touch_hooks();
    touch.streaming_logout = [](qn_activity* a, const char* service) {
        qn_login_out_dialog_show(nullptr, a, service);
    };
    qn_listview_set_touch_hooks(&touch);
}

// The network shares' lists; the network page opens the server list by the name "smb".
void install_smb() { qn_smb_install(); }

// The streaming search view opens from the online home list's search row and from the tab bars;
// its history list removes a row from its menu zone; a streaming row's track information opens
// the track view (Tidal) or the play-information list (Qobuz).
void install_tidal_search() {
    qn_tidal_search_install();
    static qn_listview_touch_hooks touch{};
    static void (*previous_row_action)(qn_activity*, qn_listview*, int32_t) = nullptr;
    touch = *qn_listview_get_touch_hooks();
    previous_row_action = touch.own_row_action;
    touch.own_row_action = [](qn_activity* a, qn_listview* lv, int32_t row) {
        if (lv && std::strcmp(lv->name, "vg_listview_tidal_record") == 0)
            qn_tidal_record_select(lv, row);
        else if (previous_row_action)
            previous_row_action(a, lv, row);
    };
    touch.streaming_search = [](qn_activity* a, const char* view, const char* key) {
        qn_tidal_search_create(a, view, 0, key);
        qn_tidal_record_open(a, key);
    };
    qn_listview_set_touch_hooks(&touch);
    static qn_bar_services bars{};
    bars = qn_bar_services_get();
    bars.tidal_search_create = [](qn_activity* a, const char* layout, int32_t value, const char* key) -> void* {
        return qn_tidal_search_create(a, layout, value, key);
    };
    bars.tidal_record_open = [](qn_activity* a, const char* key) { qn_tidal_record_open(a, key); };
    bars.tidal_search_destroy = [](void* screen) { qn_tidal_search_destroy(static_cast<qn_tidal_search*>(screen)); };
    qn_bar_set_services(&bars);
    static qn_row_ops_services ops{};
    static void (*previous_action)(qn_activity*, int32_t, const char16_t*, const qn_media_record*) = nullptr;
    ops = qn_row_ops_services_get();
    previous_action = ops.streaming_action;
    ops.streaming_action = [](qn_activity* a, int32_t action, const char16_t* key, const qn_media_record* r) {
        if (action != QN_MENU_ACT_STREAM_TRACK_INFO) {
            if (previous_action) previous_action(a, action, key, r);
        } else if (key && std::u16string_view(key).find(u"qobuz_") != std::u16string_view::npos) {
            qn_tidal_play_info_open(a, "qobuz_play_info");
        } else if (r) {
            qn_tidal_track_info_create(a, "orlo_tidal_track_info", r);
        }
    };
    qn_row_ops_set_services(&ops);
}

// Streaming favourites and playlist edits from list rows: the accounts' credentials, and the
// busy dialog's removal of the row once the service took it out.
namespace {
void install_online_edits() {
    static const qn_online_edit_services services = {
        .tidal_session_id = qn_tidal_get_session_id,
        .tidal_user_id = qn_tidal_get_user_id,
        .qobuz_user_auth_token = qn_qobuz_get_user_auth_token,
        .qobuz_login_name = qn_qobuz_get_login_name,
        .qobuz_drop_list_tables = qn_qobuz_drop_list_tables,
    };
    qn_online_edits_set_services(&services);
    static qn_gui_list_hooks gui{};
    gui = qn_gui_message_list_hooks();
    gui.delete_item = [](qn_listview* lv, void* item, int32_t option) {
        qn_listview_delete_item(lv, static_cast<const qn_media_record*>(item), option);
    };
    qn_gui_message_set_list_hooks(&gui);
}
}  // namespace

void qn_system_install_hooks(void) {
    qn_system_register_layers();
    qn_volume_dialog_register();
    // The status bar's play icon and the launcher's player icon ask the player.
    // The music database completes song records through the player's tag reader.
    static qn_system_list_hooks list_hooks{};
    list_hooks.complete_record = qn_music_player_complete_record;
    list_hooks.m3ulist_import_to_playlist_table = qn_m3ulist_import_to_playlist_table;
    qn_system_list_set_hooks(&list_hooks);
    static const qn_list_table_hooks table_hooks = {
        .m3ulist_import_to_list_table = qn_m3ulist_import_to_list_table,
    };
    qn_list_table_set_hooks(&table_hooks);
    // A song deleted with its file from another list leaves every playlist: the player playing
    // from one keeps its place.
    static const qn_playlist_hooks playlist_hooks = {.rows_gone = qn_m3ulist_rows_gone};
    qn_playlist_set_hooks(&playlist_hooks);
    static qn_topbar_sources player_sources{};
    player_sources.player_open = qn_music_player_is_open;
    player_sources.dac_active = qn_dac_is_active;
    qn_topbar_set_sources(&player_sources);
    qn_activity_set_hooks(&kActivityHooks);
    qn_input_set_activity_calls(&kInputCalls);
    // Switching the link protocol on asks the device once whether Wi-Fi is up.
    sys_data_hooks sys{};
    sys.qn_message_thread_check_wifi_once = qn_message_thread_check_wifi_once;
    sys.orlolink_notify_max_volume = [](uint8_t volume) { orlolink_notify_max_volume(volume); };
    sys.bluetooth_orlo_volume_changed = bluetooth_orlo_volume_changed;
    sys.bluetooth_orlo_switch = bluetooth_orlo_switch;
    sys.bluetooth_orlo_close_wait = bluetooth_orlo_close_wait;
    sys_data_install_hooks(&sys);
    system_lister_install_hooks(&kListerHooks);
    // The list loaders mark the rows of the list the player plays.
    static const qn_listview_services listview_services = {
        .playing_key = [](char16_t* out, int32_t chars) {
            char16_t key[260] = {};
            qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
            for (int32_t i = 0; i < chars; ++i) {
                out[i] = i == chars - 1 ? 0 : key[i];
                if (!key[i]) break;
            }
        },
        .track_info = qn_play_info_fill,
    };
    qn_listview_set_services(&listview_services);
    install_list_hooks();
    install_row_services();
    // The recently-added loader waits while the folder scanner walks; the player's folder and
    // album play step through the explorer.
    static const qn_list_thread_services list_thread_services = {
        .explorer_scan_is_busy = qn_explorer_scan_is_busy,
    };
    qn_list_thread_set_services(&list_thread_services);
    qn_explorer_install_player_steps();
    install_small_list_services();
    install_settings_hooks();
    qn_equalizer_install();
    qn_settings_dialogs_install();
    install_list_chrome_services();
    qn_system_install_song_ops();
    install_row_ops();
    install_radio_lists();
    install_play_settings();
    install_book();
    qn_usb_install();
    qn_wifi_song_install();
    qn_update_install();
    install_bluetooth();
    install_text_entry();
    install_recorder();
    qn_steps_install();
    qn_tuning_install();
    install_dlna();
    install_airplay();
    install_network();
    install_streaming_lists();
    qn_fm_install();
    install_smb();
    install_tidal_search();
    install_online_edits();
}
