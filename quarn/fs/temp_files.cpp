// The temporary files of the player's own whole-file writes ("<file>.new", "<file>.part", renamed
// over the file once whole): each is noted in the list "..\..\data\res\temp_files.lst" before it
// is first created in a run, and the next start removes the noted ones still lying there (a write
// cut short by a kill or a power loss), then empties the list.
//
// The list is ours, but a damaged or planted one must cost no one a file. Only a regular list
// is read, never waiting on it (a pipe in its place would hold the start for good); a line that
// is cut, over-long or holds a NUL is skipped whole; only a drive path or one of the program's
// own paths into the data tree counts (anything else would be taken relative to the working
// folder); the folder holding the file is resolved and must lie inside the data tree (a card
// folder may be a link to anywhere); and only a regular file whose name ends in ".new" or
// ".part" goes, never a link or what it points to. The list is swept once per process for each
// data root, before the first note goes into it, so a file this run is writing is never taken
// for a stale one.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "quarn/fs/fs_private.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

using qf_internal::narrow_target;
using qf_internal::target_kind;

constexpr const char* kList = "..\\..\\data\\res\\temp_files.lst";
constexpr const char* kTag = "qf_temp";
constexpr size_t kLineBytes = 1024;
constexpr size_t kLongestLine = kLineBytes - 2;  // without its '\n'; what a note accepts

std::mutex g_lock;
std::set<std::string> g_swept;  // host paths of the lists swept by this process
std::set<std::string> g_noted;  // host paths noted by this process

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool temporary_name(std::string_view path) {
    return ends_with(path, ".new") || ends_with(path, ".part");
}

std::string host_of(const char* path) {
    char host[kLineBytes];
    return qf_map_host_path(host, path, sizeof host) == 0 ? std::string(host) : std::string();
}

// The resolved host path of a folder; empty when it does not resolve.
std::string resolved(const std::string& folder) {
    char out[PATH_MAX];
    return ::realpath(folder.c_str(), out) ? std::string(out) : std::string();
}

bool inside(const std::string& path, const std::string& tree) {
    if (tree == "/") return true;
    return path == tree || (path.size() > tree.size() && path.compare(0, tree.size(), tree) == 0 &&
                            path[tree.size()] == '/');
}

// Opens the list for reading when it is a regular file; -1 otherwise. A pipe or a device in its
// place is never opened (or, swapped in meanwhile, opened without waiting and let go).
int open_list(const std::string& list) {
    struct stat st;
    if (::stat(list.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(list.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Hands each whole line of the list to `take`, without its '\n'. A line longer than a note can
// be, or cut short by the end of the file, is skipped whole: a part of it is no path we noted.
template <typename Take>
void for_each_line(int fd, Take take) {
    std::string line;
    bool too_long = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t k = 0; k < n; ++k) {
            const char c = buffer[k];
            if (c == '\n') {
                if (!too_long) take(line);
                line.clear();
                too_long = false;
            } else if (!too_long && line.size() == kLongestLine) {
                too_long = true;
                line.clear();
            } else if (!too_long) {
                line.push_back(c);
            }
        }
    }
}

// Removes the file a line of the list names when it is one of the data tree's temporary files
// (`tree`: the data root, resolved); true when it went.
bool remove_noted(const std::string& line, const std::string& tree) {
    if (line.find('\0') != std::string::npos || !temporary_name(line)) return false;
    const narrow_target t = qf_internal::map_narrow(line.c_str());
    if (t.kind != target_kind::host) return false;
    if (!t.drive && t.host.base != qf_internal::data_root()) return false;
    const std::string full = t.host.full();
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string name = full.substr(slash + 1);
    if (!temporary_name(name)) return false;
    const std::string folder = resolved(full.substr(0, slash));
    if (folder.empty() || !inside(folder, tree)) return false;
    // The resolved folder is opened without following a link, and the file is looked at and
    // removed relative to it, so a folder swapped for a link meanwhile leads nowhere.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat st;
    const bool removed = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(st.st_mode) && ::unlinkat(dir, name.c_str(), 0) == 0;
    ::close(dir);
    return removed;
}

// Removes the stale files the list names and the list itself; the files removed.
int32_t sweep_locked(const std::string& list) {
    if (!g_swept.insert(list).second) return 0;
    const int fd = open_list(list);
    if (fd < 0) return 0;
    const std::string tree = resolved(qf_internal::data_root());
    int32_t removed = 0;
    for_each_line(fd, [&](const std::string& line) {
        if (tree.empty() || !remove_noted(line, tree)) return;
        ++removed;
        qn_log_error(kTag, "stale temporary file removed: %s\n", line.c_str());
    });
    ::close(fd);
    ::unlink(list.c_str());
    return removed;
}

}  // namespace

int32_t qf_temp_sweep(void) {
    const std::string list = host_of(kList);
    if (list.empty()) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    return sweep_locked(list);
}

void qf_temp_note(const char* path) {
    if (!path || !temporary_name(path)) return;
    const std::string_view text(path);
    if (text.find_first_of("\r\n") != std::string_view::npos || text.size() + 2 > kLineBytes)
        return;
    const std::string list = host_of(kList);
    const std::string host = host_of(path);
    if (list.empty() || host.empty()) return;
    std::lock_guard<std::mutex> hold(g_lock);
    sweep_locked(list);
    if (g_noted.count(host)) return;
    // Never waiting on, nor writing into, anything but a regular file in the list's place.
    const int fd = ::open(list.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    const std::string line = std::string(text) + '\n';
    // One write: a kill leaves the line whole or not at all; on the disk before the file it names.
    const bool written =
        ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (written) g_noted.insert(host);
}

void qf_temp_noteW(const char16_t* path) {
    if (!path) return;
    char narrow[kLineBytes];
    const int32_t needed = qn_utf16_to_utf8(path, nullptr, 0);
    if (needed <= 0 || needed > int32_t(sizeof narrow)) return;
    qn_utf16_to_utf8(path, narrow, sizeof narrow);
    qf_temp_note(narrow);
}
