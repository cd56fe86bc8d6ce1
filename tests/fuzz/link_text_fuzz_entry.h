// The one entry function of the link texts' fuzz target: libFuzzer calls it with each input, and
// the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Takes the input as a controller's text: as UTF-8 a track id (parse, path), as 16-bit text a
// list key (parse, list key of a player key, folder pattern) and scan roots. Answers 0; a fault
// shows as a sanitizer report, a crash or a hang.
int qn_link_text_fuzz_one(const uint8_t* data, size_t size);
