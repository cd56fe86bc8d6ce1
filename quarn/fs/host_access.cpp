// Host calls on mapped paths. Resources, playlists and themes were authored for a file system
// that ignores case; when a read-only open or an access test fails, the path is resolved once
// more, one component at a time, against the names the host really holds.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "quarn/fs/fs_private.h"

namespace qf_internal {
namespace {

// The name in `folder` equal to `component` ignoring case; the smallest such name when several
// differ only in case, so the choice does not depend on the directory's order.
std::string find_component(const std::string& folder, const std::string& component) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!equal_ignore_case(name, component)) continue;
        if (best.empty() || name < best) best = name;
    }
    closedir(dir);
    return best;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

int host_access_mode(int32_t mode) {
    int m = 0;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return m ? m : F_OK;
}

}  // namespace

std::string resolve_case(const host_path& path) {
    std::string result = path.base;
    size_t start = 0;
    const std::string& rest = path.rest;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        std::string component = rest.substr(start, end - start);
        if (!component.empty() && component != ".") {
            if (!exists(result + component)) {
                std::string found = find_component(result, component);
                if (found.empty()) return {};
                component = found;
            }
        }
        result += component;
        if (end < rest.size()) result += '/';
        start = end + 1;
    }
    return result;
}

bool read_only_mode(const char* mode) {
    if (!mode || mode[0] != 'r') return false;
    return std::strpbrk(mode, "+wa") == nullptr;
}

FILE* open_host(const host_path& path, const char* mode) {
    const std::string full = path.full();
    FILE* f = std::fopen(full.c_str(), mode);
    if (!f && read_only_mode(mode)) {
        std::string resolved = resolve_case(path);
        if (!resolved.empty() && resolved != full) f = std::fopen(resolved.c_str(), mode);
    }
    if (!f) return nullptr;
    // A directory opens on this host but not on the device; callers test files by opening.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int32_t access_host(const host_path& path, int32_t mode) {
    const std::string full = path.full();
    // Wildcards never name a file on the device.
    if (full.find_first_of("*?") != std::string::npos) return -1;
    const int m = host_access_mode(mode);
    if (access(full.c_str(), m) == 0) return 0;
    std::string resolved = resolve_case(path);
    if (!resolved.empty() && resolved != full && access(resolved.c_str(), m) == 0) return 0;
    return -1;
}

void print_open_failure() {
    std::printf("[%s] error:fopen fail\n", "quarn\\win32\\fs_win32");
    std::fflush(stdout);
}

}  // namespace qf_internal
