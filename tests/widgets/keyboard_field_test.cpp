// The keyboard's field window rules over a fixed-width measure (10 pixels a character, '.' 4
// and 'W' 16; a field of 55 pixels holds five ordinary characters), and its key tables: hit
// test edges, the key grid of both theme looks and the characters of every multi-tap key.
#include <gtest/gtest.h>

#include <string>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/keyboard_private.h"
#include "widget_fixture.h"

namespace {

using qn_kbd::field;
using qn_kbd::window;

int32_t char_width(char16_t c) { return c == u'.' ? 4 : c == u'W' ? 16 : 10; }

int32_t measure(void*, const char16_t* text, int32_t count) {
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) w += char_width(text[i]);
    return w;
}

enum class rule { insert, remove, left, right, plain, hidden };

struct field_case {
    const char* name;
    std::u16string text;
    rule r;
    int32_t cursor;  // after the step
    int32_t start;   // before the step
    window expect;
    bool moved;
};

const field_case kCases[] = {
    // Rule 1: a text that fits whole is shown whole from 0.
    {"short text", u"abc", rule::insert, 2, 1, {0, 3}, true},
    {"short text, left", u"abc", rule::left, 0, 2, {0, 3}, true},
    // Rule 2: typing at the end keeps the cursor at the right edge.
    {"insert at end", u"abcdefghij", rule::insert, 10, 0, {5, 10}, true},
    {"insert inside fitting run", u"abcdefghij", rule::insert, 3, 0, {0, 5}, true},
    {"insert beyond the run", u"abcdefghij", rule::insert, 8, 2, {3, 8}, true},
    {"insert at end, run fits", u"abcdefghij", rule::insert, 10, 6, {6, 10}, true},
    // Rule 4: after a delete the window steps one left.
    {"delete", u"abcdefghij", rule::remove, 5, 3, {2, 7}, true},
    {"delete at start", u"abcdefghij", rule::remove, 3, 0, {0, 5}, true},
    // Rule 5: moving left past the window start scrolls back.
    {"left past start", u"abcdefghij", rule::left, 4, 5, {3, 8}, true},
    {"left inside", u"abcdefghij", rule::left, 6, 3, {3, 3}, false},
    {"left to 0", u"abcdefghij", rule::left, 0, 0, {0, 5}, true},
    // Rule 6: moving right beyond the run drops one character on the left, or two when the
    // leftmost is narrower than the character passed.
    {"right beyond", u"abcdefghij", rule::right, 9, 3, {4, 9}, true},
    {"right inside", u"abcdefghij", rule::right, 7, 3, {3, 3}, false},
    {"right past a wide one", u"x.cdefWhij", rule::right, 7, 1, {3, 7}, true},
    // The tick's re-window, plain and masked.
    {"plain, cursor near start", u"abcdefghij", rule::plain, 3, 2, {0, 5}, true},
    {"plain, run to cursor fits", u"abcdefghij", rule::plain, 8, 4, {4, 8}, true},
    {"plain, run too wide", u"abcdefghij", rule::plain, 9, 2, {4, 9}, true},
    {"hidden, end does not fit", u"**********", rule::hidden, 6, 3, {3, 8}, true},
    {"hidden, slides left", u"**********", rule::hidden, 10, 7, {5, 10}, true},
    {"hidden, back to 0", u"*****", rule::hidden, 3, 2, {0, 5}, true},
    {"hidden, stops above 0", u"******", rule::hidden, 6, 2, {1, 6}, true},
};

TEST(KeyboardField, WindowRules) {
    for (const field_case& c : kCases) {
        SCOPED_TRACE(c.name);
        const field f(c.text, 55, measure, nullptr);
        bool moved = true;
        window w{};
        switch (c.r) {
        case rule::insert:
            w = f.after_insert(c.cursor, c.start);
            break;
        case rule::remove:
            w = f.after_delete(c.cursor, c.start);
            break;
        case rule::left:
            w = f.after_left(c.cursor, c.start, &moved);
            break;
        case rule::right:
            w = f.after_right(c.cursor, c.start, &moved);
            break;
        case rule::plain:
            w = f.remask_plain(c.cursor, c.start);
            break;
        case rule::hidden:
            w = f.remask_hidden(c.cursor, c.start);
            break;
        }
        EXPECT_EQ(moved, c.moved);
        if (c.moved) {
            EXPECT_EQ(w.start, c.expect.start);
            EXPECT_EQ(w.end, c.expect.end);
        }
    }
}

TEST(KeyboardField, ARunFitsOnlyWhenNarrowerThanTheField) {
    const std::u16string text = u"abcde";
    EXPECT_FALSE(field(text, 50, measure, nullptr).whole_fits());  // 50 is not less than 50
    EXPECT_TRUE(field(text, 51, measure, nullptr).whole_fits());
    EXPECT_EQ(field(text, 5, measure, nullptr).longest_from(0), 0);  // not even one fits
}

// The grid under theme setting 0 (the default without a settings record).
TEST(KeyboardKeys, HitTestExcludesLeftAndTopEdges) {
    struct {
        int32_t page, x, y, key;
    } const cases[] = {
        {0, 3, 10, -1},                     // left edge of key 0
        {0, 4, 9, -1},                      // top edge
        {0, 4, 10, 0},     {0, 69, 51, 0},  // right and bottom edges are inside
        {0, 70, 51, -1},   {0, 292, 118, 14}, {0, 357, 186, 14},  // the done key is 69 high
        {0, 357, 187, -1}, {0, 148, 172, 17},                     // the wide space key
        {0, 285, 213, 17}, {2, 285, 213, 18},                     // the digit page's space key
        {2, 213, 213, 17}, {2, 214, 213, -1},                     // the gap between keys 17 and 18
        {3, 200, 300, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qn_kbd::hit_test(c.page, c.x, c.y), c.key) << c.page << " " << c.x << "," << c.y;
    }
}

TEST(KeyboardKeys, TheSecondLookUsesTighterRows) {
    widget_test::data_tree tree;
    sys_data_init();
    sys_data_record()->words[7] = 1;  // theme 2
    EXPECT_EQ(qn_kbd::key_rect(0, 0), (wmt_rect{3, 2, 66, 40}));
    EXPECT_EQ(qn_kbd::key_rect(0, 14), (wmt_rect{291, 92, 66, 69}));
    EXPECT_EQ(qn_kbd::key_rect(1, 17), (wmt_rect{147, 137, 138, 40}));
    EXPECT_EQ(qn_kbd::key_rect(3, 18), (wmt_rect{219, 137, 66, 40}));
    EXPECT_EQ(qn_kbd::hit_test(0, 4, 45), -1);  // between rows 0 and 1
    EXPECT_EQ(qn_kbd::hit_test(0, 4, 48), 5);
    sys_data_deinit();
    EXPECT_EQ(qn_kbd::key_rect(0, 5), (wmt_rect{3, 63, 66, 42}));
}

TEST(KeyboardKeys, CharactersOfEveryPage) {
    struct {
        int32_t page, key;
        std::u16string chars;
    } const cases[] = {
        {0, 1, u"._@#/"}, {0, 2, u"abc"},   {0, 13, u"wxyz"}, {0, 17, u" "},
        {1, 11, u"PQRS"}, {1, 1, u"._@#/"}, {2, 17, u"0"},    {2, 1, u"1"},
        {2, 13, u"9"},    {2, 9, u".,:"},   {2, 18, u" "},    {3, 17, u".,"},
        {3, 3, u"/\\|"},  {3, 9, u"'\"`~"}, {3, 12, u":;"},   {3, 18, u" "},
    };
    for (const auto& c : cases) {
        const char16_t* chars = qn_kbd::key_chars(c.page, qn_kbd::key_code(c.page, c.key));
        ASSERT_NE(chars, nullptr) << c.page << " " << c.key;
        EXPECT_EQ(std::u16string(chars), c.chars);
    }
    // Keys that act instead of entering.
    for (int32_t key : {0, 4, 5, 9, 10, 14, 15, 16}) {
        EXPECT_EQ(qn_kbd::key_chars(0, qn_kbd::key_code(0, key)), nullptr) << key;
    }
    EXPECT_EQ(qn_kbd::key_code(0, 18), -1);
    EXPECT_EQ(qn_kbd::key_code(2, 18), 37);
}

}  // namespace
