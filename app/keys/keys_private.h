// What the two files of the key module share.
#pragma once

#include "app/keys/keys.h"

// Forgets a seek in progress.
void qn_lock_screen_reset(void);

// The player queries in force (the player's own unless a test put fakes in).
const qn_keys_player_queries& qn_keys_player(void);
