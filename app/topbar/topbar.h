// The status bar: a strip across the top of a screen with the clock, volume, playback, Bluetooth,
// link and network state, battery, output, Bluetooth codec and play mode. Every screen that
// wants one attaches an instance of its own; each instance is a scene view stacked above the
// screens, refreshed by the activity loop (at most every 500 ms, redrawn only on a change), and
// its background copies the top rows of the canvases beneath it. GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

enum : int32_t {
    QN_TOPBAR_ITEMS = 13,
    QN_TOPBAR_SLOTS = 15,
    QN_TOPBAR_NAME_BYTES = 64,
    QN_TOPBAR_REFRESH_MS = 500,
    QN_TOPBAR_FIRST_ZORDER = 800,
    QN_TOPBAR_UNCOUNTED_ZORDER = 1200,  // bars at or above it (screensaver) do not number
    QN_TOPBAR_MAX_SOURCES = 16,         // canvases the background copies at most
};

// The item views, by index.
enum : int32_t {
    QN_TOPBAR_NV_CLOCK = 0,
    QN_TOPBAR_IV_CLOCK = 1,
    QN_TOPBAR_IV_SPEAKER = 2,
    QN_TOPBAR_NV_SPEAKER = 3,
    QN_TOPBAR_IV_PLAY_STATUS = 4,
    QN_TOPBAR_IV_BT = 5,
    QN_TOPBAR_IV_OL = 6,
    QN_TOPBAR_IV_NET = 7,
    QN_TOPBAR_NV_BATTERY = 8,
    QN_TOPBAR_IV_BATTERY = 9,
    QN_TOPBAR_IV_OUTPUT = 10,
    QN_TOPBAR_IV_BT_SINK_TYPE = 11,
    QN_TOPBAR_IV_PLAYMODE = 12,
};

// The cache slots: the value each item showed last (-1: nothing shown yet).
enum : int32_t {
    QN_TOPBAR_SLOT_VOLUME = 0,
    QN_TOPBAR_SLOT_PLAY_STATUS = 1,
    QN_TOPBAR_SLOT_CHARGER = 2,
    QN_TOPBAR_SLOT_BATTERY = 3,
    QN_TOPBAR_SLOT_BT = 5,
    QN_TOPBAR_SLOT_NET = 6,
    QN_TOPBAR_SLOT_MINUTE = 7,
    QN_TOPBAR_SLOT_LINK = 8,
    QN_TOPBAR_SLOT_SIGNAL = 9,
    QN_TOPBAR_SLOT_OUTPUT = 10,
    QN_TOPBAR_SLOT_CODEC = 11,
    QN_TOPBAR_SLOT_BATTERY_TEXT = 12,
    QN_TOPBAR_SLOT_VOLUME_OUTPUT = 13,
    QN_TOPBAR_SLOT_PLAY_MODE = 14,
};

// The battery view's layout images: the frame without and with the charger, then the fill.
enum : int32_t {
    QN_TOPBAR_BATTERY_FRAME = 0,
    QN_TOPBAR_BATTERY_FRAME_CHARGING = 1,
    QN_TOPBAR_BATTERY_FILL = 2,
};

struct qn_topbar {
    char name[QN_TOPBAR_NAME_BYTES];  // the background view group, "vg_topbar_bg" + suffix
    wmt_view* view;                   // the bar's scene view, "vg_topbar" + suffix
    char* path;                       // the layout file the bar was loaded from
    qn_activity* activity;
    qn_view* items[QN_TOPBAR_ITEMS];  // null where the layout has none
    int32_t cache[QN_TOPBAR_SLOTS];
    int32_t hide_clock;
    uint32_t last_tick;
    wmt_view* host;  // the scene view of the screen the bar is attached to
};

// Where the items read their values. Every entry may be replaced (tests, and the owners of
// services that come later); a null entry keeps the built-in source.
struct qn_topbar_sources {
    intptr_t (*setting)(uint32_t item);        // the settings store
    int32_t (*lister)(int32_t id);             // the system state parameters
    int32_t (*output_device)(void);
    int32_t (*wifi_connect_status)(void);
    int32_t (*net_signal)(void);
    int32_t (*bt_codec)(void);
    int32_t (*bluetooth_count)(void);          // connected Bluetooth devices
    int32_t (*sink_connected)(void);           // 1 while Bluetooth headphones are connected
    int32_t (*link_connected)(void);           // 1 while the remote-control link is connected
    int32_t (*player_state)(void);             // 0 playing, 1 paused, 2 stopped
    int32_t (*player_open)(void);              // 1 while a track is open
    int32_t (*dac_active)(void);               // 1 while the USB DAC screen is active
    void (*local_time)(int32_t* hour, int32_t* minute);
};

// Takes the non-null entries; null puts every built-in source back.
void qn_topbar_set_sources(const qn_topbar_sources* sources);
// The sources in force (built-in ones where nothing replaced them); the launcher asks the same
// player whether a track is open.
const qn_topbar_sources& qn_topbar_src(void);

qn_topbar* qn_topbar_attach(qn_activity* activity, const char* name, wmt_view* host);
int32_t qn_topbar_detach(qn_topbar* bar);
// Detaches the bar only while it is still one of the activity's live views: a bar closed by name
// (which detaches it) leaves its host holding a stale pointer, which must not be freed twice.
int32_t qn_topbar_detach_if_live(qn_activity* activity, qn_topbar* bar);
void qn_topbar_refresh(qn_topbar* bar);
// The volume number of every live bar brought up to SYS_DATA_VOLUME at once: the volume overlay
// changes it while the loop's refresh waits for the overlay to close.
void qn_topbar_show_volume(qn_activity* activity);
int32_t qn_topbar_update(qn_activity* activity);
int32_t qn_topbar_invalidate(qn_activity* activity);
void qn_topbar_hide_clock(qn_topbar* bar);
void qn_topbar_reset_item(qn_activity* activity, int32_t slot);
const char* qn_topbar_get_bg_name(qn_topbar* bar);
int32_t qn_topbar_get_zorder(qn_activity* activity, const char* name);
void qn_topbar_get_host_name(qn_activity* activity, const char* name, char* out);
void qn_topbar_set_zorder(qn_activity* activity, const char* name, int32_t zorder);

// The activity loop's status-bar hook: refreshes the bar held by a background view group.
void qn_topbar_refresh_group(qn_view* group);

// The suffix for a new bar on `host` ("" or "##<n>", at least 16 bytes) and its z-order.
int32_t qn_topbar_suffix(qn_activity* activity, wmt_view* host, char* out);

// A page that scrolls under the status bar and closes when let go past the end of its range:
// fills and binds the root view group's drag, fling, release and up (`root` stays bound while
// the page lives), and binds each named view's click. The back arrow of such a page closes it
// with qn_topbar_page_back.
struct qn_topbar_page_click {
    const char* view;
    qn_view_gesture_fn click;
};
void qn_topbar_bind_scroll_page(qn_activity* activity, qn_view_handler* root, const char* root_name,
                                const qn_topbar_page_click* clicks, int32_t count);
// Closes the page the tapped view is on (its layer) on the activity's next turn. 1.
int32_t qn_topbar_page_back(qn_view* view, wmt_view* layer, wmt_event* event);
