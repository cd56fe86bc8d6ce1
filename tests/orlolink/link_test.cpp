// The engine running whole on its Wi-Fi transports, against a controller written here: TCP on
// port 4001 of the loopback address, and the beacon by multicast on the loopback interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "quarn/orlolink/orlolink_private.h"
#include "quarn/orlolink/transport_private.h"
#include "tests/orlolink/link_wire.h"
#include "tests/support/private_loopback.h"
#include "tests/support/thread_count.h"

namespace {

using link_wire::bytes;
using namespace std::chrono_literals;

// The limit only bounds a hang: a loaded machine may take seconds for what is quick alone.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Requests that reached the session core, and what the test does with each.
struct hook_state {
    std::mutex mutex;
    std::vector<uint16_t> serials;
    std::function<void(orlolink_message*)> action;
} hook;

std::vector<uint16_t> seen() {
    std::lock_guard<std::mutex> g(hook.mutex);
    return hook.serials;
}

bool seen_serial(uint16_t serial) {
    const auto s = seen();
    return std::find(s.begin(), s.end(), serial) != s.end();
}

struct controller {
    int fd;

    explicit controller(int receive_buffer = 0) : fd(link_wire::connect_loopback(receive_buffer)) {
        EXPECT_GE(fd, 0);
    }
    ~controller() {
        if (fd >= 0) close(fd);
    }
    void send_bytes(const bytes& b) {
        EXPECT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
    }
    void request(uint16_t serial, const std::string& signature = "", bytes body = {}) {
        link_wire::message_spec m;
        m.serial = serial;
        m.signature = signature;
        m.body = std::move(body);
        send_bytes(link_wire::joined(link_wire::frames_of(m, 1000 + serial)));
    }
    // Reads frames until `count` have come (or nothing more comes for a while).
    std::vector<link_wire::seen_frame> frames(size_t count) {
        bytes stream;
        std::vector<link_wire::seen_frame> out;
        uint8_t buffer[65536];
        while (out.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            stream.insert(stream.end(), buffer, buffer + n);
            out = link_wire::split(stream);
        }
        return out;
    }
    // Ends the connection with a reset, as a killed process's would.
    void kill() {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close(fd);
        fd = -1;
    }
};

orlolink_message* reply_with_body(orlolink_message* request, uint32_t body, uint8_t priority) {
    orlolink_message* m = orlolink_message_reply(request);
    orlolink_message_set_priority(m, priority);
    const bytes data(body - 4, 0x44);
    EXPECT_TRUE(orlolink_message_append_array(m, 'y', uint32_t(data.size()), data.data()));
    return m;
}

void queue(orlolink_message* m) {
    EXPECT_EQ(orlolink_queue_message(m), 0);
    orlolink_message_free(m);
}

void start_engine() {
    ASSERT_EQ(orlolink_stack_init(), 0);
    ASSERT_EQ(orlolink_wifi_init(), 0);
}

class LinkOverWifi : public testing::Test {
protected:
    void SetUp() override {
        setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
        {
            std::lock_guard<std::mutex> g(hook.mutex);
            hook.serials.clear();
            hook.action = nullptr;
        }
        orlolink_set_request_hook(
            [](orlolink_message* m, void*) {
                std::function<void(orlolink_message*)> action;
                {
                    std::lock_guard<std::mutex> g(hook.mutex);
                    hook.serials.push_back(orlolink_message_serial(m));
                    action = hook.action;
                }
                if (action) action(m);
            },
            nullptr);
        // No session core answers here: the peers may take their time.
        orlolink_set_session_limit_ms(600000);
        start_engine();
    }
    void TearDown() override {
        orlolink_stack_deinit();
        orlolink_set_request_hook(nullptr, nullptr);
        orlolink_set_session_limit_ms(0);
    }
};

TEST_F(LinkOverWifi, BeaconArrivesEverySecondWithItsChecksum) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(ORLOLINK_WIFI_PORT);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ip_mreq join{};
    inet_pton(AF_INET, "239.0.0.5", &join.imr_multiaddr);
    inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
        close(fd);
        GTEST_SKIP() << "this machine refuses multicast membership on the loopback interface";
    }
    // The kernel stamps each beacon as the engine sends it (on the loopback the send delivers it),
    // so the gap between two is the engine's pace, however late this test reads them.
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one), 0);
    std::vector<std::chrono::nanoseconds> sent;
    uint8_t beacon[400];
    while (sent.size() < 2) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 5000), 0) << "no beacon came";
        iovec data{beacon, sizeof beacon};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr m{};
        m.msg_iov = &data;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ASSERT_EQ(recvmsg(fd, &m, 0), 334);
        const cmsghdr* c = CMSG_FIRSTHDR(&m);
        ASSERT_TRUE(c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS);
        timespec at;
        std::memcpy(&at, CMSG_DATA(c), sizeof at);
        sent.push_back(std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec));
    }
    close(fd);
    EXPECT_GE(sent[1] - sent[0], 500ms) << "one a second, not a flood";

    EXPECT_EQ(std::string(reinterpret_cast<char*>(beacon), 4), "OLBM");
    EXPECT_EQ(beacon[4] | beacon[5] << 8, orlolink_crc16(beacon + 6, 328));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(beacon + 6), 4), "WIFI");
    EXPECT_EQ(bytes(beacon + 10, beacon + 14), bytes(4, 0));
    const std::string address = "127.0.0.1:4001";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(beacon + 14)), address);
    EXPECT_EQ(bytes(beacon + 14 + address.size(), beacon + 78), bytes(64 - address.size(), 0));
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_STREQ(reinterpret_cast<char*>(beacon + 78), host);
    EXPECT_EQ(beacon[333], 0);
    EXPECT_EQ(bytes(beacon, beacon + 334),
              bytes(orlolink_beacon_bytes(), orlolink_beacon_bytes() + 334));
}

TEST_F(LinkOverWifi, TransportsRefuseTheOtherKind) {
    EXPECT_EQ(wifi_server_open("WIFI_SERVER", ORLOLINK_KIND_BROADCAST), -1);
    EXPECT_EQ(wifi_broadcast_open("WIFI_BROADCAST", ORLOLINK_KIND_SERVER), -1);
    EXPECT_EQ(wifi_server_open("WIFI_BROADCAST", ORLOLINK_KIND_SERVER), -1);
    EXPECT_EQ(orlolink_transport_open("WIFI_SERVER", ORLOLINK_KIND_SERVER, nullptr, nullptr), -1)
        << "already open";
}

TEST_F(LinkOverWifi, FramesSplitAcrossWritesMakeOneRequest) {
    controller c;
    link_wire::message_spec m;
    m.serial = 21;
    m.signature = "ay";
    m.body = bytes(5000, 3);
    const bytes stream = link_wire::joined(link_wire::frames_of(m, 500));
    for (size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 3 % 997 + 1) {
        c.send_bytes(bytes(stream.begin() + long(at),
                           stream.begin() + long(std::min(stream.size(), at + step))));
        std::this_thread::sleep_for(1ms);
    }
    c.request(22);
    ASSERT_TRUE(wait_until([] { return seen_serial(22); }));
    EXPECT_EQ(seen(), (std::vector<uint16_t>{21, 22}));
}

TEST_F(LinkOverWifi, HeadersThatCannotBeFramesAreSkipped) {
    auto header = [](uint32_t length) {
        bytes h;
        link_wire::put(h, 0x5AA5AA55, 4);
        link_wire::put(h, 0, 2);
        link_wire::put(h, 0x0100, 2);
        link_wire::put(h, length, 4);
        for (int i = 0; i < 3; ++i) link_wire::put(h, 0, 4);
        return h;
    };
    link_wire::message_spec spoiled;
    bytes bad_crc = link_wire::frames_of(spoiled, 9)[0];
    bad_crc.back() ^= 0xFF;
    struct row {
        const char* what;
        bytes garbage;
    } rows[] = {
        {"length 20", header(20)},
        {"length 5000", header(5000)},
        {"bad CRC", bad_crc},
    };
    controller c;
    std::vector<uint16_t> expected;
    for (uint16_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        c.send_bytes(rows[i].garbage);
        c.request(uint16_t(30 + i));
        expected.push_back(uint16_t(30 + i));
        ASSERT_TRUE(wait_until([&] { return seen_serial(uint16_t(30 + i)); }));
    }
    EXPECT_EQ(seen(), expected);
}

TEST_F(LinkOverWifi, ReplyIsFramedOnTheWire) {
    hook.action = [](orlolink_message* request) { queue(reply_with_body(request, 2009, 1)); };
    controller c;
    c.request(41);
    const auto frames = c.frames(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].length, 24u + 16 + 3);
    EXPECT_EQ(frames[1].length, 2032u);
    EXPECT_EQ(frames[2].length, 25u);
    EXPECT_EQ(frames[2].left, 25u);
    EXPECT_EQ(frames[0].payload[3], ORLOLINK_REPLY);
    EXPECT_EQ(frames[0].payload[6], 41);  // the request's serial
}

TEST_F(LinkOverWifi, ControlMessageOvertakesQueuedBulk) {
    controller c(4096);
    std::atomic<bool> control_queued{false};
    hook.action = [&c, &control_queued](orlolink_message* request) {
        queue(reply_with_body(request, 200 * 2008, 2));  // fills every buffer on the way
        queue(reply_with_body(request, 10 * 2008, 2));
        // The control reply must come while the first bulk reply is under way: wait until its
        // first bytes reach the controller, which reads nothing, so the rest stays queued.
        EXPECT_TRUE(wait_until([&c] {
            int pending = 0;
            return ioctl(c.fd, FIONREAD, &pending) == 0 && pending > 0;
        }));
        queue(reply_with_body(request, 3 * 2008, 0));
        control_queued = true;
    };
    c.request(51);
    // Longer than the hook's own wait, so the hook never outlives what it refers to.
    ASSERT_TRUE(wait_until([&control_queued] { return control_queued.load(); }, 120s));
    const auto frames = c.frames(201 + 11 + 4);
    ASSERT_EQ(frames.size(), 216u);
    const uint32_t a = frames[0].id;
    std::string order;
    for (const auto& f : frames) order += f.id == a ? 'A' : f.id == a + 1 ? 'C' : 'B';
    const size_t c_first = order.find('C');
    ASSERT_NE(c_first, std::string::npos);
    EXPECT_EQ(order.substr(c_first, 4), "CCCC") << order;
    EXPECT_NE(order.find('A', c_first), std::string::npos) << "C went before A had finished";
    EXPECT_GT(order.find('B'), order.rfind('A'));
}

// The server serves one peer at a time. One with a session keeps the next waiting until it
// leaves; one without a session, everything it asked answered, gives way to the next whole
// request and waits behind it, still connected: its next request is served after. (The session
// limit is long here.)
TEST_F(LinkOverWifi, OnlyAPeerWithASessionKeepsTheNextWaiting) {
    for (const bool session : {true, false}) {
        SCOPED_TRACE(session ? "with a session" : "without a session");
        const uint16_t base = session ? 60 : 70;
        hook.action = [session](orlolink_message* m) {
            if (session) orlolink_detail::transport_session_opened(orlolink_message_connection(m));
        };
        auto first = std::make_unique<controller>();
        first->request(base + 1);
        ASSERT_TRUE(wait_until([&] { return seen_serial(base + 1); }));
        controller second;
        second.request(base + 2);
        if (session) {
            std::this_thread::sleep_for(300ms);
            EXPECT_FALSE(seen_serial(base + 2));
            first.reset();
            EXPECT_TRUE(wait_until([&] { return seen_serial(base + 2); }));
        } else {
            EXPECT_TRUE(wait_until([&] { return seen_serial(base + 2); }));
            first->request(base + 3);
            EXPECT_TRUE(wait_until([&] { return seen_serial(base + 3); }));
        }
    }
}

// Errors that Linux reports through accept for the connection being taken (it failed on the
// network meanwhile) end nothing: the waiting room goes on taking the next peers.
TEST_F(LinkOverWifi, AcceptErrorsOfOnePeerEndNothing) {
    uint16_t serial = 500;
    for (const int error : {ENETDOWN, EPROTO, ENOPROTOOPT, EHOSTDOWN, ENONET, EHOSTUNREACH,
                            EOPNOTSUPP, ENETUNREACH, ECONNABORTED, EINTR}) {
        SCOPED_TRACE(strerror(error));
        orlolink_fail_next_accept(error);
        controller c;
        c.request(++serial);
        ASSERT_TRUE(wait_until([&] { return seen_serial(serial); }));
    }
}

TEST_F(LinkOverWifi, PeerThatNeverReadsBlocksNoQueueing) {
    const uint32_t lost_before = orlolink_lost_connections();
    std::atomic<bool> queued{false};
    hook.action = [&](orlolink_message* request) {
        for (int i = 0; i < 200; ++i) queue(reply_with_body(request, 4 * 2008, 1));
        queued = true;
    };
    controller c(4096);
    c.request(71);
    ASSERT_TRUE(wait_until([&] { return queued.load(); }));
    // Queueing ended while the connection still stood: nobody waited for the stuck write.
    EXPECT_EQ(orlolink_lost_connections(), lost_before);
    // Then the stuck write times out, and the connection and all it held go.
    EXPECT_TRUE(wait_until([&] { return orlolink_lost_connections() > lost_before; }));
    EXPECT_TRUE(wait_until([] { return orlolink_slot_in_use() == 0; })) << orlolink_slot_in_use();
}

TEST_F(LinkOverWifi, ControllerKilledMidMessageFreesEverySlot) {
    const uint32_t lost_before = orlolink_lost_connections();
    link_wire::message_spec m;
    m.serial = 81;
    m.signature = "ay";
    m.body = bytes(5000, 1);
    const auto frames = link_wire::frames_of(m, 800);
    controller c;
    c.send_bytes(frames[0]);
    c.send_bytes(frames[1]);
    c.send_bytes(bytes(frames[2].begin(), frames[2].begin() + 100));
    ASSERT_TRUE(wait_until([] { return orlolink_slot_in_use() >= 3; }));
    c.kill();
    EXPECT_TRUE(wait_until([&] { return orlolink_lost_connections() > lost_before; }));
    EXPECT_TRUE(wait_until([] { return orlolink_slot_in_use() == 0; }));
    EXPECT_FALSE(seen_serial(81));
    controller next;  // and the server takes the next controller
    next.request(82);
    EXPECT_TRUE(wait_until([] { return seen_serial(82); }));
}

// The first frame of a message that announces `body` bytes (none of which follow).
bytes opening_frame(uint64_t body, uint32_t id) {
    link_wire::message_spec m;
    m.signature = "ay";
    bytes head = link_wire::message_head(m);
    for (int i = 0; i < 4; ++i) head[8 + i] = uint8_t(body >> (8 * i));
    const uint64_t blocks = (body + 2007) / 2008;
    return link_wire::frame(head, 0, id, uint32_t(head.size() + 24 + body + 24 * blocks));
}

// `count` body frames of the message that `opening_frame(body, id)` opened.
bytes body_frames(uint64_t body, uint32_t id, uint32_t count) {
    uint64_t left = body + 24 * ((body + 2007) / 2008);
    bytes all;
    const bytes block(2008, 0x5A);
    for (uint32_t i = 1; i <= count && left > 0; ++i) {
        const bytes f = link_wire::frame(block, i, id, uint32_t(left));
        all.insert(all.end(), f.begin(), f.end());
        left -= f.size();
    }
    return all;
}

// Sends what it can: the engine may drop the peer midway, which fails the rest.
void send_while_open(int fd, const bytes& b) {
    for (size_t at = 0; at < b.size();) {
        const ssize_t n = send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += size_t(n);
    }
}

// Peers that announce messages past the size limit, or more unfinished data than their share,
// are dropped with everything they held; the next controller is answered.
TEST_F(LinkOverWifi, OversizedMessagesDropThePeerAndFreeItsSlots) {
    struct row {
        const char* what;
        std::function<void(int)> send;
    } const rows[] = {
        {"200 messages of 3.9 GiB, then 10 MiB of one of 100 MiB",
         [](int fd) {
             for (uint32_t i = 0; i < 200; ++i)
                 send_while_open(fd, opening_frame(4'187'593'113ull, 500 + i));
             send_while_open(fd, opening_frame(100u << 20, 900));
             send_while_open(fd, body_frames(100u << 20, 900, (10u << 20) / 2008));
         }},
        {"10 MiB of a message of 100 MiB",
         [](int fd) {
             send_while_open(fd, opening_frame(100u << 20, 901));
             send_while_open(fd, body_frames(100u << 20, 901, (10u << 20) / 2008));
         }},
        {"unfinished messages within the limit, 3 MiB each",
         [](int fd) {
             for (uint32_t i = 0; i < 8; ++i) {
                 send_while_open(fd, opening_frame(3u << 20, 910 + i));
                 send_while_open(fd, body_frames(3u << 20, 910 + i, 100));
             }
         }},
    };
    uint16_t serial = 90;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const uint32_t lost_before = orlolink_lost_connections();
        {
            controller hostile;
            r.send(hostile.fd);
            EXPECT_TRUE(wait_until([&] { return orlolink_lost_connections() > lost_before; }));
        }
        EXPECT_TRUE(wait_until([] { return orlolink_slot_in_use() == 0; }))
            << orlolink_slot_in_use();
        controller next;
        next.request(++serial);
        EXPECT_TRUE(wait_until([&] { return seen_serial(serial); }));
    }
}

// A message at the size limit still comes through whole.
TEST_F(LinkOverWifi, MessageAtTheSizeLimitArrives) {
    link_wire::message_spec m;
    m.serial = 95;
    m.signature = "ay";
    m.body = bytes(ORLOLINK_MESSAGE_MAX, 7);
    controller c;
    c.send_bytes(link_wire::joined(link_wire::frames_of(m, 950)));
    EXPECT_TRUE(wait_until([] { return seen_serial(95); }));
}

// Peers that connect and send nothing never hold the server (and the session limit is long
// here): the next controller is answered while they are still connected.
TEST_F(LinkOverWifi, SilentPeersGiveWayToTheNextController) {
    std::vector<std::unique_ptr<controller>> silent;
    for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<controller>());
    controller next;
    next.request(99);
    EXPECT_TRUE(wait_until([] { return seen_serial(99); }));
}

// True once the server has closed the connection; false when it still stands after the guard.
bool closed_by_server(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) return false;
        uint8_t buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
    }
}

// A waiting peer is served once a whole request has come, however it came; anything less keeps
// it waiting while a controller behind it is served, and a room's worth of bytes without one
// whole frame closes it. (The session limit is long here.)
TEST_F(LinkOverWifi, OnlyAWholeRequestIsServed) {
    enum outcome { served, waits, closed };
    auto frames = [](uint16_t serial, uint8_t type = ORLOLINK_REQUEST) {
        link_wire::message_spec m;
        m.type = type;
        m.serial = serial;
        m.signature = "ay";
        m.body = bytes(300, 9);
        return link_wire::frames_of(m, 2000 + serial);
    };
    auto header = [](uint32_t length) {
        bytes h;
        link_wire::put(h, 0x5AA5AA55, 4);
        link_wire::put(h, 0x0100u << 16, 4);
        link_wire::put(h, length, 4);
        for (int i = 0; i < 3; ++i) link_wire::put(h, 0, 4);
        return h;
    };
    struct row {
        const char* what;
        std::function<void(controller&, uint16_t)> send;
        outcome expected;
    } const rows[] = {
        {"a request in one frame", [](controller& c, uint16_t s) { c.request(s); }, served},
        {"a request and its body frame",
         [&](controller& c, uint16_t s) { c.send_bytes(link_wire::joined(frames(s))); }, served},
        {"a request a byte at a time",
         [&](controller& c, uint16_t s) {
             for (uint8_t b : link_wire::joined(frames(s))) c.send_bytes({b});
         },
         served},
        {"a header that cannot be a frame, then a request",
         [&](controller& c, uint16_t s) {
             c.send_bytes(header(5000));
             c.send_bytes(link_wire::joined(frames(s)));
         },
         served},
        {"one byte", [](controller& c, uint16_t) { c.send_bytes({0x55}); }, waits},
        {"half a header", [&](controller& c, uint16_t) { c.send_bytes(bytes(12, 0x55)); }, waits},
        {"a request without its body frame",
         [&](controller& c, uint16_t s) { c.send_bytes(frames(s)[0]); }, waits},
        {"a request whose body frame is spoiled",
         [&](controller& c, uint16_t s) {
             auto f = frames(s);
             f[1].back() ^= 0xFF;
             c.send_bytes(link_wire::joined(f));
         },
         waits},
        {"a whole signal",
         [&](controller& c, uint16_t s) {
             c.send_bytes(link_wire::joined(frames(s, ORLOLINK_SIGNAL)));
         },
         waits},
        {"4 KiB without a frame", [](controller& c, uint16_t) { c.send_bytes(bytes(4096, 0)); },
         closed},
    };
    uint16_t serial = 300;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const uint16_t own = ++serial;
        controller peer;
        r.send(peer, own);
        if (r.expected == served) {
            EXPECT_TRUE(wait_until([&] { return seen_serial(own); }));
        } else if (r.expected == waits) {
            controller next;
            next.request(++serial);
            EXPECT_TRUE(wait_until([&] { return seen_serial(serial); }));
            EXPECT_FALSE(seen_serial(own));
        } else {
            EXPECT_TRUE(closed_by_server(peer.fd));
        }
    }
}

TEST(LinkLifecycle, StartStopCyclesLeaveNothingBehind) {
    setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
    // Taken once the threads of the tests before have left the kernel's list.
    const qn_test::thread_set threads = qn_test::settled_threads();
    const int32_t descriptors = qn_test::settled_descriptor_count();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        start_engine();
        if (i % 2) {
            controller c;  // a controller connected while the engine stops
            c.request(uint16_t(90 + i));
            std::this_thread::sleep_for(20ms);
            orlolink_stack_deinit();
        } else {
            orlolink_stack_deinit();
        }
    }
    // The last stop has joined the engine's threads and closed its sockets when it returns.
    EXPECT_TRUE(qn_test::no_more_threads(threads));
    EXPECT_TRUE(qn_test::no_more_descriptors(descriptors));
}

}  // namespace
