// A loopback HTTP server for tests: http_test_server.py (found through QN_SOURCE_DIR) started
// without a shell; it serves files below a root folder and scripted routes, and records every
// request. The destructor ends it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qn_test {

class HttpTestServer {
public:
    explicit HttpTestServer(const std::string& root, const std::string& routes_json = "");
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;
    bool ok() const;
    int port() const;
    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"
    std::vector<std::string> requests() const;       // raw JSON lines of the record

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
    std::string scratch_;  // routes file and record
};

}  // namespace qn_test
