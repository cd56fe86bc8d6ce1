// The player program itself on the null host, stopped by SIGTERM early in its run: at any moment
// the stop becomes a power-off and the process ends with status 0. The program is started with
// the stop signals blocked, so a signal sent before it reaches its own code waits for the handler
// that `main` installs first and is not the default end of the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/guiservices/data_root.h"

extern char** environ;

namespace {

// Starts the player with stdout and stderr into `log`; its process id, or -1.
pid_t start_player(const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &stops);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    char* args[] = {const_cast<char*>(QN_PLAYER_BINARY), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, QN_PLAYER_BINARY, &actions, &attr, args, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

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
    for (int delay_ms : {0, 5, 10, 20, 50}) {
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay_ms) + " ms");
        const pid_t pid = start_player(log);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        // Generous: the sanitizer build on a loaded machine starts slowly; a hang still fails.
        const int status = wait_bounded(pid, std::chrono::seconds(60));
        ASSERT_NE(status, -1) << "the player did not end";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

}  // namespace
