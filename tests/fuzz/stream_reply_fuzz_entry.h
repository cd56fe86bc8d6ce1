// The one entry function of the streaming reply fuzz target: libFuzzer calls it with each input,
// and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 chooses the service (bit 7) and its endpoint (the rest, modulo the endpoint count); the
// remaining bytes are the raw reply (status line, headers, body) a loopback server gives the
// request. The request is performed, its reply read into its result object (the error object for
// a status of 400 or above, the entity tag of a playlist, a picture) and released, all as the
// player's entry functions do. The server runs inside a network namespace of the process's own;
// without one nothing is sent. Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_stream_reply_fuzz_one(const uint8_t* data, size_t size);
