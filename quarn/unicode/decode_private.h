// Internals of the decoders shared by their files: the single-byte page rules and the default
// code page of the UI language.
#pragma once

#include <cstdint>

#include "quarn/unicode/code_tables.h"

namespace qn_unicode {

// The unit of a byte of 0x80 or above in one single-byte code page, or -1 when it is unmapped.
typedef int32_t (*single_byte_rule)(uint8_t b);
// The rule of code page 8..17, or null for any other id.
single_byte_rule single_byte_rule_of(int32_t code_page);

// Id 0 replaced by the UI language's code page; other ids unchanged.
int32_t resolve_code_page(int32_t code_page);

}  // namespace qn_unicode
