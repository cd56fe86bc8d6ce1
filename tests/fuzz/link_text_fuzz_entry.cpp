/*
 * Runs one input through the link's text readers twice, first as a NUL-terminated byte string and
 * then as 16-bit units, and drops the results, so only a memory error, a crash or a hang counts.
 */
#include "tests/fuzz/link_text_fuzz_entry.h"

#include <cstring>
#include <string>

#include "app/bluetooth_orlo/bluetooth_orlo.h"

int qn_link_text_fuzz_one(const uint8_t* data, size_t size) {
    // Exact-size copies, so an overread past a text's end is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    char16_t path[260], name[260];
    int32_t cue = 0;
    bluetooth_orlo_parse_track_uuid(bytes.c_str(), path, name, &cue);
    char raw[260];
    bluetooth_orlo_track_uuid_path(bytes.c_str(), raw);

    // An odd last byte is left out: 5 bytes give 2 units, and the copy takes 4.
    std::u16string wide(size / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    char16_t first[128], second[128], db[260], out[260] = {};
    bluetooth_orlo_parse_list_key(wide.c_str(), first, second, db);
    bluetooth_orlo_list_key_of(wide.c_str(), out);
    bluetooth_orlo_folder_pattern(wide.c_str(), out);
    bluetooth_orlo_link_path(wide.c_str(), out);
    bluetooth_orlo_parse_scan_roots(wide.c_str(), nullptr, nullptr);
    return 0;
}
