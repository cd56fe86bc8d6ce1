// The one entry function of the device-event fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Hands the input, as one event text, to the system message thread's event handler (with the
// thread's lists made first), then the Bluetooth status line parse on its own. Answers 0.
int qn_device_event_fuzz_one(const uint8_t* data, size_t size);
