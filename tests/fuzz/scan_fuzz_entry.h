// The one entry function of the library scan's fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Splits `data` into metadata items (texts, numbers, a format record, an ISO track count) that
// a fake engine answers, and a CUE sheet written beside a long audio file; scans a private tree
// holding that file, an ISO image and a playlist into a private database. Answers 0; a fault
// shows as a sanitizer report, a crash or a hang.
int qn_scan_fuzz_one(const uint8_t* data, size_t size);
