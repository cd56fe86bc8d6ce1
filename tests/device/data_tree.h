// A throw-away data tree for the device tests: a temporary folder made the data root through
// QN_DATA_ROOT, with the simulation folders the device services read, removed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace device_test {

class DataTree {
public:
    DataTree() {
        std::string pattern = ::testing::TempDir() + "qn_device_XXXXXX";
        char* made = mkdtemp(pattern.data());
        root_ = made ? made : "";
        for (const char* sub : {"result", "sys/result", "res/MIREL"}) {
            std::filesystem::create_directories(root_ / sub);
        }
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    ~DataTree() {
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    DataTree(const DataTree&) = delete;
    DataTree& operator=(const DataTree&) = delete;

    // Writes `text` to a file below the root ("result/wifi_network.txt").
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream out(root_ / relative, std::ios::binary | std::ios::trunc);
        out << text;
    }
    void remove(const std::string& relative) const {
        std::error_code ignored;
        std::filesystem::remove(root_ / relative, ignored);
    }

    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

private:
    std::filesystem::path root_;
};

}  // namespace device_test
