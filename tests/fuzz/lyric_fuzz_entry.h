// The one entry function of the lyric parser's fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes `data` as a lyric file (every encoding: UTF-16 by mark, UTF-8, the code page) and as an
// embedded lyric, parses, sorts and wraps it, and reads every entry and segment. Answers 0; a
// fault shows as a sanitizer report, a crash or a hang.
int qn_lyric_fuzz_one(const uint8_t* data, size_t size);
