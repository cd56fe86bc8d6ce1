// The one entry function of the model readers' fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Parses `data` as JSON and reads it into every model class, the list readers and the paged
// lists of every item class, then clones and deletes all of it. Answers 0; a fault shows as a
// sanitizer report or a crash.
int qn_model_fuzz_one(const uint8_t* data, size_t size);
