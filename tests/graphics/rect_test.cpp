// Rectangle arithmetic (subtraction, split, union and intersection emptiness, line clip) and the
// engine's linked list.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

bool same(const wmt_rect& a, const wmt_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::ostream& operator<<(std::ostream& os, const wmt_rect& r) {
    return os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}

// Rectangles as text, so that a mismatch shows both lists whole.
std::string text(const wmt_rect* r, size_t n) {
    std::ostringstream os;
    for (size_t i = 0; i < n; ++i) os << r[i];
    return os.str();
}
std::string text(const std::vector<wmt_rect>& v) { return text(v.data(), v.size()); }

// The order of the expected pieces matters, because the lists are compared as text.
struct subtract_case {
    const char* what;
    wmt_rect a, b;
    std::vector<wmt_rect> expected;
};

// Pieces come in the order top, left, right, bottom. The top and bottom strips span the full width
// of a, and the side pieces only the rows shared with b. In the first case the areas 1000, 300,
// 1800 and 6000 add up to 9100, which is 10000 less the 900 of b, so nothing overlaps or is lost.
TEST(RectSubtract, CornerTableCases) {
    const wmt_rect A{0, 0, 100, 100};
    const subtract_case cases[] = {
        {"b inside a",
         A,
         {10, 10, 30, 30},
         {{0, 0, 100, 10}, {0, 10, 10, 30}, {40, 10, 60, 30}, {0, 40, 100, 60}}},
        {"only top-right corner inside", A, {-20, 50, 30, 60}, {{0, 0, 100, 50}, {10, 50, 90, 50}}},
        {"vertical band", A, {10, -20, 30, 140}, {{0, 0, 10, 100}, {40, 0, 60, 100}}},
        {"horizontal band", A, {-20, 30, 140, 10}, {{0, 0, 100, 30}, {0, 40, 100, 60}}},
        {"a inside b", A, {-20, -20, 140, 140}, {}},
        {"b of width 0", A, {10, 10, 0, 30}, {A}},
        {"disjoint", A, {200, 200, 10, 10}, {A}},
        {"touching the right edge", A, {100, 0, 10, 100}, {A}},
        {"top edge of b inside",
         A,
         {10, 60, 30, 60},
         {{0, 0, 100, 60}, {0, 60, 10, 40}, {40, 60, 60, 40}}},
        {"covers a's top part", A, {-10, -10, 120, 30}, {{0, 20, 100, 80}}},
        {"covers a's left part", A, {-10, -10, 30, 120}, {{20, 0, 80, 100}}},
        {"covers a's right part", A, {70, -10, 40, 120}, {{0, 0, 70, 100}}},
        {"same edges count as inside", A, {0, 0, 100, 20}, {{0, 20, 100, 80}}},
        {"negative coordinates",
         {-50, -50, 40, 40},
         {-40, -40, 10, 10},
         {{-50, -50, 40, 10}, {-50, -40, 10, 10}, {-30, -40, 20, 10}, {-50, -30, 40, 20}}},
    };
    for (const auto& c : cases) {
        // Subtraction leaves at most one piece per side, so four slots suffice. Only the first n
        // are read; n is 0 when b covers a, which gives an empty text.
        wmt_rect out[4];
        const int32_t n = wmt_rect_subtract(out, &c.a, &c.b);
        EXPECT_EQ(text(out, size_t(n)), text(c.expected)) << c.what;
    }
}

TEST(RectSplit, WrapColumnAndRow) {
    struct split_case {
        wmt_rect r;
        std::vector<wmt_rect> expected;
    } cases[] = {
        {{350, 470, 20, 20},
         {{350, 470, 10, 10}, {360, 470, 10, 10}, {350, 480, 10, 10}, {360, 480, 10, 10}}},
        {{0, 0, 360, 480}, {{0, 0, 360, 480}}},  // ending exactly at the wrap: no split
        {{350, 0, 20, 100}, {{350, 0, 10, 100}, {360, 0, 10, 100}}},
        {{0, 470, 100, 20}, {{0, 470, 100, 10}, {0, 480, 100, 10}}},
        {{400, 500, 10, 10}, {{400, 500, 10, 10}}},  // wholly past the wrap
    };
    // The pieces run left to right, then top to bottom. Coordinates are cut at the wrap but not
    // reduced by it: the second column of the first case starts at 360, not 0, and a rectangle
    // wholly past the wrap comes back as it was.
    for (const auto& c : cases) {
        wmt_rect out[4];
        const int32_t n = wmt_rect_split(out, &c.r, 360, 480);
        EXPECT_EQ(text(out, size_t(n)), text(c.expected)) << text(&c.r, 1);
    }
}

TEST(RectUnionIntersect, TwoNotionsOfEmpty) {
    wmt_rect out;
    const wmt_rect zero{0, 0, 0, 0}, r{5, 5, 10, 10};
    // An all-zero rectangle is ignored. Treated as a point at the origin it would stretch the
    // result to (0,0,15,15).
    wmt_rect_union(&out, &zero, &r);
    EXPECT_TRUE(same(out, r));
    wmt_rect_union(&out, &r, &zero);
    EXPECT_TRUE(same(out, r));
    const wmt_rect far{-20, 30, 5, 5};
    out = r;
    wmt_rect_union(&out, &out, &far);  // in place
    // The union runs from x -20 to 15 and from y 5 to 35, hence the size 35 x 30. Because out is
    // also an input, the function must read both operands before it stores the result.
    EXPECT_TRUE(same(out, {-20, 5, 35, 30}));

    // Touching at an edge is no intersection; out is zeroed.
    const wmt_rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
    // Filled with non-zero values first, so that the zeroing is seen to come from the call.
    out = {1, 2, 3, 4};
    EXPECT_EQ(wmt_rect_intersect(&out, &left, &right), 0);
    EXPECT_TRUE(same(out, zero));
    // The output may be null when only the yes or no answer is wanted.
    EXPECT_EQ(wmt_rect_intersect(nullptr, &left, &left), 1);

    // A negative size is empty for the intersection but not for the emptiness test.
    const wmt_rect negative{0, 0, -5, 10};
    EXPECT_EQ(wmt_rect_intersect(&out, &negative, &negative), 0);
    EXPECT_EQ(wmt_rect_is_empty(&negative), 0);
    EXPECT_EQ(wmt_rect_is_empty(&zero), 1);

    // The right and bottom edges are exclusive: r covers 5 to 14 on both axes, so 15 is already
    // outside.
    EXPECT_EQ(wmt_rect_contains(&r, 5, 5), 1);
    EXPECT_EQ(wmt_rect_contains(&r, 15, 10), 0);
    EXPECT_EQ(wmt_rect_contains(&r, 10, 15), 0);
}

// Clipped end points are inclusive, so the far side of the box is 99. From (-10,120) to (50,40),
// row 99 is met at x = -10 + 21 * 60 / 80 = 5.75, stored as 5. From (-50,120) row 99 would be met
// at x = -23.75, still outside, so the left column is used instead, at y = 120 - 50 * 80 / 100 =
// 80.
TEST(RectClipLine, CasesAgainstSquare) {
    const wmt_rect box{0, 0, 100, 100};
    struct clip_case {
        const char* what;
        int32_t in[4];
        int32_t expected_result;
        int32_t out[4];
    } cases[] = {
        {"crossing horizontally", {-10, 50, 110, 50}, 1, {0, 50, 99, 50}},
        {"wholly above", {10, -5, 90, -20}, 0, {10, -5, 90, -20}},
        {"inside", {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
        {"left and below, lands on the bottom row", {-10, 120, 50, 40}, 1, {5, 99, 50, 40}},
        {"left and below, falls back to the left column", {-50, 120, 50, 40}, 1, {0, 80, 50, 40}},
        {"passes the corner outside", {-10, 5, 5, -10}, 0, {-10, 5, 5, -10}},
        {"vertical through", {20, -30, 20, 130}, 1, {20, 0, 20, 99}},
    };
    for (const auto& c : cases) {
        // Works on copies because the call clips in place through the pointers. The outputs are
        // checked after a rejection too, where the table expects the coordinates unchanged.
        int32_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        EXPECT_EQ(wmt_rect_clip_line(&box, &x1, &y1, &x2, &y2), c.expected_result) << c.what;
        EXPECT_EQ(x1, c.out[0]) << c.what;
        EXPECT_EQ(y1, c.out[1]) << c.what;
        EXPECT_EQ(x2, c.out[2]) << c.what;
        EXPECT_EQ(y2, c.out[3]) << c.what;
    }
}

// Notes the value before deciding whether to stop, so the item that ends the walk is recorded as
// well. The item holding 99 answers 7, which the walk must hand back to its caller.
int32_t record(wmt_list*, void* item, intptr_t value, void* user) {
    auto* seen = static_cast<std::vector<intptr_t>*>(user);
    seen->push_back(value);
    return *static_cast<int*>(item) == 99 ? 7 : 0;
}

TEST(List, AppendWalkFindRemoveFree) {
    // The stopping item sits in the middle, so a walk from either end meets one ordinary item
    // before it and never reaches the last.
    int a = 1, b = 99, c = 3;
    wmt_list* head = nullptr;
    ASSERT_NE(wmt_list_append(&head, &a, 10), nullptr);
    wmt_list* nb = wmt_list_append(&head, &b, 20);
    wmt_list_append(&head, &c, 30);

    std::vector<intptr_t> seen;
    EXPECT_EQ(wmt_list_foreach(head, record, &seen), 7);  // stops at the first non-zero answer
    EXPECT_EQ(seen, (std::vector<intptr_t>{10, 20}));
    seen.clear();
    EXPECT_EQ(wmt_list_foreach_reverse(head, record, &seen, 0), 7);
    EXPECT_EQ(seen, (std::vector<intptr_t>{30, 20}));
    EXPECT_EQ(wmt_list_foreach(head, nullptr, nullptr), 0);

    EXPECT_EQ(wmt_list_find(head, &b), nb);
    EXPECT_EQ(wmt_list_find(head, &seen), nullptr);
    // Taking out the middle node must join its neighbours in both directions, which the next and
    // prev checks below confirm.
    EXPECT_EQ(wmt_list_remove(&head, nb), 0);
    EXPECT_EQ(wmt_list_find(head, &b), nullptr);
    EXPECT_EQ(head->next->item, &c);
    EXPECT_EQ(head->next->prev, head);
    // Removing the first node changes the caller's head pointer, which is why its address is
    // passed.
    EXPECT_EQ(wmt_list_remove(&head, head), 0);
    EXPECT_EQ(head->item, &c);
    EXPECT_EQ(head->prev, nullptr);
    // The items are local variables, so the second argument must be 0 here; with 1 the list would
    // try to free them.
    EXPECT_EQ(wmt_list_free(head, 0), 0);

    // Freed with its items.
    head = nullptr;
    // These items come from wmt_malloc, so the list can release them itself when freed with 1.
    for (int i = 0; i < 3; ++i) wmt_list_append(&head, wmt_malloc(16), i);
    EXPECT_EQ(wmt_list_free(head, 1), 0);
    EXPECT_EQ(wmt_list_free(nullptr, 1), 0);
}

}  // namespace
