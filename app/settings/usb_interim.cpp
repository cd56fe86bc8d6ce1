// INTERIM: the USB storage and USB DAC screens; each call is logged under the tag "interim". The
// mode screens replace this file.
#include "app/settings/settings.h"
#include "quarn/host/host.h"

namespace {
int g_usb_object;  // what the creators answer: an address that is never read
}  // namespace

// The mode screens of the USB cable and the screens the system messages open.
void* qn_usb_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_usb_create %s\n", name);
    return &g_usb_object;
}

void* qn_dac_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_dac_create %s\n", name);
    return &g_usb_object;
}
