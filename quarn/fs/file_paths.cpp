// Whole-path calls of the file layer: access tests, remove, rename, make and remove directory,
// size and status. Sizes are taken in 64 bits; the 32-bit size answer saturates instead of
// wrapping, so a file of 2 GiB or more never reads as negative or small.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "quarn/fs/fs_private.h"

using namespace qf_internal;

namespace qf_internal {

bool stat_host(const std::string& path, bool follow, qf_stat* out) {
    struct statx sx;
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    out->is_directory = S_ISDIR(sx.stx_mode) ? 1 : 0;
    out->size = out->is_directory ? 0 : int64_t(sx.stx_size);
    out->time_write = int64_t(sx.stx_mtime.tv_sec);
    // Not every file system keeps a birth time; the change time is the nearest stand-in.
    out->time_create =
        (sx.stx_mask & STATX_BTIME) ? int64_t(sx.stx_btime.tv_sec) : int64_t(sx.stx_ctime.tv_sec);
    return true;
}

}  // namespace qf_internal

int32_t qfaccess(const char* path, int32_t mode) {
    narrow_target t = map_narrow(path);
    if (t.kind == target_kind::package) {
        qf_mount* m = qfmount_find(t.mount_name);
        if (!m || !m->package) return -1;
        return zfs_access(m->package, t.entry.c_str(), mode) == 0 ? 0 : -1;
    }
    if (t.kind != target_kind::host || !t.drive) return -1;
    return access_host(t.host, mode);
}

int32_t qfaccessW(const char16_t* path, int32_t mode) {
    host_path host;
    if (!map_wide(path, &host)) return -1;
    return access_host(host, mode);
}

int32_t qfprobeW(const char16_t* path) {
    host_path host;
    if (!map_wide(path, &host)) return -1;
    if (access_host(host, 0) == 0) return 1;
    struct stat st;
    if (stat(host.base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    if (lstat(host.full().c_str(), &st) == 0) return 1;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

int32_t qfremove(const char16_t* path) {
    host_path host;
    if (!map_wide(path, &host)) return -1;
    return unlink(host.full().c_str()) == 0 ? 0 : -1;
}

// "a:\music\old" passes; "a:", "a:\", "z:\x", "a:\x\..\y", "a:\x\\y", "/tmp/x" do not.
int32_t qf_is_deletable_path(const char16_t* path) {
    if (!path) return 0;
    std::u16string_view p(path);
    if (p.size() < 4 || p[1] != u':' || p[2] != u'\\') return 0;
    const char16_t drive = p[0] >= u'A' && p[0] <= u'Z' ? char16_t(p[0] - u'A' + u'a') : p[0];
    if (drive != u'a' && drive != u'b' && drive != u'c') return 0;
    std::u16string_view rest = p.substr(3);
    if (rest.empty() || rest.back() == u'\\') return 0;
    while (!rest.empty()) {
        const size_t cut = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, cut);
        if (part.empty() || part == u"." || part == u".." || part.find(u'/') != part.npos ||
            part.find(u'*') != part.npos)
            return 0;
        rest = cut == rest.npos ? std::u16string_view() : rest.substr(cut + 1);
    }
    return 1;
}

int32_t qf_folders_are_plain(const char16_t* path) {
    host_path host;
    if (!map_wide(path, &host)) return 0;
    std::string folder = host.base;
    for (size_t start = 0; start < host.rest.size();) {
        const size_t cut = host.rest.find('/', start);
        if (cut == std::string::npos) break;  // the last part is the file itself
        // Without a trailing "/", which would make lstat follow a link.
        folder.append(host.rest, start, cut - start);
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
        folder += '/';
        start = cut + 1;
    }
    return 1;
}

int32_t qfrename(const char16_t* old_path, const char16_t* new_path) {
    host_path from, to;
    if (!map_wide(old_path, &from) || !map_wide(new_path, &to)) return -1;
    return std::rename(from.full().c_str(), to.full().c_str()) == 0 ? 0 : -1;
}

int32_t qfmkdir(const char16_t* path) {
    host_path host;
    if (!map_wide(path, &host)) return -1;
    return mkdir(host.full().c_str(), 0755) == 0 ? 0 : -1;
}

int32_t qfrmdir(const char16_t* path) {
    host_path host;
    if (!map_wide(path, &host)) return -1;
    return rmdir(host.full().c_str()) == 0 ? 0 : -1;
}

int32_t qfstat(const char* host_path, qf_stat* out) {
    if (!host_path || !out) return -1;
    return stat_host(host_path, true, out) ? 0 : -1;
}

int32_t qfsize(const char16_t* path) {
    host_path host;
    if (!map_wide(path, &host)) return 0;
    qf_stat st;
    if (qfstat(host.full().c_str(), &st) != 0) {
        std::string resolved = resolve_case(host);
        if (resolved.empty() || qfstat(resolved.c_str(), &st) != 0) return 0;
    }
    return st.size > INT32_MAX ? INT32_MAX : int32_t(st.size);
}
