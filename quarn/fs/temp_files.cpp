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
//
// Only the list's first 64 KB are read: a list grown huge (a damaged card, gigabytes of zeros)
// would otherwise hold the start, and a stop with it, for as long as its reading takes. The
// notes of a run never reach that far: a run that notes many files (a controller sending a
// whole library's lyrics) rewrites its list with only the notes still wanted once it passes
// half of it.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
constexpr size_t kListBytes = 65536;             // what a start reads of the list
constexpr size_t kNotesBytes = kListBytes / 2;  // what a run's list grows to before it is rewritten
// Kept by a rewrite whatever lies on the disk: a writer may be between its note and its file.
constexpr size_t kLatestNotes = 16;

struct note {
    std::string line;  // as it stands in the list, with its '\n'
    uint64_t order;    // when it was noted
};

std::mutex g_lock;
std::set<std::string> g_swept;        // host paths of the lists swept by this process
std::map<std::string, note> g_noted;  // host paths noted by this process, and their lines
uint64_t g_notes = 0;                 // notes taken by this process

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

ssize_t read_some(int fd, char* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Hands each whole line of the list's first `kListBytes` to `take`, without its '\n'; true when
// the list goes on past them. A line longer than a note can be, or cut short by the end of the
// file or of the bytes read, is skipped whole: a part of it is no path we noted.
template <typename Take>
bool for_each_line(int fd, Take take) {
    std::string line;
    bool too_long = false;
    char buffer[4096];
    for (size_t total = 0; total < kListBytes;) {
        const ssize_t n = read_some(fd, buffer, std::min(sizeof buffer, kListBytes - total));
        if (n <= 0) return false;
        total += size_t(n);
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
    char more;
    return read_some(fd, &more, 1) > 0;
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
    const bool longer = for_each_line(fd, [&](const std::string& line) {
        if (tree.empty() || !remove_noted(line, tree)) return;
        ++removed;
        qn_log_error(kTag, "stale temporary file removed: %s\n", line.c_str());
    });
    if (longer)
        qn_log_error(kTag, "temporary-file list over %zu bytes: the rest skipped\n", kListBytes);
    ::close(fd);
    ::unlink(list.c_str());
    ::unlink((list + ".new").c_str());  // a rewrite cut short; the list it was to replace is whole
    return removed;
}

// Appends a line to the list in one write (a kill leaves it whole or not at all), on the disk
// before the file it names; false when it is not there. Never waits on, nor writes into,
// anything but a regular file in the list's place.
bool append_line(const std::string& list, const std::string& line) {
    const int fd = ::open(list.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool written =
        ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written;
}

// The list's size; -1 when it is no regular file.
off_t list_size(const std::string& list) {
    struct stat st;
    return ::stat(list.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

// Rewrites the list with the notes still wanted and `line`: a noted file still lying there (a
// write under way) and the latest notes stay, the others (renamed over their files, or gone)
// are forgotten and noted again by their next write. The new list is written aside and renamed
// over the old one, so a kill leaves one of the two whole.
bool rewrite_list(const std::string& list, const std::string& line) {
    std::vector<uint64_t> orders;
    for (const auto& [host, n] : g_noted) orders.push_back(n.order);
    std::sort(orders.begin(), orders.end());
    const uint64_t latest = orders.size() > kLatestNotes ? orders[orders.size() - kLatestNotes] : 0;
    std::vector<const note*> kept;
    for (auto it = g_noted.begin(); it != g_noted.end();) {
        struct stat st;
        if (it->second.order >= latest || ::lstat(it->first.c_str(), &st) == 0) {
            kept.push_back(&it->second);
            ++it;
        } else {
            it = g_noted.erase(it);
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const note* a, const note* b) { return a->order < b->order; });
    std::string text;
    for (const note* n : kept) text += n->line;
    text += line;

    const std::string aside = list + ".new";
    ::unlink(aside.c_str());
    const int fd =
        ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (written && ::rename(aside.c_str(), list.c_str()) == 0) return true;
    ::unlink(aside.c_str());
    return false;
}

// Notes a line in the list; false when it is not there.
bool note_line(const std::string& list, const std::string& line) {
    const off_t size = list_size(list);
    if (size >= 0 && size_t(size) + line.size() > kNotesBytes && rewrite_list(list, line))
        return true;
    return append_line(list, line);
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
    const std::string line = std::string(text) + '\n';
    if (note_line(list, line)) g_noted[host] = note{line, ++g_notes};
}

void qf_temp_noteW(const char16_t* path) {
    if (!path) return;
    char narrow[kLineBytes];
    const int32_t needed = qn_utf16_to_utf8(path, nullptr, 0);
    if (needed <= 0 || needed > int32_t(sizeof narrow)) return;
    qn_utf16_to_utf8(path, narrow, sizeof narrow);
    qf_temp_note(narrow);
}
