// The temporary files of the player's own whole-file writes ("<file>.new", "<file>.part", renamed
// over the file once whole): each is noted in the list "..\..\data\res\temp_files.lst" before it
// is first created in a run, and the next start removes the noted ones still lying there (a write
// cut short by a kill or a power loss), then empties the list.
//
// Only a noted path whose name ends in ".new" or ".part" and that maps into the data tree is ever
// removed, and only a plain file or a link there (never what a link points to). The list is
// swept once per process for each data root, before the first note goes into it, so a file this
// run is writing is never taken for a stale one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "quarn/fs/fs_private.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kList = "..\\..\\data\\res\\temp_files.lst";
constexpr const char* kTag = "qf_temp";
constexpr size_t kLineBytes = 1024;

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

// Removes the stale files the list names and the list itself; the files removed.
int32_t sweep_locked(const std::string& list) {
    if (!g_swept.insert(list).second) return 0;
    std::FILE* f = std::fopen(list.c_str(), "rb");
    if (!f) return 0;
    int32_t removed = 0;
    char line[kLineBytes];
    while (std::fgets(line, sizeof line, f)) {
        std::string path(line);
        if (path.empty() || path.back() != '\n') continue;  // cut short, or too long: not ours
        path.pop_back();
        if (!temporary_name(path)) continue;
        const std::string host = host_of(path.c_str());
        struct stat st;
        if (host.empty() || lstat(host.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        if (::unlink(host.c_str()) == 0) {
            ++removed;
            qn_log_error(kTag, "stale temporary file removed: %s\n", path.c_str());
        }
    }
    std::fclose(f);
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
    const int fd = ::open(list.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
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
