// The number of threads the test process has now, for checks that a stopped module left none.
#pragma once

#include <dirent.h>

#include <cstdint>

namespace qn_test {

inline int32_t thread_count() {
    int32_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

}  // namespace qn_test
