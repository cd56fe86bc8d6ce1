// Starts tests/support/http_test_server.py for one test: a loopback HTTP (or HTTPS) server on a
// free port of 127.0.0.1 with scripted routes and fixture files, recording every request. The
// script is found through QN_SOURCE_DIR, which CTest sets; the server stops with this object.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qn_test {

struct HttpTestServerOptions {
    std::string root;         // folder of the files served for GET and HEAD
    std::string routes_json;  // JSON array of routes (see the script), or empty
    std::string tls_cert;     // PEM certificate and key: serve HTTPS
    std::string tls_key;
    std::string also_bind;  // a second loopback address on the same port, e.g. "127.0.0.2"
    int max_life_s = 900;  // an orphan's end, beyond any test program's time-out
};

class HttpTestServer {
public:
    explicit HttpTestServer(const std::string& root, const std::string& routes_json = "");
    explicit HttpTestServer(const HttpTestServerOptions& options);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>" ("https" when serving TLS)
    std::string url(const std::string& path) const;
    // The record, one raw JSON line per request, oldest first.
    std::vector<std::string> requests() const;

private:
    void start(const HttpTestServerOptions& options);

    std::string dir_;  // private temporary folder: routes file and record
    std::string scheme_ = "http";
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
};

// Makes a self-signed certificate for 127.0.0.1 with `openssl` in `dir` ("cert.pem" and
// "key.pem"); true on success.
bool make_test_certificate(const std::string& dir, std::string* cert, std::string* key);

}  // namespace qn_test
