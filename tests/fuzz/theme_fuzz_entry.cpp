// Drives the theme package check over one "version.txt": the input is stored in a package once
// as it stands and once deflated, so line reads meet both entry readers.
#include "tests/fuzz/theme_fuzz_entry.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/fs/zip_builder.h"

namespace {

// One private data tree and one settings record per process, removed at exit.
struct private_tree {
    std::string root;
    private_tree() {
        char pattern[] = "/tmp/qn_theme_fuzz_XXXXXX";
        root = mkdtemp(pattern) ? pattern : "/tmp/qn_theme_fuzz";
        for (const char* dir : {"/sys", "/res/MIREL"})
            std::filesystem::create_directories(root + dir);
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        qfmount_table_create();
        sys_data_init();
    }
    ~private_tree() {
        sys_data_deinit();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const std::string& package_file() {
    static private_tree tree;
    static const std::string file = tree.root + "/sys/fuzz_theme.zip";
    return file;
}

}  // namespace

int qn_theme_fuzz_one(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        {
            std::ofstream out(package_file(), std::ios::binary | std::ios::trunc);
            out << qf_test::build_zip({{.name = "version.txt", .data = text, .method = method}});
        }
        sys_data_check_theme_package(u"a:\\fuzz_theme.zip");
    }
    return 0;
}
