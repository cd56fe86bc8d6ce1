// Stages the committed data tree into a folder with tools/stage_data.py, as `make run` stages
// it (no shell is involved).
#pragma once

#include <string>

namespace qn_test {

// true when the tree is staged into `target`; needs QN_SOURCE_DIR. The script runs once per
// test program, into a private folder removed at exit, or under CTest once for every program
// while the sources stay as they are (QN_TEST_CACHE); every call copies that result with the
// script's rules: resources (res/ and the manifest) replace what is there, the files of the
// other folders are copied only where missing.
bool stage_data(const std::string& target);

}  // namespace qn_test
