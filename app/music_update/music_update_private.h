// What the dialog reads of the update's scan: its progress count and whether it is storing.
#pragma once

#include <cstdint>

int32_t qn_music_update_progress(void);
int32_t qn_music_update_scan_is_storing(void);
