// Network services of the player: the saved share logins and the Wi-Fi list; the DLNA bridge and
// the AirPlay screen have their own modules, included here for their callers.
#pragma once

#include <cstdint>

// The Bluetooth list, its device files and the Bluetooth-input screen live in their own modules.
#include "app/bluetooth/bluetooth.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "app/airplay/airplay.h"
#include "app/dlna/dlna.h"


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
