// The leak suppressions of the sanitized build (tools/lsan_system.supp), as every test and the
// players they start see them: a leak inside a system library (libdbus-1) lets the program exit 0,
// and a leak of the project's own memory still fails the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace {

struct outcome {
    int status = -1;
    std::string report;
};

outcome run_probe(const char* kind) {
    const std::string log = std::string(testing::TempDir()) + "lsan_probe_" + kind + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* args[] = {const_cast<char*>(QN_LSAN_PROBE), const_cast<char*>(kind), nullptr};
    outcome out;
    pid_t pid = -1;
    if (posix_spawn(&pid, QN_LSAN_PROBE, &actions, nullptr, args, environ) == 0)
        waitpid(pid, &out.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    out.report.assign(std::istreambuf_iterator<char>(in), {});
    return out;
}

TEST(LeakSuppressions, OnlySystemLibrariesAreExcused) {
    const char* options = std::getenv("LSAN_OPTIONS");
    ASSERT_NE(options, nullptr) << "CTest sets the suppressions for every test";
    EXPECT_NE(std::string(options).find("tools/lsan_system.supp"), std::string::npos) << options;

    const outcome system = run_probe("system");
    EXPECT_TRUE(WIFEXITED(system.status) && WEXITSTATUS(system.status) == 0) << system.report;

    const outcome project = run_probe("project");
    EXPECT_TRUE(WIFEXITED(project.status) && WEXITSTATUS(project.status) != 0) << project.report;
    EXPECT_NE(project.report.find("LeakSanitizer: detected memory leaks"), std::string::npos)
        << project.report;
    EXPECT_NE(project.report.find("qn_malloc"), std::string::npos) << project.report;
}

}  // namespace
