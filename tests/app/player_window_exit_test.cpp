// The player program in its SDL window, on an X server of the test's own (Xvfb), ends a clean run
// with status 0: started, its first screen shown, SIGTERM. In the sanitized build the leak check
// at exit runs over everything the window's libraries allocated, the OpenGL driver's own memory
// among it, and finds nothing of the program's. Skipped where Xvfb is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/guiservices/data_root.h"
#include "tests/support/private_loopback.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// Waits up to `limit` for the process to end; its wait status, or -1 after killing it.
int wait_bounded(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    pid_t done = 0;
    qn_test::eventually([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, limit);
    if (done == pid) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// An X server on the first free display; it names the display on a pipe once it accepts clients.
struct x_server {
    pid_t pid = -1;
    std::string display;

    x_server() {
        int ready[2];
        if (pipe(ready) != 0) return;
        const std::string fd = std::to_string(ready[1]);
        const char* args[] = {kXvfb, "-displayfd", fd.c_str(), "-nolisten", "tcp",
                              "-screen", "0", "640x480x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        if (posix_spawn(&pid, kXvfb, &actions, nullptr, const_cast<char**>(args), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        char text[16];
        ssize_t n = 0;
        while (pid > 0 && (n = read(ready[0], text, sizeof text)) > 0) {
            display.append(text, size_t(n));
            if (display.find('\n') != std::string::npos) break;
        }
        close(ready[0]);
        if (!display.empty()) display = ":" + display.substr(0, display.find('\n'));
    }
    ~x_server() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        wait_bounded(pid, qn_test::kGuard);
    }
};

// The player with the test's environment (its data tree too), on the SDL host and `display`.
pid_t start_player(const std::string& display, const std::string& log) {
    std::vector<std::string> text;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QN_HOST=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
            text.push_back(entry);
    }
    text.push_back("DISPLAY=" + display);
    std::vector<char*> env;
    for (std::string& e : text) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* args[] = {const_cast<char*>(QN_PLAYER_BINARY), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, QN_PLAYER_BINARY, &actions, nullptr, args, env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(PlayerWindow, CleanRunEndsWithStatusZero) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb installed";
    x_server x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";

    qn_test::temp_data_root tree;
    const std::string from = std::string(getenv("QN_SOURCE_DIR")) + "/data/res/MIREL/layout";
    std::filesystem::copy(from, tree.path("res/MIREL/layout"),
                          std::filesystem::copy_options::recursive);
    const std::string log = tree.path("result/player.log").string();
    const pid_t pid = start_player(x.display, log);
    ASSERT_GT(pid, 0);
    const bool shown = qn_test::eventually([&] {
        return tree.read("result/player.log").find("create wmtview=vg_listview_language") !=
               std::string::npos;
    });
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int status = wait_bounded(pid, qn_test::kGuard);
    const std::string text = tree.read("result/player.log");
    EXPECT_TRUE(shown) << "the first screen never came";
    EXPECT_NE(text.find("qn_host: renderer"), std::string::npos) << "no SDL window";
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n"
        << text.substr(text.find("=====") == std::string::npos ? text.size() : text.find("====="));
    EXPECT_EQ(text.find("LeakSanitizer"), std::string::npos);
}

}  // namespace
