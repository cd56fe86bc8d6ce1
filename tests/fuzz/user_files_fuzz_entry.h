// The one entry function of the user files' fuzz target: libFuzzer calls it with each input, and
// the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input as each of these files of a throw-away data tree, then reads them the way the
// player does: the equalizer table "z:\eq.ini", the FM station list "z:\fm_record", the
// recorder's settings "z:\record_sys.txt" and the streaming services' stored logins. Answers 0;
// a fault, or a value read that the screens could not show, shows as a sanitizer report or an
// abort.
int qn_user_files_fuzz_one(const uint8_t* data, size_t size);
