// A controller app written for tests: it connects to the link's server on the loopback port
// 4001, sends requests frame by frame and collects the replies and signals it receives.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "quarn/orlolink/orlolink.h"
#include "tests/orlolink/link_values.h"
#include "tests/orlolink/link_wire.h"

namespace link_controller {

using link_values::message;
using link_values::request;
using link_values::wire;
using link_wire::bytes;
using namespace std::chrono_literals;

struct controller {
    int fd;
    uint16_t serial = 200;
    bytes stream;
    link_values::assembler assembler;

    controller() : fd(link_wire::connect_loopback()) { EXPECT_GE(fd, 0); }
    ~controller() {
        if (fd >= 0) close(fd);
    }
    void kill() {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close(fd);
        fd = -1;
    }
    // False when the engine closed the connection or nothing came in time.
    bool receive(std::chrono::milliseconds limit) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(limit.count())) <= 0) return false;
        uint8_t buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        stream.insert(stream.end(), buffer, buffer + n);
        size_t used = 0;
        for (const auto& f : link_wire::split(stream)) {
            assembler.add(f);
            used += f.length;
        }
        stream.erase(stream.begin(), stream.begin() + long(used));
        return true;
    }
    // The next message of the given type (and serial, for replies); an empty one on time-out.
    // The default limit is a guard against a hang, not a timing check.
    message next(uint8_t type, uint16_t want_serial = 0, std::chrono::milliseconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto& done = assembler.done;
            for (size_t k = 0; k < done.size(); ++k) {
                if (done[k].type != type || (want_serial && done[k].serial != want_serial))
                    continue;
                message m = done[k];
                done.erase(done.begin() + long(k));
                return m;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !receive(left)) return {};
        }
    }
    message call(const wire& w, uint8_t flags = 1) {
        link_wire::message_spec m;
        m.flags = flags;
        m.serial = ++serial;
        m.signature = w.signature;
        m.body = w.body;
        const bytes all = link_wire::joined(link_wire::frames_of(m, 5000 + serial));
        EXPECT_EQ(send(fd, all.data(), all.size(), MSG_NOSIGNAL), ssize_t(all.size()));
        return next(ORLOLINK_REPLY, serial);
    }
    int32_t open_session(int32_t key) {
        return call(request(0xC5000003).s("controller").s("phone").i(key)).result();
    }
    // True once the engine has closed the connection (what came before is dropped); false when
    // it still stands after the limit, a guard against a hang.
    bool closed(std::chrono::milliseconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
            uint8_t buffer[65536];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
            if (n < 0) return false;
        }
    }
    // Sends bytes as they stand.
    void send_raw(const bytes& b) {
        EXPECT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
    }
    // True when nothing at all arrives for a while.
    bool quiet() { return next(ORLOLINK_SIGNAL, 0, 300ms).type == 0 && assembler.done.empty(); }
};

}  // namespace link_controller
