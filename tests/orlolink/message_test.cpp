// Typed messages: what appending puts on the wire, and reading values back, including values
// that cross a block boundary and bodies from a hostile peer.
#include <functional>

#include "tests/orlolink/engine_fixture.h"

namespace {

using engine_fixture::engine;
using link_wire::bytes;

// Fixture for the typed append and read calls. A test builds a message through the engine, passes
// it to sent(), and compares the resulting frames with bytes written by hand; the read tests
// instead set a reader and feed frames in through receive().
class LinkMessage : public engine {
protected:
    // Queues and sends `m`, answering the frames that went out.
    std::vector<link_wire::seen_frame> sent(orlolink_message* m) {
        // sent() frees `m` once it is queued, so a caller must take its body length, frame count
        // or serial before calling it.
        EXPECT_EQ(orlolink_queue_message(m), 0);
        orlolink_message_free(m);
        // Emptied first so that the split below sees this message's frames and no earlier output.
        engine_fixture::sink.written.clear();
        send_all();
        // split() stops at the first malformed header, so a badly framed message shows up as too
        // few frames; the tests therefore assert the frame count before indexing.
        return link_wire::split(engine_fixture::sink.written);
    }

    // The body of a sent message: the payloads of its frames after the first.
    static bytes body_of(const std::vector<link_wire::seen_frame>& frames) {
        bytes body;
        // Frame 0 holds only the message head, so the body starts at frame 1; a message without a
        // body gives an empty result.
        for (size_t i = 1; i < frames.size(); ++i)
            body.insert(body.end(), frames[i].payload.begin(), frames[i].payload.end());
        return body;
    }

    static std::string signature_of(const link_wire::seen_frame& first) {
        // The fixed part of the head takes 2 + 1 + 1 + 1 + 1 + 2 + 4 + 4 = 16 bytes. The signature
        // follows with its own NUL, which ends the string here.
        return reinterpret_cast<const char*>(first.payload.data() + 16);
    }
};

TEST_F(LinkMessage, AppendedValuesAreEncodedPacked) {
    const uint8_t y = 0xFE;
    const uint16_t q = 0x1234;
    const int32_t i = -2;
    const uint64_t t = 0x0102030405060708ull;
    const uint32_t array[] = {1, 0x0A0B0C0D};
    struct row {
        const char* what;
        std::function<bool(orlolink_message*)> append;
        std::string signature;
        bytes body;
    } rows[] = {
        {"text",
         [](orlolink_message* m) { return orlolink_message_append(m, 's', "abc", 0); },
         "s",
         {4, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"empty text",
         [](orlolink_message* m) { return orlolink_message_append(m, 's', "", 0); },
         "s",
         {1, 0, 0, 0, 0}},
        {"numbers unaligned",
         [&](orlolink_message* m) {
             // Arguments are code and value pairs closed by 0; numbers go by pointer, text
             // directly. The body is 1 + 2 + 4 + 8 = 15 bytes, so any alignment padding would
             // show.
             return orlolink_message_append(m, 'y', &y, 'q', &q, 'i', &i, 't', &t, 0);
         },
         "yqit",
         {0xFE, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"array",
         [&](orlolink_message* m) { return orlolink_message_append_array(m, 'u', 2, array); },
         "au",
         {2, 0, 0, 0, 1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"structure array",
         [&](orlolink_message* m) {
             // Opening the array already writes its first structure, so one next_struct call makes
             // the count 2. The body is 4 + (4 + 2 + 2) + (4 + 3 + 2) = 21 bytes.
             return orlolink_message_open_struct_array(m, 's', "a", 'q', &q, 0) &&
                    orlolink_message_next_struct(m, 's', "bc", 'q', &q, 0) &&
                    orlolink_message_close_struct_array(m);
         },
         "a(sq)",
         {2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0x34, 0x12, 3, 0, 0, 0, 'b', 'c', 0, 0x34, 0x12}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        orlolink_message* m = orlolink_message_signal(handle, 1);
        ASSERT_TRUE(r.append(m));
        EXPECT_EQ(orlolink_message_body_length(m), r.body.size());
        const auto frames = sent(m);
        // One head frame and one block: every body in the table is far below 2008 bytes.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(signature_of(frames[0]), r.signature);
        EXPECT_EQ(body_of(frames), r.body);
    }
}

TEST_F(LinkMessage, NewSignalHasBareHeader) {
    orlolink_message* m = orlolink_message_signal(handle, 2);
    ASSERT_NE(m, nullptr);
    // 16 fixed bytes and the NUL of an empty signature.
    EXPECT_EQ(orlolink_message_header_length(m), 17u);
    EXPECT_EQ(orlolink_message_frame_count(m), 1u);
    // The call answers the priority it replaces, the 2 given at creation; the new value 1 is the
    // fifth byte of the expected head.
    EXPECT_EQ(orlolink_message_set_priority(m, 1), 2);
    const uint16_t serial = orlolink_message_serial(m);
    const auto frames = sent(m);
    ASSERT_EQ(frames.size(), 1u);
    const bytes expected = {
        0xA5, 0xA5, 'l', 4, 1, 1, uint8_t(serial), uint8_t(serial >> 8), 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(frames[0].payload, expected);
    // `left` counts the bytes from this frame to the end of the message, frame headers included,
    // so in a lone frame it equals the length, 24 + 17 = 41.
    EXPECT_EQ(frames[0].length, frames[0].left);
}

TEST_F(LinkMessage, SignatureStopsAtItsLimit) {
    orlolink_message* m = orlolink_message_signal(handle, 1);
    const uint8_t y = 1;
    int appended = 0;
    while (orlolink_message_append(m, 'y', &y, 0)) ++appended;
    // The head is then 16 + 1990 + 1 = 2007 bytes. The body has only 1990 bytes, still inside its
    // first block, so it is the signature that stops the loop.
    EXPECT_EQ(appended, 1990);
    EXPECT_FALSE(orlolink_message_append_array(m, 'y', 1, &y));
    EXPECT_FALSE(orlolink_message_append(m, 'a', &y, 0));  // not a basic code
    orlolink_message_free(m);
}

// A body built so that values straddle the end of the first 2008-byte block, read back.
TEST_F(LinkMessage, ValuesAcrossBlockBoundariesReadBack) {
    // Static, like `text`, so that the reader lambda below can use them without a capture.
    static const bytes filler(1997, 0x5A);
    static const char* text = "crossing the end of a block";
    const uint32_t numbers[] = {7, 8, 9, 10};
    orlolink_message* m = orlolink_message_request(handle, 1);
    // 4 + 1997 bytes: the text's length word ends 3 bytes before the block does.
    ASSERT_TRUE(orlolink_message_append_array(m, 'y', uint32_t(filler.size()), filler.data()));
    // The characters start at 2005 and, with their NUL, end at 2033, so three of them lie in the
    // first block and the rest in the second.
    ASSERT_TRUE(orlolink_message_append(m, 's', text, 0));
    ASSERT_TRUE(orlolink_message_append_array(m, 'u', 4, numbers));
    // Text and array end at 2053; 4 + 1957 more bytes put the next structure array's count
    // word at 4014, across the second block's end.
    static const bytes filler2(1957, 1);
    ASSERT_TRUE(orlolink_message_append_array(m, 'y', uint32_t(filler2.size()), filler2.data()));
    const uint16_t q = 77;
    ASSERT_TRUE(orlolink_message_open_struct_array(m, 's', "one", 'q', &q, 0));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(orlolink_message_next_struct(m, 's', "more", 'q', &q, 0));
    ASSERT_TRUE(orlolink_message_close_struct_array(m));
    // The five structures end at 4018 + 10 + 4 * 11 = 4072, just past two full blocks (4016):
    // three body frames and the head.
    ASSERT_EQ(orlolink_message_frame_count(m), 4u);
    const auto frames = sent(m);
    ASSERT_EQ(frames.size(), 4u);

    std::vector<bytes> back;
    // Framed again by the controller's code, with a fresh checksum, keeping the payload, fragment
    // number, id and remaining length the engine produced.
    for (const auto& f : frames)
        back.push_back(link_wire::frame(f.payload, f.fragment, f.id, f.left));
    // The reads must follow the order of the signature, "aysauaya(sq)". A failed ASSERT leaves
    // only this lambda, not the test.
    engine_fixture::reader = [](orlolink_message* r) {
        const void* elements;
        uint32_t count;
        ASSERT_TRUE(orlolink_message_read_array(r, 'y', &elements, &count));
        EXPECT_EQ(count, filler.size());
        const char* got = nullptr;
        ASSERT_TRUE(orlolink_message_read(r, 's', &got, 0));
        EXPECT_STREQ(got, text);
        ASSERT_TRUE(orlolink_message_read_array(r, 'u', &elements, &count));
        ASSERT_EQ(count, 4u);
        EXPECT_EQ(static_cast<const uint32_t*>(elements)[3], 10u);
        ASSERT_TRUE(orlolink_message_read_array(r, 'y', &elements, &count));
        struct pair {
            const char* name;
            uint16_t q;
        };
        void* buffer;
        // The engine is told the size of one element and hands back a buffer for `count` of them;
        // each read_struct call then fills one element through the member pointers it is given.
        ASSERT_TRUE(orlolink_message_open_struct_array_read(r, sizeof(pair), &buffer, &count));
        ASSERT_EQ(count, 5u);
        auto* items = static_cast<pair*>(buffer);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(orlolink_message_read_struct(r, 's', &items[i].name, 'q', &items[i].q, 0));
        EXPECT_STREQ(items[0].name, "one");
        EXPECT_STREQ(items[4].name, "more");
        EXPECT_EQ(items[4].q, 77);
        EXPECT_TRUE(orlolink_message_close_struct_array_read(r));
        uint8_t extra;
        EXPECT_FALSE(orlolink_message_read(r, 'y', &extra, 0));  // the signature has ended
    };
    receive(back);
    // Without this check a request that never arrived would pass, since the expectations above run
    // only inside the reader.
    ASSERT_EQ(engine_fixture::requests.size(), 1u);
}

TEST_F(LinkMessage, ReadRefusesMismatchesAndHostileBodies) {
    auto u32 = [](uint32_t v) {
        bytes b;
        link_wire::put(b, v, 4);
        return b;
    };
    auto cat = [](bytes a, const bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct row {
        const char* what;
        std::string signature;
        bytes body;
        void (*read)(orlolink_message*);
    } rows[] = {
        {"u asked where s is", "s", cat(u32(2), {'x', 0}),
         [](orlolink_message* m) {
             // The body is a valid one-letter string, so the type mismatch is the sole reason to
             // refuse.
             uint32_t v;
             EXPECT_FALSE(orlolink_message_read(m, 'u', &v, 0));
         }},
        {"string longer than the body", "s", cat(u32(0xFFFFFFFF), {'x', 0}),
         [](orlolink_message* m) {
             // In 32 bits 4 + 0xFFFFFFFF wraps to 3, which would look as if it fitted the 6-byte
             // body.
             const char* s;
             EXPECT_FALSE(orlolink_message_read(m, 's', &s, 0));
         }},
        {"string without its NUL", "s", cat(u32(3), {'a', 'b', 'c'}),
         [](orlolink_message* m) {
             // The length fits the body exactly, but the last byte it counts is 'c'.
             const char* s;
             EXPECT_FALSE(orlolink_message_read(m, 's', &s, 0));
         }},
        {"zero-length string", "s", u32(0),
         [](orlolink_message* m) {
             // A length includes the NUL, so even empty text has length 1.
             const char* s;
             EXPECT_FALSE(orlolink_message_read(m, 's', &s, 0));
         }},
        {"array count beyond the body", "at", cat(u32(0x20000001), bytes(16, 0)),
         [](orlolink_message* m) {
             // 0x20000001 elements of 8 bytes make 0x100000008, which cut to 32 bits is 8 and
             // would pass against the 16 bytes present.
             const void* e;
             uint32_t n;
             EXPECT_FALSE(orlolink_message_read_array(m, 't', &e, &n));
         }},
        {"structure count beyond the body", "a(sq)", cat(u32(0xFFFFFFF0), bytes(7, 0)),
         [](orlolink_message* m) {
             // The smallest "sq" takes 4 + 1 + 2 = 7 bytes, so this body has room for just one
             // structure.
             void* e;
             uint32_t n;
             EXPECT_FALSE(orlolink_message_open_struct_array_read(m, 16, &e, &n));
         }},
        {"empty structure", "a()", u32(0xFFFFFFFF),
         [](orlolink_message* m) {
             // Elements without members take no body bytes, so the bytes left cannot bound the
             // count, while 16 bytes for each would ask for almost 64 GiB.
             void* e;
             uint32_t n;
             EXPECT_FALSE(orlolink_message_open_struct_array_read(m, 16, &e, &n));
         }},
        {"body shorter than its values", "uu", u32(5),
         [](orlolink_message* m) {
             uint32_t a = 0, b = 0;
             EXPECT_FALSE(orlolink_message_read(m, 'u', &a, 'u', &b, 0));
             EXPECT_EQ(a, 5u);  // values before the failure stay read
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Cleared for each row, so the count checked at the end belongs to this row's request
        // alone.
        engine_fixture::requests.clear();
        engine_fixture::reader = r.read;
        link_wire::message_spec spec;
        spec.signature = r.signature;
        spec.body = r.body;
        // The framing and head are well formed; only the body or the way it is read is at odds, so
        // the message gets as far as the reader.
        receive(link_wire::frames_of(spec, 40));
        EXPECT_EQ(engine_fixture::requests.size(), 1u);
    }
}

}  // namespace
