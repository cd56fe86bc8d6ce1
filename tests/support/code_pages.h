// Loads the code-page tables from the source tree's data folder for tests that decode
// legacy-encoded texts. The data root is set only while the tables load.
#pragma once

#include <cstdlib>
#include <string>

#include "quarn/unicode/unicode.h"

namespace qn_test {

// 1 when every table loaded (as qn_converts_load_tables answers).
inline int load_code_pages() {
    const char* source = std::getenv("QN_SOURCE_DIR");
    setenv("QN_DATA_ROOT", (std::string(source ? source : ".") + "/data").c_str(), 1);
    const int loaded = qn_converts_load_tables(QN_TABLES_AT_START);
    unsetenv("QN_DATA_ROOT");
    return loaded;
}

}  // namespace qn_test
