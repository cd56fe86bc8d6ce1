// The text-entry screens the Wi-Fi list opens.
#include "app/wifi/wifi.h"
#include "app/wifi/wifi_private.h"

namespace qn_wifi {

void open_password_screen(qn_activity*, const qn_wifi_network&) {}
void open_manual_ssid(qn_activity*) {}

}  // namespace qn_wifi
