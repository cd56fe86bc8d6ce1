// The device layer behind the network page and the DNS screen, replaceable for tests.
#include "app/net_settings/net_settings_private.h"
#include "quarn/device/device.h"

namespace {

constexpr qn_net_settings_services kDevice = {
    .wifi_connect_status = system_if_wifi_connect_status,
    .get_dns = system_if_get_dns,
    .check_dns = system_if_check_dns,
    .set_dns = system_if_set_dns,
};
// Replaced only at start-up or by a test before a screen opens.
qn_net_settings_services g = kDevice;

template <typename F>
void take(F* slot, F given, F device) {
    *slot = given ? given : device;
}

}  // namespace

const qn_net_settings_services& qn_net_settings_svc(void) { return g; }

void qn_net_settings_set_services(const qn_net_settings_services* s) {
    if (!s) {
        g = kDevice;
        return;
    }
    take(&g.wifi_connect_status, s->wifi_connect_status, kDevice.wifi_connect_status);
    take(&g.get_dns, s->get_dns, kDevice.get_dns);
    take(&g.check_dns, s->check_dns, kDevice.check_dns);
    take(&g.set_dns, s->set_dns, kDevice.set_dns);
}
