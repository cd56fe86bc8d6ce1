// The engine without its threads, over a transport whose writes land in memory: tests drive the
// send thread's passes and the dispatching thread's passes themselves, so every order is exact.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "quarn/orlolink/frame_private.h"
#include "quarn/orlolink/orlolink_private.h"
#include "tests/orlolink/link_wire.h"

namespace engine_fixture {

// What the memory transport was asked to write, and how it answers.
struct capture {
    link_wire::bytes written;
    int32_t fd = -1;          // a real descriptor, so a shut-down reaches nothing else
    int32_t limit = 1 << 30;  // bytes accepted per call
    int32_t fail_every = 0;   // every n-th call fails with -1 (0: never)
    int32_t calls = 0;
};
inline capture sink;

inline int32_t sink_open(const char*, int32_t) { return sink.fd; }
inline int32_t sink_close(int32_t) { return 0; }
inline int32_t sink_write(int32_t, const void* data, int32_t count) {
    ++sink.calls;
    if (sink.fail_every && sink.calls % sink.fail_every == 0) return -1;
    const int32_t n = count < sink.limit ? count : sink.limit;
    const auto* p = static_cast<const uint8_t*>(data);
    sink.written.insert(sink.written.end(), p, p + n);
    return n;
}

// Requests that reached the session core.
struct delivered {
    uint16_t serial;
    std::string signature;
    uint32_t body_length;
};
inline std::vector<delivered> requests;
// Reads done inside the hook, while the message is alive.
inline void (*reader)(orlolink_message*) = nullptr;

class engine : public testing::Test {
protected:
    int pair[2] = {-1, -1};
    int32_t handle = -1;

    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        sink = {};
        sink.fd = pair[0];
        requests.clear();
        reader = nullptr;
        ASSERT_EQ(orlolink_slot_init(), 0);
        ASSERT_EQ(orlolink_message_pools_init(), 0);
        orlolink_transport_init();
        ASSERT_EQ(orlolink_frame_init_state(), 0);
        static const orlolink_transport_ops ops = {.open = sink_open,
                                                   .close = sink_close,
                                                   .read = nullptr,
                                                   .write = sink_write,
                                                   .accept = nullptr,
                                                   .read_unit = 0,
                                                   .write_unit = 0,
                                                   .attribute = 0};
        ASSERT_EQ(orlolink_transport_register("SINK", &ops), 0);
        handle = orlolink_transport_open("SINK", ORLOLINK_KIND_BROADCAST, nullptr, nullptr);
        ASSERT_EQ(handle, pair[0]);
        orlolink_set_request_hook(
            [](orlolink_message* m, void*) {
                requests.push_back({orlolink_message_serial(m), orlolink_message_signature(m),
                                    orlolink_message_body_length(m)});
                if (reader) reader(m);
            },
            nullptr);
    }

    void TearDown() override {
        orlolink_set_request_hook(nullptr, nullptr);
        orlolink_frame_drop_connection(handle);
        EXPECT_EQ(orlolink_slot_in_use(), 0u) << "every data slot came back";
        orlolink_frame_deinit();
        orlolink_transport_deinit();
        orlolink_message_pools_deinit();
        orlolink_slot_deinit();
        close(pair[0]);
        close(pair[1]);
    }

    // Runs send passes until nothing is queued or in flight.
    void send_all() {
        bool wait = false;
        for (int i = 0; i < 100000; ++i) {
            orlolink_detail::run_send_pass(&wait);
            if (wait) return;
        }
        FAIL() << "the send thread never ran dry";
    }

    // Feeds frames to the frame layer as the receive thread would, then dispatches them all.
    void receive(const std::vector<link_wire::bytes>& frames, int32_t connection = -1) {
        if (connection < 0) connection = handle;
        for (const link_wire::bytes& f : frames) {
            orlolink_data_slot* s = orlolink_slot_get();
            ASSERT_NE(s, nullptr);
            ASSERT_LE(f.size(), sizeof s->frame);
            std::memcpy(s->frame, f.data(), f.size());
            orlolink_frame_receive(connection, s);
        }
        while (orlolink_frame_dispatch_one()) {
        }
    }
};

}  // namespace engine_fixture
