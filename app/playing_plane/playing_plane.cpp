// The now-playing screen: creation from its layout, the view table, the refresh thread and its
// mailbox, the GUI timer that applies what the thread found, the keys and the progress bar.
#include "app/playing_plane/playing_plane.h"
#include "app/playing_plane/plane_private.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/dlna/dlna.h"
#include "app/music/covers.h"
#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "app/playing_plane/plane_texts.h"
#include "app/labels/labels.h"
#include "app/radio/radio.h"
#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "quarn/system/utf.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/input/input.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/timer.h"
#include "quarn/unicode/unicode.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

namespace {

constexpr const char* kTag = "qn_playing_plane";
constexpr const char* kRoot = "vg_playing_plane_orlo";

const char* const kViewNames[QN_PLANE_VIEWS] = {
    "playing_plane_iv_next_song",     "playing_plane_iv_prev_song",
    "playing_plane_iv_play",          "playing_plane_tv_music_title",
    "playing_plane_tv_music_artist",  "playing_plane_tv_seeking_time",
    "playing_plane_pb",               "playing_plane_tv_total_time",
    "playing_plane_iv_play_mode",     "playing_plane_iv_cover",
    "playing_plane_tv_bit_info",      "playing_plane_vg_lrc",
    "playing_plane_iv_album_shadow",  "song_info_vg_bg",
    "playing_plane_tv_song_count",    "playing_plane_iv_topbar_shadow",
    "playing_plane_iv_collect",       "playing_plane_iv_loading",
    "playing_plane_iv_control_panel", "playing_plane_iv_more",
    "playing_plane_iv_aac",
};

}  // namespace

namespace {

qn_playing_plane* g_plane = nullptr;
qn_album_cover* g_cover_parser = nullptr;

qn_playing_plane* as_plane(void* p) { return static_cast<qn_playing_plane*>(p); }

void current_key(char16_t* key) {
    key[0] = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
}

int32_t param(int32_t number) {
    int32_t value = 0;
    qn_music_player_get_param(number, &value, nullptr);
    return value;
}

int32_t recounted() {
    int32_t count = 0, recount = 1;
    qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, &recount);
    return count;
}

void set_text(qn_view* view, const char* utf8) {
    if (!view) return;
    char16_t text[260];
    qn_utf8_to_ucs2(utf8, text, 260);
    auto* t = reinterpret_cast<qn_textview*>(view);
    t->set_text(t, text);
}

void set_text16(qn_view* view, const char16_t* text) {
    if (!view) return;
    auto* t = reinterpret_cast<qn_textview*>(view);
    t->set_text(t, text);
}

void set_picture(qn_view* view, int32_t slot, bool focus_too) {
    if (!view || slot < 0 || slot >= QN_IMAGEVIEW_PICTURES) return;
    auto* image = reinterpret_cast<qn_imageview*>(view);
    if (image->pictures[slot]) image->set_image(image, image->pictures[slot]);
    if (focus_too && image->focus_pictures[slot])
        image->set_focus_image(image, image->focus_pictures[slot]);
    qn_view_invalidate_self(view);
}

void set_focus(qn_view* view, int32_t focus) {
    if (!view) return;
    auto* image = reinterpret_cast<qn_imageview*>(view);
    image->set_focus(image, focus);
    qn_view_invalidate_self(view);
}

void time_text(qn_view* view, int32_t ms) {
    char text[32];
    qn_plane_time_text(text, sizeof text, ms);
    set_text(view, text);
}

void no_songlist(qn_playing_plane* p) {
    qn_touch_dialog_show("no_songlist", p->activity, 1000, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Work of the GUI thread.

void show_mode(qn_playing_plane* p, int32_t mode) {
    const int32_t slot = qn_plane_mode_image(mode);
    if (slot >= 0) set_picture(p->views[QN_PLANE_MODE], slot, true);
}

void show_collect(qn_playing_plane* p, int32_t count, const char16_t* key, int32_t collected);
void show_progress(qn_playing_plane* p, int32_t elapsed, int32_t range);

constexpr const char* kRadioDb = "..\\..\\data\\res\\radio.db";
constexpr const char* kRadioCollect = "vg_listview_radio_item##2";

// The playing station as the radio database keeps it.
radio_station station_of(const qn_media_record& r) {
    radio_station s{};
    s.id = r.ck_id;
    s.province_id = r.dis_id;
    qn_radio_station_set_name(&s, r.name);
    qn_music_player_get_param(QN_PLAYER_PARAM_STREAM_URL, s.url_1,
                              reinterpret_cast<void*>(intptr_t(sizeof s.url_1 - 1)));
    s.url_1[sizeof s.url_1 - 1] = 0;
    return s;
}

// 1 when the station is a favourite, 0 when not, -1 when the radio database does not open.
int32_t radio_collected(const qn_media_record& r) {
    sqlite3* db = qn_radio_db_open(kRadioDb);
    if (!db) return -1;
    const radio_station s = station_of(r);
    const int32_t found = qn_radio_count_stations(db, "collect", &s) > 0 ? 1 : 0;
    qn_radio_db_close(db);
    return found;
}

// The favourite stations list learns of a change: refreshed when open, else opened when its
// tab is the current one.
void refresh_radio_list(qn_activity* activity) {
    qn_listview* list = nullptr;
    if (qn_activity_find_listview(activity, kRadioCollect, &list) == 0 && list) {
        // The refresh names its list (the handler reloads by name; a pointer could be stale).
        qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_SECOND, kRadioCollect, 4);
        return;
    }
    char current[64] = {};
    qn_label_current_list(activity, current);
    if (std::strcmp(current, kRadioCollect) == 0)
        qn_listview_create(activity, kRadioCollect, u"list_radio_collect");
}

// Adds the playing station to the favourites, or takes it out when it is there.
void toggle_radio_collect(qn_playing_plane* p) {
    if (!qn_layout_find_node(p->activity->layout, kViewNames[QN_PLANE_COLLECT],
                             QN_LAYOUT_KIND_IMAGEVIEW))
        return;
    sqlite3* db = qn_radio_db_open(kRadioDb);
    if (!db) return;
    qn_media_record r{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
    const radio_station s = station_of(r);
    const bool was = qn_radio_count_stations(db, "collect", &s) > 0;
    if (was) qn_radio_delete_station(db, "collect", &s);
    else qn_radio_insert_station(db, "collect", &s);
    qn_radio_db_close(db);
    if (qn_view* v = p->views[QN_PLANE_COLLECT]) {
        set_picture(v, was ? 0 : 1, false);
        qn_view_set_hidden(v, 0);
    }
    refresh_radio_list(p->activity);
}

void apply_load(qn_playing_plane* p, const qn_plane_track& f) {
    p->shown = f;
    p->station_state = -1;  // the format line is written again below: a station's state follows
    const bool empty = f.count == 0;
    const bool radio = qn_plane_key_is_radio(f.key);
    set_text16(p->views[QN_PLANE_TITLE], empty ? u"" : f.record.name);
    {
        char path[1040] = "";
        qn_utf16_to_utf8(f.record.path, path, sizeof path);
        qn_log_debug(kTag, "showing %s\n", empty ? "no song" : path);
    }
    if (empty) {
        char16_t about[64] = {};
        qn_get_text_from_ini("about_dev.ini", "orlo_music", about, 64);
        set_text16(p->views[QN_PLANE_ARTIST], about);
    } else {
        // The library's stand-in in the language of its scan reads as the lists show it.
        char16_t artist[128] = {};
        std::char_traits<char16_t>::copy(artist, f.record.artist, 127);
        qn_text_follow_language("exception.ini", "unknow_artist", artist, 128);
        set_text16(p->views[QN_PLANE_ARTIST], artist);
    }
    char line[64];
    if (qn_plane_format_text(line, sizeof line, f.sample_rate, f.bits, f.bit_rate, f.codec, -1,
                             f.key)) {
        if (p->views[QN_PLANE_BADGE]) qn_view_set_hidden(p->views[QN_PLANE_BADGE], 1);
    }
    set_text(p->views[QN_PLANE_FORMAT], line);
    show_mode(p, int32_t(sys_data_get(SYS_DATA_PLAY_MODE)));
    {
        char total[32];
        qn_plane_length_text(total, sizeof total, f.end - f.begin);
        set_text(p->views[QN_PLANE_TOTAL], total);
    }
    // A new song starts at its beginning: the time and the bar together.
    show_progress(p, 0, f.end - f.begin);
    char count[32] = "";
    if (!empty) std::snprintf(count, sizeof count, "%d/%d", f.index + 1, f.count);
    set_text(p->views[QN_PLANE_COUNT], count);
    // An MQA song's cover waits until the screen is in place (the timer starts it).
    qn_plane_request_cover(p, f.record, f.record.mqa != 0);
    if (f.record.path[0] == 0) {
        set_text(p->views[QN_PLANE_ELAPSED], "");
        set_text(p->views[QN_PLANE_TOTAL], "");
        qn_plane_show_default_cover(p);
    }
    set_focus(p->views[QN_PLANE_PLAY], 0);
    // A station has no artist, play mode, menu or pages. An open lyric or information page
    // stays across the change, alone: the artist line waits under it like the title.
    for (int32_t v : {QN_PLANE_MODE, QN_PLANE_MORE})
        if (p->views[v]) qn_view_set_hidden(p->views[v], radio ? 1 : 0);
    if (radio)
        for (int32_t v : {QN_PLANE_LRC, QN_PLANE_SONG_INFO})
            if (p->views[v]) qn_view_set_hidden(p->views[v], 1);
    const bool page_open = (p->views[QN_PLANE_LRC] && !p->views[QN_PLANE_LRC]->hidden) ||
                           (p->views[QN_PLANE_SONG_INFO] && !p->views[QN_PLANE_SONG_INFO]->hidden);
    if (p->views[QN_PLANE_ARTIST])
        qn_view_set_hidden(p->views[QN_PLANE_ARTIST], radio || page_open ? 1 : 0);
    show_collect(p, f.count, f.key, f.collected);
    qn_play_menu_follow_track(p->activity);  // the menu showed the song before
    p->lyric_requested = 0;
    qn_plane_fill_song_info(p, nullptr);
    p->progress_tick = qn_get_tick_count();
    std::fill(p->progress_shown, p->progress_shown + 3, -1);  // the next step draws the new song's
    if (p->root && system_if_backlight_status() != 0) qn_view_invalidate_self(p->root);
}

// The collect key: the music database's "collect" for local songs, its DLNA look on a DLNA
// list, the radio database's favourites for internet radio (-1: the database did not open, the
// key stays as it is), hidden for streaming lists.
void show_collect(qn_playing_plane* p, int32_t count, const char16_t* key, int32_t collected) {
    qn_view* v = p->views[QN_PLANE_COLLECT];
    if (!v) return;
    const bool pages_hidden = (!p->views[QN_PLANE_LRC] || p->views[QN_PLANE_LRC]->hidden) &&
                              (!p->views[QN_PLANE_SONG_INFO] || p->views[QN_PLANE_SONG_INFO]->hidden);
    const bool dlna = key[0] == u'd' && std::char_traits<char16_t>::compare(key, u"dlna", 5) == 0;
    if (count != 0 && p->shown.record.path[0] != u'h' && !qn_plane_key_is_streaming(key)) {
        set_picture(v, collected ? 1 : 0, false);
        qn_view_set_hidden(v, pages_hidden ? 0 : 1);
    } else if (dlna) {
        set_picture(v, 2, false);
        qn_view_set_hidden(v, pages_hidden ? 0 : 1);
    } else if (qn_plane_key_is_radio(key)) {
        if (collected < 0) return;
        set_picture(v, collected ? 1 : 0, false);
        qn_view_set_hidden(v, 0);
    } else {
        qn_view_set_hidden(v, 1);
    }
}

// Whether the record is a favourite: the radio database for internet radio (-1 when it does not
// open), else the music database.
int32_t collect_state(const qn_media_record& r, const char16_t* key) {
    if (qn_plane_key_is_radio(key)) return radio_collected(r);
    return qn_check_data_is_in_table("collect", &r) == 1 ? 1 : 0;
}

// Collects or uncollects the current song. Uncollecting the playing song of the "collect" list
// closes the player first and has it reload the list.
void toggle_collect(qn_playing_plane* p) {
    char16_t key[260];
    current_key(key);
    if (std::char_traits<char16_t>::compare(key, u"dlna", 5) == 0) return;
    if (qn_plane_key_is_radio(key)) {
        toggle_radio_collect(p);
        return;
    }
    qn_media_record r{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
    if (!r.path[0]) return;
    // The favourite shows the song as the library does when the library holds it.
    if (!qn_take_library_row(&r)) qn_music_player_complete_record(&r);
    const bool collected = qn_check_data_is_in_table("collect", &r) == 1;
    if (!collected) {
        r.quality = (r.quality & 0xF) | (r.mqa ? 0x10 : 0);
        qn_insert_record(11, nullptr, &r, 0);
    } else {
        const bool playing_list = std::char_traits<char16_t>::compare(key, u"collect", 8) == 0;
        if (playing_list) qn_music_player_close();
        qn_delete_music_db(u"collect", &r);
        if (playing_list) qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0);
    }
    show_collect(p, param(QN_PLAYER_PARAM_COUNT), key, collected ? 0 : 1);
}

// Screens laid over this one: while one exists the screen takes no outside progress and does
// not redraw in full.
bool covered(const qn_playing_plane* p) {
    for (const char* name : {"vg_equalizer_orlo", "vg_tidal_play_info_orlo", "vg_listview_add_m3u",
                             "vg_listview_check_an_album", "vg_listview_cur_songlist",
                             "vg_screensavers_orlo", "vg_listview_tidal_play_info"})
        if (qn_activity_find_view(p->activity, name)) return true;
    return false;
}

void refresh_play_key(qn_playing_plane* p) {
    const int32_t state = qn_music_player_get_state();
    if (state == p->cached_state) return;
    set_picture(p->views[QN_PLANE_PLAY], state == 0 ? 1 : 0, true);
    p->cached_state = state;
}

void refresh_mode_key(qn_playing_plane* p) {
    const int32_t mode = int32_t(sys_data_get(SYS_DATA_PLAY_MODE));
    if (mode == p->cached_mode) return;
    show_mode(p, mode);
    p->cached_mode = mode;
}

void refresh_loading(qn_playing_plane* p, const char16_t* key) {
    qn_view* view = p->views[QN_PLANE_LOADING];
    if (!view) return;
    if (!qn_plane_key_has_loading(key)) {
        if (!view->hidden) qn_view_set_hidden(view, 1);
        return;
    }
    const uint32_t now = qn_get_tick_count();
    if (now - p->loading_tick < 250) return;
    p->loading_tick = now;
    if (!qn_music_player_is_busy()) {
        qn_view_set_hidden(view, 1);
        return;
    }
    qn_view_set_hidden(view, 0);
    auto* image = reinterpret_cast<qn_imageview*>(view);
    int32_t& f = p->loading_frame;
    if (f < 0 || f >= QN_IMAGEVIEW_PICTURES) f = 0;
    if (image->pictures[f]) image->set_image(image, image->pictures[f]);
    // A frame past the last picture keeps the last one shown for one more step.
    f = f < 7 && image->pictures[f] ? f + 1 : 0;
    qn_view_invalidate_self(view);
}

// The elapsed time and the bar, always set together from one position (ms past the song's
// begin) and the song's length.
void show_progress(qn_playing_plane* p, int32_t elapsed, int32_t range) {
    time_text(p->views[QN_PLANE_ELAPSED], elapsed);
    if (p->views[QN_PLANE_ELAPSED]) qn_view_invalidate_self(p->views[QN_PLANE_ELAPSED]);
    if (auto* bar = reinterpret_cast<qn_progress_bar*>(p->views[QN_PLANE_BAR])) {
        bar->set_range(bar, float(range > 0 ? range : 0));
        bar->set_value(bar, float(range > 0 ? elapsed : 0));
        qn_view_invalidate_self(&bar->base);
    }
}

// Playing, the time and the bar follow the player every 200 ms; paused or stopped they are
// checked as often (a seek, a stop or a song loaded without playing moves them too), and drawn
// only when what they show changes.
void refresh_progress(qn_playing_plane* p, bool force) {
    auto* bar = reinterpret_cast<qn_progress_bar*>(p->views[QN_PLANE_BAR]);
    const int32_t position = param(QN_PLAYER_PARAM_POSITION);
    const int32_t begin = param(QN_PLAYER_PARAM_BEGIN), end = param(QN_PLAYER_PARAM_END);
    char16_t key[260];
    current_key(key);
    // Only an open song can be sought: on a stopped one the knob stays where the song is.
    if (bar) bar->touch_enabled = qn_music_player_is_open() ? 1 : 0;
    const uint32_t now = qn_get_tick_count();
    if (!force && now - p->progress_tick < 200) return;
    p->progress_tick = now;
    if ((bar && bar->dragging) || p->bar_held) return;
    const int32_t elapsed = qn_plane_elapsed(position, begin, end, qn_plane_key_is_radio(key));
    // Between the time's seconds nothing on the cover page changes unless the bar moves a pixel;
    // the lyric page scrolls with the time and is redrawn at every step.
    const qn_view* lyric_page = p->views[QN_PLANE_LRC];
    const bool lyric_shown = p->lyric && !(lyric_page && lyric_page->hidden);
    const int64_t range = int64_t(end) - begin;
    const int32_t pixel = bar && range > 0 ? int32_t(elapsed * int64_t(bar->base.rect.w) / range) : 0;
    const int32_t shown[3] = {elapsed / 1000, int32_t(range), pixel};
    // (The lyric page scrolls only while the song plays: paused or stopped, it rests too.)
    const bool lyric_moves = lyric_shown && p->cached_state == 0;
    if (!force && !lyric_moves && std::equal(shown, shown + 3, p->progress_shown)) return;
    std::copy(shown, shown + 3, p->progress_shown);
    show_progress(p, elapsed, int32_t(range));
    if (p->scene_x == 0 && !covered(p)) {
        if (p->lyric) qn_lyric_view_set_time(p->lyric, elapsed);
        if (p->root) qn_view_invalidate_self(p->root);
    }
}

void do_request(qn_playing_plane* p, int32_t code) {
    switch (code) {
    case 0: set_focus(p->views[QN_PLANE_PREV], 1); break;
    case 1: set_focus(p->views[QN_PLANE_PREV], 0); break;
    case 2: set_focus(p->views[QN_PLANE_NEXT], 1); break;
    case 3: set_focus(p->views[QN_PLANE_NEXT], 0); break;
    case 4: set_focus(p->views[QN_PLANE_PLAY], 1); break;
    case 5: set_focus(p->views[QN_PLANE_PLAY], 0); break;
    case 6: {
        const int32_t slot = qn_plane_mode_image(param(QN_PLAYER_PARAM_PLAY_MODE));
        if (auto* image = reinterpret_cast<qn_imageview*>(p->views[QN_PLANE_MODE]);
            image && slot >= 0 && image->focus_pictures[slot]) {
            image->set_image(image, image->focus_pictures[slot]);
            qn_view_invalidate_self(&image->base);
        }
        break;
    }
    case 7: {
        const int32_t mode = qn_plane_next_mode(param(QN_PLAYER_PARAM_PLAY_MODE));
        show_mode(p, mode);
        qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, mode, 0);
        sys_data_set(SYS_DATA_PLAY_MODE, mode);
        p->cached_mode = mode;
        break;
    }
    case 12: {
        char16_t key[260];
        current_key(key);
        qn_media_record r{};
        qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
        show_collect(p, param(QN_PLAYER_PARAM_COUNT), key, collect_state(r, key));
        char count[32] = "";
        const int32_t n = param(QN_PLAYER_PARAM_COUNT);
        if (n) std::snprintf(count, sizeof count, "%d/%d", param(QN_PLAYER_PARAM_INDEX) + 1, n);
        set_text(p->views[QN_PLANE_COUNT], count);
        break;
    }
    case 9: qn_playing_plane_toggle_pages(p); break;
    case 13:
        // Lyrics arrived over the link: looked up again once the lyric page shows.
        p->lyric_requested = 0;
        break;
    case 14: {
        // A picture arrived over the link: look again, without the embedded picture.
        if (!p->cover_parser) break;
        qn_media_record r{};
        qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
        qn_album_cover_request(p->cover_parser, r.album_pic_path, r.path, p->cover,
                               qn_playing_plane_on_cover, p);
        qn_album_cover_signal(p->cover_parser, 1);
        p->cover_signalled = 1;
        qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 7, 0);
        break;
    }
    case 11: toggle_collect(p); break;
    default: break;  // no action
    }
    qn_log_debug(kTag, "request %d\n", code);
}

// ---------------------------------------------------------------------------------------------
// The refresh thread: reads, never writes a view.

void read_facts(qn_plane_track* f) {
    *f = qn_plane_track{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &f->record, nullptr);
    f->begin = param(QN_PLAYER_PARAM_BEGIN);
    f->end = param(QN_PLAYER_PARAM_END);
    f->count = recounted();
    f->index = param(QN_PLAYER_PARAM_INDEX);
    qn_track_info info{};
    qn_music_player_get_param(QN_PLAYER_PARAM_TRACK_INFO, &info, nullptr);
    f->sample_rate = info.sample_rate;
    f->bits = info.bits;
    f->bit_rate = info.bit_rate;
    f->codec = info.codec_name;
    qn_track_info_free(&info);
    current_key(f->key);
    f->collected = collect_state(f->record, f->key);
}

// Sleeps until asked: a reload, a request for the play key, a move of the scene, or the end.
void refresh_thread(qn_playing_plane* p) {
    qn_thread_set_name("qn_playing_plane_create");
    for (;;) {
        bool load = false;
        uint64_t seen = 0;
        {
            std::unique_lock<std::mutex> hold(p->lock);
            p->wake.wait(hold, [p] { return p->quit.load() || p->asked != p->handled; });
            if (p->quit.load()) break;
            seen = p->asked;
            load = p->reload != 0;
            p->reload = 0;
        }
        if (load) {
            auto* facts = new qn_plane_track;
            read_facts(facts);
            std::lock_guard<std::mutex> hold(p->lock);
            p->facts = *facts;
            p->load_ready = true;
            // The play key's normal look replaces a request still pending.
            p->pending_code = 5;
            delete facts;
        }
        {
            std::lock_guard<std::mutex> hold(p->lock);
            if (p->pending_code >= 0) p->requests.push_back(p->pending_code);
            p->pending_code = -1;
            const int32_t x = p->scene_x.load();
            if (p->previous_x >= p->on_display_below && x < p->on_display_below)
                p->edge_refresh = true;
            p->previous_x = x;
            p->handled = seen;
        }
    }
}

// Under the lock: one more piece of work for the refresh thread.
void ask(qn_playing_plane* p) {
    ++p->asked;
    p->wake.notify_one();
}

int32_t point_in(const qn_view* view, wmt_event* e) {
    return view && e && e->x >= view->rect.x && e->x < view->rect.x + view->rect.w &&
           e->y >= view->rect.y && e->y <= view->rect.y + view->rect.h;
}

qn_playing_plane* owner(qn_view* view) {
    return view ? static_cast<qn_playing_plane*>(view->user_data) : nullptr;
}

bool is_dlna_now() {
    char16_t key[260];
    current_key(key);
    return qn_plane_key_is_dlna(key);
}

// Gesture rows.
int32_t on_next_down(qn_view* v, wmt_view*, wmt_event*) {
    if (!is_dlna_now()) qn_playing_plane_post(owner(v), 2, 0);
    return 1;
}
int32_t on_next_up(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane_post(owner(v), 3, 0);
    return 1;
}
int32_t on_next_click(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane_next(owner(v));
    return 1;
}
int32_t on_prev_down(qn_view* v, wmt_view*, wmt_event*) {
    if (!is_dlna_now()) qn_playing_plane_post(owner(v), 0, 0);
    return 1;
}
int32_t on_prev_up(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane_post(owner(v), 1, 0);
    return 1;
}
int32_t on_prev_click(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane_prev(owner(v));
    return 1;
}
int32_t on_play_click(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane_play(owner(v));
    return 1;
}
int32_t nothing(qn_view*, wmt_view*, wmt_event*) { return 0; }
int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }
int32_t on_mode_down(qn_view* v, wmt_view*, wmt_event*) {
    if (v && !v->hidden && !qn_music_player_is_busy()) qn_playing_plane_post(owner(v), 6, 0);
    return 1;
}
int32_t on_mode_up(qn_view* v, wmt_view*, wmt_event*) {
    if (v && !v->hidden && !qn_music_player_is_busy()) qn_playing_plane_post(owner(v), 7, 0);
    return 1;
}
int32_t on_lrc_click(qn_view* v, wmt_view*, wmt_event* e) {
    qn_playing_plane* p = owner(v);
    char16_t key[260];
    current_key(key);
    if (!p || qn_plane_key_is_radio(key) || qn_music_player_is_busy() ||
        point_in(p->views[QN_PLANE_BAR], e))
        return 1;
    qn_playing_plane_post(p, 9, 0);
    return 1;
}
int32_t on_collect_click(qn_view* v, wmt_view*, wmt_event*) {
    if (v && !v->hidden && !qn_music_player_is_busy()) qn_playing_plane_post(owner(v), 11, 0);
    return 1;
}
int32_t on_more_click(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane* p = owner(v);
    if (p && v && !v->hidden && !qn_music_player_is_busy())
        qn_play_menu_create(p->activity, "orlo_play_menu");
    return 1;
}
int32_t on_lrc_up(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane_post(owner(v), 10, 0);
    return 1;
}

qn_view_gesture_fn g_page_drag = nullptr;  // moves the tab bar and every page, this one included

// Lists laid over the screen close at a touch down on it; other lists stay.
int32_t on_root_down(qn_view* v, wmt_view*, wmt_event*) {
    qn_playing_plane* p = owner(v);
    if (!p) return 0;
    qn_listview* top = nullptr;
    qn_activity_top_listview(p->activity, &top);
    if (!top) return 1;
    for (const char* name : {"vg_listview_add_m3u", "vg_listview_check_an_album",
                             "vg_listview_cur_songlist", "vg_listview_tidal_item##60"})
        if (std::strcmp(top->name, name) == 0) {
            qn_listview_destroy(top);
            break;
        }
    return 1;
}

int32_t on_root_drag(qn_view* v, wmt_view* layer, wmt_event* e) {
    qn_playing_plane* p = owner(v);
    if (!p || !e) return 0;
    int32_t dx = e->x, dy = e->y;
    qn_scroll_axis_lock(p->activity, e, &dx, &dy, 1.0f);
    if (p->activity->drag_axis == 1 && g_page_drag) g_page_drag(v, layer, e);
    return 1;
}

int32_t on_root_fling(qn_view* v, wmt_view* layer, wmt_event* e) {
    if (layer && layer->x > 0) qn_scroll_fling(v, layer, e, 360);
    return 1;
}

int32_t on_root_scroll_end(qn_view* v, wmt_view* layer, wmt_event* e) {
    qn_playing_plane* p = owner(v);
    if (!p || !layer) return 0;
    qn_scroll_snap2(layer, e, 391, 1, 360);
    // Fully off to the side: the library page under it refreshes once.
    if (p->root && layer->x == p->root->rect.w) qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 0, 0);
    char16_t row[16] = {};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", param(QN_PLAYER_PARAM_ABS_INDEX));
    qn_utf8_to_ucs2(digits, row, 16);
    qn_broadcast_send(1, row, 0);
    return 1;
}

int32_t on_hide_drag(qn_view* v, wmt_view* layer, wmt_event* e) {
    qn_playing_plane* p = owner(v);
    if (!p || !p->hide || !layer || !e) return 0;
    int32_t dx = e->x, dy = e->y;
    qn_scroll_axis_lock(p->activity, e, &dx, &dy, 1.0f);
    if (p->activity->drag_axis == 1) return 1;
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(p->activity->layout, kRoot, "viewgroup"));
    if (!node) return 1;
    int32_t y = layer->y + dy;
    if (y < node->scroll_min_y) y = node->scroll_min_y;
    if (y > node->scroll_max_y) y = node->scroll_max_y;
    const wmt_rect move = {0, y - layer->y, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, 0x10002);
    return 1;
}

int32_t on_hide_end(qn_view* v, wmt_view*, wmt_event*) {
    if (qn_playing_plane* p = owner(v)) p->hide = 0;
    return 1;
}

// Gesture slots: drag, fling, click, down, long press, scroll end, up, move.
const qn_view_handler kRows[] = {
    {"vg_playing_plane_orlo",
     {on_root_drag, on_root_fling, nothing, on_root_down, nullptr, on_root_scroll_end, nothing, nullptr}},
    {"playing_plane_iv_hide",
     {on_hide_drag, nullptr, consumed, nullptr, nullptr, on_hide_end, nullptr, nullptr}},
    {"playing_plane_iv_next_song",
     {nullptr, nullptr, on_next_click, on_next_down, nullptr, nullptr, on_next_up, nullptr}},
    {"playing_plane_iv_prev_song",
     {nullptr, nullptr, on_prev_click, on_prev_down, nullptr, nullptr, on_prev_up, nullptr}},
    {"playing_plane_iv_play",
     {nullptr, nullptr, on_play_click, nothing, nullptr, nullptr, nothing, nothing}},
    {"playing_plane_iv_play_mode",
     {nullptr, nullptr, consumed, on_mode_down, nullptr, nullptr, on_mode_up, nullptr}},
    // The lyric page lies over the cover, hidden at first: a tap on the cover turns to it.
    {"playing_plane_iv_cover",
     {nothing, nothing, on_lrc_click, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"playing_plane_iv_collect",
     {nullptr, nullptr, on_collect_click, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"playing_plane_vg_lrc",
     {nullptr, nullptr, on_lrc_click, nothing, nullptr, nullptr, on_lrc_up, nullptr}},
    {"playing_plane_iv_more",
     {nullptr, nullptr, on_more_click, nullptr, nullptr, nullptr, nullptr, nullptr}},
};

void on_bar_change(qn_progress_bar* bar, float f) {
    qn_playing_plane_bar_move(bar ? bar->base.user_data : nullptr, f);
}
void on_bar_release(qn_progress_bar* bar, float f) {
    qn_playing_plane_bar_release(bar ? bar->base.user_data : nullptr, f);
}

void close_layer(void* instance) { qn_playing_plane_destroy(instance); }

// Adds "<name>.view" of the theme: false when the file is not found.
bool add_layout(qn_layout* layout, int32_t theme, const char* name) {
    char path[260];
    const int n = std::snprintf(path, sizeof path, "z:\\layout\\theme%d\\%s.view",
                                int(theme) + 1, name);
    return n > 0 && n < int(sizeof path) && qn_layout_add_file(layout, path, nullptr) == 0;
}

// The second theme's layout names no radio cover: it is loaded beside the default cover.
void load_radio_cover(qn_layout* layout) {
    auto* node = static_cast<qn_layout_imageview_node*>(
        qn_layout_find_node(layout, "playing_plane_iv_cover", QN_LAYOUT_KIND_IMAGEVIEW));
    if (!node || node->images[1] || sys_data_get(SYS_DATA_THEME) != 2 || !layout->image_loader)
        return;
    char path[260] = "z:\\quarn\\theme2\\play_plane\\default_cover_radio.png";
    node->images[1] = layout->image_loader(path, uint32_t(node->color_mode), node->dither);
    if (auto* image = reinterpret_cast<qn_imageview*>(node->view); image && node->images[1])
        image->pictures[1] = node->images[1];
}

void step(qn_playing_plane* p, int32_t code) {
    if (!p || qn_music_player_is_busy()) return;
    if (recounted() == 0) {
        no_songlist(p);
        return;
    }
    if (is_dlna_now()) return;
    qn_music_player_set_busy(1);
    qn_music_player_post(code, QN_OPEN_USER);
}

}  // namespace

void* qn_playing_plane_view_create(qn_activity* activity, const char* name) {
    if (!name) return nullptr;
    qn_log_debug(kTag, "qn_playing_plane_view_create %s\n", name);
    if (!activity || !activity->layout) return nullptr;
    const int32_t theme = int32_t(sys_data_get(SYS_DATA_THEME));
    // A missing file must not open a second layer of the view group loaded before it.
    void* newest = qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_set_theme(activity->layout, theme);
    // The failure mark is read for this file alone; an earlier file's mark is kept.
    const int32_t earlier_failure = activity->layout->image_failure;
    activity->layout->image_failure = 0;
    const bool added = add_layout(activity->layout, theme, name);
    const bool failed = activity->layout->image_failure != 0;
    if (earlier_failure != 0) activity->layout->image_failure = earlier_failure;
    if (!added) return nullptr;
    if (failed && theme != 0) {
        // A theme missing one of the screen's pictures: the screen of the first theme instead.
        qn_log_debug(kTag, "theme %d misses a picture, theme 0 instead\n", int(theme));
        qn_layout_remove_viewgroup(activity->layout, kRoot);
        qn_layout_set_theme(activity->layout, 0);
        if (!add_layout(activity->layout, 0, name)) return nullptr;
    }
    if (qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) return nullptr;
    load_radio_cover(activity->layout);
    auto* p = new qn_playing_plane;
    p->activity = activity;
    p->scene = qn_activity_create_view(activity, close_layer, p);
    if (!p->scene) {
        qn_layout_remove_viewgroup(activity->layout, kRoot);
        delete p;
        return nullptr;
    }
    qn_activity_attach_view(activity, p->scene);
    qn_canvas_create(&activity->canvases, p->scene, 0, nullptr);
    qn_activity_bind_handlers(activity, kRows, int32_t(sizeof kRows / sizeof kRows[0]));
    p->root = qn_layout_find_view(activity->layout, kRoot, "viewgroup");
    if (auto* node = static_cast<qn_layout_viewgroup_node*>(
            qn_layout_find_node(activity->layout, kRoot, "viewgroup")))
        p->on_display_below = node->scroll_max_x;
    p->scene_x = p->scene->x;
    p->previous_x = p->scene_x;
    for (int32_t i = 0; i < QN_PLANE_VIEWS; ++i) {
        p->views[i] = p->root ? qn_viewgroup_find_child(p->root, kViewNames[i]) : nullptr;
        if (p->views[i]) qn_view_set_user_data(p->views[i], p);
    }
    if (qn_view* page = p->views[QN_PLANE_LRC]) {
        p->lyric = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_lyric_view"));
        if (p->lyric) {
            qn_view_set_rect_xywh(p->lyric, 0, 0, page->rect.w, page->rect.h);
            view_add_view(page, p->lyric);
        }
    }
    for (int32_t page : {QN_PLANE_LRC, QN_PLANE_SONG_INFO})
        if (p->views[page]) qn_view_set_hidden(p->views[page], 1);
    qn_plane_cover_create(p);
    qn_plane_fill_labels(p);
    if (p->root) {
        qn_view_set_user_data(p->root, p);
        qn_view_set_on_broadcast(p->root, qn_playing_plane_on_broadcast);
        qn_view_set_on_key(p->root, qn_playing_plane_on_key);
    }
    if (auto* bar = reinterpret_cast<qn_progress_bar*>(p->views[QN_PLANE_BAR])) {
        bar->on_change = on_bar_change;
        bar->on_release = on_bar_release;
    }
    p->progress_tick = p->loading_tick = qn_get_tick_count();
    p->thread = std::thread(refresh_thread, p);
    qn_timer_set(QN_PLANE_TIMER_ID, QN_PLANE_TIMER_MS, qn_playing_plane_on_timer, p);
    g_plane = p;
    g_cover_parser = p->cover_parser;
    return p;
}

int32_t qn_playing_plane_destroy(void* plane) {
    qn_playing_plane* p = as_plane(plane);
    if (!p) return -1;
    if (g_plane == p) {
        g_plane = nullptr;
        g_cover_parser = nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->quit = true;
        p->wake.notify_one();
    }
    if (p->thread.joinable()) p->thread.join();
    qn_timer_kill(QN_PLANE_TIMER_ID);
    qn_plane_cover_free(p);
    if (p->root) {
        qn_view_set_on_broadcast(p->root, nullptr);
        qn_view_set_on_key(p->root, nullptr);
        qn_view_set_user_data(p->root, nullptr);
    }
    for (qn_view* v : p->views)
        if (v) qn_view_set_user_data(v, nullptr);
    if (p->lyric) {
        if (p->views[QN_PLANE_LRC]) qn_viewgroup_remove_child(p->views[QN_PLANE_LRC], p->lyric);
        qn_class_destroy_object(p->lyric);
        p->lyric = nullptr;
    }
    if (p->scene && p->activity) {
        char name[QN_VIEW_NAME_SIZE] = {};
        std::snprintf(name, sizeof name, "%s", p->scene->name ? p->scene->name : "");
        qn_activity_take_down_layer(p->activity, name);
    }
    qn_lrc_unload();
    delete p;
    return 0;
}

wmt_view* qn_playing_plane_get_view(void* plane) {
    return plane ? as_plane(plane)->scene : nullptr;
}

qn_view* qn_playing_plane_view(void* plane, int32_t index) {
    return plane && index >= 0 && index < QN_PLANE_VIEWS ? as_plane(plane)->views[index] : nullptr;
}

namespace {

// The GUI timer keeps its short period while any of the screen is on display; wholly off, it
// only hands over loads and requests, which nobody sees before the screen moves again.
void set_timer_period(qn_playing_plane* p, uint32_t period) {
    if (!p || p->timer_period == period) return;
    p->timer_period = period;
    qn_timer_set_period(QN_PLANE_TIMER_ID, period);
}

}  // namespace

void qn_playing_plane_move(qn_activity* activity, const wmt_rect* rect, int32_t value,
                           uint32_t flags) {
    if (wmt_view* view = qn_activity_find_view(activity, kRoot))
        wmt_view_set_geometry(view, rect, value, flags);
    if (g_plane && g_plane->activity == activity) set_timer_period(g_plane, QN_PLANE_TIMER_MS);
}

void qn_playing_plane_post(void* plane, int32_t code, intptr_t argument) {
    qn_playing_plane* p = as_plane(plane);
    if (!p) return;
    std::lock_guard<std::mutex> hold(p->lock);
    qn_playing_plane_post_locked(p, code, argument);
}

void qn_playing_plane_post_locked(qn_playing_plane* p, int32_t code, intptr_t argument) {
    p->pending_code = code;
    p->pending_argument = argument;
    ask(p);
}

void qn_playing_plane_note_x(qn_playing_plane* p, int32_t x) {
    if (!p || p->scene_x.exchange(x) == x) return;
    std::lock_guard<std::mutex> hold(p->lock);
    ask(p);
}

bool qn_playing_plane_caught_up(qn_playing_plane* p) {
    std::lock_guard<std::mutex> hold(p->lock);
    return p->handled == p->asked;
}

void qn_playing_plane_on_broadcast(qn_view* group, wmt_view*, int32_t value, int32_t code,
                                   const char16_t*) {
    qn_playing_plane* p = owner(group);
    if (!p || code != 0 || value != 0) return;
    std::lock_guard<std::mutex> hold(p->lock);
    p->reload = 1;
    ask(p);
}

namespace {

// An MQA stream tells what it is only once it plays: its format line and song information are
// rewritten from the stream while the player reports MQA.
void show_mqa(qn_playing_plane* p, const char16_t* key) {
    qn_mqa_info* live = nullptr;
    qn_music_player_get_param(QN_PLAYER_PARAM_MQA_INFO, &live, nullptr);
    if (!live) return;
    const qn_mqa_info mqa = *live;
    if (mqa.flag == 0) return;
    qn_track_info info{};
    qn_music_player_get_param(QN_PLAYER_PARAM_TRACK_INFO, &info, nullptr);
    char line[64];
    if (qn_plane_format_text(line, sizeof line, info.sample_rate, info.bits, info.bit_rate,
                             info.codec_name, mqa.state, key) &&
        p->views[QN_PLANE_BADGE])
        qn_view_set_hidden(p->views[QN_PLANE_BADGE], 1);
    qn_track_info_free(&info);
    set_text(p->views[QN_PLANE_FORMAT], line);
    qn_plane_fill_song_info(p, &mqa);
}

}  // namespace

namespace {

// The song the player holds (playing, paused or stopped on it): its record, or none.
bool held_song(qn_media_record* r) {
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, r, nullptr);
    return r->path[0] != 0;
}

// Asks a connected controller for the lyric of the held song: its path with the extension
// "lrc", its name, CUE or ISO kind and track index, and no data.
void ask_link_for_lyric(const qn_media_record& r) {
    char16_t path[260];
    std::u16string lyric(r.path, std::char_traits<char16_t>::length(r.path));
    const size_t dot = lyric.rfind(u'.');
    lyric = dot == std::u16string::npos ? lyric + u".lrc" : lyric.substr(0, dot + 1) + u"lrc";
    lyric.resize(std::min<size_t>(lyric.size(), 259));
    std::copy(lyric.begin(), lyric.end(), path);
    path[lyric.size()] = 0;
    qn_lrc_link_send(path, r.name, r.has_child_file, r.cue_id, nullptr, 0);
}

// A text set again only when it changed: setting it restarts a long text's scrolling.
void renew_text16(qn_view* view, const char16_t* text) {
    if (!view) return;
    const auto* t = reinterpret_cast<const qn_textview*>(view);
    if (t->text && std::u16string_view(t->text, size_t(t->length)) == std::u16string_view(text)) return;
    set_text16(view, text);
}

// A station tells in its format line what it is doing until it plays: connecting while the
// player tries it, "cannot be reached" once it has given up. A playing station shows its
// stream's format, set by the track load.
void show_station_state(qn_playing_plane* p) {
    const int32_t state = qn_music_player_is_busy() ? 1 : qn_music_player_station_gave_up() ? 2 : 0;
    if (state == p->station_state) return;
    p->station_state = state;
    if (state == 0) {
        const qn_plane_track& f = p->shown;
        char line[64];
        qn_plane_format_text(line, sizeof line, f.sample_rate, f.bits, f.bit_rate, f.codec, -1,
                             f.key);
        set_text(p->views[QN_PLANE_FORMAT], line);
        return;
    }
    char16_t words[128] = {};
    if (state == 1)
        qn_get_text_from_ini("exception.ini", "connectting", words, 127);
    else
        qn_get_text_from_ini("radio.ini", "station_gave_up", words, 127);
    renew_text16(p->views[QN_PLANE_FORMAT], words);
}

// The DLNA renderer's title and artist, for the kinds of stream that carry them.
void refresh_dlna_texts(qn_playing_plane* p, const char16_t* key) {
    if (!qn_music_player_is_open() || std::char_traits<char16_t>::compare(key, u"dlna", 4) != 0)
        return;
    const qn_dlna_track* track = qn_dlna_get_track(0);
    if (!track || (track->source != QN_DLNA_SOURCE_SECOND_APP && track->source != QN_DLNA_SOURCE_OTHER))
        return;
    const bool empty = p->shown.count == 0;
    renew_text16(p->views[QN_PLANE_TITLE], empty ? u"" : track->title);
    if (empty) {
        char16_t about[64] = {};
        qn_get_text_from_ini("about_dev.ini", "orlo_music", about, 64);
        renew_text16(p->views[QN_PLANE_ARTIST], about);
    } else {
        renew_text16(p->views[QN_PLANE_ARTIST], track->artist);
    }
}

}  // namespace

void qn_playing_plane_on_timer(intptr_t, void* plane) {
    qn_playing_plane* p = as_plane(plane);
    if (!p) return;
    if (wmt_view* scene = qn_playing_plane_get_view(p)) qn_playing_plane_note_x(p, scene->x);
    // For whoever watches the screen: the screen has come into its place, uncovered.
    const bool in_view = p->scene_x == 0 && !covered(p);
    if (in_view && !p->in_view) qn_log_debug(kTag, "in view\n");
    p->in_view = in_view;
    // With the backlight off only track loads go on; requests and the refresh on coming into
    // view wait for the light.
    const bool lit = system_if_backlight_status() != 0;
    const bool woken = lit && !p->was_lit;
    p->was_lit = lit ? 1 : 0;
    std::vector<int32_t> requests;
    bool load = false, edge = false;
    auto* facts = new qn_plane_track;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        if (lit) {
            requests.swap(p->requests);
            edge = p->edge_refresh;
            p->edge_refresh = false;
        }
        load = p->load_ready;
        p->load_ready = false;
        if (load) *facts = p->facts;
    }
    if (load) apply_load(p, *facts);
    delete facts;
    for (int32_t code : requests) do_request(p, code);
    qn_plane_apply_cover(p);
    char16_t key[260];
    current_key(key);
    const int32_t x = p->scene_x;
    if (x == 0 && lit && !p->cover_signalled && p->cover_parser) {
        qn_album_cover_signal(p->cover_parser, 0);
        p->cover_signalled = 1;
    }
    if (bluetooth_orlo_get(0) == 1 && !p->lyric_requested) {
        // With no song held there is nothing to ask for: the look-up waits for one.
        qn_media_record r{};
        if (held_song(&r)) {
            if (!qn_playing_plane_load_lyric(p)) ask_link_for_lyric(r);
            p->lyric_requested = 1;
        }
    }
    if ((x < 10 && lit) || edge) {
        if (x == 0 && p->lyric && !p->lyric->hidden && !p->lyric_requested) {
            qn_playing_plane_load_lyric(p);
            p->lyric_requested = 1;
        }
        refresh_loading(p, key);
        refresh_play_key(p);
        refresh_mode_key(p);
        refresh_dlna_texts(p, key);
        refresh_progress(p, (edge || woken) && qn_music_player_is_open());
        if (qn_plane_key_is_radio(key)) {
            if (p->views[QN_PLANE_LRC]) qn_view_set_hidden(p->views[QN_PLANE_LRC], 1);
            for (int32_t v : {QN_PLANE_TITLE, QN_PLANE_COLLECT, QN_PLANE_FORMAT})
                if (p->views[v]) qn_view_set_hidden(p->views[v], 0);
            show_station_state(p);
        } else {
            show_mqa(p, key);
        }
        if (edge && p->root) qn_view_invalidate_self(p->root);
    } else if (auto* bar = reinterpret_cast<qn_progress_bar*>(p->views[QN_PLANE_BAR])) {
        bar->touch_enabled = 0;  // away from its place the bar takes no touches
    }
    set_timer_period(p, x >= p->on_display_below ? uint32_t(QN_PLANE_HIDDEN_TIMER_MS)
                                                 : uint32_t(QN_PLANE_TIMER_MS));
}

void qn_playing_plane_set_page_drag(qn_view_gesture_fn drag) { g_page_drag = drag; }

namespace {
qn_playing_plane_leave_fn g_leave = nullptr;

bool dialog_shown() {
    const qn_activity_hooks* h = qn_activity_get_hooks();
    qn_dialog_facts facts{};
    return h && h->newest_dialog && h->newest_dialog(&facts) != 0;
}
}  // namespace

void qn_playing_plane_set_leave(qn_playing_plane_leave_fn leave) { g_leave = leave; }

int32_t qn_playing_plane_on_key(qn_view* root, const qn_key_event* event) {
    qn_playing_plane* p = owner(root);
    if (!p || !event || event->code != QN_MSG_KEY_UP || !(uint32_t(event->key) & QN_KEY_BACK))
        return 0;
    // A pull menu standing open over the screen is put away first, and a dialog over it (the
    // remove question, a notice) answers Back alone: both by the Back key's own road.
    if (qn_activity_open_pull_menu(p->activity) != QN_PULL_NONE || dialog_shown()) return 0;
    if (qn_activity_find_view(p->activity, "vg_play_menu_orlo")) {
        qn_play_menu_close(p->activity);
        return 1;
    }
    if (p->scene_x != 0 || covered(p)) return 0;
    qn_view* info = p->views[QN_PLANE_SONG_INFO];
    qn_view* lyric = p->views[QN_PLANE_LRC];
    if (info && !info->hidden) qn_plane_show_info_page(p, false);
    else if (lyric && !lyric->hidden) qn_plane_show_lyric_page(p, false);
    else if (g_leave && p->root) g_leave(p->activity, p->root->rect.w);
    else return 0;
    if (p->root) qn_view_invalidate_self(p->root);
    return 1;
}

void qn_playing_plane_on_show(qn_view*, wmt_view*, wmt_event* event) {
    qn_broadcast_send(0, nullptr, 0);  // the screen and the others reload
    qn_playing_plane* p = g_plane;
    if (!p || !p->scene || !p->activity) return;
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(p->activity->layout, kRoot, "viewgroup"));
    if (node && node->scroll_min_y != node->scroll_max_y) {
        const int32_t span = std::abs(node->scroll_max_y - node->scroll_min_y);
        wmt_scene_scroll_start(p->activity->scene, p->scene, event ? event->time : 0, 0, -span, 400);
    }
    p->hide = 1;
}

void qn_playing_plane_next(void* plane) { step(as_plane(plane), QN_MUSIC_PLAYER_MSG_NEXT); }
void qn_playing_plane_prev(void* plane) { step(as_plane(plane), QN_MUSIC_PLAYER_MSG_PREV); }

void qn_playing_plane_play(void* plane) {
    qn_playing_plane* p = as_plane(plane);
    if (!p || qn_music_player_is_busy()) return;
    if (recounted() == 0) {
        no_songlist(p);
        return;
    }
    if (qn_music_player_get_state() == 0) qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
    else qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
}

void qn_playing_plane_bar_move(void* plane, float f) {
    qn_playing_plane* p = as_plane(plane);
    if (!p) return;
    char16_t key[260];
    current_key(key);
    if (qn_plane_key_is_radio(key) || !qn_music_player_is_open()) return;
    time_text(p->views[QN_PLANE_ELAPSED],
              qn_plane_drag_time(param(QN_PLAYER_PARAM_BEGIN), param(QN_PLAYER_PARAM_END), f));
}

void qn_playing_plane_bar_release(void* plane, float f) {
    qn_playing_plane* p = as_plane(plane);
    if (!p) return;
    char16_t key[260];
    current_key(key);
    if (qn_plane_key_is_radio(key)) return;
    const int32_t target =
        qn_plane_seek_target(param(QN_PLAYER_PARAM_BEGIN), param(QN_PLAYER_PARAM_END), f);
    if (auto* bar = reinterpret_cast<qn_progress_bar*>(p->views[QN_PLANE_BAR])) bar->dragging = 0;
    if (qn_music_player_is_open()) {
        qn_music_player_seek_nolock(target);
    } else {
        // The song stopped under the finger: the knob goes back to where the song is.
        std::fill(p->progress_shown, p->progress_shown + 3, -1);
        refresh_progress(p, true);
    }
}

void qn_playing_plane_update_progress(void* plane, int32_t position_ms) {
    qn_playing_plane* p = as_plane(plane);
    if (!p || p->scene_x != 0 || covered(p)) return;
    p->progress_tick = qn_get_tick_count();
    p->bar_held = 1;
    const int32_t begin = param(QN_PLAYER_PARAM_BEGIN), end = param(QN_PLAYER_PARAM_END);
    show_progress(p, qn_plane_elapsed(position_ms, begin, end, false), end - begin);
    if (p->root) qn_view_invalidate_self(p->root);
}

void qn_playing_plane_release_seek(void* plane) {
    if (qn_playing_plane* p = as_plane(plane)) p->bar_held = 0;
}

qn_bitmap* qn_playing_plane_get_cover_image(void) {
    return g_plane && g_plane->cover_present ? g_plane->cover_display : nullptr;
}

qn_album_cover* qn_playing_plane_get_cover_parser(void) { return g_cover_parser; }
