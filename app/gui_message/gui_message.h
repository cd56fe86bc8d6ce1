// GUI message dispatch: once per loop turn the GUI thread takes at most one message from the GUI
// queue and runs the handler its table names for the message's code (the main activity's
// table or the charge activity's). Handlers therefore always run on the GUI thread.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

typedef int32_t (*qn_gui_msg_fn)(qn_activity* activity, const qn_gui_msg* message);

struct qn_gui_msg_handler {
    uint32_t code;
    qn_gui_msg_fn handler;
};

enum : int32_t {
    QN_GUI_MSG_TABLE_ROWS = 128,
    QN_KEY_STALE_MS = 600,   // key messages older than this are dropped (key-up never)
    QN_KNOB_STALE_MS = 700,  // knob steps older than this are dropped
};

extern const qn_gui_msg_handler qn_gui_msg_table[QN_GUI_MSG_TABLE_ROWS];
extern const qn_gui_msg_handler qn_gui_msg_charge_table[QN_GUI_MSG_TABLE_ROWS];

void qn_gui_message_dispatch(qn_activity* activity);
void qn_gui_message_dispatch_charge(qn_activity* activity);

// The handlers of the key, knob, power and screen rows.
int32_t qn_gui_msg_key(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_knob(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_charge_key(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_low(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_low_off(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_key(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_shutdown_timer(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_render_all(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_screensaver(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_rotation(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_power_off(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_gui_msg_empty(qn_activity* activity, const qn_gui_msg* message);
// Runs the function a worker thread posted with QN_MSG_GUI_CALL.
int32_t qn_gui_msg_call(qn_activity* activity, const qn_gui_msg* message);
// The storage, device, notice and list rows (interim: logged only).
int32_t qn_gui_msg_device_pending(qn_activity* activity, const qn_gui_msg* message);
