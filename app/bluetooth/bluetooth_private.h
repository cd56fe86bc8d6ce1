// What the Bluetooth list, its dialogs and the input screen share inside the module.
#pragma once

#include <cstdint>

#include "app/bluetooth/bluetooth.h"
#include "quarn/activity/view_walks.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/bluetooth_files.h"

namespace qn_bt {

constexpr const char* kList = "vg_listview_bt";
constexpr const char* kTexts = "bluetooth.ini";
constexpr const char* kNotices = "exception.ini";

const qn_bluetooth_services& svc();

int32_t get(uint32_t item);
// The text of `key` in `file` of the current language ("" when missing).
void text(const char* file, const char* key, char16_t* out, int32_t chars);

// A named view of the activity's layout (null when missing).
qn_view* find(qn_activity* activity, const char* name, const char* kind);
qn_touch_dialog* dialog_of(qn_view* view);
// "yes" of the input screen's exit question.
void input_exit_confirmed(qn_touch_dialog* dialog);

// Busy records: empties all three, or fills one with a copy of the device.
void busy_clear_all(void);
void busy_set(int32_t which, const bluetooth_device* device);
void busy_clear(int32_t which);
bool busy_all_empty(void);

// Posts QN_MSG_LIST_REFRESH with 1: the list reloads on the GUI thread.
void post_refresh(void);

}  // namespace qn_bt
