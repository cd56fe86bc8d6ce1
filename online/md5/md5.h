// MD5 digests (RFC 1321) and two helpers that answer a digest as 32 lower-case hex characters: of
// a whole file at a host path (checking a downloaded package) and of a text (request
// signatures). The block compression is Debian's nettle; this module keeps the context record.
#pragma once

#include <cstdint>

struct md5_state_t {
    uint32_t count[2];  // message length in bits, low word first
    uint32_t abcd[4];   // chaining words
    uint8_t buf[64];    // bytes of the incomplete block
};

void md5_init(md5_state_t* context);
void md5_append(md5_state_t* context, const uint8_t* bytes, int32_t count);
void md5_finish(md5_state_t* context, uint8_t digest[16]);
void md5_transform(md5_state_t* context, const uint8_t* block);

// `out` holds at least 33 bytes. 0; -1 for a null path; -2 when the file cannot be opened (then
// `out` is left as it was).
int32_t md5_file_hex(const char* path, char* out);
int32_t md5_string_hex(const char* text, char* out);
