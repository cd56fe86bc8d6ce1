// INTERIM: what tests set of the playback stand-in: the index the saved list answers (-1: none)
// and the player's current list key after it.
#pragma once

#include <cstdint>

void music_interim_set_resume(int32_t index, const char16_t* key);
