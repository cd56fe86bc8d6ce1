// GUI services that the foundation calls: the settings record (`sys_data_get`), and, as they
// are built, the GUI message queue with its posting helpers, the pending-operation slots,
// localised text, theme paths and the connected Bluetooth device list.
#pragma once

#include <cstdint>

// Settings items read by the foundation.
enum : int32_t {
    SYS_DATA_THEME = 4,
    SYS_DATA_LANGUAGE = 5,
};

// The item's 32-bit value (a pointer into the record for array and path items); 0 while no
// settings record exists.
intptr_t sys_data_get(int32_t item);
