// The one entry function of the update replies' fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads `data` as a firmware check reply, a disclaimer reply and a version reply. Answers 0; a
// fault shows as a sanitizer report or a crash.
int qn_update_reply_fuzz_one(const uint8_t* data, size_t size);
