// Shared inside the link's application half.
#pragma once

#include "quarn/orlolink/orlolink.h"

const ol_device_info* bluetooth_orlo_device_info_ops();
const ol_media_info* bluetooth_orlo_media_info_ops();
const ol_scan_ctrl* bluetooth_orlo_scan_ctrl_ops();
// A heap UTF-8 copy (released with qn_free), null without memory.
char* bluetooth_orlo_utf8_copy(const char16_t* text);
