// The reader over generated books in UTF-8, UTF-16 in both orders and GBK: a first opening
// starts at the first line, taps and short swipes page by whole rows, the keys page by a view
// height and stop at the limits the drawn lines revealed, the progress reads 100.00% from the
// first line of the last screen, and the top line is where the book opens again. User
// bookmarks pass over blank lines and refuse a line marked twice.
#include <algorithm>

#include "musicdb/music_db_read.h"
#include "quarn/graphics/gesture.h"
#include "tests/app/book/book_fixture.h"

namespace book_test {
namespace {

struct book_case {
    const char* what;
    encoding enc;
    bool chinese;
};

const book_case kBooks[] = {
    {"utf8", encoding::utf8, false},
    {"utf16le", encoding::utf16le, false},
    {"utf16be", encoding::utf16be, true},
    {"gbk", encoding::gbk, true},
};

class Reader : public BookBench, public ::testing::WithParamInterface<book_case> {
protected:
    // "001 " ... : the number a line starts with, or -1.
    static int32_t number_of(const std::u16string& line) {
        if (line.size() < 3) return -1;
        return (line[0] - u'0') * 100 + (line[1] - u'0') * 10 + (line[2] - u'0');
    }
    int32_t top_number(qn_listview* lv) { return number_of(draw_screen(lv).front()); }
    // A move as the reader's own handlers end it: the progress of the new top row.
    static void move_to(qn_listview* lv, int32_t y) {
        qn_book_reader_set_scroll_y(lv, y);
        qn_book_reader_update_progress(lv);
    }
    void tap(qn_listview* lv, int32_t x) {
        a->raw_x = x;
        qn_book_reader_click(lv->root, lv->view, nullptr);
    }
    void swipe(qn_listview* lv, int32_t dx) {
        a->dragged = 0;
        a->touch_down_x = 100;
        a->touch_up_x = 100 + dx;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_FLING;
        qn_book_reader_fling(lv->root, lv->view, &e);
    }
    std::u16string open_numbered(int32_t lines) {
        const book_case& c = GetParam();
        return write_book(std::string(c.what) + ".txt",
                          encode(numbered_lines(lines, c.chinese), c.enc));
    }
};

TEST_P(Reader, TapsSwipesAndKeysPageWithinTheText) {
    qn_listview* lv = open_reader(open_numbered(60));
    ASSERT_NE(lv, nullptr);
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->document, nullptr);
    const int32_t rh = lv->row_height, page = lv->visible_rows;
    ASSERT_LE(int64_t(QN_BOOK_ROWS) * rh, int64_t(INT32_MAX));
    ASSERT_GT(page, 2);
    const int32_t start = qn_book_reader_scroll_y(lv);
    EXPECT_EQ(top_number(lv), 1) << "a book opened the first time starts at its first line";
    EXPECT_EQ(f->top_limit, start);
    EXPECT_EQ(qn_book_pos_map_find(&f->map, start / rh), 0);

    struct step {
        const char* what;
        std::function<void()> act;
        int32_t top;  // the line on top afterwards
    };
    const step steps[] = {
        {"tap at 258 pages forward", [&] { tap(lv, 258); }, 1 + page},
        {"tap at 200 does nothing", [&] { tap(lv, 200); }, 1 + page},
        {"tap at 153 pages back", [&] { tap(lv, 153); }, 1},
        {"back at the top stays", [&] { tap(lv, 0); }, 1},
        {"swipe left 5 px pages forward", [&] { swipe(lv, -5); }, 1 + page},
        {"swipe left 4 px does nothing", [&] { swipe(lv, -4); }, 1 + page},
        {"swipe right 5 px pages back", [&] { swipe(lv, 5); }, 1},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ((qn_book_reader_scroll_y(lv) - start) % rh, 0) << "touch paging lands on rows";
        EXPECT_EQ(top_number(lv), s.top);
    }

    // Key paging forward until it stops: the last line ends the last screen.
    int32_t before = -1;
    for (int32_t i = 0; i < 20 && before != qn_book_reader_scroll_y(lv); ++i) {
        before = qn_book_reader_scroll_y(lv);
        qn_book_reader_key_page_of(lv, 1);
        draw_screen(lv);
    }
    ASSERT_EQ(f->end_known, 1);
    EXPECT_GE(qn_book_reader_scroll_y(lv), f->bottom_limit - lv->view->h);
    const std::vector<std::u16string> last = draw_screen(lv);
    EXPECT_TRUE(std::any_of(last.begin(), last.end(), [](const auto& l) {
        return number_of(l) == 60;
    })) << "the last line stays on the last screen";
    EXPECT_EQ(progress_text(lv), "100.00%");
    for (int32_t i = 0; i < 20; ++i) {
        qn_book_reader_key_page_of(lv, 0);
        draw_screen(lv);
    }
    EXPECT_EQ(qn_book_reader_scroll_y(lv), f->top_limit) << "back paging stops at the first line";
    EXPECT_EQ(top_number(lv), 1);
}

TEST_P(Reader, ProgressAndReopeningAtTheTopLine) {
    const std::u16string path = open_numbered(60);
    qn_listview* lv = open_reader(path);
    ASSERT_NE(lv, nullptr);
    const int32_t rh = lv->row_height, page = lv->visible_rows;
    const int32_t start = qn_book_reader_scroll_y(lv);
    draw_screen(lv);
    // The first line of the last screen reads 100.00%, the line before it less.
    const int32_t last_first = 60 - page + 1;
    move_to(lv, start + (last_first - 2) * rh);
    EXPECT_EQ(top_number(lv), last_first - 1);
    EXPECT_NE(progress_text(lv), "100.00%");
    EXPECT_LT(qn_book_reader_fields_of(lv)->progress, 1.0f);
    move_to(lv, start + (last_first - 1) * rh);
    EXPECT_EQ(top_number(lv), last_first);
    EXPECT_EQ(progress_text(lv), "100.00%");

    // Closed with line 7 on top, the book opens there again.
    qn_book_reader_set_scroll_y(lv, start + 6 * rh);
    EXPECT_EQ(top_number(lv), 7);
    close_reader();
    lv = open_reader(path);
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(top_number(lv), 7);
    // The rows above the opening line show the text before it.
    qn_book_reader_set_scroll_y(lv, qn_book_reader_scroll_y(lv) - 3 * rh);
    EXPECT_EQ(top_number(lv), 4);
}

TEST_P(Reader, ABookShorterThanAScreenIsWhollyRead) {
    qn_listview* lv = open_reader(open_numbered(5));
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(qn_book_reader_fields_of(lv)->last_page_start, 0);
    const std::vector<std::u16string> lines = draw_screen(lv);
    EXPECT_EQ(number_of(lines[4]), 5);
    EXPECT_TRUE(lines[5].empty());
    EXPECT_EQ(progress_text(lv), "100.00%");
    const int32_t at = qn_book_reader_scroll_y(lv);
    tap(lv, 300);
    EXPECT_EQ(qn_book_reader_scroll_y(lv), at) << "nothing lies beyond the only screen";
}

INSTANTIATE_TEST_SUITE_P(Encodings, Reader, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BookPosMap, KeepsTheNewestHundredAndOnePairsOncePerRow) {
    qn_book_pos_map map{};
    struct insert {
        int32_t row, offset;
        int32_t count_after;  // pairs held afterwards
        int32_t first_row;    // the oldest pair's row
    };
    std::vector<insert> steps;
    for (int32_t r = 0; r < 101; ++r) steps.push_back({r, r * 10, r + 1, 0});
    steps.push_back({5, 999, 101, 0});     // a row already there: kept as it was
    steps.push_back({101, 1010, 101, 1});  // full: the oldest pair goes
    steps.push_back({102, 1020, 101, 2});
    for (const insert& i : steps) {
        qn_book_pos_map_insert(&map, i.row, i.offset);
        ASSERT_EQ(map.count, i.count_after) << "row " << i.row;
        ASSERT_EQ(map.pairs[0].row, i.first_row) << "row " << i.row;
    }
    EXPECT_EQ(qn_book_pos_map_find(&map, 5), 50);
    EXPECT_EQ(qn_book_pos_map_find(&map, 0), -1);
    EXPECT_EQ(qn_book_pos_map_find(&map, 102), 1020);
}

class Reading : public BookBench {};

TEST_F(Reading, DragsStayWithinTheTextAndTheLayoutKeepsRowsBelow2Pow31) {
    qn_listview* lv =
        open_reader(write_book("drag.txt", encode(numbered_lines(40), encoding::utf8)));
    ASSERT_NE(lv, nullptr);
    ASSERT_LE(int64_t(QN_BOOK_ROWS) * lv->row_height, int64_t(INT32_MAX));
    draw_screen(lv);
    const int32_t top = qn_book_reader_fields_of(lv)->top_limit;
    auto drag = [&](int32_t dy) {
        wmt_event e{};
        e.type = WMT_EV_GESTURE_DRAG;
        e.y = dy;
        qn_book_reader_drag(lv->root, lv->view, &e);
        draw_screen(lv);
    };
    a->drag_axis = 0;
    lv->touch_state.axis = 0;
    drag(40);  // pulled down at the first line: nothing above it
    EXPECT_EQ(qn_book_reader_scroll_y(lv), top);
    EXPECT_EQ(a->dragged, 1);
    drag(-70);
    EXPECT_EQ(qn_book_reader_scroll_y(lv), top + 70);
    drag(25);
    EXPECT_EQ(qn_book_reader_scroll_y(lv), top + 45);
    drag(100);
    EXPECT_EQ(qn_book_reader_scroll_y(lv), top);
}

TEST_F(Reading, ABlankLineMarksTheNextLineAndALineIsMarkedOnce) {
    const std::u16string path = write_book(
        "marks.txt",
        encode(u"First line here\r\n\r\n  \r\nSecond  line\r\nThird\r\n", encoding::utf8));
    qn_listview* lv = open_reader(path);
    ASSERT_NE(lv, nullptr);
    draw_screen(lv);
    const int32_t start = qn_book_reader_scroll_y(lv);
    qn_book_reader_set_scroll_y(lv, start + lv->row_height);  // the blank line on top
    draw_screen(lv);
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_book_reader_save_mark(lv, 1), 0);
    EXPECT_NE(qn_book_reader_save_mark(lv, 1), 0) << "the same line twice is refused";
    testing::internal::GetCapturedStdout();
    const std::u16string key = u"bookmark=1" + path;
    EXPECT_EQ(qn_get_table_record_count(key.c_str()), 1);
    qn_media_record mark{};
    qn_select_music_db(&mark, 0, 1, 1, key.c_str());
    EXPECT_EQ(narrow(mark.name), "Secondline");
    EXPECT_EQ(mark.begin_time, 23) << "the offset of the line with text";
    // The rows still show the text they showed: the save moved the document, not the page.
    EXPECT_EQ(narrow(draw_screen(lv)[2]).substr(0, 12), "Second  line");
}

}  // namespace
}  // namespace book_test
