#include "tests/fuzz/link_file_header_fuzz_entry.h"

#include <string>

#include "app/bluetooth_orlo/bluetooth_orlo.h"

int qn_link_file_header_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy, so an overread past the text's end is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    bluetooth_orlo_file_header header;
    if (bluetooth_orlo_parse_file_header(text.c_str(), &header) != 0) return 0;
    char16_t target[BLUETOOTH_ORLO_TEXT_UNITS];
    bluetooth_orlo_file_target(&header, target);
    return 0;
}
