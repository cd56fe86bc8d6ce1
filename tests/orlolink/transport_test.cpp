// Chunked transports, over a socket pair: how writes are cut and numbered, and a connection
// whose bytes arrive in chunks still carries requests and replies through the running engine.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "quarn/orlolink/orlolink_private.h"
#include "tests/orlolink/link_wire.h"
#include "tests/support/wait.h"

namespace {

using link_wire::bytes;

// Runs the link over a local socket pair whose transport has a unit of 20 bytes. pair_fd[0] is the
// engine's end, handed out by pair_open, and pair_fd[1] is the peer that the tests drive by hand.
// chunked() models the wire format on its own, giving both the expected output of writes and the
// input fed to the engine. One test writes directly to a broadcast handle; the other starts the
// frame engine and sends a request, reads the reply and then hangs up.
int pair_fd[2] = {-1, -1};

int32_t pair_open(const char*, int32_t) { return pair_fd[0]; }
int32_t pair_close(int32_t fd) {
    close(fd);
    return 0;
}
// A result of 0 means the peer has closed its end, and it is passed on as it is, apart from
// errors, which become -1.
int32_t pair_read(int32_t fd, void* buffer, int32_t count) {
    const ssize_t n = recv(fd, buffer, size_t(count), 0);
    return n < 0 ? -1 : int32_t(n);
}
int32_t pair_write(int32_t fd, const void* buffer, int32_t count) {
    // MSG_NOSIGNAL turns a write to a closed peer into a result of -1; without it SIGPIPE would
    // end the test process.
    return int32_t(send(fd, buffer, size_t(count), MSG_NOSIGNAL));
}

// A unit counts the two head bytes, so 20 leaves 18 bytes of data per chunk. The attribute 7 is
// what the connection test expects to read back through its handle.
constexpr orlolink_transport_ops chunked_ops = {.open = pair_open,
                                                .close = pair_close,
                                                .read = pair_read,
                                                .write = pair_write,
                                                .accept = nullptr,
                                                .read_unit = 20,
                                                .write_unit = 20,
                                                .attribute = 7};

// Returns fewer bytes than asked on a timeout, an error or a closed peer, so a missing reply fails
// the caller's comparison instead of hanging. The five seconds apply to each wait, not to the
// whole read.
bytes read_exactly(int fd, size_t n) {
    bytes b(n);
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t r = recv(fd, b.data() + got, n - got, 0);
        if (r <= 0) break;
        got += size_t(r);
    }
    b.resize(got);
    return b;
}

// Each chunk is an index, a length that includes these two bytes, and the data; the last chunk has
// index 255 in place of its number. The unit must be above 2, or the loop makes no progress, and
// at most 255 to fit the length byte. Empty data gives no chunk at all.
bytes chunked(const bytes& data, size_t unit) {
    bytes out;
    for (size_t at = 0, i = 0; at < data.size(); ++i) {
        const size_t n = std::min(unit - 2, data.size() - at);
        out.push_back(at + n == data.size() ? 255 : uint8_t(i));
        out.push_back(uint8_t(n + 2));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
    }
    return out;
}

class LinkChunks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_fd), 0);
        ASSERT_EQ(orlolink_slot_init(), 0);
        ASSERT_EQ(orlolink_message_pools_init(), 0);
        orlolink_transport_init();
        ASSERT_EQ(orlolink_transport_register("PAIR", &chunked_ops), 0);
    }
    // Runs after both tests, so the frame layer is shut down even where it was never started. Only
    // the peer's end is closed here; pair_fd[0] is closed through pair_close.
    void TearDown() override {
        orlolink_transport_deinit();
        orlolink_frame_deinit();
        orlolink_message_pools_deinit();
        orlolink_slot_deinit();
        if (pair_fd[1] >= 0) close(pair_fd[1]);
    }
};

TEST_F(LinkChunks, WritesAreCutIntoNumberedChunks) {
    const int32_t h = orlolink_transport_open("PAIR", ORLOLINK_KIND_BROADCAST, nullptr, nullptr);
    ASSERT_EQ(h, pair_fd[0]);
    struct row {
        size_t size;
        bytes heads;  // index and length of each chunk
    } rows[] = {
        {50, {0, 20, 1, 20, 255, 16}},
        {5, {255, 7}},
        {36, {0, 20, 255, 20}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.size);
        bytes data(r.size);
        // Counting from 1 makes each byte differ from its neighbours, so lost or reordered data is
        // noticed.
        for (size_t i = 0; i < r.size; ++i) data[i] = uint8_t(i + 1);
        ASSERT_EQ(orlolink_transport_write(h, data.data(), int32_t(data.size())), int32_t(r.size));
        // heads holds two bytes per chunk, so its size is exactly the overhead on the wire: 50 + 6
        // = 56 bytes for the first row.
        const bytes wire = read_exactly(pair_fd[1], r.size + r.heads.size());
        EXPECT_EQ(wire, chunked(data, 20));
        bytes heads;
        for (size_t at = 0; at + 1 < wire.size(); at += wire[at + 1]) {
            heads.push_back(wire[at]);
            heads.push_back(wire[at + 1]);
        }
        EXPECT_EQ(heads, r.heads);
    }
    EXPECT_EQ(orlolink_transport_attribute(h), -1);  // a broadcast handle is no connection
}

TEST_F(LinkChunks, ChunkedConnectionCarriesRequestsAndReplies) {
    ASSERT_EQ(orlolink_frame_init(), 0);
    // Static because a lambda without captures can reach it, and atomic because the engine may run
    // the hook on another thread. It is set to 0 again below since it outlives a repeated run of
    // the test.
    static std::atomic<int> handled{0};
    handled = 0;
    orlolink_set_request_hook(
        [](orlolink_message* request, void*) {
            ++handled;  // before the reply can reach the peer, which then looks
            orlolink_message* reply = orlolink_message_reply(request);
            const uint32_t value = 0xC0FFEE;
            orlolink_message_append(reply, 'u', &value, 0);
            orlolink_queue_message(reply);
            orlolink_message_free(reply);
        },
        nullptr);
    // The counter is compared relative to this value, as earlier connections may already have
    // raised it.
    const uint32_t lost_before = orlolink_lost_connections();
    const int32_t h = orlolink_transport_open("PAIR", ORLOLINK_KIND_CONNECTION, nullptr, nullptr);
    ASSERT_EQ(h, pair_fd[0]);
    EXPECT_EQ(orlolink_transport_attribute(h), 7);

    link_wire::message_spec m;
    m.serial = 321;
    m.signature = "ay";
    m.body = bytes(3000, 9);
    // The frames are joined before cutting, so chunk edges need not match frame edges and the
    // engine has to reassemble the stream first.
    const bytes stream = chunked(link_wire::joined(link_wire::frames_of(m, 5)), 20);
    ASSERT_EQ(send(pair_fd[1], stream.data(), stream.size(), 0), ssize_t(stream.size()));

    // The hook's value 0xC0FFEE as four bytes, lowest first.
    const bytes expected_payload_tail = {0xEE, 0xFF, 0xC0, 0x00};
    // Each frame is one write, cut on its own: 42 bytes in 3 chunks, 28 in 2.
    const bytes wire = read_exactly(pair_fd[1], 42 + 28 + 2 * 5);
    bytes plain;
    // A length below 2 ends the walk: 0 would never advance, and 1 would put the start of the data
    // behind its end.
    for (size_t at = 0; at + 1 < wire.size() && wire[at + 1] >= 2; at += wire[at + 1]) {
        const size_t end = std::min(wire.size(), at + wire[at + 1]);
        plain.insert(plain.end(), wire.begin() + long(at + 2), wire.begin() + long(end));
    }
    const auto frames = link_wire::split(plain);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload[3], ORLOLINK_REPLY);
    // The reply names the request's serial, low byte first: 321 is 65 + 1 * 256, so both bytes
    // matter.
    EXPECT_EQ(frames[0].payload[6] | frames[0].payload[7] << 8, 321);
    EXPECT_EQ(frames[1].payload, expected_payload_tail);
    EXPECT_EQ(handled, 1);

    close(pair_fd[1]);  // the peer goes: the engine reports it and lets go of the connection
    // Keeps TearDown from closing the same number a second time.
    pair_fd[1] = -1;
    // Waits for any change rather than for exactly one more, so a loss counted twice also ends the
    // wait and is caught by the exact check that follows.
    qn_test::eventually([&] { return orlolink_lost_connections() != lost_before; },
                        qn_test::kGuard, std::chrono::milliseconds(10));
    EXPECT_EQ(orlolink_lost_connections(), lost_before + 1);
    EXPECT_EQ(orlolink_transport_attribute(h), -1);
    // The hook is set outside the fixture's own setup, so it is withdrawn here.
    orlolink_set_request_hook(nullptr, nullptr);
}

}  // namespace
