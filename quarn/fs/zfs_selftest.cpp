// The package self-test: extracts every entry of a package into "a:\theme\" through the file
// layer. Entry names go through the device-path mapping, which refuses names that would climb
// out of drive A, so a hostile package cannot write outside it. Not called by the system.
#include <cstdio>
#include <string>
#include <vector>

#include "quarn/fs/fs_private.h"

namespace {

void extract_file(zfs_package* package, const char* name) {
    std::printf("filename = %s\n", name);
    zfs_file* entry = zfs_fopen(package, name, "rb");
    if (!entry) return;
    const int32_t size = zfs_fseek(package, entry, 0, SEEK_END);
    zfs_fseek(package, entry, 0, SEEK_SET);
    std::vector<char> data(size_t(size > 0 ? size : 0) + 1);
    const int32_t got = zfs_fread(package, data.data(), 1, size, entry);
    zfs_fclose(package, entry);
    std::printf("file len = %d\n", size);
    const std::string target = std::string("a:\\theme\\") + name;
    if (qf_file* out = qfopen(target.c_str(), "wb")) {
        if (got > 0) qfwrite(data.data(), 1, got, out);
        qfclose(out);
    }
}

void make_folder(const char* name) {
    std::u16string path = u"a:\\theme\\";
    char16_t converted[260];
    qf_internal::to_utf16(name, converted, 260);
    path += converted;
    qfmkdir(path.c_str());
}

}  // namespace

int32_t zfs_test(const char* path) {
    std::printf("enter zfs_test\n");
    zfs_package* package = zfs_open(path);
    if (!package) {
        std::printf("zfs init failed\n");
        std::fflush(stdout);
        return -1;
    }
    const int32_t count = qn_list_get_count(package->directory);
    for (int32_t i = 0; i < count; ++i) {
        auto* item = static_cast<zfs_dir_item*>(qn_list_get(package->directory, i));
        if (!zfs_name_match("*.*", item->name)) continue;
        const std::string name = item->name;
        if (!name.empty() && name.back() == '/') {
            make_folder(name.c_str());
        } else {
            extract_file(package, name.c_str());
        }
    }
    std::fflush(stdout);
    zfs_close(package);
    return 0;
}
