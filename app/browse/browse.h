// Library browsing: the folder scanner of a drive.
#pragma once

#include <cstdint>


void* qn_explorer_scan_create(const char* drive);
void qn_explorer_scan_destroy(void* scanner);

// Moves the player to the next (direction 1) or previous (0) album list or folder: 0 when it
// did. Until the folder explorer lands, neither moves.
int32_t qn_find_next_album(int32_t play_mode, int32_t direction);
int32_t find_next_dir(const char16_t* source, int32_t play_mode, int32_t direction);
