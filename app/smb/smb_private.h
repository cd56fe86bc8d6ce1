// What the saved logins, the lists and the login screen share inside the module.
#pragma once

#include <cstdint>

#include "app/smb/smb.h"

namespace qn_smb {

constexpr const char* kServerList = "vg_listview_smb";
constexpr const char* kShareList = "vg_listview_share";
// The platform's reports (callback rows) and the pending slots of its three requests.
constexpr int32_t kScanReport = 35, kShareReport = 36, kMountReport = 37;
constexpr int32_t kScanSlot = 19, kShareSlot = 20, kMountSlot = 21;

// Cuts every field inside its width and zeroes the unused word.
void terminate(smb_login& record);
// The explorer on a share's mount folder; nothing for a row that may not go into a path.
void open_explorer(qn_activity* activity, const smb_login& share);

}  // namespace qn_smb
