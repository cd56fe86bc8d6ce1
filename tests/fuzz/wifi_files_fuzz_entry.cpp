#include "tests/fuzz/wifi_files_fuzz_entry.h"

#include <vector>

#include "app/wifi/wifi_files.h"
#include "quarn/device/device.h"
#include "quarn/system/list.h"

int qn_wifi_files_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy without a terminator, so a read past the input is caught.
    const std::vector<char> text(data, data + size);
    qn_list* list = qn_list_create(16, sizeof(qn_wifi_network), 64);
    if (!list) return 0;
    wifi_parse_network_text(text.data(), text.size(), list);
    wifi_parse_scan_text(text.data(), text.size(), list);
    qn_list_destroy(list);
    return 0;
}
