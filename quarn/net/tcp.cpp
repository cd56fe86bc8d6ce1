// TCP helpers on POSIX sockets. Every failure path closes the socket it made; sends never raise
// SIGPIPE. The messages are plain prints on standard output, as the callers expect.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quarn/net/net.h"

namespace {

// A null or non-numeric port becomes 0, and a larger number keeps its low 16 bits: "65537" gives
// port 1. `address` must not be null.
void fill_address(const char* port, sockaddr_in* address) {
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(uint16_t(std::strtol(port ? port : "0", nullptr, 10)));
    // The peer is always a process of this machine: loopback keeps the conversation local.
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

void print_error(const char* text) {
    std::printf("%s::%d\n", text, errno);
    std::fflush(stdout);
}

}  // namespace

// On success the caller owns the socket and closes it with qn_tcp_close.
int32_t qn_tcp_connect(const char* port, sockaddr_in* address) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        print_error("Create Socket Failed");
        return -1;
    }
    fill_address(port, address);
    if (connect(s, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0) {
        // Printed before close, which may overwrite the errno that print_error shows.
        print_error("Connect Error");
        close(s);
        return -1;
    }
    return s;
}

int32_t qn_tcp_close(int32_t socket) {
    if (socket >= 0) close(socket);
    return 0;
}

// The text is measured up to its terminator, not by the parameter; the result is 0 whether or not
// anything was sent.
int32_t qn_tcp_send_command(const char* port, const char* text, int32_t /*length*/) {
    sockaddr_in address;
    int32_t s = qn_tcp_connect(port, &address);
    if (s < 0) return 0;
    if (text) send(s, text, std::strlen(text), MSG_NOSIGNAL);
    qn_tcp_close(s);
    return 0;
}

// The result is the byte count of a single recv, and no terminator is added to `answer`. 0 can
// mean no connection or a peer that closed without answering; -1 is a failed send or recv.
int32_t qn_tcp_request(const char* port, const char* text, int32_t /*unused*/, char* answer,
                       int32_t answer_size) {
    sockaddr_in address;
    int32_t s = qn_tcp_connect(port, &address);
    if (s < 0) return 0;
    size_t len = text ? std::strlen(text) : 0;
    if (send(s, text ? text : "", len, MSG_NOSIGNAL) < 0) {
        qn_tcp_close(s);
        return -1;
    }
    ssize_t got = recv(s, answer, answer_size > 0 ? size_t(answer_size) : 0, 0);
    qn_tcp_close(s);
    return got < 0 ? -1 : int32_t(got);
}

// -1 means no socket could be made, -2 that bind or listen failed.
int32_t qn_tcp_server_open(const char* port, sockaddr_in* address) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int on = 1;
    // Set before bind, so that a restarted server can take its port while old connections linger
    // in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    fill_address(port, address);
    if (bind(s, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0) {
        print_error("Init Windows Socket Failed");
        close(s);
        return -2;
    }
    if (listen(s, 10) != 0) {
        close(s);
        return -2;
    }
    return s;
}

int32_t qn_tcp_server_close(int32_t socket) { return qn_tcp_close(socket); }
