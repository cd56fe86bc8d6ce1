// The font classes through their sixteen-slot interface: loading up to twelve faces, the
// preference order, attribute changes, logical fonts over a shared FreeType font (also from
// two threads at once), the built-in bitmap font and the class registration.
#include <ft2build.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "font_fixture.h"
#include "quarn/graphics/graphics.h"
#include FT_FREETYPE_H

namespace {

using font_test::make_font;

class FontClasses : public ::testing::Test {
protected:
    // TearDown runs before the members are destroyed, so the fonts go while classes_ and tree_
    // still exist.
    void TearDown() override {
        for (qn_font* f : made_) qn_class_destroy_object(f);
    }
    qn_font* made(const char* class_name) {
        qn_font* f = make_font(class_name);
        EXPECT_NE(f, nullptr);
        made_.push_back(f);
        return f;
    }
    // The second argument of open is null because this class draws by itself; a logical font
    // passes the shared font there.
    qn_font* opened_ft2(const char* path = font_test::kLatin, int32_t size = 16) {
        qn_font* f = made("qn_font_ft2");
        EXPECT_EQ(f->ops.open(f, nullptr, path, size, size), 0);
        return f;
    }
    // Valid only for objects made from the class "qn_font_ft2"; the cast itself checks nothing.
    static qn_font_ft2* ft2(qn_font* f) { return reinterpret_cast<qn_font_ft2*>(f); }

    font_test::data_tree tree_;
    font_test::font_classes classes_;
    std::vector<qn_font*> made_;
};

TEST_F(FontClasses, TwelveFacesAtMostAndMissingFilesAddNothing) {
    qn_font* f = opened_ft2();
    // The failed load leaves loaded at 1, so it uses up neither a slot nor a font id.
    EXPECT_EQ(f->ops.add_font(f, "z:\\fonts\\absent.ttf", 16, 16), -1);
    EXPECT_EQ(ft2(f)->render.loaded, 1);
    // Eleven more faces after the one from open make twelve, and the next is refused. The same
    // file may be loaded repeatedly.
    for (int i = 1; i < 12; ++i) EXPECT_EQ(f->ops.add_font(f, font_test::kThai, 16, 16), 0);
    EXPECT_EQ(f->ops.add_font(f, font_test::kCjk, 16, 16), -1);
    EXPECT_EQ(ft2(f)->render.loaded, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ft2(f)->render.slots[i].font_id, i);

    qn_font* closed = made("qn_font_ft2");
    EXPECT_EQ(closed->ops.add_font(closed, font_test::kLatin, 16, 16), -1);  // before open
}

TEST_F(FontClasses, OpenWithABadFirstFaceStillTakesFurtherFaces) {
    // The file exists and can be read but holds no font data, so it is the parsing that fails, not
    // the lookup.
    tree_.write("res/MIREL/fonts/bad.ttf", std::string(300, 'x'));
    qn_font* f = made("qn_font_ft2");
    EXPECT_EQ(f->ops.open(f, nullptr, "z:\\fonts\\bad.ttf", 16, 16), -1);
    EXPECT_EQ(ft2(f)->render.loaded, 0);
    int32_t w = 0, h = 0;
    // An open font without faces answers -2, unlike the -1 of a font that was not opened. The next
    // add_font makes it usable without a second open.
    EXPECT_EQ(f->ops.measure(f, u"a", 1, &w, &h), -2);
    EXPECT_EQ(f->ops.add_font(f, font_test::kLatin, 16, 16), 0);
    EXPECT_EQ(f->ops.measure(f, u"a", 1, &w, &h), 1);
    EXPECT_GT(w, 4);
    EXPECT_EQ(f->ops.open(f, nullptr, font_test::kLatin, 0, 16), -1);  // no target size
}

TEST_F(FontClasses, PreferredFaceMovesToTheFrontKeepingFontIds) {
    qn_font* f = opened_ft2(font_test::kLatin);
    f->ops.add_font(f, font_test::kCjk, 0, 0);
    f->ops.add_font(f, font_test::kHangul, 0, 0);
    f->ops.add_font(f, font_test::kThai, 0, 0);
    // Lists the slots as "file:font_id"; substr(9) drops the nine characters of "z:\fonts\".
    auto order = [&] {
        std::string s;
        for (int i = 0; i < ft2(f)->render.loaded; ++i)
            s += std::string(ft2(f)->render.slots[i].path).substr(9) + ":" +
                 std::to_string(ft2(f)->render.slots[i].font_id) + " ";
        return s;
    };
    const std::string start = "default.ttf:0 msyh.ttf:1 Korean.ttf:2 Thai.ttf:3 ";
    ASSERT_EQ(order(), start);
    // An unknown name answers 0 just like a successful move, so only the order shows whether
    // anything happened.
    EXPECT_EQ(f->ops.prefer_font(f, "z:\\fonts\\none.ttf"), 0);
    EXPECT_EQ(f->ops.prefer_font(f, "0"), 0);
    EXPECT_EQ(f->ops.prefer_font(f, font_test::kLatin), 0);  // already first
    EXPECT_EQ(order(), start);
    // Korean moves to the front and pushes default and msyh back by one; Thai then moves ahead of
    // Korean. The ids 3, 2, 0, 1 travel with their faces instead of being renumbered.
    EXPECT_EQ(f->ops.prefer_font(f, font_test::kHangul), 0);
    EXPECT_EQ(f->ops.prefer_font(f, font_test::kThai), 0);
    EXPECT_EQ(order(), "Thai.ttf:3 Korean.ttf:2 default.ttf:0 msyh.ttf:1 ");
    EXPECT_EQ(f->ops.prefer_font(f, "z:\\fonts\\none.ttf"), 0);  // after a successful call too
    EXPECT_EQ(order(), "Thai.ttf:3 Korean.ttf:2 default.ttf:0 msyh.ttf:1 ");
}

TEST_F(FontClasses, AttributesAreAppliedOnlyWhenTheyChange) {
    qn_font* f = opened_ft2();
    ft2_render& r = ft2(f)->render;
    EXPECT_EQ(f->ops.set_color(f, 0xFF112233), 0);
    EXPECT_EQ(r.attr.color, int32_t(0xFF112233));
    r.attr.color = 0x55;  // a value only an apply would overwrite
    // The setter returns the previous value. The colour equals the current one, so nothing is
    // applied and the planted 0x55 survives.
    EXPECT_EQ(f->ops.set_color(f, 0xFF112233), int32_t(0xFF112233));
    EXPECT_EQ(r.attr.color, 0x55);
    const struct {
        int32_t (*set)(qn_font*, int32_t);
        int32_t value;
        int32_t qn_font_attr::*field;
    } setters[] = {
        {f->ops.set_rotation, 30, &qn_font_attr::rotation},
        {f->ops.set_style, QN_FONT_BOLD, &qn_font_attr::style},
        {f->ops.set_spacing, 2, &qn_font_attr::spacing},
    };
    // The first call returns the old value 0, and setting 0 again returns the value just set, for
    // example 30 for the rotation.
    for (const auto& s : setters) {
        EXPECT_EQ(s.set(f, s.value), 0);
        EXPECT_EQ(r.attr.*s.field, s.value);
        EXPECT_EQ(s.set(f, 0), s.value);
    }
    EXPECT_EQ(f->ops.set_size(f, 20, 20), 0);
    // FreeType's own metrics are read here, which shows that the size reached the face and not
    // just the stored attributes.
    EXPECT_EQ(r.slots[0].face->size->metrics.y_ppem, 20);
    // A face added later is sized at once and draws.
    EXPECT_EQ(f->ops.add_font(f, font_test::kThai, 0, 0), 0);
    EXPECT_EQ(r.slots[1].face->size->metrics.y_ppem, 20);
}

TEST_F(FontClasses, MeasureAndDrawNeedAnOpenFontAndAText) {
    qn_font* never = made("qn_font_ft2");
    // Starting at 7 makes it visible that measuring an empty text writes zeros.
    int32_t w = 7, h = 7, x = 0, y = 0;
    EXPECT_EQ(never->ops.measure(never, u"ab", 2, &w, &h), -1);
    EXPECT_EQ(never->ops.draw(never, 0, 0, u"ab", 2, &x, &y), -1);

    qn_font* f = opened_ft2();
    EXPECT_EQ(f->ops.measure(f, u"", 0, &w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(f->ops.measure(f, u"Hello", 5, &w, &h), 5);
    EXPECT_EQ(h, 16);
    font_test::target t(80, 20);
    qn_canvas canvas{};
    canvas.pixels = t.pixels.data();
    // The stride counts pixels, not bytes, so it equals the width when rows follow each other
    // without a gap.
    canvas.width = canvas.stride = t.width;
    canvas.height = t.height;
    f->ops.set_canvas(f, &canvas);
    f->ops.set_color(f, 0xFFFFFFFF);
    EXPECT_EQ(f->ops.draw(f, 0, 0, u"Hello", 5, &x, &y), 5);
    // The pen ends where measure said it would: both calls have to add up the same advances, or
    // laid-out text would drift.
    EXPECT_EQ(x, w);
    EXPECT_EQ(y, 0);
    EXPECT_GT(t.count_not(0xFF000000u), 20);
    f->ops.close(f);
    // A closed font answers -1 again, like one that was not opened.
    EXPECT_EQ(f->ops.measure(f, u"ab", 2, &w, &h), -1);
}

TEST_F(FontClasses, CharacterSetChoosesMapsOrKeepsTheEarlierChoice) {
    qn_font* f = opened_ft2(font_test::kLatin);
    f->ops.add_font(f, font_test::kThai, 0, 0);
    ft2_render& r = ft2(f)->render;
    const int32_t before[2] = {r.slots[0].charmap, r.slots[1].charmap};
    // Without a chosen map at the start, the checks below could not tell a kept choice from none
    // at all.
    ASSERT_GE(before[0], 0);
    EXPECT_EQ(f->ops.set_charset(f, 4), -1);  // no Japanese map in either face
    EXPECT_EQ(r.slots[0].charmap, before[0]);
    EXPECT_EQ(r.slots[1].charmap, before[1]);
    // The failed request is still remembered as the current number. Asking for it again counts as
    // no change and answers 0, although no face has such a map.
    EXPECT_EQ(f->ops.set_charset(f, 4), 0);  // unchanged number
    EXPECT_EQ(f->ops.set_charset(f, 1), 0);
    EXPECT_EQ(f->ops.set_charset(f, 40), -1);
    const struct {
        int32_t platform, encoding;
        // A mask of 0 marks a pair that belongs to no character set here, which includes the full
        // Unicode tables 0/4 and 3/10. The encoding matters as well as the platform: 1/21 has a
        // bit, 1/33 has none.
        uint32_t mask;
    } masks[] = {{0, 3, 0x2}, {0, 4, 0},    {1, 0, 0x1}, {1, 21, 0x10000}, {1, 33, 0}, {2, 1, 0x2},
                 {3, 1, 0x2}, {3, 2, 0x10}, {3, 10, 0},  {7, 3, 0x1},      {4, 0, 0}};
    for (const auto& m : masks)
        EXPECT_EQ(qn_font_charmap_mask(m.platform, m.encoding), m.mask)
            << m.platform << "/" << m.encoding;
}

TEST_F(FontClasses, LogicalFontPushesItsOwnAttributes) {
    qn_font* shared = opened_ft2();
    qn_font* log = made("qn_font_log");
    int32_t w = 0, h = 0;
    EXPECT_EQ(log->ops.measure(log, u"a", 1, &w, &h), -1);  // nothing to draw through
    EXPECT_EQ(log->ops.open(log, shared, "kai", 24, 24), 0);
    EXPECT_EQ(log->ops.set_color(log, 0xFF00FF00), 0);
    EXPECT_EQ(log->ops.set_color(log, 0xFFFF0000), int32_t(0xFF00FF00));
    // The shared font is turned white after the logical font got its red, so red pixels below
    // prove that the draw pushed its own colour first.
    shared->ops.set_color(shared, 0xFFFFFFFF);
    font_test::target t(100, 40);
    qn_canvas canvas{};
    canvas.pixels = t.pixels.data();
    canvas.width = canvas.stride = t.width;
    canvas.height = t.height;
    log->ops.set_canvas(log, &canvas);
    log->ops.set_clip(log, 0, 0, 20, 40);
    int32_t x = 0, y = 0;
    // The pen passes the clip's right edge after the first "W", and drawing stops there.
    EXPECT_EQ(log->ops.draw(log, 0, 0, u"WWWW", 4, &x, &y), 1);
    // The pushed attributes and clip stay in the shared font after the draw; they are not put
    // back.
    EXPECT_EQ(ft2(shared)->attr.color, int32_t(0xFFFF0000));
    EXPECT_EQ(ft2(shared)->attr.height, 24);
    EXPECT_EQ(ft2(shared)->render.clip_right, 20);
    for (int32_t yy = 0; yy < t.height; ++yy)
        for (int32_t xx = 0; xx < t.width; ++xx) {
            const uint32_t p = t.at(xx, yy);
            // The mask keeps green and blue, so a trace of the shared white or of the earlier
            // green would fail.
            ASSERT_EQ(p & 0x0000FFFFu, 0u);  // red only
            if (xx >= 20) {
                ASSERT_EQ(p, 0xFF000000u);
            }
        }
    EXPECT_EQ(log->ops.measure(log, u"WWWW", 4, &w, &h), 4);
    // Measuring ignores the clip: it counts four advances, while x holds the single one that was
    // drawn.
    EXPECT_EQ(w, 4 * x);
    EXPECT_EQ(h, 24);
}

// Two logical fonts of different colours draw through one FreeType font from two threads: each
// canvas must show only its own colour.
TEST_F(FontClasses, SharedFontLockKeepsConcurrentLogicalFontsApart) {
    qn_font* shared = opened_ft2();
    struct side {
        qn_font* log;
        font_test::target t{120, 24};
        qn_canvas canvas{};
        uint32_t color;
    };
    side sides[2];
    const uint32_t colors[2] = {0xFFFF0000u, 0xFF0000FFu};
    for (int i = 0; i < 2; ++i) {
        side& s = sides[i];
        s.color = colors[i];
        s.log = made("qn_font_log");
        // The sizes 14 and 18 differ as well as the colours, so the two fonts need different
        // attributes at every change of turn.
        s.log->ops.open(s.log, shared, "kai", 14 + 4 * i, 14 + 4 * i);
        s.log->ops.set_color(s.log, s.color);
        s.canvas.pixels = s.t.pixels.data();
        s.canvas.width = s.canvas.stride = s.t.width;
        s.canvas.height = s.t.height;
        s.log->ops.set_canvas(s.log, &s.canvas);
    }
    // Each thread has its own logical font, canvas and pixels; the FreeType font behind them is
    // what they share. The text is 8 units: "Quartz", a space and one ideograph.
    auto worker = [](side* s) {
        for (int n = 0; n < 200; ++n) {
            int32_t x = 0, y = 0;
            s->log->ops.draw(s->log, 0, 0, u"Quartz \u4E2D", 8, &x, &y);
        }
    };
    std::thread a(worker, &sides[0]), b(worker, &sides[1]);
    // Both threads must be finished before the pixels are read.
    a.join();
    b.join();
    for (side& s : sides) {
        EXPECT_GT(s.t.count_not(0xFF000000u), 50);
        // Inverting the side's colour leaves the channels it must not touch: 0x0000FFFF for red
        // and 0x00FFFF00 for blue. A pixel in the other side's colour gives a nonzero result.
        for (uint32_t p : s.t.pixels) ASSERT_EQ(p & ~s.color & 0x00FFFFFFu, 0u);
    }
}

TEST_F(FontClasses, RGB565CanvasIsDrawnInSixteenBitPixels) {
    qn_font* f = opened_ft2();
    f->ops.set_color(f, 0xFFFFFFFF);
    std::vector<uint16_t> pixels(40 * 20, 0);
    qn_canvas canvas{};
    // The canvas field is a 32-bit pointer whatever the format is; the format field tells how the
    // memory is read, and the stride of 40 counts 16-bit pixels.
    canvas.pixels = reinterpret_cast<uint32_t*>(pixels.data());
    canvas.format = QN_FORMAT_RGB565;
    canvas.width = canvas.stride = 40;
    canvas.height = 20;
    f->ops.set_canvas(f, &canvas);
    int32_t x = 0, y = 0;
    // The pen starts at 30 of 40 columns, and the first "M" carries it past the edge.
    EXPECT_EQ(f->ops.draw(f, 30, 0, u"MMMM", 4, &x, &y), 1);  // stops past the right edge
    int lit = 0, full = 0;
    // lit counts touched pixels, and full counts those at whole coverage, where white must come
    // out as exactly 0xFFFF.
    for (uint16_t p : pixels) {
        lit += p != 0;
        full += p == 0xFFFF;
    }
    EXPECT_GT(lit, 20);
    EXPECT_GT(full, 0);
}

TEST_F(FontClasses, BuiltInFontDrawsCodePage437Glyphs) {
    qn_font* f = made("qn_font_def");
    // The requested 30 by 40 has no effect: glyphs stay 8 by 16, so three characters measure 24 by
    // 16.
    EXPECT_EQ(f->ops.open(f, nullptr, "any", 30, 40), 0);
    EXPECT_EQ(f->ops.set_size(f, 30, 40), 0);
    EXPECT_EQ(f->ops.set_rotation(f, 90), 0);
    // The answer is 0 and not the 90 just set, unlike the FreeType class, whose setters return the
    // previous value.
    EXPECT_EQ(f->ops.set_rotation(f, 0), 0);
    int32_t w = 0, h = 0;
    EXPECT_EQ(f->ops.measure(f, u"abc", 3, &w, &h), 3);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    font_test::target t(20, 20, 0);
    qn_canvas canvas{};
    canvas.pixels = t.pixels.data();
    canvas.width = canvas.stride = t.width;
    canvas.height = t.height;
    f->ops.set_canvas(f, &canvas);
    f->ops.set_color(f, 0xFFFFFFFF);
    f->ops.set_spacing(f, 1);
    // The answer is the count passed in, and null pointers are accepted for the pen. With a
    // spacing of 1 the glyphs start at columns 1 and 1 + 8 + 1 = 10.
    EXPECT_EQ(f->ops.draw(f, 1, 2, u"A\u2603\u00DB", 99, nullptr, nullptr), 99);
    // "A" row by row against its table glyph, glyph 0 (blank) for a code above 255.
    for (int32_t row = 0; row < 16; ++row)
        for (int32_t col = 0; col < 8; ++col) {
            // A glyph is 16 bytes, one per row, with the leftmost pixel in the top bit. "A" starts
            // at byte 65 * 16 = 1040, and its row 2, 0x10, sets column 3.
            const bool set = qn_font_def_glyphs['A' * 16 + row] & (0x80 >> col);
            EXPECT_EQ(t.at(1 + col, 2 + row), set ? 0xFFFFFFFFu : 0u);
            EXPECT_EQ(t.at(10 + col, 2 + row), 0u);
        }
    EXPECT_EQ(qn_font_def_glyphs[0x41 * 16 + 2], 0x10);  // the VGA "A" apex
    // A clip cuts at its right and bottom edges.
    t.clear(0);
    // The clip leaves 4 columns and 6 rows, at most 24 pixels of the glyph at index 0xDB.
    f->ops.set_clip(f, 0, 0, 4, 6);
    f->ops.draw(f, 0, 0, u"\u00DB", 1, nullptr, nullptr);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            if (x >= 4 || y >= 6) {
                ASSERT_EQ(t.at(x, y), 0u);
            }
    EXPECT_GT(t.count_not(0), 4);
}

TEST_F(FontClasses, LiveObjectsKeepTheirClassRegistered) {
    qn_font* f = made("qn_font_ft2");
    std::string log;
    int32_t result = 0;
    // One live object makes the class refuse with -5 and log the number of objects, so its
    // functions cannot disappear under a font in use.
    log = font_test::logged([&] { result = qn_font_ft2_unregister(); });
    EXPECT_EQ(result, -5);
    EXPECT_NE(log.find("qn_font_ft2: Can't unload 1.\n"), std::string::npos) << log;
    qn_class_destroy_object(f);
    // The font was destroyed by hand, so it is taken off the list before TearDown would destroy it
    // a second time.
    made_.clear();
    EXPECT_EQ(qn_font_ft2_unregister(), 0);
    EXPECT_EQ(make_font("qn_font_ft2"), nullptr);
    // Registering again restores the state the test started from, as the fixture still holds
    // classes_.
    EXPECT_EQ(qn_font_ft2_register(), 0);
}

}  // namespace
