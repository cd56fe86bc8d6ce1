// Network services of the player: the DLNA bridge, the AirPlay receiver and the saved share logins.
#pragma once

#include <cstdint>

// The Bluetooth list, its device files and the Bluetooth-input screen live in their own modules.
#include "app/bluetooth/bluetooth.h"
#include "quarn/guiservices/bluetooth_files.h"


void qn_dlna_init(void);
void qn_dlna_done(void);
void qn_airplay_init(void);
void smb_list_init(void);
void smb_list_done(void);

// A saved network-share login as the share list keeps it.
struct smb_login {
    char address[16];
    char host[260];
    char user[260];
    char password[260];
    int32_t reserved;
};
static_assert(sizeof(smb_login) == 800, "a share login is 800 bytes");
// Adds the login, or updates user and password of the known address, and rewrites the saved
// logins; frees every share list; asks the device for the shares of every saved login.
void smb_list_save_login(const smb_login* login);
void smb_list_clear_shares(void);
void smb_list_replay_logins(void);

struct qn_activity;
// Reloads the Wi-Fi list when its screen is open.
void qn_wifi_listview_refresh(qn_activity* activity);
// The DLNA bridge's current tracks: the track's address, its album-art address (empty when
// none), whether a track is set and its texts; the album art's download event (2: finished,
// written to "z:\dlna_album.jpg").
struct qn_dlna_track {
    char16_t url[1024];
    char album_art[1024];
    int32_t source;  // 1 and 2: a track is set
    char16_t title[260];
    char16_t artist[260];
};
const qn_dlna_track* qn_dlna_get_track(int32_t index);  // null when there is none
int32_t qn_dlna_get_cover_event(void);
// The AirPlay screen "vg_airplay_orlo", and a DLNA play request.
void* qn_airplay_create(qn_activity* activity, const char* name);
void deal_dlna_play(void);
// What the DLNA renderer is told of the track it plays (seconds).
void dmr_notify_set_duration(int32_t seconds);
void dmr_notify_set_position(int32_t position, int32_t total);
void dmr_notify_play(void);
