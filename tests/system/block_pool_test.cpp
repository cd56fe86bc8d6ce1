// The block pool over a test region: the first block's size, splitting, joining of released
// neighbours, resizing in place or by moving, zero-filled allocation, the failure print, and
// threads sharing one pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quarn/system/system.h"

namespace {

class BlockPool : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(region_, 0xAB, sizeof region_);
        pool_ = qn_block_pool_init(region_, sizeof region_);
        ASSERT_NE(pool_, nullptr);
    }
    uint8_t* base() { return region_; }
    void* alloc(int32_t n) { return pool_->allocate(pool_, n); }
    int32_t used() {
        ::testing::internal::CaptureStdout();
        int32_t n = qn_block_pool_used_size(pool_);
        ::testing::internal::GetCapturedStdout();
        return n;
    }

    alignas(16) uint8_t region_[4096];
    qn_block_pool* pool_ = nullptr;
};

TEST_F(BlockPool, OneFreeBlockBehindTheRecord) {
    EXPECT_EQ(static_cast<void*>(pool_), static_cast<void*>(base()));
    void* all = alloc(4016);  // 4032-byte block, 4016 usable
    EXPECT_EQ(all, base() + 64 + 16);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_block_pool_used_size(pool_), 4032);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "total_size:4032\n");
}

TEST_F(BlockPool, SmallAllocationsTakeWholeSixteensAndSplit) {
    struct row {
        int32_t size;
        int32_t block;  // bytes the block takes, header included
    };
    const row rows[] = {{1, 32}, {16, 32}, {17, 48}, {100, 128}};
    int32_t offset = 64;
    int32_t total = 0;
    for (const row& r : rows) {
        uint8_t* p = static_cast<uint8_t*>(alloc(r.size));
        EXPECT_EQ(p, base() + offset + 16) << r.size;
        offset += r.block;
        total += r.block;
        EXPECT_EQ(used(), total) << r.size;
    }
}

TEST_F(BlockPool, ReleasedNeighboursJoin) {
    void* a = alloc(16);
    void* b = alloc(16);
    void* c = alloc(16);
    void* d = alloc(16);
    pool_->release(pool_, b);
    pool_->release(pool_, c);  // joins b (its free previous neighbour)
    EXPECT_EQ(used(), 64);
    EXPECT_EQ(alloc(48), b);  // b+c: one 64-byte block again
    pool_->release(pool_, a);
    pool_->release(pool_, b);
    pool_->release(pool_, d);  // joins the free rest behind it as well
    pool_->release(pool_, nullptr);
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(alloc(4016), a);  // the whole region is one block again
}

TEST_F(BlockPool, ResizeStaysGrowsInPlaceOrMoves) {
    char* a = static_cast<char*>(alloc(20));  // 32 data bytes
    std::strcpy(a, "hello, pool");
    EXPECT_EQ(pool_->resize(pool_, a, 32), a);   // still fits
    EXPECT_EQ(pool_->resize(pool_, a, 200), a);  // the free rest behind it grows it
    EXPECT_EQ(used(), 16 + 208);
    char* b = static_cast<char*>(alloc(16));  // now a has a used neighbour
    char* moved = static_cast<char*>(pool_->resize(pool_, a, 400));
    EXPECT_NE(moved, a);
    EXPECT_STREQ(moved, "hello, pool");
    EXPECT_EQ(used(), 32 + 416);                      // the old block was released
    EXPECT_EQ(pool_->resize(pool_, nullptr, 10), a);  // null data allocates (first fit: a's spot)
    pool_->release(pool_, b);
}

TEST_F(BlockPool, ResizeTakesTheWholeNeighbourWhenLittleWouldRemain) {
    void* a = alloc(16);
    void* b = alloc(32);  // 48-byte block
    void* c = alloc(16);
    pool_->release(pool_, b);
    // a (32) + b (48) = 80; r = 48 leaves 80 - 48 - 16 = 16 < 32: b is joined whole.
    EXPECT_EQ(pool_->resize(pool_, a, 48), a);
    EXPECT_EQ(used(), 80 + 32);
    pool_->release(pool_, c);
}

TEST_F(BlockPool, ZeroFilledAllocation) {
    uint8_t* p = static_cast<uint8_t*>(pool_->allocate_zeroed(pool_, 10, 7));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 70; ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(pool_->allocate_zeroed(pool_, 0x10000, 0x10001), nullptr);  // product overflows
    EXPECT_EQ(pool_->allocate_zeroed(pool_, -1, 4), nullptr);
}

TEST_F(BlockPool, TooLargeARequestPrintsTwiceAndFails) {
    alloc(1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(alloc(4001), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "error\ntotal_size:32\nerror\ntotal_size:32\n");
    EXPECT_EQ(alloc(-1), nullptr);
}

TEST_F(BlockPool, RegionsThatCannotHoldAPool) {
    EXPECT_EQ(qn_block_pool_init(nullptr, 4096), nullptr);
    EXPECT_EQ(qn_block_pool_init(region_ + 1, 4000), nullptr);  // misaligned record
    EXPECT_EQ(qn_block_pool_init(region_, 64), nullptr);        // no room for a block
    EXPECT_EQ(qn_block_pool_setup(nullptr, nullptr, 0), -1);
    EXPECT_EQ(qn_block_pool_add_block(nullptr, nullptr, 0), -1);
}

TEST_F(BlockPool, ThreadsShareOnePool) {
    alignas(16) static uint8_t big[1 << 16];
    qn_block_pool* pool = qn_block_pool_init(big, sizeof big);
    std::vector<std::thread> threads;
    std::atomic<bool> intact{true};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                int32_t n = 16 + (round * 7 + t * 13) % 200;
                auto* p = static_cast<uint8_t*>(pool->allocate(pool, n));
                if (!p) continue;
                std::memset(p, t + 1, size_t(n));
                for (int32_t i = 0; i < n; ++i)
                    if (p[i] != t + 1) intact = false;
                pool->release(pool, p);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(intact);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_block_pool_used_size(pool), 0);
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
