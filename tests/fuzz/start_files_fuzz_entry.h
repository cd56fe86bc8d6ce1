// The one entry function of the start-up files' fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input as each of these files of a throw-away data tree, then reads them the way the
// player does: the online settings "z:\online.cfg" and "a:\online.cfg", the user's font
// configuration, an animation's frame list "config.ini" and the genre words
// "z:\song_genre.ini". Answers 0; a fault shows as a sanitizer report, a crash or an abort.
int qn_start_files_fuzz_one(const uint8_t* data, size_t size);
