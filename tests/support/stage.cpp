#include "tests/support/stage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

extern char** environ;

namespace qn_test {

bool stage_data(const std::string& target) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    if (!source) return false;
    std::string script = std::string(source) + "/tools/stage_data.py";
    std::string data = std::string(source) + "/data";
    std::string where = target;
    char* argv[] = {const_cast<char*>("python3"), script.data(), data.data(), where.data(),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qn_test
