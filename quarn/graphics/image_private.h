// Helpers shared by the image decoders, encoders and loaders; not part of the module interface.
#pragma once

#include <cstdint>

// Prints a decoder message on standard output as plain text, without a log tag, in one write.
void mp_image_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The low 32 bits of an address, for the messages that print a stream record's address.
inline uint32_t mp_image_addr32(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
