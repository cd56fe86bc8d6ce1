// Network services of the player: the Wi-Fi list refresh; the network shares, the DLNA bridge and
// the AirPlay screen have their own modules, included here for their callers.
#pragma once

#include <cstdint>

// The Bluetooth list, its device files and the Bluetooth-input screen live in their own modules.
#include "app/bluetooth/bluetooth.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "app/airplay/airplay.h"
#include "app/dlna/dlna.h"


// The saved share logins and the share screens live in their own module; the system message
// thread and the start-up call them through this header.
#include "app/smb/smb.h"

struct qn_activity;
// Reloads the Wi-Fi list when its screen is open.
void qn_wifi_listview_refresh(qn_activity* activity);
