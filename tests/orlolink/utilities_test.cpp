// The link engine's utility layer: checksum, block pools, data slots, rings and semaphores.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <vector>

#include "quarn/orlolink/orlolink.h"

namespace {

// Zero and negative lengths both leave the checksum at its start value 0xFFFF. The negative row
// passes real text, so the length alone decides that no byte is taken.
TEST(LinkCrc, KnownValues) {
    struct row {
        const char* what;
        const char* text;
        int32_t length;
        uint16_t crc;
    } rows[] = {
        {"check string", "123456789", 9, 0x4B37},
        {"nothing", "", 0, 0xFFFF},
        {"negative length", "abc", -1, 0xFFFF},
        {"one byte", "\x01", 1, 0x807E},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(orlolink_crc16(r.text, r.length), r.crc);
    }
}

// The answer counts bytes rounded up to whole lines of 16, so 17 bytes give 2 * 16 = 32. The text
// shows just the 17 real bytes: the second line ends after one "00 " without padding.
TEST(LinkCrc, HexDumpAnswersWholeLines) {
    const uint8_t data[17] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(orlolink_hex_dump(data, 17), 32);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string first_line = "0x00000000:    ";
    for (int i = 0; i < 16; ++i) first_line += "00 ";
    EXPECT_EQ(out, "\n" + first_line + "\n0x00000010:    00 \n");
}

TEST(LinkPool, GrowsByDoublingChunksAndReusesLastReturned) {
    orlolink_block_pool* pool = orlolink_pool_create(4, false);
    ASSERT_NE(pool, nullptr);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 16 + 32 + 1; ++i)
        blocks.push_back(static_cast<uint8_t*>(orlolink_pool_get(pool)));
    // Small blocks are raised to 8 bytes; the first chunk holds 16 of them, contiguous.
    for (int i = 1; i < 16; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], 8) << i;
    // The 17th block opens a second chunk of 32, the 49th a third.
    for (int i = 17; i < 48; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], 8) << i;
    EXPECT_NE(blocks[16] - blocks[15], 8);
    EXPECT_NE(blocks[48] - blocks[47], 8);
    EXPECT_EQ(std::set<uint8_t*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(orlolink_pool_in_use(pool), 49u);

    // Put answers false while other blocks are still out. Returned blocks come back last in, first
    // out: 3 and then 7 go in, so 7 is handed out before 3.
    EXPECT_FALSE(orlolink_pool_put(pool, blocks[3]));
    EXPECT_FALSE(orlolink_pool_put(pool, blocks[7]));
    EXPECT_EQ(orlolink_pool_get(pool), blocks[7]);
    EXPECT_EQ(orlolink_pool_get(pool), blocks[3]);
    // The answer of the final put is the one kept; it is true because the 49th return leaves no
    // block in use.
    bool last = false;
    for (size_t i = 0; i < blocks.size(); ++i) last = orlolink_pool_put(pool, blocks[i]);
    EXPECT_TRUE(last);
    orlolink_pool_destroy(pool);
}

TEST(LinkPool, ZeroingPoolClearsReusedBlocks) {
    orlolink_block_pool* pool = orlolink_pool_create(24, true);
    auto* block = static_cast<uint8_t*>(orlolink_pool_get(pool));
    std::memset(block, 0xAB, 24);
    orlolink_pool_put(pool, block);
    auto* again = static_cast<uint8_t*>(orlolink_pool_get(pool));
    // The zero check below proves something only on the block filled with 0xAB; a different block
    // could be zero without having been cleared on reuse.
    ASSERT_EQ(again, block);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(again[i], 0) << i;
    orlolink_pool_destroy(pool);
}

TEST(LinkSlots, BoundedAndCounted) {
    EXPECT_EQ(orlolink_slot_get(), nullptr);  // no pool yet
    ASSERT_EQ(orlolink_slot_init(), 0);
    std::vector<orlolink_data_slot*> slots;
    while (orlolink_data_slot* s = orlolink_slot_get()) slots.push_back(s);
    EXPECT_EQ(slots.size(), ORLOLINK_SLOT_LIMIT);
    EXPECT_EQ(orlolink_slot_in_use(), ORLOLINK_SLOT_LIMIT);
    orlolink_slot_put(slots.back());
    slots.pop_back();
    // This slot is not added to the list, so the loop below returns one fewer than the limit and
    // the count ends at 1. The null put must not change it.
    EXPECT_NE(orlolink_slot_get(), nullptr);  // one came back, one can go out again
    for (orlolink_data_slot* s : slots) orlolink_slot_put(s);
    orlolink_slot_put(nullptr);
    EXPECT_EQ(orlolink_slot_in_use(), 1u);
    orlolink_slot_deinit();
}

TEST(LinkRing, CopiesWhatFitsAndWraps) {
    orlolink_ring_init();
    const int32_t r = orlolink_ring_create(8);
    ASSERT_EQ(r, 0);
    const char* text = "abcdefghij";
    char out[16] = {};
    EXPECT_EQ(orlolink_ring_write(r, 6, text), 6);
    EXPECT_EQ(orlolink_ring_write(r, 5, text + 6), 2);  // only two more fit
    EXPECT_EQ(orlolink_ring_write(r, 1, "z"), 0);       // full: answers at once
    EXPECT_EQ(orlolink_ring_read(r, 10, out), 8);
    EXPECT_EQ(std::string(out, 8), "abcdefgh");
    EXPECT_EQ(orlolink_ring_read(r, 1, out), 0);  // empty
    // Positions now sit at the end: the next write and read wrap across it.
    EXPECT_EQ(orlolink_ring_write(r, 5, "VWXYZ"), 5);
    EXPECT_EQ(orlolink_ring_read(r, 5, out), 5);
    EXPECT_EQ(std::string(out, 5), "VWXYZ");

    // Handles run from 0 to 7, so 8 and -1 are out of range and answer -1, unlike a full or empty
    // ring, which answers 0.
    EXPECT_EQ(orlolink_ring_write(8, 1, "x"), -1);
    EXPECT_EQ(orlolink_ring_read(-1, 1, out), -1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(orlolink_ring_create(4), i);
    EXPECT_EQ(orlolink_ring_create(4), -1);  // all eight in use
    EXPECT_EQ(orlolink_ring_destroy(r), 0);
    EXPECT_EQ(orlolink_ring_destroy(r), -1);
    orlolink_ring_deinit();
}

TEST(LinkOs, SemaphoreCountsAndTimesOut) {
    orlolink_sem* s = orlolink_sem_create("test_sem", 2);
    EXPECT_EQ(orlolink_sem_wait(s, 0), 0);
    EXPECT_EQ(orlolink_sem_wait(s, 0), 0);
    EXPECT_EQ(orlolink_sem_wait(s, 20), 1);
    orlolink_sem* other = orlolink_sem_create("other", 0);
    orlolink_sem_post(other);
    // Here 1 means that the second semaphore was taken, not a time-out as in orlolink_sem_wait.
    // The wait uses up its count, so the same call then times out with -2.
    EXPECT_EQ(orlolink_sem_wait_two(s, other, false, 0), 1);
    EXPECT_EQ(orlolink_sem_wait_two(s, other, false, 5), -2);
    orlolink_handle_close(s);
    orlolink_handle_close(other);
}

TEST(LinkOs, ThreadRunsAndIsJoined) {
    // The thread works on this object in the test's stack frame, so it must be joined before the
    // test returns and before the semaphore is closed.
    struct shared {
        orlolink_sem* go;
        std::atomic<int> steps{0};
    } state{orlolink_sem_create("go", 0)};
    orlolink_thread_t t = orlolink_thread_create(
        [](void* p) {
            auto* s = static_cast<shared*>(p);
            orlolink_thread_set_name("link_receive_thread");
            orlolink_sem_wait(s->go, ORLOLINK_WAIT_FOREVER);
            ++s->steps;
        },
        &state);
    ASSERT_NE(t, 0u);
    // The thread waits without limit, so the post must come before the stop, which would otherwise
    // wait for a thread that cannot end.
    orlolink_sem_post(state.go);
    EXPECT_EQ(orlolink_thread_stop(t), 0);  // returns only once the thread has ended
    EXPECT_EQ(state.steps, 1);
    orlolink_handle_close(state.go);
}

TEST(LinkOs, HeapWrappersTreatZeroAsNothing) {
    // The C library may answer malloc(0) with a non-null pointer; these wrappers answer null for
    // size zero.
    EXPECT_EQ(orlolink_malloc(0), nullptr);
    EXPECT_EQ(orlolink_calloc(0), nullptr);
    void* p = orlolink_malloc(8);
    EXPECT_EQ(orlolink_realloc(p, 0), nullptr);
    orlolink_free(nullptr);
}

}  // namespace
