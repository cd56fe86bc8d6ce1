// Test helpers for the conversions: the committed data tree as the data root (its code-page
// tables are read only), and a settings stand-in whose UI language the test chooses.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <string>

namespace qn_unicode_test {

// Points the data root at the repository's committed data tree.
inline void use_committed_data_tree() {
    const char* source = getenv("QN_SOURCE_DIR");
    setenv("QN_DATA_ROOT", (std::string(source ? source : ".") + "/data").c_str(), 1);
}

inline std::u16string units(const char16_t* s, int32_t n) { return std::u16string(s, size_t(n)); }

}  // namespace qn_unicode_test
