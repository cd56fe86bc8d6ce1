// The one entry function of the Bluetooth device files' fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the input as a device file's text into a list, plainly and skipping listed devices.
// Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_bt_devices_fuzz_one(const uint8_t* data, size_t size);
