// The text-entry screens the Wi-Fi list opens: the pass phrase of a secured network and the
// manual entry of a network by name.
#include "app/text_entry/text_entry.h"
#include "app/wifi/wifi.h"
#include "app/wifi/wifi_private.h"

namespace {

void connect(qn_wifi_network* network) { qn_wifi_password_done(network); }

}  // namespace

namespace qn_wifi {

void open_password_screen(qn_activity* a, const qn_wifi_network& network) {
    qn_wifi_password_create(a, "orlo_wifi_password", connect, &network);
}

void open_manual_ssid(qn_activity* a) { qn_manual_ssid_create(a, "orlo_manual_ssid"); }

}  // namespace qn_wifi
