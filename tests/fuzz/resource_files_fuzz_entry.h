// The one entry function of the resource files' fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input as each of these files of a throw-away data tree, then reads them the way the
// player does: the sound tuning presets "z:\vsef_list", the theme's "config.ini" and
// "no_skin_list.txt", and a localised text file (keys and key lists). Answers 0; a fault shows
// as a sanitizer report, a crash or a hang.
int qn_resource_files_fuzz_one(const uint8_t* data, size_t size);
