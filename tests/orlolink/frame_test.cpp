// The frame layer without threads: how messages are cut into frames and interleaved by
// priority, how an interrupted write resumes, and which peer frames make a message.
#include "tests/orlolink/engine_fixture.h"

namespace {

using engine_fixture::engine;
using engine_fixture::requests;
using engine_fixture::sink;
using link_wire::bytes;

// Tests the frame layer in both directions on one thread. Outgoing messages are queued, pushed
// along by send passes and read back by splitting the bytes the sink collected. Incoming frames
// are built by link_wire, some are damaged on purpose, and the serials that reach the request hook
// show which became messages. The fixture's TearDown also expects every data slot back, so a test
// that leaves partial messages on another connection has to drop that one itself.
class LinkFrames : public engine {
protected:
    // Makes a signal whose body is exactly the given size, for 0 or from 4 up. The array's length
    // takes 4 bytes, so 2008 means 2004 data bytes; 0 appends nothing and leaves the signature
    // empty.
    orlolink_message* reply_with_body(uint32_t body, uint8_t priority) {
        orlolink_message* m = orlolink_message_signal(handle, priority);
        const bytes data(body > 4 ? body - 4 : 0, 0x33);
        EXPECT_TRUE(body == 0 ||
                    orlolink_message_append_array(m, 'y', uint32_t(data.size()), data.data()));
        return m;
    }
    // Frees the caller's hold right after queueing, so the queue has to keep the message alive
    // until it is sent.
    void queue(orlolink_message* m) {
        EXPECT_EQ(orlolink_queue_message(m), 0);
        orlolink_message_free(m);
    }
};

TEST_F(LinkFrames, MessagesAreFramedByTheRule) {
    // The first frame carries the message header alone: 24 bytes of frame header, then 16 plus the
    // signature and its NUL, so 17 when empty and 19 for "ay". Body frames hold up to 2008 bytes
    // after their own 24. A body of 2009 spills one byte into a last frame of 25, and 4100 is 2008
    // + 2008 + 84.
    struct row {
        uint32_t body;
        std::vector<uint32_t> lengths;
    } rows[] = {
        {0, {24 + 17}},
        {2008, {24 + 19, 2032}},
        {2009, {24 + 19, 2032, 25}},
        {4100, {24 + 19, 2032, 2032, 24 + 84}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        // The sink collects across rows, so each row starts from an empty buffer.
        sink.written.clear();
        queue(reply_with_body(r.body, 1));
        send_all();
        const auto frames = link_wire::split(sink.written);
        ASSERT_EQ(frames.size(), r.lengths.size());
        uint32_t left = 0;
        for (uint32_t l : r.lengths) left += l;
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].length, r.lengths[i]);
            // The left field counts frame headers too and includes the frame itself. For the 2009
            // row it runs 2100, 2057, 25, so in the last frame it equals the length.
            EXPECT_EQ(frames[i].left, left);
            EXPECT_EQ(frames[i].fragment, i);
            EXPECT_EQ(frames[i].id, frames[0].id);
            EXPECT_TRUE(frames[i].crc_ok);
            left -= frames[i].length;
        }
        EXPECT_EQ(frames.back().length, frames.back().left);
        uint32_t total = 0;
        for (uint32_t l : r.lengths) total += l;
        EXPECT_EQ(sink.written.size(), total);
    }
}

TEST_F(LinkFrames, ControlMessageOvertakesBulkBetweenFrames) {
    queue(reply_with_body(3 * 2008, 2));  // bulk A: 4 frames
    queue(reply_with_body(2 * 2008, 2));  // bulk B: 3 frames
    bool wait = false;
    // Taking a message in flight and writing a frame are separate passes, so two calls leave
    // exactly one frame of A written when C is queued.
    orlolink_detail::run_send_pass(&wait);  // A goes in flight
    orlolink_detail::run_send_pass(&wait);  // A's first frame
    queue(reply_with_body(2500, 0));        // control C: 3 frames
    send_all();
    const auto frames = link_wire::split(sink.written);
    ASSERT_EQ(frames.size(), 10u);
    std::string order;
    const uint32_t a = frames[0].id;
    // Ids follow the order in which messages go in flight, not the order of queueing: C is queued
    // after B but starts before it, so C has the id after A's.
    for (const auto& f : frames) order += f.id == a ? 'A' : f.id == a + 1 ? 'C' : 'B';
    // After the frame in progress, C goes out whole before bulk continues; B waits for A.
    EXPECT_EQ(order, "AACCCAABBB");
}

TEST_F(LinkFrames, InterruptedWriteResumesWhereItStopped) {
    // A 2032-byte frame needs at least three accepted calls under this limit, so writes stop
    // inside frames. A failed call stores nothing, and the send pass must try the same bytes
    // again.
    sink.limit = 700;     // the transport takes at most 700 bytes a call
    sink.fail_every = 3;  // and fails every third call
    queue(reply_with_body(5000, 1));
    send_all();
    const auto frames = link_wire::split(sink.written);
    ASSERT_EQ(frames.size(), 4u);
    size_t total = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // A byte skipped or repeated at a resume point would break the checksum or the split.
        EXPECT_TRUE(frames[i].crc_ok) << i;
        EXPECT_EQ(frames[i].fragment, i);
        total += frames[i].length;
    }
    EXPECT_EQ(sink.written.size(), total);  // nothing written twice
}

// Frames from a peer: which sequences become messages. Each row's frames go in on one
// connection, and the requests that reach the session core are counted.
TEST_F(LinkFrames, PeerFramesMakeMessagesOnlyWhenWhole) {
    link_wire::message_spec big;
    big.serial = 501;
    big.signature = "ay";
    big.body = bytes(5000, 7);
    link_wire::message_spec small;
    small.serial = 502;
    small.signature = "u";
    small.body = {1, 2, 3, 4};
    const auto three = link_wire::frames_of(big, 70);
    using frames = std::vector<bytes>;
    // Works on its own copy of the frames, so the rows do not affect each other. Resealing
    // computes the CRC over everything from byte 6 on and stores it low byte first at 4 and 5; the
    // row then tests the changed field and not the checksum.
    auto with = [](frames f, size_t i, size_t at, uint8_t v, bool reseal) {
        f[i][at] = v;
        if (reseal) {
            const uint16_t crc = orlolink_crc16(f[i].data() + 6, int32_t(f[i].size() - 6));
            f[i][4] = uint8_t(crc);
            f[i][5] = uint8_t(crc >> 8);
        }
        return f;
    };
    // Changes the message before it is framed, so lengths and checksums agree and only the changed
    // property can decide.
    auto spec_with = [&](auto change) {
        link_wire::message_spec s = small;
        change(s);
        return link_wire::frames_of(s, 71);
    };
    // Offsets written as 24 + n point into the message header behind the frame header: 5 is the
    // version, 8 the body length, 12 the signature length and 17 the NUL after "u". The rewritten
    // byte 12 in the second row does not stop delivery, while a wrong count of bytes left at 20
    // does.
    struct row {
        const char* what;
        frames in;
        std::vector<uint16_t> serials;
    } rows[] = {
        {"whole", three, {501}},
        {"arrival of a later index after a rewrite", with(three, 1, 12, 9, true), {501}},
        {"bad CRC in the middle", with(three, 1, 100, 0, false), {}},
        {"bad magic", with(three, 0, 0, 0, true), {}},
        {"body frame alone", frames(three.begin() + 1, three.end()), {}},
        {"bytes left that do not continue", with(three, 2, 20, 99, true), {}},
        {"reply", spec_with([](auto& s) { s.type = ORLOLINK_REPLY; }), {}},
        {"unknown type", spec_with([](auto& s) { s.type = 3; }), {}},
        {"message version 2", with(spec_with([](auto&) {}), 0, 24 + 5, 2, true), {}},
        {"signature without NUL", with(spec_with([](auto&) {}), 0, 24 + 17, 'u', true), {}},
        {"body length beyond the frames", with(spec_with([](auto&) {}), 0, 24 + 8, 200, true), {}},
        {"signature longer than the frame", with(spec_with([](auto&) {}), 0, 24 + 12, 9, true), {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        requests.clear();
        receive(r.in);
        std::vector<uint16_t> got;
        for (const auto& d : requests) got.push_back(d.serial);
        EXPECT_EQ(got, r.serials);
        // A broken row may leave a partial message behind; dropping the connection returns its
        // slots and keeps it out of the next row.
        orlolink_frame_drop_connection(handle);
        EXPECT_EQ(orlolink_slot_in_use(), 0u);
    }
}

TEST_F(LinkFrames, CompletedMessagesGoByPriority) {
    auto message = [](uint16_t serial, uint8_t flags, uint32_t id) {
        link_wire::message_spec s;
        s.serial = serial;
        s.flags = flags;
        return link_wire::frames_of(s, id);
    };
    std::vector<bytes> all;
    for (auto f : {message(1, 2, 80), message(2, 3, 81), message(3, 1, 82), message(4, 0, 83)})
        all.insert(all.end(), f.begin(), f.end());
    // All four go in with one call because receive dispatches only after the last frame is in; one
    // call per message would deliver them in order of arrival.
    receive(all);
    std::vector<uint16_t> got;
    for (const auto& d : requests) got.push_back(d.serial);
    EXPECT_EQ(got, (std::vector<uint16_t>{4, 3, 1, 2}));  // priority 3 waits with 2
}

TEST_F(LinkFrames, InterleavedAndAbandonedPartialMessages) {
    // A body of 2100 bytes makes three frames: the message header, 2008 bytes and 92 bytes.
    link_wire::message_spec s;
    s.signature = "ay";
    s.body = bytes(2100, 1);
    std::vector<std::vector<bytes>> messages;
    for (uint32_t i = 0; i < 17; ++i) {
        s.serial = uint16_t(600 + i);
        messages.push_back(link_wire::frames_of(s, 90 + i));
    }
    // Only a number to tell connections apart; no transport is opened for it.
    const int32_t other = handle + 1000;  // a second connection's frames
    // Seventeen first frames on one connection: the oldest partial message gives way.
    for (const auto& m : messages) receive({m[0]});
    // Same message and id as one still partial on the first connection. The two must not mix, so
    // serial 605 is delivered twice, first from here.
    receive({messages[5][0]}, other);
    receive({messages[5][1], messages[5][2]}, other);
    for (const auto& m : messages) receive({m[1], m[2]});
    std::vector<uint16_t> got;
    for (const auto& d : requests) got.push_back(d.serial);
    // Serial 600 lost its first frame to the seventeenth message, so its later frames make
    // nothing. 601 to 616 all complete although the other connection held a partial message too,
    // so the limit of sixteen counts per connection.
    std::vector<uint16_t> expected{605};
    for (uint16_t i = 1; i < 17; ++i) expected.push_back(uint16_t(600 + i));
    EXPECT_EQ(got, expected);
    // TearDown drops only the fixture's own handle.
    orlolink_frame_drop_connection(other);
}

TEST_F(LinkFrames, DroppedConnectionReleasesEverything) {
    queue(reply_with_body(9000, 2));
    queue(reply_with_body(10, 0));
    bool wait = false;
    orlolink_detail::run_send_pass(&wait);
    orlolink_detail::run_send_pass(&wait);  // a message in flight, one queued
    link_wire::message_spec s;
    s.body = bytes(3000, 0);
    s.signature = "ay";
    const auto partial = link_wire::frames_of(s, 99);
    // A first frame alone keeps a slot on the receiving side, so the drop has to clear both
    // directions.
    receive({partial[0]});
    // Shows that something is held; otherwise the zero after the drop would prove nothing.
    EXPECT_GT(orlolink_slot_in_use(), 0u);
    orlolink_frame_drop_connection(handle);
    EXPECT_EQ(orlolink_slot_in_use(), 0u);
    // The passes above may already have written a frame, so the sink is emptied before checking
    // that nothing more goes out.
    sink.written.clear();
    send_all();
    EXPECT_TRUE(sink.written.empty());
}

}  // namespace
