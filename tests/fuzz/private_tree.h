// One private data tree per fuzz process: a temporary folder with drive A's folder, made the data
// root for the process's whole life and removed at exit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace qn_fuzz {

struct private_tree {
    std::string root;
    explicit private_tree(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        root = mkdtemp(pattern.data()) ? pattern : "/tmp/" + prefix;
        std::filesystem::create_directories(root + "/sys");
        setenv("QN_DATA_ROOT", root.c_str(), 1);
    }
    ~private_tree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // The host path of a file on drive A.
    std::string drive_a(const char* name) const { return root + "/sys/" + name; }
};

}  // namespace qn_fuzz
