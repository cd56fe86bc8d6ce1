// Starting a program of the build for a test: standard input from /dev/null, standard output
// and error together into a log file the test reads.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>

extern char** environ;

namespace qn_test {

// Starts `binary` without arguments, in the test's own environment, signal mask and
// dispositions; its process id, or -1.
inline pid_t spawn_logged(const char* binary, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* args[] = {const_cast<char*>(binary), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, binary, &actions, nullptr, args, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace qn_test
