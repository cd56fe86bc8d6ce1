// A throw-away data tree for one test: the drive folders under a fresh temporary directory,
// published to the file layer through QN_DATA_ROOT, and removed again afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qn_test {

class temp_data_root {
public:
    temp_data_root() {
        char pattern[] = "/tmp/qn_sysdata_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        root_ = made ? made : "/tmp";
        for (const char* dir : {"sys", "usr", "otg", "smb", "res/MIREL", "result"}) {
            std::filesystem::create_directories(root_ / dir);
        }
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    ~temp_data_root() {
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    temp_data_root(const temp_data_root&) = delete;
    temp_data_root& operator=(const temp_data_root&) = delete;

    // Host path of a folder below the root ("res/MIREL/user.ini").
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

    void write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // A text file in the player's form: UTF-16 in host byte order after a byte-order mark.
    void write_utf16(const std::string& relative, const std::u16string& text) const {
        std::u16string all = u"\uFEFF" + text;
        write(relative, std::string(reinterpret_cast<const char*>(all.data()), all.size() * 2));
    }

    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path root_;
};

}  // namespace qn_test
