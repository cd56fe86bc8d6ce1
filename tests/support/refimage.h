// Reference-image checks for screens and widgets rendered on the null host.
//
// A picture is compared with tests/reference/<name>.png pixel by pixel: a channel may differ by
// at most `tolerance`, and at most `max_bad_pixels` pixels may exceed it. On a mismatch the
// actual picture and a diff (changed pixels red on a dimmed copy) are written beside the
// reference as <name>.actual.png and <name>.diff.png. QN_UPDATE_REFERENCES=1 rewrites the
// reference instead; a missing reference is an error otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qn_test {

struct image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top first
};

bool write_png(const std::string& path, const image& img);
bool read_png(const std::string& path, image* img);

// The folder of the reference pictures (QN_SOURCE_DIR/tests/reference).
std::string reference_dir();

::testing::AssertionResult matches_reference(const std::string& name, const uint32_t* pixels,
                                             int width, int height, int stride_pixels,
                                             int tolerance = 2, int max_bad_pixels = 0);

}  // namespace qn_test
