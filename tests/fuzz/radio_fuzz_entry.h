// The one entry function of the radio list importers' fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Takes `data` as the province list, the station list and the own-station file at once, imports
// them into an in-memory catalogue and checks every stored text's bound. Answers 0; a fault shows
// as a sanitizer report, a crash or a hang.
int qn_radio_fuzz_one(const uint8_t* data, size_t size);
