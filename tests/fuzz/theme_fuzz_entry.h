// The one entry function of the theme package check's fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Packs `data` as the "version.txt" of a theme package on drive A of a private data tree and
// checks the package. Answers 0; a fault shows as a sanitizer report or a crash.
int qn_theme_fuzz_one(const uint8_t* data, size_t size);
