// The device link's application half: its services and threads and the controller's close.
#pragma once

#include <cstdint>


void bluetooth_orlo_init(void);
void bluetooth_orlo_deinit(void);
void bluetooth_orlo_close_wait(void);
