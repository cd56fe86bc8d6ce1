// Do-nothing stand-ins for the settings store's calls (see sysdata_pending.h).
#include "quarn/activity/sysdata_pending.h"

void sys_data_reset_idle(void) {}

int32_t sys_data_font_offset(void) { return 0; }
