// What the two files of the key module share.
#pragma once

// Forgets a seek in progress.
void qn_lock_screen_reset(void);
