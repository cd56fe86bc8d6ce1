// A server's side for the fuzz targets of replies: the process moves into a network namespace of
// its own (only its own loopback exists there, so an address or a redirect named by an input
// reaches nothing else), and a server on 127.0.0.1 answers every connection with the input's
// bytes as they stand, then closes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qn_fuzz {

// Moves the calling thread (and every thread it starts later) into a network namespace of its
// own with its loopback up; once a process. False where that is not allowed: the caller then
// sends nothing at all.
bool private_network();

class reply_server {
public:
    // Listens on a free port of 127.0.0.1; each connection's request head is read, `reply` sent
    // and the connection closed.
    explicit reply_server(std::string reply);
    ~reply_server();
    reply_server(const reply_server&) = delete;
    reply_server& operator=(const reply_server&) = delete;

    bool ok() const { return port_ > 0; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;
    int connections() const { return connections_.load(); }

private:
    void serve();
    void answer(int fd);

    std::string reply_;
    int listen_fd_ = -1;
    int stop_fd_ = -1;  // eventfd: ends the accept loop
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> answering_;
};

}  // namespace qn_fuzz
