// The one entry function of the settings record's fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input as "z:\user.ini" of a throw-away data tree, starts the settings store on it,
// hands the timers to the state thread, reads every item (texts to their end) and ends the store.
// Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_sys_data_fuzz_one(const uint8_t* data, size_t size);
