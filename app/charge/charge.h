// The charge activity: the battery screen shown while the player charges switched off.
#pragma once

#include <cstdint>


int32_t qn_activity_charge_register(void);
int32_t qn_activity_charge_unregister(void);
