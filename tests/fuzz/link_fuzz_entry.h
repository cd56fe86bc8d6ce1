// The entry functions of the device link's fuzz targets: libFuzzer calls them with each
// input, and the replay test with every file of the committed corpora.
#pragma once

#include <cstddef>
#include <cstdint>

// Feeds the input as the byte stream of one connection through frame resynchronisation and
// reassembly, then reads every completed request value by value. Answers 0; a fault shows as a
// sanitizer report, a crash, or an abort when a data slot was not returned.
int qn_link_frame_fuzz_one(const uint8_t* data, size_t size);

// Input: one byte of signature length, the signature, then the body. Builds a received message
// from it and reads it value by value as its signature says, then once more at odds with it.
int qn_link_message_fuzz_one(const uint8_t* data, size_t size);

// Input as for the message target, taken as a request on a link with an open session: decoded,
// dispatched to stub callbacks and answered. Aborts when a data slot was not returned.
int qn_link_request_fuzz_one(const uint8_t* data, size_t size);
