// Stages the committed data tree into a folder with tools/stage_data.py, as `make run` stages
// it (no shell is involved).
#pragma once

#include <string>

namespace qn_test {

// true when the script ran and succeeded; needs QN_SOURCE_DIR.
bool stage_data(const std::string& target);

}  // namespace qn_test
