// The graphics memory pool: layout, the 32-bytes-to-spare rule, merging, fill patterns and stray
// write reports, bad frees, and surfaces with least-recently-used eviction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

struct block_info {
    uint32_t magic;
    uint32_t size;
};

std::vector<block_info> blocks(wmt_pool* pool) {
    std::vector<block_info> out;
    for (auto* h = reinterpret_cast<wmt_pool_block*>(pool->base); h; h = wmt_pool_next(pool, h)) {
        out.push_back({h->magic, h->size});
    }
    return out;
}

class Pool : public ::testing::Test {
protected:
    alignas(32) uint8_t region[4096 + 64];
    wmt_pool pool{};
};

TEST_F(Pool, LayoutAlignsAndFills) {
    ASSERT_EQ(wmt_pool_init(&pool, region + 8, 1000, 256), 0);
    EXPECT_EQ(pool.base, region + 32);  // moved up to the next multiple of 32
    EXPECT_EQ(pool.size, 960u);         // 976 bytes left, rounded down to a multiple of 32
    auto b = blocks(&pool);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].magic, WMT_POOL_MAGIC_FREE);
    EXPECT_EQ(b[0].size, pool.size - 32);
    uint32_t word;
    std::memcpy(&word, pool.base + 32, 4);
    EXPECT_EQ(word, WMT_POOL_FILL_FREE);
}

TEST_F(Pool, RequestsNeedThirtyTwoBytesToSpare) {
    // One free block with a payload of exactly 256 bytes.
    wmt_pool_init(&pool, region, 32 + 256, 256);
    EXPECT_EQ(wmt_pool_alloc(&pool, 256), nullptr);
    // One of 288 serves it and leaves a free block of payload 0 behind.
    wmt_pool_init(&pool, region, 32 + 288, 256);
    void* p = wmt_pool_alloc(&pool, 256);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    auto b = blocks(&pool);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].magic, WMT_POOL_MAGIC_USED);
    EXPECT_EQ(b[0].size, 256u);
    EXPECT_EQ(b[1].magic, WMT_POOL_MAGIC_FREE);
    EXPECT_EQ(b[1].size, 0u);
}

TEST_F(Pool, SizesRoundUpAndPayloadIsFilled) {
    wmt_pool_init(&pool, region, 4096, 256);
    auto* p = static_cast<uint32_t*>(wmt_pool_alloc(&pool, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(blocks(&pool)[0].size, 256u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], WMT_POOL_FILL_NEW);
    EXPECT_EQ(wmt_pool_alloc(&pool, 0), nullptr);
    EXPECT_EQ(wmt_pool_alloc(&pool, 0xFFFFFFFFu), nullptr);  // no wrap-around when rounding
}

TEST_F(Pool, FreeingNeighboursMergesWithoutBadData) {
    wmt_pool_init(&pool, region, 4096, 256);
    void* a = wmt_pool_alloc(&pool, 256);
    void* b = wmt_pool_alloc(&pool, 256);
    void* c = wmt_pool_alloc(&pool, 256);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(wmt_pool_free(&pool, a), 0);
    EXPECT_EQ(wmt_pool_free(&pool, b), 0);  // merges with a before it
    auto bl = blocks(&pool);
    ASSERT_EQ(bl.size(), 3u);
    EXPECT_EQ(bl[0].magic, WMT_POOL_MAGIC_FREE);
    EXPECT_EQ(bl[0].size, 256u + 32u + 256u);
    EXPECT_EQ(wmt_pool_free(&pool, c), 0);  // merges with both neighbours
    bl = blocks(&pool);
    ASSERT_EQ(bl.size(), 1u);
    EXPECT_EQ(bl[0].size, 4096u - 32u);

    testing::internal::CaptureStdout();
    void* big = wmt_pool_alloc(&pool, 3 * 256 + 64);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(big, a);
}

TEST_F(Pool, StrayWriteIsReportedByTheNextAllocation) {
    wmt_pool_init(&pool, region, 4096, 256);
    auto* a = static_cast<uint32_t*>(wmt_pool_alloc(&pool, 256));
    ASSERT_EQ(wmt_pool_free(&pool, a), 0);
    a[3] = 0x12345678;  // written after the free
    testing::internal::CaptureStdout();
    auto* again = static_cast<uint32_t*>(wmt_pool_alloc(&pool, 256));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(again, a);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Bad data at [%08X] 12345678.\n",
                  uint32_t(reinterpret_cast<uintptr_t>(&a[3])));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(again[3], WMT_POOL_FILL_NEW);  // the allocation goes on
}

TEST_F(Pool, BadFreesAndOwners) {
    wmt_pool_init(&pool, region, 4096, 256);
    auto* p = static_cast<uint8_t*>(wmt_pool_alloc(&pool, 256));
    int local = 0;
    EXPECT_EQ(wmt_pool_free(&pool, nullptr), -1);
    EXPECT_EQ(wmt_pool_free(&pool, &local), -2);
    EXPECT_EQ(wmt_pool_free(&pool, p + 4), -3);
    EXPECT_EQ(wmt_pool_free(&pool, p + 64), -4);        // aligned, but inside a payload
    EXPECT_EQ(wmt_pool_free(&pool, p + 256 + 32), -4);  // the free rest
    EXPECT_EQ(wmt_pool_free(&pool, p), 0);
    EXPECT_EQ(wmt_pool_free(&pool, p), -4);  // twice

    p = static_cast<uint8_t*>(wmt_pool_alloc(&pool, 256));
    void* slot = &local;
    EXPECT_EQ(wmt_pool_get_owner(p), nullptr);
    EXPECT_EQ(wmt_pool_set_owner(p, slot), 0);
    EXPECT_EQ(wmt_pool_get_owner(p), slot);
    EXPECT_EQ(wmt_pool_set_owner(nullptr, slot), -1);
    EXPECT_EQ(wmt_pool_set_owner(p + 4, slot), -2);
    EXPECT_EQ(wmt_pool_set_owner(p + 256 + 32, slot), -3);
}

// The engine's pool over the display's 4 MiB region.
class Surfaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(wmt_mem_init(0), 0); }
    void TearDown() override {
        for (auto*& s : slots) wmt_surface_destroy(s);
    }
    wmt_surface* slots[6] = {};
};

TEST_F(Surfaces, FreshPoolIsOneBlock) {
    auto b = blocks(wmt_mem_pool());
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].magic, WMT_POOL_MAGIC_FREE);
    EXPECT_EQ(b[0].size, 4194304u - 32u);
}

TEST_F(Surfaces, CreateDescribesThePixelsAndOwnsTheSlot) {
    ASSERT_EQ(wmt_surface_create(&slots[0], 360, 720, 2), 0);
    wmt_surface* s = slots[0];
    EXPECT_EQ(s->width, 360);
    EXPECT_EQ(s->height, 720);
    EXPECT_EQ(s->stride, 360 * 4);
    EXPECT_EQ(s->bits_per_pixel, 32);
    EXPECT_EQ(s->flags, 2u);
    EXPECT_EQ(s->device_address, static_cast<void*>(s->pixels));  // the same on the host
    EXPECT_EQ(wmt_pool_get_owner(s->pixels), &slots[0]);
    EXPECT_EQ(blocks(wmt_mem_pool())[0].size, 360u * 720u * 4u);
    const uint32_t first = s->stamp;
    EXPECT_EQ(wmt_surface_stamp(s), 0);
    EXPECT_EQ(s->stamp, first + 1);

    EXPECT_EQ(wmt_surface_create(nullptr, 10, 10, 0), -1);
    EXPECT_EQ(wmt_surface_destroy(s), 0);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(wmt_surface_destroy(nullptr), 0);
}

TEST_F(Surfaces, FifthScrollingSurfaceEvictsTheOldestUntilItFits) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(wmt_surface_create(&slots[i], 360, 720, 2), 0);
    wmt_surface_stamp(slots[0]);  // slot 1 is now the least recently used, slot 2 the next
    // Slot 1's block alone is 32 bytes short of the request (a request needs room for the free
    // rest's header), so the neighbour with the next oldest stamp goes too.
    testing::internal::CaptureStdout();
    ASSERT_EQ(wmt_surface_create(&slots[4], 360, 720, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KK");
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(slots[2], nullptr);
    EXPECT_NE(slots[0], nullptr);
    EXPECT_NE(slots[3], nullptr);
}

TEST_F(Surfaces, EvictingNextToFreeSpaceNeedsOneVictim) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(wmt_surface_create(&slots[i], 360, 720, 2), 0);
    for (int i = 0; i < 3; ++i) wmt_surface_stamp(slots[i]);  // the last block is the oldest
    testing::internal::CaptureStdout();
    ASSERT_EQ(wmt_surface_create(&slots[4], 360, 720, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "K");
    EXPECT_EQ(slots[3], nullptr);
}

TEST_F(Surfaces, TooLargeEvictsEverythingAndFails) {
    ASSERT_EQ(wmt_surface_create(&slots[0], 100, 100, 0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wmt_surface_create(&slots[1], 2000, 1000, 0), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "K");
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(wmt_mem_evict(), -1);
    // A surface without pixels is refused without evicting anything.
    ASSERT_EQ(wmt_surface_create(&slots[0], 100, 100, 0), 0);
    EXPECT_EQ(wmt_surface_create(&slots[1], 0, 100, 0), -2);
    EXPECT_NE(slots[0], nullptr);
}

TEST_F(Surfaces, DumpNamesTheOwningView) {
    wmt_view_desc d{};
    d.name = "vg_list";
    d.w = 16;
    d.h = 16;
    wmt_view* v = wmt_view_create(&d);
    ASSERT_EQ(wmt_surface_create(&v->surface, 16, 16, 0), 0);
    ASSERT_EQ(wmt_surface_create(&slots[0], 16, 16, 0), 0);
    wmt_pool_set_owner(slots[0]->pixels, nullptr);
    testing::internal::CaptureStdout();
    wmt_mem_dump();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(":vg_list] 1024 bytes.\n"), std::string::npos) << out;
    EXPECT_NE(out.find(":???] 1024 bytes.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Total 2048 bytes used, about 2KB.\n"), std::string::npos) << out;
    wmt_pool_set_owner(slots[0]->pixels, &slots[0]);
    wmt_view_destroy(v);
}

}  // namespace
