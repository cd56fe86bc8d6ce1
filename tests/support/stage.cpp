#include "tests/support/stage.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/python.h"

extern char** environ;

namespace qn_test {
namespace {

namespace fs = std::filesystem;

std::mutex g_lock;
std::string g_staged;  // the script's result, shared by every call of this program
bool g_failed = false;

// Runs a program found on the path with its arguments (no shell); true when it exits with 0.
bool run(std::vector<std::string> argv_text, const std::vector<std::string>& arguments) {
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_script(const std::string& target) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    if (!source) return false;
    std::string script = std::string(source) + "/tools/stage_data.py";
    std::string data = std::string(source) + "/data";
    std::string where = target;
    char* argv[] = {const_cast<char*>(python3()), script.data(), data.data(), where.data(),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void remove_staged() {
    std::error_code ignored;
    if (!g_staged.empty()) fs::remove_all(g_staged, ignored);
}

// The script's result, staged on the first call.
const std::string* staged_once() {
    if (g_failed) return nullptr;
    if (!g_staged.empty()) return &g_staged;
    char pattern[] = "/tmp/qn_staged_once_XXXXXX";
    if (!mkdtemp(pattern)) {
        g_failed = true;
        return nullptr;
    }
    g_staged = pattern;
    std::atexit(remove_staged);
    if (!run_script(g_staged)) {
        g_failed = true;
        return nullptr;
    }
    return &g_staged;
}

bool is_resource(const fs::path& relative) {
    const auto first = relative.begin();
    return first != relative.end() && (*first == "res" || *first == ".staged");
}

}  // namespace

bool stage_data(const std::string& target) {
    std::lock_guard<std::mutex> hold(g_lock);
    const std::string* staged = staged_once();
    if (!staged) return false;
    std::error_code error;
    fs::create_directories(target, error);
    if (error) return false;
    // The copy runs in cp, outside the sanitizers, which made a copy file by file cost seconds
    // per test: the top-level folders other than the resources fill in only what is missing,
    // then the resources replace what is there. A replaced file is removed and written anew, not
    // cut short and rewritten: ext4 flushes a file rewritten that way to the disk when it is
    // closed, which made a restaging take seconds on a busy machine (the player's own files
    // among the resources are not in the staged copy and stay as they are).
    std::vector<std::string> keep{"-R", "--no-clobber", "--"};
    std::vector<std::string> replace{"-R", "--remove-destination", "--"};
    for (const fs::directory_entry& entry : fs::directory_iterator(*staged, error))
        (is_resource(entry.path().filename()) ? replace : keep).push_back(entry.path().string());
    if (error) return false;
    for (std::vector<std::string>* args : {&keep, &replace}) {
        if (args->back() == "--") continue;
        args->push_back(target + "/");
        if (!run({"cp"}, *args)) return false;
    }
    return true;
}

}  // namespace qn_test
