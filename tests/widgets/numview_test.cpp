// The number view: measuring (a time text, a trailing character without picture),
// placing by alignment, the shared theme digits, the own set from a prefix, and a reference
// picture of the status-bar figures drawn with the committed theme digits.
#include <gtest/gtest.h>

#include "quarn/fs/fs.h"
#include "widget_fixture.h"

namespace {

using namespace widget_test;

class NumView : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        view = make<qn_numview>("qn_numview", "nv_test", 0, 0, 120, 30);
        view->set_type(view, QN_NUMVIEW_OWN);
        // Digits 20 x 10 (digit d filled with colour d + 1), the colon 8 x 6.
        for (int d = 0; d < 10; ++d) digits.push_back(solid(20, 10, 0xFF000000u | uint32_t(d + 1)));
        colon = solid(8, 6, 0xFF0000AA);
        qn_bitmap* set[16] = {};
        for (int d = 0; d < 10; ++d) set[d] = digits[d].get();
        set[12] = colon.get();
        EXPECT_EQ(view->set_images(view, set, 99), 16);
    }
    void TearDown() override {
        std::fill(std::begin(view->images), std::end(view->images), nullptr);  // ours, not its
        destroy(view);
    }
    int32_t width_of(const char16_t* text) {
        view->set_text(view, text);
        int32_t w = 0, h = 0;
        qn_numview_measure(view, &w, &h);
        return w;
    }
    qn_numview* view;
    std::vector<bitmap_ptr> digits;
    bitmap_ptr colon;
};

TEST_F(NumView, MeasuredWidths) {
    EXPECT_EQ(width_of(u"12:34"), 92);  // 4 x 20 + 8 + 4 gaps
    EXPECT_EQ(width_of(u"12a"), 42);    // the gap after "2" counts though "a" has no picture
    EXPECT_EQ(width_of(u"A1B"), 21);    // letters other than L and R are skipped
    EXPECT_EQ(width_of(u""), 0);
    view->set_digit_spacing(view, 0);
    EXPECT_EQ(width_of(u"12:34"), 88);
}

TEST_F(NumView, TextsOf32CharactersAreRefused) {
    view->set_text(view, u"12:34");
    testing::internal::CaptureStdout();
    view->set_text(view, u"12345678901234567890123456789012");
    view->set_text(view, nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("set_text text too long."), std::string::npos);
    EXPECT_NE(log.find("set_text param error."), std::string::npos);
    EXPECT_EQ(std::u16string(view->text), u"12:34");
    view->set_text(view, u"1234567890123456789012345678901");  // 31 characters fit
    EXPECT_EQ(std::u16string(view->text).size(), 31u);
}

TEST_F(NumView, PicturesSitOnOneTopLineAlignedByTheBits) {
    struct place_case {
        uint32_t align;
        int32_t x;  // of the first picture
        int32_t y;  // top line of every picture
    };
    // "1:" measures 20 + 1 + 8 = 29 wide and 10 high in the 120 x 30 view.
    const place_case cases[] = {
        {QN_TEXT_LEFT | QN_TEXT_BOTTOM, 0, 20},  // the default: on the bottom edge
        {QN_TEXT_RIGHT | QN_TEXT_TOP, 91, 0},
        {QN_TEXT_CENTER | QN_TEXT_VCENTER, 45, 10},
    };
    view->set_text(view, u"1:");
    for (const place_case& p : cases) {
        view->set_align(view, p.align);
        canvas_buffer c(120, 30);
        view->base.on_draw(nullptr, &view->base, &c.canvas);
        EXPECT_EQ(c.at(p.x, p.y), 2u) << p.align;
        EXPECT_EQ(c.at(p.x + 21, p.y), 0xAAu) << p.align;   // the colon, same top line
        EXPECT_EQ(c.at(p.x + 21, p.y + 6), 0u) << p.align;  // ... and 6 rows high
        EXPECT_EQ(c.at(p.x, p.y > 0 ? p.y - 1 : p.y + 10), 0u) << p.align;
    }
}

TEST_F(NumView, OtherSourcesAndEmptyTextsDrawNothing) {
    canvas_buffer c(120, 30);
    view->set_text(view, u"");
    view->base.on_draw(nullptr, &view->base, &c.canvas);
    view->set_text(view, u"88");
    view->set_type(view, 7);
    view->base.on_draw(nullptr, &view->base, &c.canvas);
    EXPECT_TRUE(std::all_of(c.pixels.begin(), c.pixels.end(), [](uint32_t p) { return p == 0; }));
}

// The committed theme digits, read through the data tree of the repository.
class ThemeDigits : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        const char* src = std::getenv("QN_SOURCE_DIR");
        setenv("QN_DATA_ROOT", (std::string(src ? src : ".") + "/data").c_str(), 1);
    }
    void TearDown() override {
        qn_numview_free_digits();
        unsetenv("QN_DATA_ROOT");
    }
};

TEST_F(ThemeDigits, SharedSetLoadsOnceAndMissingPicturesAreLogged) {
    testing::internal::CaptureStdout();
    qn_numview_load_digits();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("load error"), std::string::npos);
    qn_numview* v = make<qn_numview>("qn_numview", "nv");
    v->set_text(v, u"R-L");
    EXPECT_NE(qn_numview_image_of(v, u'R'), nullptr);
    EXPECT_EQ(qn_numview_image_of(v, u'x'), nullptr);
    int32_t w = 0, h = 0;
    qn_numview_measure(v, &w, &h);
    EXPECT_EQ(w, 9 + 1 + 7 + 1 + 9);
    EXPECT_EQ(h, 14);

    const qn_bitmap* shared_r = qn_numview_image_of(v, u'R');
    testing::internal::CaptureStdout();
    v->load_images(v, "z:\\quarn\\theme2\\number\\");  // an own set under a prefix
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(v->source, QN_NUMVIEW_OWN);
    EXPECT_NE(qn_numview_image_of(v, u'R'), nullptr);
    EXPECT_NE(qn_numview_image_of(v, u'R'), shared_r);
    destroy(v);  // releases its own set

    v = make<qn_numview>("qn_numview", "nv");
    testing::internal::CaptureStdout();
    v->load_images(v, "z:\\absent\\");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("0.png load error."), std::string::npos);
    EXPECT_NE(log.find("percent.png load error."), std::string::npos);
    v->set_text(v, u"12");
    qn_numview_measure(v, &w, &h);
    EXPECT_EQ(w, 0);  // characters without pictures are skipped
    destroy(v);
}

TEST_F(ThemeDigits, Reference) {
    qn_numview_load_digits();
    qn_view* bar = make("qn_viewgroup", "layout_main", 0, 0, 200, 24);
    qn_view_set_bg_color(bar, 0x101216);
    struct figure {
        const char* name;
        const char16_t* text;
        uint32_t align;
        wmt_rect rect;
    };
    const figure figures[] = {
        {"nv_clock", u"12:34", QN_TEXT_LEFT | QN_TEXT_VCENTER, {8, 0, 60, 24}},
        {"nv_speaker", u"-15", QN_TEXT_CENTER | QN_TEXT_VCENTER, {70, 0, 60, 24}},
        {"nv_battery", u"96%", QN_TEXT_RIGHT | QN_TEXT_VCENTER, {132, 0, 60, 24}},
    };
    std::vector<qn_numview*> views;
    for (const figure& f : figures) {
        qn_numview* v =
            make<qn_numview>("qn_numview", f.name, f.rect.x, f.rect.y, f.rect.w, f.rect.h);
        v->set_align(v, f.align);
        v->set_text(v, f.text);
        view_add_view(bar, &v->base);
        views.push_back(v);
    }
    canvas_buffer c(200, 24);
    draw_tree(bar, &c.canvas);
    EXPECT_TRUE(c.matches("widgets_numview"));
    for (qn_numview* v : views) destroy(v);
    destroy(bar);
}

}  // namespace
