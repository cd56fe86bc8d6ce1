#include "tests/fuzz/bt_devices_fuzz_entry.h"

#include <string>

#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/system/list.h"

int qn_bt_devices_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy with its terminator, as the file reader hands it on.
    const std::string text(reinterpret_cast<const char*>(data), size);
    qn_list* list = qn_list_create(8, sizeof(bluetooth_device), 8);
    if (!list) return 0;
    bluetooth_parse_device_text(text.c_str(), list, 0);
    bluetooth_parse_device_text(text.c_str(), list, 1);
    qn_list_destroy(list);
    return 0;
}
