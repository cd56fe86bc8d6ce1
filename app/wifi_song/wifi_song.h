// The Wi-Fi song transfer screen "vg_wifi_song_orlo": while it is open and Wi-Fi is up, the
// device's network disk serves the card at "http://<address>:4399" to other devices on the
// network. It watches the connection every second (a lost one asks "wifi_song": retry opens
// the Wi-Fi list, cancel closes), ticks the disk every 15 s, and is swiped aside to close.
// GUI thread only.
#pragma once

#include <cstdint>

#include "app/usb/mode_layer.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_wifi_song {
    qn_activity* activity;
    qn_mode_layer layer;  // the page, its handlers and its status bar
    int32_t connected;  // the Wi-Fi state seen last: 0 or 1
    int32_t countdown;  // seconds to the next tick of the network disk
};

enum : intptr_t { QN_WIFI_SONG_TIMER_ID = 18 };
enum : int32_t { QN_WIFI_SONG_WATCH_MS = 1000, QN_WIFI_SONG_POLL_SECONDS = 15 };

// "orlo_wifi_song" (or a prefix of it): opens the screen; null when the layout or memory is
// missing.
qn_wifi_song* qn_wifi_song_create(qn_activity* activity, const char* name);
// Its live-view destroy function: 0, or -1 for null.
int32_t qn_wifi_song_destroy(qn_wifi_song* screen);
// One turn of the watch (what timer 18 runs every second).
void qn_wifi_song_watch(qn_wifi_song* screen);
// Registers the screen with the settings by the name "orlo_wifi_song" (start-up).
void qn_wifi_song_install(void);

// What the screen asks of the device and the player; tests put in fakes (null entries keep
// the real ones). Null restores them all.
struct qn_wifi_song_services {
    int32_t (*wifi_connect_status)(void);  // 1 connected
    int32_t (*get_ip)(char* buffer);       // 32 bytes; 0 when there is an address
    int32_t (*enable_netdisk)(void);
    int32_t (*disable_netdisk)(void);
    int32_t (*netdisk_poll)(void);
    int32_t (*player_state)(void);  // 0 playing, 1 paused, 2 stopped
    void (*player_stop_and_clear)(void);
    // 1 while a song has just failed and the player is about to step to the next one.
    int32_t (*player_failure_pending)(void);
};
void qn_wifi_song_set_services(const qn_wifi_song_services* services);
