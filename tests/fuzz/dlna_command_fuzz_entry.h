// The one entry function of the DLNA command fuzz target: libFuzzer calls it with each input, and
// the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs each line of the input as one received command through the bridge's command table, with
// the renderer setting on and a fake player. Answers 0; a fault shows as a sanitizer report, a
// crash or a hang.
int qn_dlna_command_fuzz_one(const uint8_t* data, size_t size);
