// Network services of the player: the DLNA bridge, the AirPlay receiver and the saved share logins.
#pragma once

#include <cstdint>


void qn_dlna_init(void);
void qn_dlna_done(void);
void qn_airplay_init(void);
void smb_list_init(void);
void smb_list_done(void);

struct qn_activity;
// The Bluetooth device list.
void* qn_bt_listview_create(qn_activity* activity);
// Reloads the Wi-Fi and the Bluetooth lists when their screens are open.
void qn_wifi_listview_refresh(qn_activity* activity);
void qn_bt_listview_refresh(qn_activity* activity);
