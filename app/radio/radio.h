// Radio: the station database.
#pragma once

#include <cstdint>


int32_t qn_radio_create_table(const char* path);
