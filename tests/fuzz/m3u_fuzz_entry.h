// The one entry function of the playlist file reader's fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads `data` as the bytes of a playlist file beside "a:\Lists\Rock\" (every encoding: UTF-16
// by mark, UTF-8, the code page), fixes its entries and checks every field's bound. Answers 0; a
// fault shows as a sanitizer report, a crash or a hang.
int qn_m3u_fuzz_one(const uint8_t* data, size_t size);
