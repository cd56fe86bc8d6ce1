// The one entry function of the e-book engine's fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Input: a header (line width, width pattern, script length), a script of engine calls of five
// bytes each, then the book's bytes. Writes the book on drive A of a private data tree, opens it
// through the document-driver registry, runs the script and closes it. Answers 0; a fault shows
// as a sanitizer report, a trap on a broken line invariant, or a crash.
int qn_ebook_fuzz_one(const uint8_t* data, size_t size);
