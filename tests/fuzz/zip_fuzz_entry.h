// The one entry function of the ZIP reader's fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `data` as a package file on drive A of a private data tree, opens it and drives every
// entry call over every entry. Answers 0; a fault shows as a sanitizer report or a crash.
int qn_zip_fuzz_one(const uint8_t* data, size_t size);
