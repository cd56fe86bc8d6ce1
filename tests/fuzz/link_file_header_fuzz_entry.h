// The one entry function of the file-header fuzz target: libFuzzer calls it with each input, and
// the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Takes the input as the header text of a file a controller announces: parses it and makes the
// target path from it. Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_link_file_header_fuzz_one(const uint8_t* data, size_t size);
