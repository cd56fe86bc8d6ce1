// What the host's AirPlay receiver service keeps of its registrations. The receiver never calls
// back on this host; a stand-in receiver (a test thread) calls what was registered.
#pragma once

#include "quarn/device/device.h"

// The event callback, the metadata callback and its record, as last registered (null: none).
void system_if_airplay_callbacks(qn_device_airplay_event_fn* event, qn_device_airplay_meta_fn* meta,
                                 void** record);
