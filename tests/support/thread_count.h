// Counting the test process's threads and descriptors, for checks that a stopped module left none.
//
// A stop leaves nothing running when it returns: its threads are joined and its descriptors
// closed by then, so the count at the end is compared at once (`no_more_threads`,
// `no_more_descriptors`), never waited for. A thread that was joined can stay listed in
// /proc/self/task for a moment after pthread_join returned (the kernel wakes the joiner before it
// takes the thread off its list); `thread_count` leaves aside every listed thread that is already
// past its exit: its stat line shows the kernel's exiting flag (set before the joiner is woken),
// no virtual memory, or a dead state.
//
// The baseline is taken settled (`settled_thread_count`, `settled_descriptor_count`: read until
// the count stays the same over several reads in a row), so that it is not taken while a thread
// of an earlier test is still ending by itself.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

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

constexpr unsigned long kExitingFlag = 0x4;  // PF_EXITING: the thread has begun its exit

// True while the listed thread has not begun its exit. A thread whose stat cannot be read is gone.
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
    // p is before field 3 (state); the flags are field 9, vsize field 23.
    int field = 2;
    while (*p && field < 23) {
        while (*p == ' ') ++p;
        ++field;
        if (field == 3 && (*p == 'Z' || *p == 'X' || *p == 'x')) return false;
        if (field == 9 && (std::strtoul(p, nullptr, 10) & kExitingFlag) != 0) return false;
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

// The number of threads the test process runs now, leaving aside those past their exit.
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

// The counts once they stopped moving: for a baseline taken before a module starts.
inline int32_t settled_thread_count() { return thread_count_detail::settled(thread_count); }
inline int32_t settled_descriptor_count() {
    return thread_count_detail::settled(descriptor_count);
}

// Right after a stop returned: no thread more than `before` (a thread that the stop left
// running, even one about to end by itself, is one too many).
inline ::testing::AssertionResult no_more_threads(int32_t before) {
    const int32_t now = thread_count();
    if (now <= before) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << now << " threads, " << before << " before";
}

// The same for descriptors: a stop has closed what it opened when it returns.
inline ::testing::AssertionResult no_more_descriptors(int32_t before) {
    const int32_t now = descriptor_count();
    if (now <= before) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << now << " descriptors, " << before << " before";
}

}  // namespace qn_test
