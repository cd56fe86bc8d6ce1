// UTF-16 (with surrogate pairs) to UTF-8 and back, RFC 3629 forms only: at most four bytes,
// values up to U+10FFFF, no surrogate values, no overlong forms. A null output only counts,
// so a caller can size its buffer first.
#pragma once

#include <cstdint>

// Sequence length 1..4, or -1 (above U+10FFFF, a surrogate, or longer than `room`).
int32_t qn_utf8_encode_char(uint32_t code_point, char* out, int32_t room);
// Sequence length, or -1 for an invalid sequence. Reads no byte past the first
// non-continuation byte, so a terminated text is never over-read.
int32_t qn_utf8_decode_char(const char* in, uint32_t* code_point);
// Bytes written (the terminating 0 included when reached); with a null `out`, the bytes the
// whole conversion needs, terminator included.
int32_t qn_utf16_to_utf8(const char16_t* text, char* out, int32_t room);
// Units written (the terminating 0 included when reached); with a null `out`, the units
// needed; -1 at the first invalid sequence.
int32_t qn_utf8_to_utf16(const char* text, char16_t* out, int32_t room);

// Upper-cases the ASCII letters of a text in place and answers it (null for null). Other bytes,
// UTF-8 sequences included, stay as they are.
char* qn_app_str_upper(char* text);

// True for a mark that closes what comes before it and so never starts a line: Latin and CJK
// punctuation, closing brackets and quotes. Line breakers of every text view share it.
bool qn_utf16_closes_line(char16_t c);
