// A throw-away data tree for file-layer tests: a temporary folder with the drive folders, made
// the data root through QN_DATA_ROOT for the life of the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qf_test {

class DataTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qn_fs_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* d : {"sys", "usr", "otg", "smb", "res/MIREL"})
            std::filesystem::create_directories(root_ / d);
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QN_DATA_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Writes a file below the data root ("sys/x.txt"), making its folders.
    void write(const std::string& relative, const std::string& bytes) {
        std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) {
        std::ifstream in(root_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& relative) { return std::filesystem::exists(root_ / relative); }

    std::filesystem::path root_;
};

}  // namespace qf_test
