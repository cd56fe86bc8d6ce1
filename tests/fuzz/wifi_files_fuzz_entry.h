// The one entry function of the Wi-Fi answer files' fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the input as a saved-network list, then merges it as a scan result into those rows.
// Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_wifi_files_fuzz_one(const uint8_t* data, size_t size);
