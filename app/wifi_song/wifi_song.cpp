// The Wi-Fi song transfer screen. The network disk runs exactly while the screen is open and
// Wi-Fi is connected:
//
//   create --connected--> disk on (a playing song stops: "wifi_stop_play")
//          --not connected--> "wifi_song" (retry: Wi-Fi list; cancel: close)
//   watch, every 1 s: connected again -> address rewritten, disk on; lost -> "wifi_song";
//                     while connected the disk is ticked every 15 s
//   destroy: disk off, pull menus and power saving back
#include "app/wifi_song/wifi_song.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/music/music.h"
#include "app/settings/settings.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Runs one page that shows the device's transfer address and keeps the network disk in step with
// the Wi-Fi state. Creation opens the layer, fills in the address, then either starts the disk and
// stops the player or shows the lost-connection dialog, and starts a timer. Each timer turn
// compares the current connection with the one stored in the instance and acts only on a change,
// or ticks the disk when the countdown runs out. Back, a swipe to the far end and the dialog all
// schedule a close by root name, and destruction undoes what creation set. Device and player calls
// go through the replaceable table `g`.
constexpr const char* kFile = "orlo_wifi_song.view";
constexpr const char* kRoot = "vg_wifi_song_orlo";
constexpr const char* kUrl = "wifi_song_tv_url";
constexpr const char* kLost = "wifi_song";
constexpr int32_t kStopNoticeMs = 2000;
constexpr int32_t kAddressBytes = 32;
constexpr int32_t kUrlUnits = 64;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kReleaseFraction = 391;
constexpr float kAxisRatio = 0.55f;

int32_t player_state() { return qn_music_player_get_state(); }

constexpr qn_wifi_song_services kReal = {
    .wifi_connect_status = system_if_wifi_connect_status,
    .get_ip = system_if_get_ip,
    .enable_netdisk = system_if_enable_netdisk,
    .disable_netdisk = system_if_disable_netdisk,
    .netdisk_poll = system_if_netdisk_poll,
    .player_state = player_state,
    .player_stop_and_clear = qn_music_player_stop_and_clear,
    .player_failure_pending = qn_music_player_failure_pending,
};
// The table in use, shared by the whole module; qn_wifi_song_set_services replaces entries in it.
qn_wifi_song_services g = kReal;

template <typename F>
void take(F* slot, F given) {
    if (given) *slot = given;
}

// The address text; it stays empty while the device has no address.
void fill_url(qn_wifi_song* s) {
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(s->activity->layout, kUrl, QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv) return;
    char address[kAddressBytes + 1] = "";
    char16_t wide[kUrlUnits + 1] = {};
    if (g.get_ip && g.get_ip(address) == 0) {
        // The service may fill all 32 bytes without a terminator, so the extra byte is set here.
        // The longest result is 7 + 32 + 5 = 44 characters, within the 64 units of the text.
        address[kAddressBytes] = '\0';
        char url[kUrlUnits + 1];
        std::snprintf(url, sizeof url, "http://%s:4399", address);
        qn_utf8_to_utf16(url, wide, kUrlUnits);
    }
    // Set even when no address was read, so an old address does not stay on the page.
    tv->set_text(tv, wide);
    if (s->layer.view) qn_view_invalidate(s->layer.view, &tv->base);
}

// "wifi_song": the dialog's user word is 1 once retry was chosen.
void lost_closed(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    if (!a) return;
    qn_activity_schedule_close(a, kRoot);
    if (d->user == 1) qn_settings_open(a, "wifi");
}

// Serves both rows; the dialog is found through the view's user data, which lost_created fills in.
// A press that qn_touch_dialog_row_press does not confirm ends here without closing anything.
int32_t lost_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
    if (!d || !qn_touch_dialog_row_press(layer, view, event)) return 1;
    if (std::strcmp(view->name, "wifi_song_tv_retry") == 0) {
        // The word must be set before the close is requested, because lost_closed reads it to tell
        // retry from cancel.
        qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
        d->user = 1;
        qn_mutex_unlock(d->lock);
    }
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void lost_created(qn_touch_dialog* d, void*) {
    if (!d || !d->activity || !d->activity->layout) return;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    for (const char* name : {"wifi_song_tv_retry", "wifi_song_tv_cancel"}) {
        qn_view* v = qn_layout_find_view(d->activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) continue;
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, lost_touch);
    }
}

void show_lost(qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = lost_created;
    callbacks.on_close = lost_closed;
    qn_touch_dialog_show(kLost, a, 0, &callbacks);
}

// Restarting the countdown here gives a newly enabled disk a full period before its first tick,
// whatever was left from an earlier connection.
void disk_on(qn_wifi_song* s) {
    if (g.enable_netdisk) g.enable_netdisk();
    s->countdown = QN_WIFI_SONG_POLL_SECONDS;
}

// Songs arriving while one plays would fight the player for the card: playback stops, also
// when a song has just failed and the player is about to step to the next one.
void stop_playback(qn_activity* a) {
    // Without a state service the player counts as stopped (2). Playing (0) and paused (1) are
    // both stopped; in any other state only a pending failure leads on to the stop and its notice.
    const int32_t state = g.player_state ? g.player_state() : 2;
    const bool failure = g.player_failure_pending && g.player_failure_pending() != 0;
    if (state != 0 && state != 1 && !failure) return;
    if (g.player_stop_and_clear) g.player_stop_and_clear();
    qn_touch_dialog_show("wifi_stop_play", a, kStopNoticeMs, nullptr);
    qn_listview* top = nullptr;
    if (qn_activity_current_listview(a, &top) == 0 && top)
        qn_listview_redraw_visible(a, top->name);
}

// ---- Swiped aside ----------------------------------------------------------------------------

qn_activity* activity_of_layer(wmt_view* layer) { return layer ? qn_activity_of(layer) : nullptr; }

// A layer already moved off x = 0 keeps following even when the drag's axis is not 1, so it is not
// left stuck halfway.
bool follows(qn_activity* a, wmt_view* layer) { return a->drag_axis == 1 || layer->x != 0; }

int32_t on_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = activity_of_layer(layer);
    if (!a || !event) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    if (!follows(a, layer)) return 1;
    int32_t min = 0, max = 0, step = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    // The clamp turns the finger's dx into the step that the range still allows, and the layer is
    // then moved by that step relative to where it is.
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    const wmt_rect by = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    qn_topbar_update(a);
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = activity_of_layer(layer);
    if (a && event && a->drag_axis == 1) qn_scroll_snap2(layer, event, 1, 1, kSnapMs);
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = activity_of_layer(layer);
    if (!a || !event) return 1;
    // Pulls an overscrolled page back to its end before the axis is looked at, so vertical drags
    // get it too. With content 1000 high in a layer of 800, a scroll of 230 returns to 200.
    if (layer->screen && layer->scroll_y > layer->screen->h - layer->h) {
        const wmt_rect end = {layer->scroll_x, layer->screen->h - layer->h, 0, 0};
        wmt_view_set_scroll(layer, &end, WMT_GEOM_Y);
    }
    if (a->drag_axis != 1) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    // Only a layer dragged all the way to `max` closes the page; one short of it snaps. With an
    // empty range `max` is 0 and a resting layer would equal it, hence the extra test.
    if (max != 0 && layer->x == max)
        qn_activity_schedule_close(a, kRoot);
    else
        qn_scroll_snap2(layer, event, kReleaseFraction, 1, kSnapMs);
    return 1;
}

int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }

int32_t on_back(qn_view*, wmt_view* layer, wmt_event*) {
    if (qn_activity* a = activity_of_layer(layer)) qn_activity_schedule_close(a, kRoot);
    return 1;
}

constexpr qn_mode_click kClicks[] = {{"wifi_song_iv_back", on_back}};

// `user` is the screen instance, which stays valid because destroy kills the timer before deleting
// it.
void on_timer(intptr_t, void* user) { qn_wifi_song_watch(static_cast<qn_wifi_song*>(user)); }

void destroy_live(void* instance) { qn_wifi_song_destroy(static_cast<qn_wifi_song*>(instance)); }

int32_t open_by_name(qn_activity* a, const char* name) {
    return qn_wifi_song_create(a, name) ? 1 : 0;
}

}  // namespace

void qn_wifi_song_set_services(const qn_wifi_song_services* s) {
    // Starting from the real table means that fakes from an earlier call do not linger when the
    // new set leaves those entries null.
    g = kReal;
    if (!s) return;
    take(&g.wifi_connect_status, s->wifi_connect_status);
    take(&g.get_ip, s->get_ip);
    take(&g.enable_netdisk, s->enable_netdisk);
    take(&g.disable_netdisk, s->disable_netdisk);
    take(&g.netdisk_poll, s->netdisk_poll);
    take(&g.player_state, s->player_state);
    take(&g.player_stop_and_clear, s->player_stop_and_clear);
    take(&g.player_failure_pending, s->player_failure_pending);
}

qn_wifi_song* qn_wifi_song_create(qn_activity* a, const char* name) {
    if (!a) return nullptr;
    auto* s = new (std::nothrow) qn_wifi_song{};
    if (!s) return nullptr;
    s->activity = a;
    // The handlers go into the layer before it is opened, since qn_mode_layer_open receives that
    // same layer.
    qn_view_gestures& root = s->layer.screen.handler.handlers;
    root.drag = on_drag;
    root.fling = on_fling;
    root.scroll_end = on_scroll_end;
    root.up = consumed;
    if (!qn_mode_layer_open(a, name, kFile, kRoot, false, s, destroy_live, kClicks,
                            std::size(kClicks), &s->layer)) {
        delete s;
        return nullptr;
    }
    fill_url(s);
    // Only a status of exactly 1 counts as connected. The value is stored before the timer starts,
    // so the first watch turn does not mistake the opening state for a change.
    s->connected = g.wifi_connect_status && g.wifi_connect_status() == 1 ? 1 : 0;
    if (s->connected) {
        disk_on(s);
        stop_playback(a);
    } else {
        show_lost(a);
    }
    // The timer, the disabled pull menus and the blocking flag are set only after the layer has
    // opened, so the failure path above has just the instance to free. qn_wifi_song_destroy
    // reverses all three.
    qn_timer_set(QN_WIFI_SONG_TIMER_ID, QN_WIFI_SONG_WATCH_MS, on_timer, s);
    a->pull.enabled = 0;
    system_lister_set(SYSTEM_LISTER_BLOCKING, 1);
    return s;
}

void qn_wifi_song_watch(qn_wifi_song* s) {
    if (!s) return;
    const int32_t connected = g.wifi_connect_status && g.wifi_connect_status() == 1 ? 1 : 0;
    // Acting only on a change shows the dialog once per loss instead of every second.
    if (connected != s->connected) {
        if (connected) {
            fill_url(s);
            disk_on(s);
            stop_playback(s->activity);  // a song started meanwhile stops as at the opening
        } else {
            show_lost(s->activity);
        }
        s->connected = connected;
    }
    // While disconnected the short circuit leaves the countdown untouched. After opening connected
    // it goes from 15 to 0 in 15 turns and the disk is ticked on the fifteenth; after a reconnect
    // the same turn already counts, so the tick comes 14 turns later.
    if (!s->connected || --s->countdown > 0) return;
    if (g.netdisk_poll) g.netdisk_poll();
    s->countdown = QN_WIFI_SONG_POLL_SECONDS;
}

int32_t qn_wifi_song_destroy(qn_wifi_song* s) {
    if (!s) return -1;
    qn_activity* a = s->activity;
    system_lister_set(SYSTEM_LISTER_BLOCKING, 0);
    // Killed ahead of the teardown, so that no watch turn runs on a closed layer or a deleted
    // instance.
    qn_timer_kill(QN_WIFI_SONG_TIMER_ID);
    if (g.disable_netdisk) g.disable_netdisk();
    a->pull.enabled = 1;
    if (a->scene) wmt_scene_scroll_abort(a->scene);
    // The layer record lives inside the instance, so it must be closed before the delete.
    qn_mode_layer_close(a, &s->layer);
    delete s;
    return 0;
}

void qn_wifi_song_install(void) { qn_settings_register_screen("orlo_wifi_song", open_by_name); }
