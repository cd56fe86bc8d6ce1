// The AirPlay receiver screen: when a sender connects to the platform's receiver service, the
// player stops its own playback and shows what the sender plays (cover, title, album, artist),
// with a waiting text until the first metadata and a back arrow that asks before leaving.
//
// The receiver calls qn_airplay_event and qn_airplay_meta on a thread of its own: both only
// store what came and post to the GUI thread, which opens the screen and changes its views.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_airplay;

// What the screen needs of the player and of the mode-screen service. An absent entry does
// nothing (and answers 0).
struct qn_airplay_services {
    int32_t (*player_is_open)(void);
    void (*player_close)(void);
    void (*player_stop_and_clear)(void);
    // Opens a mode screen by its mode name, closing the others (the GUI message handlers').
    void (*show_mode_screen)(qn_activity* activity, const char* mode);
    qn_activity* (*current_activity)(void);  // absent: the activity manager's current one
};
void qn_airplay_set_services(const qn_airplay_services* services);  // null: none

// Start-up: starts the receiver service and registers qn_airplay_event with it.
void qn_airplay_init(void);
// "connect" and "restart"; other texts do nothing. Any thread.
void qn_airplay_event(const char* event);
// Opens the screen from the layout whose file name begins with `name`; the record, or null.
// GUI thread.
void* qn_airplay_create(qn_activity* activity, const char* name);
// The receiver's metadata callback ("title", "album", "artist", "cover", "no_cover", ...).
// Any thread; ignored unless `record` is the open screen's.
void qn_airplay_meta(const char* value, int32_t unused, const char* key, void* record);
// Closes the screen (its live view's destroy function): 0, -1 for null. GUI thread.
int32_t qn_airplay_destroy(void* record);
// The exit dialog above the layer at z-order `z`. GUI thread.
void qn_airplay_exit_dialog_show(qn_activity* activity, int32_t z);
