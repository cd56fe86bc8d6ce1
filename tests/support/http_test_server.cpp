// Starting and stopping the loopback test server: posix_spawn without a shell, a bounded wait
// for its PORT line, and a bounded shutdown that ends with SIGKILL.
#include "tests/support/http_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/python.h"
#include "tests/support/wait.h"

// Runs a Python HTTP server as a child process and ties its life to one object. start() puts the
// routes in a private temporary folder, spawns the child with pipes as its standard input and
// output, and reads the port from its first line. The write end of the input pipe stays open while
// the object lives; closing it is the signal to end, and reap() bounds the wait for that. Requests
// come back through the record file in the same folder, so the folder is removed after the child
// is gone. make_test_certificate() shares spawn() and reap().
extern char** environ;

namespace qn_test {
namespace {

// Starts argv[0] from the PATH with the given descriptors as standard input and output (-1:
// /dev/null); standard error is kept. The child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, int in_fd, int out_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor made by dup2 loses close-on-exec, so the child keeps 0 and 1 while the pipes'
    // own descriptors close at exec.
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers borrow the strings of `argv`, which must stay unchanged until the call below
    // returns; the null entry ends the list.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `bound` for the child; kills it after that. Its exit status, or -1.
int reap(pid_t pid, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        // WNOHANG gives 0 while the child still runs. A child ended by a signal has no exit status
        // and reports -1, as a time-out does.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait ends, and it collects the child so that no zombie
    // stays.
    waitpid(pid, &status, 0);
    return -1;
}

// One line from `fd` within the deadline ("" on time-out or end of file).
std::string read_line(int fd, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    std::string line;
    while (true) {
        // Worked out again for each byte, so output that trickles in cannot stretch the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return "";
        char c;
        if (read(fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
}

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qn_http_XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : "";
}

}  // namespace

HttpTestServer::HttpTestServer(const std::string& root, const std::string& routes_json) {
    HttpTestServerOptions options;
    options.root = root;
    options.routes_json = routes_json;
    start(options);
}

HttpTestServer::HttpTestServer(const HttpTestServerOptions& options) { start(options); }

void HttpTestServer::start(const HttpTestServerOptions& options) {
    const char* source = getenv("QN_SOURCE_DIR");
    dir_ = make_temp_dir();
    if (source == nullptr || dir_.empty()) return;
    std::vector<std::string> argv = {
        python3(),    std::string(source) + "/tests/support/http_test_server.py",
        "--root",     options.root,
        "--record",   dir_ + "/record.jsonl",
        "--max-life", std::to_string(options.max_life_s)};
    if (!options.routes_json.empty()) {
        std::ofstream(dir_ + "/routes.json") << options.routes_json;
        argv.insert(argv.end(), {"--routes", dir_ + "/routes.json"});
    }
    if (!options.tls_cert.empty()) {
        argv.insert(argv.end(), {"--tls-cert", options.tls_cert, "--tls-key", options.tls_key});
        scheme_ = "https";
    }
    if (!options.also_bind.empty()) argv.insert(argv.end(), {"--also-bind", options.also_bind});

    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the parent's ends out of the child: with its own copy of the input
    // pipe's write end, it would not see end of file when the destructor closes ours.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return;
    }
    pid_ = spawn(argv, in_pipe[0], out_pipe[1]);
    // With our copy of the output's write end closed, a child that dies early gives read_line()
    // end of file at once instead of a time-out.
    close(in_pipe[0]);
    close(out_pipe[1]);
    stdin_fd_ = in_pipe[1];
    if (pid_ > 0) {
        std::string line = read_line(out_pipe[0], kGuard);
        // "PORT 8123" gives 8123; without such a line port_ stays 0 and ok() is false.
        if (line.rfind("PORT ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
    }
    close(out_pipe[0]);
}

HttpTestServer::~HttpTestServer() {
    if (stdin_fd_ >= 0) close(stdin_fd_);  // the server's signal to end
    if (pid_ > 0) reap(pid_, std::chrono::seconds(5));
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string HttpTestServer::url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpTestServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/record.jsonl");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool make_test_certificate(const std::string& dir, std::string* cert, std::string* key) {
    *cert = dir + "/cert.pem";
    *key = dir + "/key.pem";
    pid_t pid =
        spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", *key, "-out", *cert, "-days",
               "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
              -1, -1);
    return pid > 0 && reap(pid, std::chrono::seconds(30)) == 0 && std::filesystem::exists(*cert);
}

}  // namespace qn_test
