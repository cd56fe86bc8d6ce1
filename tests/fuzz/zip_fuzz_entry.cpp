// Drives the package reader over one input: open, every directory item through access and
// open, then reads in odd sizes, seeks in every direction and line reads, and the same entries
// once more through a mount on drive V.
#include "tests/fuzz/zip_fuzz_entry.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarn/fs/fs.h"
#include "tests/fuzz/private_tree.h"

namespace {

// The package file on drive A of the process's private data tree, whose mount table is made once.
std::string package_file() {
    static const qn_fuzz::private_tree tree("qn_zip_fuzz");
    static const bool mounted = (qfmount_table_create(), true);
    (void)mounted;
    return tree.drive_a("fuzz.zip");
}

void exercise(zfs_package* p, const char* name) {
    zfs_access(p, name, 0);
    zfs_file* f = zfs_fopen(p, name, "rb");
    if (!f) return;
    std::vector<char> buf(4096);
    for (int32_t n : {1, 7, 96, 4096}) zfs_fread(p, buf.data(), 1, n, f);
    zfs_fseek(p, f, -3, SEEK_END);
    zfs_fread(p, buf.data(), 2, 3, f);
    zfs_fseek(p, f, 0, SEEK_SET);
    for (int i = 0; i < 64 && zfs_fgets(p, buf.data(), 97, f); ++i) {
    }
    zfs_fgets(p, buf.data(), 1, f);
    zfs_fseek(p, f, -5, SEEK_CUR);
    zfs_fseek(p, f, 1 << 30, SEEK_CUR);
    zfs_fseek(p, f, 2, 9);
    zfs_feof(p, f);
    zfs_ftell(p, f);
    zfs_fwrite(p, buf.data(), 1, 1, f);
    zfs_fclose(p, f);
}

void through_drive_v(const std::vector<std::string>& names) {
    if (qfmount("a:\\fuzz.zip", "v0") != 0) return;
    for (const std::string& name : names) {
        const std::string path = "v0:\\" + name;
        qfaccess(path.c_str(), 0);
        if (qf_file* f = qfopen(path.c_str(), "rb")) {
            char buf[64];
            while (qfread(buf, 1, sizeof buf, f) > 0) {
            }
            qfclose(f);
        }
    }
    qfunmount("v0");
}

}  // namespace

int qn_zip_fuzz_one(const uint8_t* data, size_t size) {
    {
        std::ofstream out(package_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    zfs_package* p = zfs_open("a:\\fuzz.zip");
    if (!p) return 0;
    std::vector<std::string> names;
    const int32_t count = qn_list_get_count(p->directory);
    for (int32_t i = 0; i < count; ++i) {
        auto* item = static_cast<zfs_dir_item*>(qn_list_get(p->directory, i));
        names.emplace_back(item->name);
        exercise(p, item->name);
    }
    exercise(p, "no such entry");
    zfs_close(p);
    through_drive_v(names);
    return 0;
}
