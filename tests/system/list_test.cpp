// qn_list: growth by whole chunks, moves across chunk boundaries (checked against a plain
// vector), set past the end, the error answers, and the sort's exact path.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quarn/system/system.h"

namespace {

int32_t value_at(qn_list* list, int32_t i) { return *static_cast<int32_t*>(qn_list_get(list, i)); }

std::vector<int32_t> values(qn_list* list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->get_count(list); ++i) out.push_back(value_at(list, i));
    return out;
}

qn_list* list_of(std::initializer_list<int32_t> items, int32_t capacity, int32_t per_chunk) {
    qn_list* list = qn_list_create(capacity, sizeof(int32_t), per_chunk);
    for (int32_t v : items) list->append(list, &v);
    return list;
}

TEST(List, CapacityIsRoundedToChunksAndGrowsByOneChunk) {
    qn_list* list = qn_list_create(4, sizeof(int32_t), 5);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(list->append(list, &i), i);
    EXPECT_EQ(list->capacity, 5);
    int32_t six = 6;
    void* first = qn_list_get(list, 0);
    EXPECT_EQ(list->append(list, &six), 5);
    EXPECT_EQ(list->capacity, 10);
    EXPECT_EQ(qn_list_get(list, 0), first);  // growing never moves existing items
    EXPECT_EQ(qn_list_grow(list, 7), 0);     // ceil(7 / 5) chunks
    EXPECT_EQ(list->capacity, 20);
    qn_list_destroy(list);

    qn_list* empty = qn_list_create_default(0, 8);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->capacity, 0);
    EXPECT_EQ(empty->items_per_chunk, 10);
    int64_t item = 42;
    EXPECT_EQ(empty->append(empty, &item), 0);
    EXPECT_EQ(empty->capacity, 10);
    qn_list_destroy(empty);
    qn_list_destroy(nullptr);
}

TEST(List, InsertClampsItsIndex) {
    qn_list* list = list_of({1, 2, 3}, 4, 2);
    int32_t v = 9;
    EXPECT_EQ(list->insert(list, 100, &v), 3);
    v = 0;
    EXPECT_EQ(list->insert(list, -4, &v), 0);
    EXPECT_EQ(values(list), (std::vector<int32_t>{0, 1, 2, 3, 9}));
    qn_list_destroy(list);
}

TEST(List, ErrorAnswers) {
    int32_t v = 1;
    EXPECT_EQ(qn_list_append(nullptr, &v), -1);
    EXPECT_EQ(qn_list_insert(nullptr, 0, &v), -1);
    EXPECT_EQ(qn_list_remove(nullptr, 0), -1);
    EXPECT_EQ(qn_list_clear(nullptr), -6);
    EXPECT_EQ(qn_list_set(nullptr, 0, &v), -1);
    EXPECT_EQ(qn_list_get(nullptr, 0), nullptr);
    EXPECT_EQ(qn_list_grow(nullptr, 1), -1);

    qn_list* list = qn_list_create(4, sizeof(int32_t), 5);
    EXPECT_EQ(list->remove(list, 0), -2);  // empty
    EXPECT_EQ(list->get(list, 0), nullptr);
    list->append(list, &v);
    EXPECT_EQ(list->remove(list, 1), -2);
    EXPECT_EQ(list->remove(list, -1), -2);
    EXPECT_EQ(list->get(list, 1), nullptr);
    EXPECT_EQ(list->get(list, -1), nullptr);
    EXPECT_EQ(list->clear(list), 0);
    EXPECT_EQ(list->get_count(list), 0);
    EXPECT_EQ(list->get(list, 0), nullptr);
    qn_list_destroy(list);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_list_get_count(nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "(GUI:E)qn_list: qn_list_get_count param error\n");
}

// Random inserts and removes on lists with small chunks and an odd item size, compared with a
// vector: any slip in the chunk-crossing moves shows up as a wrong or lost item.
TEST(List, InsertAndRemoveAcrossChunksMatchAVector) {
    struct item {
        int32_t key;
        char pad[8];
    };
    for (int32_t per_chunk : {1, 2, 3, 7}) {
        std::mt19937 rng(per_chunk);
        qn_list* list = qn_list_create(1, sizeof(item), per_chunk);
        std::vector<int32_t> model;
        for (int32_t step = 0; step < 600; ++step) {
            if (model.empty() || rng() % 3 != 0) {
                int32_t index = int32_t(rng() % (model.size() + 3)) - 1;
                item it{step, "abcdefg"};
                int32_t used = list->insert(list, index, &it);
                int32_t expect = std::clamp<int32_t>(index, 0, int32_t(model.size()));
                ASSERT_EQ(used, expect);
                model.insert(model.begin() + expect, step);
            } else {
                int32_t index = int32_t(rng() % model.size());
                ASSERT_EQ(list->remove(list, index), 0);
                model.erase(model.begin() + index);
            }
            ASSERT_EQ(list->get_count(list), int32_t(model.size()));
            ASSERT_EQ(list->capacity % per_chunk, 0);
        }
        for (size_t i = 0; i < model.size(); ++i) {
            auto* it = static_cast<item*>(list->get(list, int32_t(i)));
            ASSERT_EQ(it->key, model[i]) << "per_chunk " << per_chunk << " index " << i;
            ASSERT_STREQ(it->pad, "abcdefg");
        }
        qn_list_destroy(list);
    }
}

TEST(List, SetPastTheEndGrowsOneChunkMoreAndKeepsTheSlotsBetween) {
    struct row {
        int32_t count_before, capacity_before, per_chunk, index;
        int32_t result, count_after, capacity_after;
    };
    const row rows[] = {
        {5, 10, 5, 9, 9, 10, 10},    // inside the capacity: no growth
        {5, 10, 5, 10, 10, 11, 20},  // ceil((11 - 10 + 5) / 5) = 2 chunks
        {5, 10, 5, 12, 12, 13, 20},
        {5, 10, 5, 15, 15, 16, 25},  // ceil(11 / 5) = 3 chunks: one more than needed
        {5, 10, 5, 2, 2, 5, 10},     // inside the count: replaces
        {5, 10, 5, -3, 0, 5, 10},    // negative index: item 0
    };
    for (const row& r : rows) {
        qn_list* list = qn_list_create(r.capacity_before, sizeof(int32_t), r.per_chunk);
        for (int32_t i = 0; i < r.count_before + 1; ++i) list->append(list, &i);
        list->remove(list, r.count_before);  // leaves the value 5 behind in slot 5
        ASSERT_EQ(list->capacity, r.capacity_before);
        int32_t v = 77;
        EXPECT_EQ(list->set(list, r.index, &v), r.result) << r.index;
        EXPECT_EQ(list->get_count(list), r.count_after) << r.index;
        EXPECT_EQ(list->capacity, r.capacity_after) << r.index;
        EXPECT_EQ(value_at(list, r.result), 77);
        if (r.count_after > 6 && r.result != 5) {
            EXPECT_EQ(value_at(list, 5), 5);  // left behind by the remove
        }
        for (int32_t i = 6; i < r.count_after - 1; ++i) EXPECT_EQ(value_at(list, i), 0);  // fresh
        qn_list_destroy(list);
    }
}

// ---------------------------------------------------------------------------------------------
// Sorting. Items carry a key and a tag; the comparison looks at keys only and records every
// call, so the exact path (and the order of equal keys) is visible.
struct keyed {
    int32_t key;
    char tag;
};

struct compare_log {
    std::vector<std::pair<int32_t, int32_t>> calls;  // tags compared, in order
};
compare_log* g_log = nullptr;

int32_t compare_keys(const void* a, const void* b) {
    auto* x = static_cast<const keyed*>(a);
    auto* y = static_cast<const keyed*>(b);
    if (g_log) g_log->calls.push_back({x->tag, y->tag});
    return x->key < y->key ? -1 : (x->key > y->key ? 1 : 0);
}

qn_list* keyed_list(const std::vector<int32_t>& keys, int32_t per_chunk) {
    qn_list* list = qn_list_create(1, sizeof(keyed), per_chunk);
    for (size_t i = 0; i < keys.size(); ++i) {
        keyed k{keys[i], char(i)};
        list->append(list, &k);
    }
    return list;
}

std::string tags(qn_list* list) {
    std::string s;
    for (int32_t i = 0; i < list->get_count(list); ++i)
        s += char('a' + static_cast<keyed*>(list->get(list, i))->tag);
    return s;
}

TEST(ListSort, PivotChoiceDependsOnTheRangeLength) {
    // Keys are a fixed shuffle; the first comparison names the path: insertion sort compares
    // neighbours 0 and 1; seven items compare item 1 with the middle item (now at 0); 8..40
    // items start med3(first, middle, last); above 40 the ninther starts med3(0, d, 2d).
    struct row {
        int32_t n;
        std::pair<int32_t, int32_t> first_call;
    };
    const row rows[] = {{6, {0, 1}},   {7, {1, 3}},  {8, {0, 4}},
                        {40, {0, 20}}, {41, {0, 5}}, {100, {0, 12}}};
    for (const row& r : rows) {
        std::vector<int32_t> keys(r.n);
        for (int32_t i = 0; i < r.n; ++i) keys[i] = (i * 37 + 11) % 101;
        qn_list* list = keyed_list(keys, 6);
        compare_log log;
        g_log = &log;
        EXPECT_EQ(list->sort(list, compare_keys, 0, r.n), 0);
        g_log = nullptr;
        ASSERT_FALSE(log.calls.empty());
        EXPECT_EQ(log.calls[0], r.first_call) << "n = " << r.n;
        for (int32_t i = 1; i < r.n; ++i)
            ASSERT_LE(static_cast<keyed*>(list->get(list, i - 1))->key,
                      static_cast<keyed*>(list->get(list, i))->key);
        qn_list_destroy(list);
    }
}

TEST(ListSort, ComparisonCountsFollowTheAlgorithm) {
    // Ten keys already in order: med3 (2 calls), a partition that swaps nothing (10 calls),
    // then the insertion sort of the whole range (16 calls). Six in order: 5 insertion calls.
    struct row {
        std::vector<int32_t> keys;
        size_t calls;
    };
    const row rows[] = {
        {{0, 1, 2, 3, 4, 5}, 5}, {{5, 4, 3, 2, 1, 0}, 15}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 28}};
    for (const row& r : rows) {
        qn_list* list = keyed_list(r.keys, 3);
        compare_log log;
        g_log = &log;
        list->sort(list, compare_keys, 0, int32_t(r.keys.size()));
        g_log = nullptr;
        EXPECT_EQ(log.calls.size(), r.calls) << r.keys.size();
        qn_list_destroy(list);
    }
}

TEST(ListSort, EqualKeysEndInTheAlgorithmsOrder) {
    // Worked through by hand: the partition gathers equal keys at both ends and swaps them
    // into the middle, so 'd' (the pivot) lands before 'c'. A stable sort would give "beacdgf".
    qn_list* list = keyed_list({2, 1, 2, 2, 1, 3, 2}, 3);
    list->sort(list, compare_keys, 0, 7);
    EXPECT_EQ(tags(list), "beadcgf");
    qn_list_destroy(list);
}

TEST(ListSort, SortsOnlyItsRangeAndRefusesOneOutsideTheItems) {
    qn_list* list = list_of({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 10, 4);
    auto by_value = [](const void* a, const void* b) -> int32_t {
        return *static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b);
    };
    EXPECT_EQ(list->sort(list, by_value, 2, 5), 0);
    EXPECT_EQ(values(list), (std::vector<int32_t>{9, 8, 3, 4, 5, 6, 7, 2, 1, 0}));
    EXPECT_EQ(list->sort(list, by_value, 6, 5), -1);
    EXPECT_EQ(list->sort(list, by_value, -1, 2), -1);
    EXPECT_EQ(list->sort(list, nullptr, 0, 2), -1);
    EXPECT_EQ(values(list), (std::vector<int32_t>{9, 8, 3, 4, 5, 6, 7, 2, 1, 0}));
    qn_list_destroy(list);
}

TEST(ListSort, LargeInputsWithManyEqualKeysComeOutSorted) {
    for (int32_t n : {41, 200, 1000}) {
        std::mt19937 rng(n);
        std::vector<int32_t> keys(n);
        for (auto& k : keys) k = int32_t(rng() % 13);
        qn_list* list = keyed_list(keys, 16);
        list->sort(list, compare_keys, 0, n);
        std::sort(keys.begin(), keys.end());
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(static_cast<keyed*>(list->get(list, i))->key, keys[i]) << n;
        qn_list_destroy(list);
    }
}

TEST(List, SelfCheckLogsItsSteps) {
    ::testing::internal::CaptureStdout();
    list_test();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("(GUI:D)qn_list: list_test start\n", 0), 0u);
    EXPECT_NE(out.find("set:[ 0, 1, 5, 7, 8, 9, 0, 0, 0, 0, 0, 0, 3, ]\n"
                       "(GUI:D)qn_list: result :[ 0, 1, 5, 7, 8, 9, 0, 0, 0, 0, 0, 0, 3, ]\n\n"),
              std::string::npos);
    EXPECT_NE(out.find("result :[ 0, 0, 0, 0, 0, 0, 0, 1, 3, 5, 7, 8, 9, ]\n\n"),
              std::string::npos);
    EXPECT_NE(out.find("list_test end\n"), std::string::npos);
}

}  // namespace
