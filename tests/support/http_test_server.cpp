// Starts and ends the loopback test server process.
#include "tests/support/http_test_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qn_test {
namespace {

// Reads "PORT <n>\n" within the bound; 0 when it does not come.
int read_port(int fd, int timeout_ms) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) return 0;
        if (c == '\n') break;
        line += c;
    }
    return line.rfind("PORT ", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
}

}  // namespace

HttpTestServer::HttpTestServer(const std::string& root, const std::string& routes_json) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    std::string script = std::string(source ? source : ".") + "/tests/support/http_test_server.py";
    char pattern[] = "/tmp/qn_http_XXXXXX";
    if (!mkdtemp(pattern)) return;
    scratch_ = pattern;
    std::string record = scratch_ + "/record.jsonl";
    std::string routes = scratch_ + "/routes.json";
    std::vector<std::string> args = {"python3", script, "--root", root, "--record", record};
    if (!routes_json.empty()) {
        std::ofstream(routes) << routes_json;
        args.push_back("--routes");
        args.push_back(routes);
    }
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0) return;
    if (pipe(out_pipe) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        execvp("python3", argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    stdin_fd_ = in_pipe[1];
    if (pid_ > 0) port_ = read_port(out_pipe[0], 10000);
    close(out_pipe[0]);
}

HttpTestServer::~HttpTestServer() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) {
        int status = 0;
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    if (!scratch_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }
}

bool HttpTestServer::ok() const { return port_ > 0; }
int HttpTestServer::port() const { return port_; }

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpTestServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(scratch_ + "/record.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qn_test
