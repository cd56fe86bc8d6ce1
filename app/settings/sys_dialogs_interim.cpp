// INTERIM: the sleep-time and USB-mode choices of the system settings; each call is logged under
// the tag "interim". The system settings dialogs replace this file.
#include "app/settings/settings.h"
#include "quarn/host/host.h"

void qn_settings_sleep_time_dialog_show(qn_activity*) {
    qn_log_debug("interim", "qn_settings_sleep_time_dialog_show\n");
}

void qn_settings_usb_mode_dialog_show(qn_activity*) {
    qn_log_debug("interim", "qn_settings_usb_mode_dialog_show\n");
}
