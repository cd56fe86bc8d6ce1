// The one entry function of the station-list reply scan's fuzz target: libFuzzer calls it with
// each input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Scans `data` as a gathered reply of the update service. Answers 0; a fault shows as a
// sanitizer report or a crash.
int qn_radio_update_fuzz_one(const uint8_t* data, size_t size);
