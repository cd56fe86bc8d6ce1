// The one entry function of the network shares' files fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input as the server list, the share file of 10.0.0.1 and the saved-login file of a
// throw-away data tree, then reads all three (the rows of both lists and the login replay).
// Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_smb_files_fuzz_one(const uint8_t* data, size_t size);
