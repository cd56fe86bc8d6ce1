// The test process's threads and descriptors, for checks that a stopped module left none.
//
// A stop leaves nothing running when it returns: its threads are joined and its descriptors
// closed by then, so what runs at the end is compared at once (`no_more_threads`,
// `no_more_descriptors`), never waited for. Threads are compared by who they are (thread id and
// start time), not by how many: a thread of the baseline that ends meanwhile does not hide one
// the stop left running. A thread that was joined can stay listed in /proc/self/task for a moment
// after pthread_join returned (the kernel wakes the joiner before it takes the thread off its
// list); `running_threads` leaves aside every listed thread that is already past its exit: its
// stat line shows the kernel's exiting flag (set before the joiner is woken), no virtual memory,
// or a dead state.
//
// The baseline is taken settled (`settled_threads`, `settled_descriptor_count`: read until it
// stays the same over several reads in a row), so that it is not taken while a thread of an
// earlier test is still starting or ending by itself.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "tests/support/wait.h"

namespace qn_test {

// A thread as the kernel knows it: its id, and its start (in clock ticks since boot), so that
// an id the kernel gave again to a newer thread is another thread.
struct thread_id {
    long tid = 0;
    unsigned long long start = 0;
    auto operator<=>(const thread_id&) const = default;
};
using thread_set = std::set<thread_id>;

namespace thread_count_detail {

constexpr unsigned long kExitingFlag = 0x4;  // PF_EXITING: the thread has begun its exit

// True while the listed thread has not begun its exit, its start then in *start. A thread whose
// stat cannot be read is gone.
inline bool still_running(const char* tid, unsigned long long* start) {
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
    // p is before field 3 (state); the flags are field 9, the start field 22, vsize field 23.
    int field = 2;
    while (*p && field < 23) {
        while (*p == ' ') ++p;
        ++field;
        if (field == 3 && (*p == 'Z' || *p == 'X' || *p == 'x')) return false;
        if (field == 9 && (std::strtoul(p, nullptr, 10) & kExitingFlag) != 0) return false;
        if (field == 22) *start = std::strtoull(p, nullptr, 10);
        if (field == 23) return std::strtoull(p, nullptr, 10) != 0;
        while (*p && *p != ' ') ++p;
    }
    return true;
}

// The thread's name, for a failure's message.
inline std::string name_of(long tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
    std::string name;
    if (FILE* f = std::fopen(path, "re")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, f)) name = text;
        std::fclose(f);
    }
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name.empty() ? "?" : name;
}

// Reads `read` until it answers the same value `reads` times in a row (2 ms apart), at most
// until the guard; answers the last value read.
template <typename Read>
auto settled(Read&& read, int32_t reads = 10) {
    auto last = read();
    int32_t same = 1;
    eventually(
        [&] {
            auto now = read();
            same = now == last ? same + 1 : 1;
            last = std::move(now);
            return same >= reads;
        },
        kGuard, std::chrono::milliseconds(2));
    return last;
}

}  // namespace thread_count_detail

// The threads the test process runs now, leaving aside those past their exit.
inline thread_set running_threads() {
    thread_set threads;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            unsigned long long start = 0;
            if (e->d_name[0] != '.' && thread_count_detail::still_running(e->d_name, &start))
                threads.insert({std::strtol(e->d_name, nullptr, 10), start});
        }
        closedir(d);
    }
    return threads;
}

// How many they are.
inline int32_t thread_count() { return int32_t(running_threads().size()); }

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

// The threads, or the count, once they stopped changing: for a baseline taken before a module
// starts.
inline thread_set settled_threads() { return thread_count_detail::settled(running_threads); }
inline int32_t settled_descriptor_count() {
    return thread_count_detail::settled(descriptor_count);
}

// Right after a stop returned: no thread runs that did not run at `before` (a thread that the
// stop left running, even one about to end by itself, is one too many, whatever ended meanwhile).
inline ::testing::AssertionResult no_more_threads(const thread_set& before) {
    std::string extra;
    for (const thread_id& t : running_threads()) {
        if (before.count(t)) continue;
        extra += " " + std::to_string(t.tid) + " (" + thread_count_detail::name_of(t.tid) + ")";
    }
    if (extra.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "threads that did not run before:" << extra;
}

// The same for descriptors: a stop has closed what it opened when it returns.
inline ::testing::AssertionResult no_more_descriptors(int32_t before) {
    const int32_t now = descriptor_count();
    if (now <= before) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << now << " descriptors, " << before << " before";
}

}  // namespace qn_test
