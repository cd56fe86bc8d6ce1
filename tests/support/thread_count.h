// Counting the test process's threads and descriptors, for checks that a stopped module left none.
//
// A thread that was joined, or that ended by itself, can stay listed in /proc/self/task for a
// moment after: pthread_join returns once the kernel cleared the thread's id, before the kernel
// took the thread off its list. On a loaded machine that moment grows, so a count taken then is
// one too many. Two defences, used together:
// - `thread_count` skips a listed thread that has already given up its address space (a thread
//   on its way out: its stat line shows no virtual memory);
// - `settled_thread_count` / `settled_descriptor_count` read until the count stays the same over
//   several reads in a row, so a baseline is not taken while a thread of an earlier test is
//   still leaving. Compare a later count against a settled baseline with `eventually`.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/wait.h"

namespace qn_test {

namespace thread_count_detail {

// True while the listed thread still has its address space: field 23 (vsize) of its stat line
// is 0 once the thread let go of it on its way out. A thread whose stat cannot be read is gone.
inline bool still_running(const char* tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", tid);
    FILE* f = std::fopen(path, "re");
    if (!f) return false;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    // The name (field 2) is in parentheses and may hold spaces: fields count from its last ')'.
    const char* p = std::strrchr(line, ')');
    if (!p) return true;
    ++p;
    // p is before field 3 (state); vsize is field 23.
    int field = 2;
    while (*p && field < 23) {
        while (*p == ' ') ++p;
        ++field;
        if (field == 3 && (*p == 'Z' || *p == 'X' || *p == 'x')) return false;
        if (field == 23) return std::strtoull(p, nullptr, 10) != 0;
        while (*p && *p != ' ') ++p;
    }
    return true;
}

// Reads `count` until it answers the same value `reads` times in a row (2 ms apart), at most
// until the guard; answers the last value read.
template <typename Count>
int32_t settled(Count&& count, int32_t reads = 10) {
    int32_t last = count();
    int32_t same = 1;
    eventually(
        [&] {
            const int32_t now = count();
            same = now == last ? same + 1 : 1;
            last = now;
            return same >= reads;
        },
        kGuard, std::chrono::milliseconds(2));
    return last;
}

}  // namespace thread_count_detail

// The number of threads the test process runs now, leaving aside those on their way out.
inline int32_t thread_count() {
    int32_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.' && thread_count_detail::still_running(e->d_name)) ++n;
        }
        closedir(d);
    }
    return n;
}

// The number of descriptors the test process holds now (the one that reads the list aside).
inline int32_t descriptor_count() {
    int32_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
        --n;
    }
    return n;
}

// The counts once they stopped moving: for a baseline, and for a count at the end.
inline int32_t settled_thread_count() { return thread_count_detail::settled(thread_count); }
inline int32_t settled_descriptor_count() {
    return thread_count_detail::settled(descriptor_count);
}

}  // namespace qn_test
