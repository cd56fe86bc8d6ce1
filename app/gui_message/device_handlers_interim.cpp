// INTERIM: the rows of storage, USB, output, notice, result and list messages have one handler
// that only logs the code; the storage and notice handlers replace this file and their rows.
#include "app/gui_message/gui_message.h"

int32_t qn_gui_msg_device_pending(qn_activity*, const qn_gui_msg* message) {
    qn_log_debug("interim", "gui message 0x%x\n", message->code);
    return 0;
}
