// INTERIM: the least the GUI message dispatch needs of the key, knob and screen handling: the
// key handler consumes nothing, the views' key and knob dispatch only log, the screen goes off
// through the backlight, and a render-all request posts its message. The key and lock-screen
// work replaces this file.
#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"

int32_t qn_key_handler(qn_activity*, const qn_key_event* event) {
    qn_log_debug("interim", "qn_key_handler %d 0x%x\n", event->code, event->key);
    return 0;
}

int32_t qn_activity_on_key_message(qn_activity*, const qn_gui_msg* message) {
    qn_log_debug("interim", "qn_activity_on_key_message %d\n", message->code);
    return 0;
}

int32_t qn_activity_on_knob_message(qn_activity*, const qn_gui_msg* message) {
    qn_log_debug("interim", "qn_activity_on_knob_message %d\n", message->code);
    return 0;
}

void qn_activity_screen_off(qn_activity*) {
    qn_log_debug("interim", "qn_activity_screen_off\n");
    system_if_close_backlight();
}

void qn_activity_request_render_all(void) {
    qn_log_debug("interim", "qn_activity_request_render_all\n");
    sys_data_reset_idle();
    qn_gui_post_message(QN_MSG_RENDER_ALL);
}
