// Stand-ins for two calls of the settings store, which is built on another branch: they stand
// in until the settings store merges, and then this pair goes and the includes point at the
// store's own header.
#pragma once

#include <cstdint>

// Clears the backlight and power-save idle counts on user input. Does nothing here.
void sys_data_reset_idle(void);
// The font-size offset of the chosen font size (0, 4 or 8). Answers 0 here.
int32_t sys_data_font_offset(void);
