// The one entry function of the credits and licence texts fuzz target: libFuzzer calls it with
// each input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input as the credits "z:\credits.txt" (a theme or a card may replace it) and as the
// licence text of the current language (the update service sends it), reads both as their
// screens do (the credit lines, the licence's list rows) and measures and draws every line with
// the built-in face. Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_credits_licence_fuzz_one(const uint8_t* data, size_t size);
