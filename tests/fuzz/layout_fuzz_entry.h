// The one entry function of the layout engine's fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `data` as a view file and as a main layout file into a private data tree, adds the view
// file twice (plain and with a "##" suffix) to a layout built from a small valid main file, looks
// names up, removes the view groups it added and destroys the layout; then builds a layout with
// the input as its main file. Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_layout_fuzz_one(const uint8_t* data, size_t size);
