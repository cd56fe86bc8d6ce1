// The null host's window running a script file, on the test's own clock: set up by the
// constructor (`started` tells whether the script runs), taken down by the destructor.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "quarn/host/host.h"
#include "quarn/host/script.h"
#include "tests/support/wait.h"

namespace qn_test {

class scripted_window {
public:
    scripted_window(const std::string& name, const std::string& text, uint32_t (*tick)())
        : path_(::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".txt") {
        std::ofstream(path_) << text;
        setenv("QN_SCRIPT", path_.c_str(), 1);
        qn_set_tick_source(tick);
        qn_null_host_clear();
        qn_null_host_set_client_size(360, 480);
        started_ = qn_window_init(360, 480) == 0 && eventually([] { return qn_script_running(); });
    }
    ~scripted_window() {
        qn_window_done();
        qn_set_tick_source(nullptr);
        unsetenv("QN_SCRIPT");
        unlink(path_.c_str());
    }
    scripted_window(const scripted_window&) = delete;
    scripted_window& operator=(const scripted_window&) = delete;

    bool started() const { return started_; }

private:
    std::string path_;
    bool started_ = false;
};

}  // namespace qn_test
