// The one entry function of the CUE sheet reader's fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens `data` as a sheet file (every decoding path: UTF-16 by mark, UTF-8, the code page) and
// walks the records; then parses the input taken directly as 16-bit text. Answers 0; a fault
// shows as a sanitizer report, a crash or a hang.
int qn_cue_fuzz_one(const uint8_t* data, size_t size);
