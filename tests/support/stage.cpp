#include "tests/support/stage.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string stat_text(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "-";
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// What the script's result depends on: the script itself, every file of data/ (its name, size
// and time) and the font files the script copies (the absolute paths it names). Empty when the
// sources cannot be read.
std::string staging_identity(const std::string& source) {
    std::ifstream in(source + "/tools/stage_data.py", std::ios::binary);
    std::string id(std::istreambuf_iterator<char>(in), {});
    if (id.empty()) return {};
    const std::string script = id;
    for (size_t at = script.find("\"/usr/share/fonts/"); at != std::string::npos;
         at = script.find("\"/usr/share/fonts/", at + 1)) {
        const size_t end = script.find('"', at + 1);
        if (end == std::string::npos) break;
        const std::string font = script.substr(at + 1, end - at - 1);
        id += "\n" + font + " " + stat_text(font);
    }
    std::vector<std::string> files;
    std::error_code error;
    const fs::path data = fs::path(source) / "data";
    for (auto it = fs::recursive_directory_iterator(data, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error)) continue;
        const std::string path = it->path().string();
        files.push_back(path.substr(data.string().size()) + " " + stat_text(path));
    }
    if (error || files.empty()) return {};
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) id += "\n" + f;
    return id;
}

uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Under CTest (QN_TEST_CACHE, a folder of the build tree) the script's result is shared by
// every program for as long as the sources stay as they are: staged once into
// "staged_<key>" (aside, then renamed, so it is there whole or not at all), a lock file letting
// one program stage what the others wait for. A new result removes the older ones.
bool shared_staging() {
    const char* folder = std::getenv("QN_TEST_CACHE");
    const char* source = std::getenv("QN_SOURCE_DIR");
    if (!folder || !*folder || !source) return false;
    const std::string id = staging_identity(source);
    if (id.empty()) return false;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    char name[64];
    std::snprintf(name, sizeof name, "staged_%016llx", static_cast<unsigned long long>(fnv1a(id)));
    const std::string staged = std::string(folder) + "/" + name;
    const int lock = ::open((staged + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return false;
    flock(lock, LOCK_EX);
    bool ready = fs::is_directory(staged, error);
    if (!ready) {
        const std::string aside = staged + "." + std::to_string(getpid()) + ".part";
        fs::remove_all(aside, error);
        ready = run_script(aside) && std::rename(aside.c_str(), staged.c_str()) == 0;
        if (!ready) fs::remove_all(aside, error);
        if (ready) {
            for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
                const std::string other = e.path().filename().string();
                if (other.rfind("staged_", 0) != 0 || other.rfind(name, 0) == 0) continue;
                if (other.find('.') == std::string::npos && e.is_directory(error))
                    fs::remove_all(e.path(), error);
                else if (other.size() > 5 && other.compare(other.size() - 5, 5, ".lock") == 0)
                    fs::remove(e.path(), error);
            }
        }
    }
    flock(lock, LOCK_UN);
    ::close(lock);
    if (ready) g_staged = staged;
    return ready;
}

// The script's result, staged on the first call.
const std::string* staged_once() {
    if (g_failed) return nullptr;
    if (!g_staged.empty()) return &g_staged;
    if (shared_staging()) return &g_staged;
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
