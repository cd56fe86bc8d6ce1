// The text view: its text buffer, "..." shortening and the wrap into lines (at spaces and
// between ideographs, never before a closing mark) checked to the
// character with a fake monospace font, the marquee's steps, rests and pause, the life of the
// shared roll timer, and reference pictures drawn with Noto Sans.
#include <gtest/gtest.h>

#include "quarn/widgets/textview_private.h"
#include "widget_fixture.h"

namespace {

using namespace widget_test;

constexpr int32_t kDots = 12;  // "..." in the fake font

class TextView : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        view = make<qn_textview>("qn_textview", "tv_test", 0, 0, 96, 40);
        view->ellipsis_width = kDots;
        canvas.canvas.font = font.object();
    }
    void TearDown() override { destroy(view); }
    // Draws once and answers the runs drawn.
    std::vector<drawn_run> draw(bool at_rect = false, bool part = false) {
        font.runs.clear();
        if (at_rect) {
            const wmt_rect r = {0, 0, view->base.rect.w, view->base.rect.h};
            view->base.on_draw_at(nullptr, &view->base, &canvas.canvas, &r);
        } else if (part) {
            const wmt_rect r = {0, 0, view->base.rect.w, view->base.rect.h};
            view->base.on_draw_rect(nullptr, &view->base, &canvas.canvas, &r);
        } else {
            view->base.on_draw(nullptr, &view->base, &canvas.canvas);
        }
        return font.runs;
    }

    fake_clock clock;
    fake_font font;
    canvas_buffer canvas{360, 200};
    qn_textview* view;
};

TEST_F(TextView, SetTextKeepsAnEqualBufferButRestartsTheRoll) {
    EXPECT_EQ(view->get_text(view), nullptr);
    EXPECT_EQ(view->set_text(view, u"Song title"), 0);
    const char16_t* buffer = view->get_text(view);
    EXPECT_EQ(std::u16string(buffer), u"Song title");
    view->roll_offset = 9;
    view->base.changed = 0;
    EXPECT_EQ(view->set_text(view, u"Song title"), 0);
    EXPECT_EQ(view->get_text(view), buffer);
    EXPECT_EQ(view->roll_offset, 0);
    EXPECT_EQ(view->base.changed, 1);
    EXPECT_EQ(view->set_text(view, u"Song"), 0);  // shorter: the buffer is reused
    EXPECT_EQ(view->get_text(view), buffer);
    EXPECT_EQ(view->length, 4);
    EXPECT_EQ(view->set_text(view, nullptr), 0);
    EXPECT_EQ(view->get_text(view), nullptr);
    EXPECT_EQ(view->length, 0);
}

TEST_F(TextView, NothingButTheBackgroundWithoutTextFontOrTypeBits) {
    EXPECT_TRUE(draw().empty());
    view->set_text(view, u"AB");
    view->set_type(view, QN_TEXT_LEFT | QN_TEXT_TOP);  // neither static nor rolling
    EXPECT_TRUE(draw().empty());
    view->set_type(view, QN_TEXT_STATIC | QN_TEXT_LEFT);
    canvas.canvas.font = nullptr;
    EXPECT_TRUE(draw().empty());
}

struct fit_case {
    const char16_t* text;
    int32_t view_w;
    uint32_t type;
    bool at_rect;
    const char16_t* drawn;
    int32_t x;
};

TEST_F(TextView, ShorteningTable) {
    const uint32_t left = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;
    const uint32_t right = QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_TOP;
    const uint32_t centre = QN_TEXT_STATIC | QN_TEXT_CENTER | QN_TEXT_TOP;
    const fit_case cases[] = {
        // As wide as the view: the origin draw shortens, the rectangle draw does not.
        {u"ABCDEFGHIJKL", 96, left, false, u"ABCDEFGHIJ...", 0},
        {u"ABCDEFGHIJKL", 96, left, true, u"ABCDEFGHIJKL", 0},
        // Three characters are never shortened, whatever their width.
        {u"ABC", 20, left, false, u"ABC", 0},
        // A long word: the estimate (11) is one too many; one character comes off.
        {u"Supercalifragilistic", 96, left, false, u"Supercalif...", 0},
        // Ideographs without spaces: the estimate (5) fits and a sixth does not.
        {u"你好世界你好世界", 96, left, false, u"你好世界你...", 0},
        // A view narrower than "..." keeps the text.
        {u"ABCDEFGH", 10, left, false, u"ABCDEFGH", 0},
        // The rectangle draw places the shortened text (92 wide) by the alignment.
        {u"Supercalifragilistic", 96, right, true, u"Supercalif...", 4},
        {u"ABCD", 96, centre, false, u"ABCD", 32},
        {u"ABCD", 96, right, false, u"ABCD", 64},
    };
    for (const fit_case& c : cases) {
        view->base.rect.w = c.view_w;
        view->set_type(view, c.type);
        view->set_text(view, c.text);
        const std::vector<drawn_run> runs = draw(c.at_rect);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].text == c.drawn) << "case " << (&c - cases);
        EXPECT_EQ(runs[0].x, c.x) << "case " << (&c - cases);
        EXPECT_EQ(view->drawn_x, c.x);
    }
}

// A view made from a layout gets its size without "..." being measured (its width stays 0): the
// shortening measures the dots in the font it draws with, so the text and its dots fit the view
// (the dots once ran past its edge, where only the first one showed).
TEST_F(TextView, UnmeasuredDotsStillFitTheView) {
    view->ellipsis_width = 0;
    view->set_type(view, QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP);
    for (const bool at_rect : {false, true}) {
        view->set_text(view, u"Supercalifragilistic");
        const std::vector<drawn_run> runs = draw(at_rect);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].text == u"Supercalif...") << at_rect;
    }
    // A wrapped text's last line too.
    view->base.rect.h = 20;
    view->set_multi_line(view, 1);
    view->set_text(view, u"Supercalifragilistic expialidocious");
    const std::vector<drawn_run> runs = draw();
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(runs.back().text == u"Supercalif...");
}

TEST_F(TextView, ShortenAnswersTheCharactersToDraw) {
    char16_t target[QN_TEXTVIEW_LINE_CHARS];
    int32_t width = 0;
    EXPECT_EQ(
        qn_textview_shorten(view, font.object(), 160, u"Supercalifragilistic", target, &width), 13);
    EXPECT_EQ(std::u16string(target), u"Supercalif...");
    EXPECT_EQ(width, 92);
    EXPECT_EQ(qn_textview_shorten(view, font.object(), 24, u"ABC", target, &width), 3);

    // A prefix longer than the target holds is cut to 256 characters and "...".
    std::u16string huge(400, u'.');
    view->base.rect.w = 1500;
    EXPECT_EQ(qn_textview_shorten(view, font.object(), 1600, huge.c_str(), target, &width), 259);
    EXPECT_EQ(target[259], 0);
}

struct wrap_case {
    const char16_t* text;
    int32_t view_h;
    std::vector<std::u16string> lines;
};

TEST_F(TextView, WrapTable) {
    const std::u16string many_a(120, u'A');
    const wrap_case cases[] = {
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 200, {u"ABCDEFGHIJKL", u"MNOPQRSTUVWX", u"YZ"}},
        // Lines break at spaces, which are dropped at the break.
        {u"Hello wonderful world", 200, {u"Hello", u"wonderful", u"world"}},
        {u"Hello   wonderful", 200, {u"Hello", u"wonderful"}},
        // A full stop that alone passes the edge takes its word to the next line.
        {u"AB ABCDEFGHIJ.", 200, {u"AB", u"ABCDEFGHIJ."}},
        // A word wider than the line is cut, but never right before a closing mark.
        {u"ABCDEFGHIJKL!", 200, {u"ABCDEFGHIJK", u"L!"}},
        // Ideographs break anywhere, even beside Latin text, but not before "。" or "，".
        {u"一二三四五六七八九十一二三四五六七八九十",
         200,
         {u"一二三四五六", u"七八九十一二", u"三四五六七八", u"九十"}},
        {u"一二三四五六。七", 200, {u"一二三四五", u"六。七"}},
        {u"一二三四五六, 七", 200, {u"一二三四五", u"六, 七"}},
        {u"Hi 一二三四五六七", 200, {u"Hi 一二三四五", u"六七"}},
        // Wide characters further on do not shorten a line of narrow ones.
        {u"ABCDEFGHIJKL 一二三四五六七八九十", 200,
         {u"ABCDEFGHIJKL", u"一二三四五六", u"七八九十"}},
        // Ten lines' worth: eight are kept, the eighth ends in "...".
        {many_a.c_str(),
         200,
         {u"AAAAAAAAAAAA", u"AAAAAAAAAAAA", u"AAAAAAAAAAAA", u"AAAAAAAAAAAA", u"AAAAAAAAAAAA",
          u"AAAAAAAAAAAA", u"AAAAAAAAAAAA", u"AAAAAAAAAAA..."}},
        // Two pitches of 19 fit a view 50 high.
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 50, {u"ABCDEFGHIJKL", u"MNOPQRSTUVW..."}},
        // Lower than one pitch: nothing.
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, {}},
    };
    view->set_multi_line(view, 1);
    view->set_type(view, QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP);
    for (const wrap_case& c : cases) {
        view->base.rect = {0, 0, 100, c.view_h};
        view->set_text(view, c.text);
        const std::vector<drawn_run> runs = draw(false, true);
        std::vector<std::u16string> lines;
        for (const drawn_run& r : runs) lines.push_back(r.text);
        EXPECT_TRUE(lines == c.lines) << "case " << (&c - cases) << ": " << lines.size();
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].y, int32_t(i) * 19);
    }
}

TEST_F(TextView, WrappedLinesAreAlignedEachAndCentredAsABlock) {
    view->set_multi_line(view, 1);
    view->set_type(view, QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_VCENTER);
    view->base.rect = {0, 0, 100, 100};
    view->set_text(view, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const std::vector<drawn_run> runs = draw(false, true);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].x, 4);   // 96 wide
    EXPECT_EQ(runs[2].x, 84);  // "YZ", 16 wide
    EXPECT_EQ(runs[0].y, (100 - 3 * 19) / 2);

    view->set_text(view, u"Short");  // fits: one line, placed like a static text
    const std::vector<drawn_run> one = draw(false, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, 100 - 40);
    EXPECT_EQ(one[0].y, (100 - 16) / 2);
}

// Offsets after each run of the roll timer at the given times, for a text 160 wide in a view 96
// wide (limit 64).
struct roll_step {
    uint32_t time;
    int32_t offset;
};

class Roll : public TextView {
protected:
    void SetUp() override {
        TextView::SetUp();
        view->set_type(view, QN_TEXT_ROLL | QN_TEXT_LEFT | QN_TEXT_TOP);
        view->set_text(view, u"Supercalifragilistic");
        scene = wmt_scene_create("roll_scene");
    }
    void TearDown() override {
        wmt_scene_destroy(scene);
        TextView::TearDown();
    }
    void run_at(uint32_t t) {
        fake_clock::now = t;
        qn_textview_roll_run(scene);
    }
    wmt_scene* scene = nullptr;
};

TEST_F(Roll, NoStepBeforeTheFirstDraw) {
    run_at(5000);
    EXPECT_EQ(view->roll_offset, 0);  // the text width is unknown until drawn
}

TEST_F(Roll, BounceRestsAtBothEnds) {
    draw();
    EXPECT_EQ(view->text_width, 160);
    const roll_step steps[] = {
        {1100, 0}, {1200, 0}, {1999, 0},  // resting five periods from set_type
        {2000, 3}, {2100, 3}, {2200, 6},  // 3 pixels per 200 ms
        {2400, 9},
    };
    for (const roll_step& s : steps) {
        run_at(s.time);
        EXPECT_EQ(view->roll_offset, s.offset) << s.time;
    }
    EXPECT_EQ(view->base.dirty, 1);  // a step asks for the redraw
    uint32_t t = 2400;
    while (view->roll_offset < 63) run_at(t += 200);
    EXPECT_EQ(view->roll_offset, 63);  // clamped to limit - 1
    const uint32_t end = t;
    run_at(end + 200);
    EXPECT_EQ(view->roll_offset, 63);  // resting at the far end
    run_at(end + 999);
    EXPECT_EQ(view->roll_offset, 63);
    run_at(end + 1000);
    EXPECT_EQ(view->roll_offset, 60);  // and back
}

TEST_F(Roll, NoStepWhileTheSceneAnimates) {
    draw();
    scene->state->scroller->finished = 0;
    run_at(2000);
    EXPECT_EQ(view->roll_offset, 0);
    scene->state->scroller->finished = 1;
    run_at(2000);
    EXPECT_EQ(view->roll_offset, 3);
}

TEST_F(Roll, LoopWrapsPastTheGapAndDrawsTheNextCopy) {
    view->set_roll_mode(view, 1);
    view->set_roll_gap(view, 500);  // larger than the text: becomes the text width
    draw();
    EXPECT_EQ(view->roll_gap, 160);
    view->set_roll_gap(view, 20);  // cycle 180
    uint32_t t = 2000;
    run_at(t);
    int32_t before = 0;
    do {
        before = view->roll_offset;
        run_at(t += 200);
    } while (view->roll_offset > before);
    EXPECT_EQ(before, 180);           // exactly the cycle is kept ...
    EXPECT_EQ(view->roll_offset, 3);  // ... 183 wraps to 3, never back to 0
    run_at(t += 200);
    EXPECT_EQ(view->roll_offset, 6);  // no rest after the wrap

    view->roll_offset = 150;  // beyond 160 - 96 + 20: a second copy follows
    const std::vector<drawn_run> two = draw();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].x, -150);
    EXPECT_EQ(two[1].x, -150 + 160 + 20);
    view->roll_offset = 170;  // past the text: only the next copy
    const std::vector<drawn_run> next = draw();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].x, 160 + 20 - 170);
}

TEST_F(Roll, FittingTextIsDrawnAlignedAndNeverSteps) {
    view->set_type(view, QN_TEXT_ROLL | QN_TEXT_CENTER | QN_TEXT_TOP);
    view->set_text(view, u"ABC");
    const std::vector<drawn_run> runs = draw();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].x, (96 - 24) / 2);
    run_at(9000);
    EXPECT_EQ(view->roll_offset, 0);
}

TEST_F(Roll, StaticBitDrawsInPlaceWhileTheRollBitStillRolls) {
    view->set_type(view, QN_TEXT_ROLL | QN_TEXT_STATIC | QN_TEXT_LEFT);
    draw();
    run_at(2000);
    EXPECT_EQ(view->roll_offset, 3);
    const std::vector<drawn_run> runs = draw();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].text == u"Supercalif...");
    EXPECT_EQ(runs[0].x, 0);
}

TEST(RollTimer, LivesWhileTextViewsNeedIt) {
    register_classes();
    auto* a = make<qn_textview>("qn_textview", "tv_a");
    EXPECT_EQ(qn_timer_exists(QN_TEXTVIEW_ROLL_TIMER), 1);
    auto* b = make<qn_textview>("qn_textview", "tv_b");
    b->set_type(b, QN_TEXT_ROLL);
    destroy(a);  // b still rolls
    EXPECT_EQ(qn_timer_exists(QN_TEXTVIEW_ROLL_TIMER), 1);
    b->set_type(b, QN_TEXT_STATIC);
    destroy(b);
    EXPECT_EQ(qn_timer_exists(QN_TEXTVIEW_ROLL_TIMER), 0);
}

// Reference pictures with Noto Sans.
class TextPictures : public ::testing::Test {
protected:
    void SetUp() override { register_classes(); }
    qn_textview* add(qn_view* parent, const char* name, wmt_rect r, uint32_t type,
                     const char16_t* text, uint32_t plate) {
        auto* v = make<qn_textview>("qn_textview", name, r.x, r.y, r.w, r.h);
        v->set_type(v, type);
        v->set_text(v, text);
        v->set_font_color(v, 0xF0F0EE);
        qn_view_set_bg_color(&v->base, plate);
        // "..." measured in the view's size, as the GUI font does at set_font_size.
        qn_font* f = font.get();
        f->ops.set_size(f, v->font_width, v->font_height);
        f->ops.measure(f, u"...", 3, &v->ellipsis_width, nullptr);
        view_add_view(parent, &v->base);
        views.push_back(v);
        return v;
    }
    void TearDown() override {
        for (qn_textview* v : views) destroy(v);
    }
    data_tree tree;
    real_font font;
    std::vector<qn_textview*> views;
};

TEST_F(TextPictures, Alignments) {
    qn_view* root = make("qn_viewgroup", "layout_main", 0, 0, 360, 108);
    qn_view_set_bg_color(root, 0x101216);
    const uint32_t h[] = {QN_TEXT_LEFT, QN_TEXT_CENTER, QN_TEXT_RIGHT};
    const uint32_t v[] = {QN_TEXT_TOP, QN_TEXT_VCENTER};
    const char16_t* names[2][3] = {{u"Left top", u"Centre top", u"Right top"},
                                   {u"Left middle", u"Centre middle", u"Right middle"}};
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            add(root, "tv", {8 + col * 116, 8 + row * 50, 112, 44},
                QN_TEXT_STATIC | h[col] | v[row], names[row][col], 0x24272D);
        }
    }
    canvas_buffer c(360, 108);
    font.attach(&c.canvas);
    draw_tree(root, &c.canvas);
    EXPECT_TRUE(c.matches("widgets_textview_align"));
    destroy(root);
}

TEST_F(TextPictures, ShortenedAndWrapped) {
    qn_view* root = make("qn_viewgroup", "layout_main", 0, 0, 240, 132);
    qn_view_set_bg_color(root, 0x101216);
    add(root, "tv_title", {12, 10, 216, 24}, QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_VCENTER,
        u"A very long song title that does not fit", 0x24272D);
    qn_textview* body =
        add(root, "tv_body", {12, 42, 216, 80}, QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP,
            u"Lines break at spaces and between ideographs, never inside a "
            u"word or before a full stop. 这是一段中文，可以在任何汉字之间换行。"
            u"What does not fit ends in dots.",
            0x24272D);
    body->set_font_size_plain(body, 15, 15);
    body->set_multi_line(body, 1);
    canvas_buffer c(240, 132);
    font.attach(&c.canvas);
    draw_tree(root, &c.canvas);
    EXPECT_TRUE(c.matches("widgets_textview_fit"));
    EXPECT_EQ(qn_list_get_count(body->lines), 4);  // 4 pitches of 18 fit in 80 rows
    destroy(root);
}

}  // namespace
