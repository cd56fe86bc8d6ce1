// The tag and picture reader's fuzz entry: the bytes as a file on drive A, read through the
// engine's meta items and its picture byte reader.
#pragma once

#include <cstddef>
#include <cstdint>

int qn_meta_fuzz_one(const uint8_t* data, size_t size);
