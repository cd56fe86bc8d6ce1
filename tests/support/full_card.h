// A full memory card for one scope: host files stop growing past a size (RLIMIT_FSIZE), so a
// write beyond it fails with EFBIG the way a write to a full card fails, instead of the signal
// the limit raises by default.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace qn_test {

class full_card {
public:
    explicit full_card(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit now = old_;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~full_card() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    full_card(const full_card&) = delete;
    full_card& operator=(const full_card&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace qn_test
