// The player program itself on the null host, stopped by SIGTERM early in its run. Once its own
// code runs the stop becomes a power-off and the process ends with status 0; a signal that comes
// while the loader still works ends it by the signal's default, before it printed or wrote
// anything. Either way every file of the data tree is whole afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/guiservices/data_root.h"
#include "tests/support/private_loopback.h"
#include "tests/support/spawn.h"

namespace {

pid_t start_player(const std::string& log) { return qn_test::spawn_logged(QN_PLAYER_BINARY, log); }

// Waits up to `limit` for the process to end; its wait status, or -1 after killing it.
int wait_bounded(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(PlayerStop, SigtermAtAnyEarlyMomentEndsTheRunWithStatusZero) {
    qn_test::temp_data_root tree;
    const std::string from = std::string(getenv("QN_SOURCE_DIR")) + "/data/res/MIREL/layout";
    std::filesystem::copy(from, tree.path("res/MIREL/layout"),
                          std::filesystem::copy_options::recursive);
    const std::string log = tree.path("result/player.log").string();
    // A settings record from an earlier run, which must stay whole whatever the stop hits: a first
    // run up to the language question, stopped cleanly, writes it.
    {
        const pid_t pid = start_player(log);
        ASSERT_GT(pid, 0);
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < guard) {
            shown = tree.read("result/player.log").find("create wmtview=vg_listview_language") !=
                    std::string::npos;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(shown) << "the first run never asked for the language";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const int status = wait_bounded(pid, std::chrono::seconds(60));
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(tree.read("res/MIREL/user.ini").size(), 1780u);
    }
    int early_ends = 0;
    for (int delay_ms : {0, 1, 5, 10, 20, 50, 100, 200, 400}) {
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay_ms) + " ms");
        const pid_t pid = start_player(log);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        // Generous: the sanitizer build on a loaded machine starts slowly; a hang still fails.
        const int status = wait_bounded(pid, std::chrono::seconds(60));
        ASSERT_NE(status, -1) << "the player did not end";
        if (WIFSIGNALED(status)) {
            // Only before the program's own code: it has printed nothing yet.
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
            EXPECT_EQ(std::filesystem::file_size(log), 0u)
                << "ended by the signal after it started";
            ++early_ends;
        } else {
            EXPECT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const std::string settings = tree.read("res/MIREL/user.ini");
        ASSERT_EQ(settings.size(), 1780u);
        EXPECT_EQ(settings.substr(0, 4), std::string("\xFF\0\0\0", 4));
        EXPECT_FALSE(std::filesystem::exists(tree.path("res/MIREL/user.ini.new")));
    }
    RecordProperty("ended_before_main", early_ends);
}

}  // namespace
