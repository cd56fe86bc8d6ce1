// The Wi-Fi server's waiting room. A thread of its own takes every peer that connects at once
// into a room of a few, reads all of them side by side, and keeps what they send; the server's
// accept hands the link over only to a peer whose request has come whole. The link serves one
// peer at a time, so a peer that connects and sends a byte, half a header or the start of a
// request must not be served: it would hold the link for the session limit, and a queue of such
// peers would hold it for their sum. Nor may a peer without a session that has had its answers
// hold it while others wait: the link gives it back, and it waits here again behind them. The
// room goes on while the link serves someone, so its time limit holds then too.
//
//   connect --> waiting (what it sends is kept) --a whole request--> whole --its turn--> served:
//      ^           |                                                      the kept bytes first,
//      |           |                                                      then the socket
//      |           +-- the session limit since it came passes, it leaves, it sends a room's
//      |               worth of bytes without one whole frame, or a newcomer finds no free place
//      |               and it is the oldest without a whole request past its grace --> closed
//      |
//      +-- served, without a session, all its requests answered, and another peer's request is
//          whole: given back with what the link had not read yet (closed instead once the
//          session limit has passed since its first turn, or when every place holds a whole
//          request)
//
// A peer that sends a room's worth of whole frames without finishing a request counts as whole
// too: a first request larger than the room reaches the link's reader, whose own limits hold from
// there. A peer with a whole request keeps its place: while every place holds one, newcomers stay
// in the kernel's queue until the link takes one of them, which it does at once unless a
// controller holds a session. So does a peer that has just connected and not been heard yet (its
// grace, a second at most): a controller's request may trail its connect, and the next newcomer
// must not push it out meanwhile. Past its grace, or once part of a request has come, it is a
// peer like the others. Only half the room is kept that way: a flood of peers that connect and
// say nothing fills every place with young ones, and holding newcomers back for them would let the
// room take a few peers a second; beyond half, the oldest young one gives way as before.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
constexpr uint32_t WAITING_BYTES = ORLOLINK_WAITING_BYTES;
// How long the room stops taking peers after an accept that failed for want of resources.
constexpr int REST_MS = 1000;
// How long a peer that has just connected may stay silent before a newcomer may push it out: a
// controller's first request follows its connect within a fraction of a second, even over a busy
// Wi-Fi link.
constexpr int32_t GRACE_MS = 1000;
// Young peers that keep their places against newcomers, at most.
constexpr int YOUNG_KEPT_MAX = WAITING_MAX / 2;

struct kept_bytes {
    int fd = -1;  // -1: a free place
    uint32_t count = 0;
    uint8_t bytes[WAITING_BYTES];
};

struct waiting_peer {
    kept_bytes kept;
    uint64_t arrival = 0;       // order of coming (or coming back): the longest waiting first
    int64_t since_ms = 0;       // when it came, or came back
    int64_t first_turn_ms = 0;  // when the link first served it; 0: never
    bool whole = false;         // its request is whole: it waits only for its turn
};

// The room of the one Wi-Fi server, and what the peer it handed over sent while it waited (read
// by the link before its socket). Everything here is under `mutex`; the room's thread, the
// server's accept, the link giving a peer back and the closes of sockets meet there. The thread
// is started and ended (joined, without the lock) by the listening socket's open and close.
struct room_state {
    std::mutex mutex;
    std::condition_variable changed;  // a request came whole, or the room stopped
    int listener = -1;
    int wake = -1;  // eventfd: the thread looks again (a place freed, a peer came back, a stop)
    bool stopping = false;
    orlolink_thread_t thread = 0;
    bool open = false;  // false: accept answers -1
    waiting_peer peers[WAITING_MAX];
    kept_bytes carried;
    uint32_t carried_at = 0;
    // The peer the link serves, from its hand-over until it is closed or given back; `nudge`
    // (an eventfd of its own) ends the link's wait for its bytes when another's request is whole.
    int served = -1;
    int nudge = -1;
    int64_t served_first_turn_ms = 0;
    // A newcomer found every place holding a whole request: it waits in the kernel's queue, and
    // the listening socket is left alone until a place frees.
    bool held_back = false;
    uint64_t arrivals = 0;
} room;

std::atomic<uint32_t> held_back_count{0};
std::atomic<int32_t> grace_ms{GRACE_MS};

// A failure the next accept reports instead of taking a peer (0: none).
std::atomic<int> injected_accept_error{0};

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
    room.held_back = false;  // a place is free
}

void empty_room() {
    for (waiting_peer& p : room.peers)
        if (p.kept.fd >= 0) let_go(p);
}

// Wakes the room's thread to build its watch list again.
void look_again() {
    room.held_back = false;
    if (room.wake >= 0) eventfd_write(room.wake, 1);
}

// How long `p` still has to be heard before it may be pushed out (0: it is not young): a peer
// that came for the first time and has sent nothing yet, within its grace. One that has come back
// has had its turn, and one that has sent part of a request has shown what it sends.
int64_t grace_left(const waiting_peer& p, int64_t now) {
    if (p.kept.fd < 0 || p.whole || p.first_turn_ms || p.kept.count) return 0;
    return std::max<int64_t>(p.since_ms + grace_ms - now, 0);
}

// A place for a peer that comes (or comes back): a free one, else that of the oldest peer
// without a whole request past its grace, who is closed; the oldest young one when more than
// half the room is young; none while every place holds a whole request or a young peer.
waiting_peer* free_place(bool push_out) {
    const int64_t now = now_ms();
    waiting_peer* oldest = nullptr;
    waiting_peer* oldest_young = nullptr;
    int young = 0;
    for (waiting_peer& p : room.peers) {
        if (p.kept.fd < 0) return &p;
        if (p.whole) continue;
        const bool is_young = grace_left(p, now) > 0;
        young += is_young;
        waiting_peer*& first = is_young ? oldest_young : oldest;
        if (!first || p.arrival < first->arrival) first = &p;
    }
    waiting_peer* place = oldest ? oldest : young > YOUNG_KEPT_MAX ? oldest_young : nullptr;
    if (place && push_out) let_go(*place);
    return place;
}

// How long poll may wait before a young peer's grace ends (-1: none is young).
int next_grace_end(int64_t now) {
    int64_t first = -1;
    for (const waiting_peer& p : room.peers)
        if (const int64_t left = grace_left(p, now); left > 0 && (first < 0 || left < first))
            first = left;
    return int(first);
}

enum class verdict { wait, whole, drop };

// What a waiting peer's kept bytes amount to; `ended`: it has left.
verdict judge(const kept_bytes& k, bool ended) {
    const waiting_bytes held = read_waiting_bytes(k.bytes, k.count);
    if (held == waiting_bytes::request) return verdict::whole;
    if (ended) return verdict::drop;  // it left without a whole request
    if (k.count < WAITING_BYTES) return verdict::wait;
    return held == waiting_bytes::frames ? verdict::whole : verdict::drop;
}

// A peer now waits in `p`.
void seat(waiting_peer& p, int fd, int64_t first_turn_ms) {
    p.kept.fd = fd;
    p.kept.count = 0;
    p.arrival = ++room.arrivals;
    p.since_ms = now_ms();
    p.first_turn_ms = first_turn_ms;
    p.whole = false;
}

// The peer with a whole request that has waited longest, if any.
waiting_peer* next_served() {
    waiting_peer* first = nullptr;
    for (waiting_peer& p : room.peers)
        if (p.kept.fd >= 0 && p.whole && (!first || p.arrival < first->arrival)) first = &p;
    return first;
}

// A request waits whole: the link's wait for the served peer's bytes ends (now, or as soon as it
// waits), so that it can give a peer without a session back.
void nudge_served() {
    if (room.nudge >= 0 && next_served()) eventfd_write(room.nudge, 1);
}

void forget_served() {
    if (room.nudge >= 0) close(room.nudge);
    room.nudge = room.served = -1;
}

int accept_peer() {
    if (const int error = injected_accept_error.exchange(0)) {
        errno = error;
        return -1;
    }
    return accept4(room.listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads what a waiting peer has sent.
verdict listen_to(waiting_peer& p) {
    kept_bytes& k = p.kept;
    const ssize_t got = recv(k.fd, k.bytes + k.count, WAITING_BYTES - k.count, MSG_DONTWAIT);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? verdict::wait
                                                                         : verdict::drop;
    k.count += uint32_t(got);
    return judge(k, got == 0);
}

// Hears `p`: its verdict, and the link's accept and the served peer told of a whole request.
void hear(waiting_peer& p) {
    const verdict v = listen_to(p);
    if (v == verdict::drop) let_go(p);
    p.whole = v == verdict::whole;
    if (!p.whole) return;
    room.changed.notify_all();
    nudge_served();
}

enum class taken { one, none, rest, gone };

// Takes one connection from the kernel's queue into the room.
taken take_one() {
    const int fd = accept_peer();
    if (fd < 0) {
        switch (errno) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ECONNABORTED:
        // Errors of the connection being taken, which Linux reports through accept: the next
        // accept takes the next peer.
        case ENETDOWN:
        case EPROTO:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return taken::none;
        // Out of descriptors or memory: the queue keeps the peers for a while.
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return taken::rest;
        default:
            return taken::gone;  // the listening socket was shut down
        }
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
    waiting_peer* place = free_place(true);  // taken only while a place is to be had
    seat(*place, fd, 0);
    // What came with its connect is heard at once, so that a request that did is not pushed out
    // by the next newcomer for want of having been heard.
    hear(*place);
    return taken::one;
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

// Hands `p` over: its kept bytes become the carried ones.
int hand_over(waiting_peer& p) {
    const int fd = p.kept.fd;
    std::memcpy(room.carried.bytes, p.kept.bytes, p.kept.count);
    room.carried.count = p.kept.count;
    room.carried.fd = fd;
    room.carried_at = 0;
    forget_served();
    room.served = fd;
    room.nudge = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // -1: the link just is not woken
    room.served_first_turn_ms = p.first_turn_ms ? p.first_turn_ms : now_ms();
    p.kept.fd = -1;
    nudge_served();  // others already wait
    look_again();    // a place is free again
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
            if (room.stopping) return;
            const int64_t now = now_ms();
            timeout_ms = drop_late_peers(now);
            const auto sooner = [&timeout_ms](int64_t ms) {
                if (ms >= 0 && (timeout_ms < 0 || ms < timeout_ms)) timeout_ms = int(ms);
            };
            const bool resting = now < rest_until;
            if (resting) sooner(rest_until - now);
            // A newcomer held back for young peers is taken once one of them is heard (its bytes
            // wake poll) or its grace ends.
            if (room.held_back && free_place(false)) room.held_back = false;
            if (room.held_back) sooner(next_grace_end(now));
            watch[0] = {room.wake, POLLIN, 0};
            watch[1] = {resting || room.held_back ? -1 : room.listener, POLLIN, 0};
            for (waiting_peer& p : room.peers) {
                if (p.kept.fd < 0 || p.whole) continue;
                watched[count] = &p;
                watch[count++] = {p.kept.fd, POLLIN, 0};
            }
        }
        const int n = poll(watch, count, timeout_ms);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (watch[0].revents) {
            eventfd_t ignored;
            eventfd_read(room.wake, &ignored);
        }
        std::lock_guard<std::mutex> g(room.mutex);
        if (room.stopping) return;
        // Every peer that sent something (or left) is heard before a newcomer is let in, which
        // might push one of them out.
        for (nfds_t w = 2; w < count; ++w) {
            waiting_peer& p = *watched[w];
            if (watch[w].revents && p.kept.fd == watch[w].fd) hear(p);
        }
        if (!watch[1].revents) continue;
        // While every place holds a whole request or a young peer, newcomers wait in the kernel's
        // queue.
        if (!free_place(false)) {
            room.held_back = true;
            ++held_back_count;
            continue;
        }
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
        room.stopping = true;
        look_again();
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
    room.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (room.wake < 0) return false;
    room.listener = listening;
    room.open = true;
    room.stopping = false;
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
        if (socket == room.served) forget_served();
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

int waiting_room_wait(int socket) {
    int nudge;
    {
        std::lock_guard<std::mutex> g(room.mutex);
        nudge = socket == room.served ? room.nudge : -1;
    }
    // The socket's receive time-out, which a plain read would have kept.
    timeval limit{};
    socklen_t size = sizeof limit;
    int timeout_ms = -1;
    if (getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, &size) == 0 &&
        (limit.tv_sec || limit.tv_usec))
        timeout_ms = int(limit.tv_sec * 1000 + (limit.tv_usec + 999) / 1000);
    pollfd watch[2] = {{socket, POLLIN, 0}, {nudge, POLLIN, 0}};
    const int n = poll(watch, 2, timeout_ms);
    if (n == 0) {
        errno = EAGAIN;
        return 0;
    }
    if (n < 0) return -1;
    if (watch[1].revents) {  // the served peer's nudge is closed only once it is let go
        eventfd_t ignored;
        eventfd_read(nudge, &ignored);
        if (!watch[0].revents) {
            errno = EINTR;
            return -1;
        }
    }
    return 1;
}

void waiting_room_wake(int socket) {
    std::lock_guard<std::mutex> g(room.mutex);
    if (socket == room.served) nudge_served();
}

bool waiting_room_others_wait(int listening, int served) {
    std::lock_guard<std::mutex> g(room.mutex);
    // The served peer reads what it sent while it waited first: that is what it came to ask.
    return room.open && room.listener == listening && served != room.carried.fd && next_served();
}

void waiting_room_take_back(int listening, int socket, const uint8_t* unread, uint32_t count) {
    std::lock_guard<std::mutex> g(room.mutex);
    const int64_t first_turn_ms = room.served_first_turn_ms;
    const bool served = socket == room.served;
    if (served) forget_served();
    // What the link had not read: the frame it had begun, then the rest of the carried bytes.
    kept_bytes& c = room.carried;
    const uint32_t carried = socket == c.fd ? c.count - room.carried_at : 0;
    const bool fits = count + carried <= WAITING_BYTES;
    waiting_peer* place = nullptr;
    if (served && fits && room.open && room.listener == listening &&
        now_ms() - first_turn_ms < orlolink_session_limit_ms())
        place = free_place(true);
    if (!place) {
        if (socket == c.fd) c.fd = -1;
        close(socket);
        return;
    }
    seat(*place, socket, first_turn_ms);
    kept_bytes& k = place->kept;
    std::memcpy(k.bytes, unread, count);
    if (carried) std::memcpy(k.bytes + count, c.bytes + room.carried_at, carried);
    k.count = count + carried;
    if (socket == c.fd) c.fd = -1;
    const verdict v = judge(k, false);
    if (v == verdict::drop) let_go(*place);
    place->whole = v == verdict::whole;
    if (place->whole) room.changed.notify_all();
    look_again();  // its socket is to be watched
}

}  // namespace orlolink_detail

using namespace orlolink_detail;

void orlolink_fail_next_accept(int error) { injected_accept_error = error; }

uint32_t orlolink_newcomers_held_back() { return held_back_count; }

void orlolink_set_waiting_grace_ms(int32_t ms) { grace_ms = ms > 0 ? ms : GRACE_MS; }

uint32_t orlolink_waiting_whole() {
    std::lock_guard<std::mutex> g(room.mutex);
    return uint32_t(std::count_if(std::begin(room.peers), std::end(room.peers),
                                  [](const waiting_peer& p) { return p.kept.fd >= 0 && p.whole; }));
}

int32_t wifi_server_accept(int32_t listening) {
    std::unique_lock<std::mutex> lock(room.mutex);
    room.changed.wait(
        lock, [listening] { return !room.open || room.listener != listening || next_served(); });
    if (room.open && room.listener == listening) return hand_over(*next_served());
    lock.unlock();
    say("accept socket error !!!\n");
    return -1;
}
