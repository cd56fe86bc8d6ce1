#include "tests/fuzz/device_event_fuzz_entry.h"

#include <string>

#include "app/system/message_thread.h"

int qn_device_event_fuzz_one(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        bluetooth_list_init();
        return true;
    }();
    (void)ready;
    // Longer than the mailbox on purpose: the handler must cut, never overrun.
    const std::string text(reinterpret_cast<const char*>(data), size < 1024 ? size : 1024);
    qn_message_thread_handle_event(text.c_str());
    qn_message_thread_bt_change(text.c_str());
    return 0;
}
