// Library browsing: the folder scanner of a drive.
#pragma once

#include <cstdint>


void* qn_explorer_scan_create(const char* drive);
void qn_explorer_scan_destroy(void* scanner);
