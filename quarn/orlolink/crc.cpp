// CRC-16/MODBUS of beacons and frames, a nibble at a time with a 16-entry table, and a hex dump
// for diagnostics.
#include <cstdio>

#include "quarn/orlolink/orlolink.h"

namespace {

// crc = table[(crc ^ nibble) & 0xF] ^ (crc >> 4) for the reflected polynomial 0xA001.
constexpr uint16_t nibble_table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                       0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                       0x5000, 0x9C01, 0x8801, 0x4400};

}  // namespace

uint16_t orlolink_crc16(const void* data, int32_t length) {
    uint16_t crc = 0xFFFF;
    const auto* p = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; p && i < length; ++i) {
        crc = uint16_t(nibble_table[(crc ^ p[i]) & 0xF] ^ (crc >> 4));
        crc = uint16_t(nibble_table[(crc ^ (p[i] >> 4)) & 0xF] ^ (crc >> 4));
    }
    return crc;
}

int32_t orlolink_hex_dump(const void* data, int32_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::printf("\n");
    int32_t i = 0;
    for (; i < count; i += 16) {
        std::printf("0x%08x:    ", unsigned(i));
        for (int32_t j = i; j < i + 16 && j < count; ++j) std::printf("%02x ", p[j]);
        std::printf("\n");
    }
    std::fflush(stdout);
    return i;
}
