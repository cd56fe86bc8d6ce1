// INTERIM: what tests set of the playback stand-in: the index the saved list answers (-1: none)
// and the player's current list key after it.
#pragma once

#include <cstdint>

void music_interim_set_resume(int32_t index, const char16_t* key);

// What the player stand-in answers: its state (0 playing, 1 paused, 2 stopped), whether a
// track is open, and the position, begin and end of the track in ms (parameters 5, 13, 14).
void music_interim_set_player(int32_t state, int32_t open, int32_t position_ms, int32_t begin_ms,
                              int32_t end_ms);
