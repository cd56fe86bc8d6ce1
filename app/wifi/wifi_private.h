// What the Wi-Fi list's rows, drawing and taps share inside the module.
#pragma once

#include <cstdint>

#include "quarn/device/device.h"

struct qn_activity;

namespace qn_wifi {

constexpr const char* kList = "vg_listview_wifi";
constexpr const char* kTexts = "wifi.ini";
constexpr const char* kNotices = "exception.ini";
constexpr const char* kPasswordScreen = "vg_wifi_password_orlo";

int32_t get(uint32_t item);
void text(const char* file, const char* key, char16_t* out, int32_t chars);
bool is_key(const qn_wifi_network& row, const char* key);
bool is_setting(const qn_wifi_network& row);
// True while the password screen is in the activity's layout.
bool password_shown(qn_activity* activity);

void busy_clear_all(void);
void busy_set(int32_t which, const qn_wifi_network& network);
bool busy_all_empty(void);

// Posts QN_MSG_LIST_REFRESH with 2: the list reloads on the GUI thread.
void post_refresh(void);
// The entry screens the list opens: the password of a secured network, a network by name.
void open_password_screen(qn_activity* activity, const qn_wifi_network& network);
void open_manual_ssid(qn_activity* activity);
void register_callbacks(qn_activity* activity);
void clear_callbacks(void);

}  // namespace qn_wifi
