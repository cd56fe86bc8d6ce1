// The one entry function of the HTTP header parse's fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Parses `data` as collected header text into a fresh header record, then deletes it. Answers
// 0; a fault shows as a sanitizer report or a crash.
int qn_http_header_fuzz_one(const uint8_t* data, size_t size);
