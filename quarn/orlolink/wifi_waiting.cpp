// The Wi-Fi server's waiting room. A thread of its own takes every peer that connects at once
// into a room of a few, reads all of them side by side, and keeps what they send; the server's
// accept hands the link over only to a peer whose request has come whole. The link serves one
// peer at a time, so a peer that connects and sends a byte, half a header or the start of a
// request must not be served: it would hold the link for the session limit, and a queue of such
// peers would hold it for their sum. The room goes on while the link serves someone, so its
// time limit holds then too.
//
//   connect --> waiting (what it sends is kept) --a whole request--> whole --its turn--> served:
//                  |                                                      the kept bytes first,
//                  |                                                      then the socket
//                  +-- the session limit since its connect passes, it leaves, it sends a room's
//                      worth of bytes without one whole frame, or a newcomer finds the room full
//                      and it is the oldest --> closed
//
// A peer that sends a room's worth of whole frames without finishing a request counts as whole
// too: a first request larger than the room reaches the link's reader, whose own limits hold from
// there.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "quarn/orlolink/wifi_private.h"

namespace orlolink_detail {

namespace {

// A controller that stops reading holds a send at most this long before it counts as gone.
constexpr int SEND_TIMEOUT_S = 3;
// Peers connected to the server without being served, at most this many.
constexpr int WAITING_MAX = 8;
// What a waiting peer's bytes are kept in: the largest frame behind most of a header that could
// not start one. A controller's first request is far smaller.
constexpr uint32_t WAITING_BYTES = ORLOLINK_FRAME_MAX + ORLOLINK_FRAME_HEADER;
// How long the room stops taking peers after an accept that failed for want of resources.
constexpr int REST_MS = 1000;

struct kept_bytes {
    int fd = -1;  // -1: a free place
    uint32_t count = 0;
    uint8_t bytes[WAITING_BYTES];
};

struct waiting_peer {
    kept_bytes kept;
    int64_t since_ms = 0;
    bool whole = false;  // its request is whole: it waits only for its turn
};

// The room of the one Wi-Fi server, and what the peer it handed over sent while it waited (read
// by the link before its socket). Everything here is under `mutex`; the room's thread, the
// server's accept and the closes of sockets meet there. The thread is started and ended (joined,
// without the lock) by the listening socket's open and close.
struct room_state {
    std::mutex mutex;
    std::condition_variable changed;  // a request came whole, or the room stopped
    int listener = -1;
    int wake = -1;  // eventfd that ends the thread
    orlolink_thread_t thread = 0;
    bool open = false;  // false: accept answers -1
    waiting_peer peers[WAITING_MAX];
    kept_bytes carried;
    uint32_t carried_at = 0;
} room;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool set_int(int fd, int level, int option, int value) {
    return setsockopt(fd, level, option, &value, sizeof value) == 0;
}

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Callers of the helpers below hold room.mutex.

void let_go(waiting_peer& p) {
    close(p.kept.fd);
    p.kept.fd = -1;
}

void empty_room() {
    for (waiting_peer& p : room.peers)
        if (p.kept.fd >= 0) let_go(p);
}

// A place for a newcomer: a free one, else that of the oldest peer without a whole request, else
// the oldest's; the one who had it is closed.
waiting_peer& place_for_newcomer() {
    auto rank = [](const waiting_peer& p) { return p.kept.fd < 0 ? 0 : p.whole ? 2 : 1; };
    waiting_peer* place = room.peers;
    for (waiting_peer& p : room.peers)
        if (rank(p) < rank(*place) || (rank(p) == rank(*place) && p.since_ms < place->since_ms))
            place = &p;
    if (place->kept.fd >= 0) let_go(*place);
    return *place;
}

enum class taken { one, none, rest, gone };

// Takes one connection from the kernel's queue into the room.
taken take_one() {
    const int fd = accept4(room.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
            return taken::none;
        // Out of descriptors or memory: the queue keeps the peers for a while.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            return taken::rest;
        return taken::gone;  // the listening socket was shut down
    }
    // Keep-alive after 2 s of silence, probes 1 s apart (the kernel counts in whole seconds).
    if (!set_int(fd, SOL_SOCKET, SO_KEEPALIVE, 1) || !set_int(fd, IPPROTO_TCP, TCP_KEEPIDLE, 2) ||
        !set_int(fd, IPPROTO_TCP, TCP_KEEPINTVL, 1) || !set_int(fd, IPPROTO_TCP, TCP_KEEPCNT, 5)) {
        say("set SIO_KEEPALIVE_VALS error !!!\n");
        close(fd);
        return taken::none;
    }
    set_int(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    set_int(fd, SOL_SOCKET, SO_SNDBUF, 4096);
    const timeval timeout{SEND_TIMEOUT_S, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    waiting_peer& p = place_for_newcomer();
    p.kept.fd = fd;
    p.kept.count = 0;
    p.since_ms = now_ms();
    p.whole = false;
    return taken::one;
}

enum class verdict { wait, whole, drop };

// Reads what a waiting peer has sent.
verdict listen_to(waiting_peer& p) {
    kept_bytes& k = p.kept;
    const ssize_t got = recv(k.fd, k.bytes + k.count, WAITING_BYTES - k.count, MSG_DONTWAIT);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? verdict::wait
                                                                         : verdict::drop;
    k.count += uint32_t(got);
    const waiting_bytes held = read_waiting_bytes(k.bytes, k.count);
    if (held == waiting_bytes::request) return verdict::whole;
    if (got == 0) return verdict::drop;  // it left without a whole request
    if (k.count < WAITING_BYTES) return verdict::wait;
    return held == waiting_bytes::frames ? verdict::whole : verdict::drop;
}

// Drops the peers whose time is up without a whole request; answers how long poll may wait for
// the next to run out (-1: none).
int drop_late_peers(int64_t now) {
    const int64_t limit = orlolink_session_limit_ms();
    int timeout_ms = -1;
    for (waiting_peer& p : room.peers) {
        if (p.kept.fd < 0 || p.whole) continue;
        const int64_t left = p.since_ms + limit - now;
        if (left <= 0) {
            let_go(p);
        } else if (timeout_ms < 0 || left < timeout_ms) {
            timeout_ms = int(left);
        }
    }
    return timeout_ms;
}

// The peer with a whole request that has waited longest, if any.
waiting_peer* next_served() {
    waiting_peer* first = nullptr;
    for (waiting_peer& p : room.peers)
        if (p.kept.fd >= 0 && p.whole && (!first || p.since_ms < first->since_ms)) first = &p;
    return first;
}

// Hands `p` over: its kept bytes become the carried ones.
int hand_over(waiting_peer& p) {
    const int fd = p.kept.fd;
    std::memcpy(room.carried.bytes, p.kept.bytes, p.kept.count);
    room.carried.count = p.kept.count;
    room.carried.fd = fd;
    room.carried_at = 0;
    p.kept.fd = -1;
    return fd;
}

void room_thread_main(void*) {
    orlolink_thread_set_name("waiting_room");
    int64_t rest_until = 0;  // the listening socket is left alone until then
    for (;;) {
        pollfd watch[WAITING_MAX + 2];
        waiting_peer* watched[WAITING_MAX + 2] = {};
        nfds_t count = 2;
        int timeout_ms;
        {
            std::lock_guard<std::mutex> g(room.mutex);
            const int64_t now = now_ms();
            timeout_ms = drop_late_peers(now);
            const bool resting = now < rest_until;
            if (resting && (timeout_ms < 0 || rest_until - now < timeout_ms))
                timeout_ms = int(rest_until - now);
            watch[0] = {room.wake, POLLIN, 0};
            watch[1] = {resting ? -1 : room.listener, POLLIN, 0};
            for (waiting_peer& p : room.peers) {
                if (p.kept.fd < 0 || p.whole) continue;
                watched[count] = &p;
                watch[count++] = {p.kept.fd, POLLIN, 0};
            }
        }
        const int n = poll(watch, count, timeout_ms);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (watch[0].revents) return;  // asked to end
        std::lock_guard<std::mutex> g(room.mutex);
        // Every peer that sent something (or left) is heard before a newcomer is let in, which
        // might push one of them out.
        bool whole = false;
        for (nfds_t w = 2; w < count; ++w) {
            waiting_peer& p = *watched[w];
            if (!watch[w].revents || p.kept.fd != watch[w].fd) continue;
            const verdict v = listen_to(p);
            if (v == verdict::drop) let_go(p);
            p.whole = v == verdict::whole;
            whole = whole || p.whole;
        }
        if (whole) room.changed.notify_all();
        if (!watch[1].revents) continue;
        const taken t = take_one();
        if (t == taken::rest) rest_until = now_ms() + REST_MS;
        if (t == taken::gone) break;
    }
    std::lock_guard<std::mutex> g(room.mutex);
    room.open = false;
    room.changed.notify_all();
}

// Ends the room's thread and closes everyone waiting.
void end_room() {
    orlolink_thread_t thread;
    {
        std::lock_guard<std::mutex> g(room.mutex);
        thread = room.thread;
        room.thread = 0;
        room.open = false;
        if (room.wake >= 0) eventfd_write(room.wake, 1);
        room.changed.notify_all();
    }
    orlolink_thread_stop(thread);  // joins it, without the lock it takes
    std::lock_guard<std::mutex> g(room.mutex);
    empty_room();
    if (room.wake >= 0) close(room.wake);
    room.wake = -1;
    room.listener = -1;
}

}  // namespace

bool waiting_room_open(int listening) {
    end_room();
    std::lock_guard<std::mutex> g(room.mutex);
    room.wake = eventfd(0, EFD_CLOEXEC);
    if (room.wake < 0) return false;
    room.listener = listening;
    room.open = true;
    room.thread = orlolink_thread_create(room_thread_main, nullptr);
    if (room.thread) return true;
    close(room.wake);
    room.wake = room.listener = -1;
    room.open = false;
    return false;
}

void waiting_room_forget(int socket) {
    bool listener;
    {
        std::lock_guard<std::mutex> g(room.mutex);
        if (socket == room.carried.fd) room.carried.fd = -1;
        listener = socket == room.listener;
    }
    if (listener) end_room();
}

int32_t waiting_room_read(int socket, void* buffer, int32_t count) {
    std::lock_guard<std::mutex> g(room.mutex);
    kept_bytes& c = room.carried;
    if (socket != c.fd || count <= 0) return -1;
    const uint32_t n = std::min(uint32_t(count), c.count - room.carried_at);
    std::memcpy(buffer, c.bytes + room.carried_at, n);
    room.carried_at += n;
    if (room.carried_at == c.count) c.fd = -1;
    return int32_t(n);
}

}  // namespace orlolink_detail

using namespace orlolink_detail;

int32_t wifi_server_accept(int32_t listening) {
    std::unique_lock<std::mutex> lock(room.mutex);
    room.changed.wait(
        lock, [listening] { return !room.open || room.listener != listening || next_served(); });
    if (room.open && room.listener == listening) return hand_over(*next_served());
    lock.unlock();
    say("accept socket error !!!\n");
    return -1;
}
