// The FreeType renderer: the settings (rotation matrix, size limits, clip), the baseline, the
// face fallback (to the player's other faces, then the installed fonts), damaged font files, and
// runs whose warm and cold, measured and drawn forms must all agree.
#include <ft2build.h>
#include <gtest/gtest.h>

#include <string>

#include "font_fixture.h"
#include "quarn/graphics/graphics.h"
#include FT_FREETYPE_H

namespace {

using font_test::draw;
using font_test::measure;
using font_test::renderer;
using font_test::run_result;
using font_test::target;

class FtRender : public ::testing::Test {
protected:
    // Built before each test body and destroyed after the body's own renderers, so the device
    // paths resolve for as long as any of them lives.
    font_test::data_tree tree_;
};

TEST_F(FtRender, RotationMatrixFromTheSineTable) {
    target t(32, 32);
    renderer r(&t, {font_test::kLatin});
    // Matrix entries are 16.16 fixed point in the order cos, -sin, sin, cos, with 65536 as 1.0.
    // For 30 degrees the cosine 0.8660 gives 56756 and the sine 0.5 gives 32768. The angle is
    // stored wrapped into 0 to 359, so 390 becomes 30 and -30 becomes 330.
    const struct {
        int32_t degrees;
        int32_t stored;
        int32_t xx, xy, yx, yy;
    } cases[] = {
        {0, 0, 65536, 0, 0, 65536},
        {-90, 270, 0, 65536, -65536, 0},
        {90, 90, 0, -65536, 65536, 0},
        {180, 180, -65536, 0, 0, -65536},
        {30, 30, 56756, -32768, 32768, 56756},
        {390, 30, 56756, -32768, 32768, 56756},
        {-30, 330, 56756, 32768, -32768, 56756},
        {135, 135, -46341, -46341, 46341, -46341},
        {225, 225, -46341, 46341, -46341, -46341},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        // One renderer goes through all the cases, so a matrix that built on the previous rotation
        // instead of starting afresh would fail from the second turn on.
        r.attr().rotation = c.degrees;
        r.apply();
        const ft2_render* g = r.get();
        EXPECT_EQ(g->attr.rotation, c.stored);
        EXPECT_EQ(g->matrix[0], c.xx);
        EXPECT_EQ(g->matrix[1], c.xy);
        EXPECT_EQ(g->matrix[2], c.yx);
        EXPECT_EQ(g->matrix[3], c.yy);
    }
}

TEST_F(FtRender, OversizedGlyphsAreRefusedAndKeepTheFaceSize) {
    target t(32, 32);
    renderer r(&t, {font_test::kLatin}, 20);
    ft2_render* g = r.get();
    FT_Face face = g->slots[0].face;
    const FT_UShort ppem = face->size->metrics.x_ppem;
    ASSERT_EQ(ppem, 20);
    // The area decides, not the single side: 256 x 300 is exactly 76800 and passes, while 300 x
    // 300 is 90000 and is refused. Both size modes refuse it, and a negative width is refused with
    // the same code.
    const struct {
        int32_t mode, w, h, result;
    } cases[] = {
        {-1, 300, 300, -3},  // 90000 square pixels
        {-1, 256, 300, 0},   // 76800 exactly
        {-2, 300, 300, -3}, {-2, -16, 16, -3},
        {3, 16, 16, -3},  // no fixed strike 3 in an outline font
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        // The case works on a copy, so r.attr() keeps 20 x 20 and the apply() at the end of the
        // loop can undo the one size that is accepted.
        qn_font_attr a = r.attr();
        a.size_mode = c.mode;
        a.width = c.w;
        a.height = c.h;
        EXPECT_EQ(ft2_render_apply(g, &a, &g->slots[0]), c.result);
        if (c.result != 0) {
            // A refused size must leave both sides untouched, FreeType's own size and the
            // renderer's stored attributes; otherwise later glyphs would be loaded at one size and
            // laid out at another.
            EXPECT_EQ(face->size->metrics.x_ppem, ppem);
            EXPECT_EQ(g->attr.width, 20);
        }
        r.apply();  // back to 20 x 20
    }
    // A zeroed slot has no face and gives -2. The null renderer in the next call gives -1 although
    // the slot is empty there too, so that check comes first.
    ft2_face_slot empty{};
    EXPECT_EQ(ft2_render_apply(g, &r.attr(), &empty), -2);
    EXPECT_EQ(ft2_render_apply(nullptr, &r.attr(), &empty), -1);
}

TEST_F(FtRender, ClipIsCutToTheTarget) {
    target t(100, 50);
    renderer r(&t, {font_test::kLatin});
    ft2_render* g = r.get();
    // The arguments run left, right, top, bottom. Edges outside the 100 x 50 target are cut to it,
    // so -5 to 200 becomes 0 to 100. A negative right or bottom gives -1; a range that is
    // reversed, or that lies wholly outside like rows 60 to 70, gives -2.
    const struct {
        int32_t l, r, t, b, result;
        int32_t cl, cr, ct, cb;
    } cases[] = {
        {10, 20, 5, 15, 0, 10, 20, 5, 15},  {-5, 200, -5, 80, 0, 0, 100, 0, 50},
        {10, -1, 0, 10, -1, 0, 100, 0, 50}, {10, 10, 0, -1, -1, 0, 100, 0, 50},
        {30, 20, 0, 10, -2, 0, 100, 0, 50}, {0, 10, 60, 70, -2, 0, 100, 0, 50},
    };
    for (const auto& c : cases) {
        // Each case starts from the full clip, so a refused call shows as 0, 100, 0, 50 left
        // unchanged.
        ft2_render_set_clip(g, 0, 100, 0, 50);
        EXPECT_EQ(ft2_render_set_clip(g, c.l, c.r, c.t, c.b), c.result);
        EXPECT_EQ(g->clip_left, c.cl);
        EXPECT_EQ(g->clip_right, c.cr);
        EXPECT_EQ(g->clip_top, c.ct);
        EXPECT_EQ(g->clip_bottom, c.cb);
    }
}

TEST_F(FtRender, BaselineLies851SixtyFourthsBelowY) {
    target t(40, 40);
    renderer r(&t, {font_test::kLatin});
    ASSERT_EQ(draw(r.get(), u"H", 4, 10).count, 1);
    // The flat foot of "H" sits 13 + 19/64 rows below y: row 23 takes about 19/64 coverage.
    int32_t lowest = -1;
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x)
            if (t.at(x, y) != 0xFF000000u) lowest = std::max(lowest, y);
    EXPECT_EQ(lowest, 23);
    int32_t strongest = 0;
    // White text on black makes the low colour byte read as the coverage. The expected value is
    // 255 * 19 / 64 = 75, and the tolerance accepts 63 to 87.
    for (int32_t x = 0; x < t.width; ++x)
        strongest = std::max<int32_t>(strongest, t.at(x, 23) & 0xFF);
    EXPECT_NEAR(strongest, 255 * 19 / 64, 12);
}

TEST_F(FtRender, MissingCharacterFallsBackToTheNextFaceAndFinallyToTheLastFacesShape) {
    target t(64, 32), expect(64, 32);
    {
        renderer r(&t, {font_test::kLatin, font_test::kThai, font_test::kCjk});
        EXPECT_EQ(draw(r.get(), u"\u0E20\u4E2D").count, 2);   // Thai, then Han
        EXPECT_EQ(draw(r.get(), u"\u0378", 40, 0).count, 1);  // no font at all has it
    }
    {
        // The expected picture is put together from renderers that hold one face each, so no
        // fallback among loaded faces is involved. The Han character starts at the pen the Thai
        // one left, which also checks that the advance comes from the face that supplied the
        // glyph.
        renderer thai(&expect, {font_test::kThai});
        const run_result end = draw(thai.get(), u"\u0E20");
        renderer cjk(&expect, {font_test::kCjk});
        draw(cjk.get(), u"\u4E2D", end.x);
        draw(cjk.get(), u"\u0378", 40, 0);  // the last face's missing-glyph shape
    }
    // Guards against two blank targets passing as equal.
    EXPECT_GT(t.count_not(0xFF000000u), 100);
    EXPECT_EQ(t.pixels, expect.pixels);
}

// Characters none of the loaded faces has come from the player's other faces ("z:\fonts\") or
// the installed fonts (Noto first) before the box: each draws its own shape, not the box, and
// measuring agrees with drawing.
TEST_F(FtRender, CharactersNoLoadedFaceHasComeFromOtherFaces) {
    target box(48, 32), t(48, 32);
    renderer r(&t, {font_test::kLatin});
    {
        renderer plain(&box, {font_test::kLatin});
        draw(plain.get(), u"\u0378");  // unassigned: no font has it
    }
    // The box must leave visible pixels, or the "not the box" comparisons below would prove
    // nothing.
    ASSERT_GT(box.count_not(0xFF000000u), 20);
    for (const char16_t* c : {u"\u058E", u"\u4E2D", u"\u1234"}) {
        t.clear();
        const run_result drawn = draw(r.get(), c);
        EXPECT_EQ(drawn.count, 1);
        // This second look at the character finds its face already among the fallbacks, and must
        // end at the same pen as the first.
        EXPECT_EQ(measure(r.get(), c), drawn);
        EXPECT_GT(t.count_not(0xFF000000u), 20) << int(c[0]);
        EXPECT_NE(t.pixels, box.pixels) << int(c[0]);
    }
    // The player's three other faces, then two installed ones (Armenian, Ethiopic).
    ASSERT_EQ(r.get()->fallback_count, 5);
    char path[FT2_PATH_BYTES];
    int32_t index = -1;
    ASSERT_TRUE(ft2_fallback_file(U'\u058E', path, sizeof path, &index));
    EXPECT_STREQ(path, "/usr/share/fonts/truetype/noto/NotoSansArmenian-Regular.ttf");
    EXPECT_STREQ(r.get()->fallbacks[3].slot.path, path);

    // A character the fallbacks lack is looked for once; the box stays the last face's.
    t.clear();
    draw(r.get(), u"\u0378");
    EXPECT_EQ(t.pixels, box.pixels);
    EXPECT_FALSE(ft2_fallback_file(U'\u0378', path, sizeof path, &index));
    // The failed search adds no entry, so the count is still 5.
    EXPECT_EQ(r.get()->fallback_count, 5);
}

TEST_F(FtRender, DamagedFontFilesFailCleanly) {
    const std::string good = tree_.read_source(font_test::kFontFiles[0].source);
    tree_.write("res/MIREL/fonts/empty.ttf", "");
    tree_.write("res/MIREL/fonts/noise.ttf", std::string(4096, '\x5A'));
    tree_.write("res/MIREL/fonts/head.ttf", good.substr(0, 2000));
    target t(32, 32);
    // No faces are wanted here; the renderer only supplies an initialised FreeType library.
    renderer r(&t, {});
    for (const char* path : {"z:\\fonts\\empty.ttf", "z:\\fonts\\noise.ttf", "z:\\fonts\\head.ttf",
                             "z:\\fonts\\absent.ttf"}) {
        SCOPED_TRACE(path);
        ft2_face_slot slot{};
        EXPECT_NE(ft2_render_open_face(&r.get()->library, &slot, path, 0), 0);
        // After a failed open the slot must hold no face, so that it still counts as empty and
        // there is nothing to release.
        EXPECT_EQ(slot.face, nullptr);
    }
    // A library handle that is itself null gives -2, while a null pointer passed for the library
    // or the path gives -1.
    FT_Library none = nullptr;
    ft2_face_slot slot{};
    EXPECT_EQ(ft2_render_open_face(&none, &slot, font_test::kLatin, 0), -2);
    EXPECT_EQ(ft2_render_open_face(nullptr, &slot, font_test::kLatin, 0), -1);
    EXPECT_EQ(ft2_render_open_face(&r.get()->library, &slot, nullptr, 0), -1);
}

// Files whose header is sound but whose tables are cut off or point astray may open: their
// glyphs then fail to load and are skipped, and nothing reads or writes out of bounds.
TEST_F(FtRender, DamagedTablesAreSkippedGlyphByGlyph) {
    const std::string good = tree_.read_source(font_test::kFontFiles[0].source);
    std::string bent = good;
    // The table directory starts at byte 12 with 16 bytes per entry, and an entry's big-endian
    // offset sits 8 bytes in. The loop sets the top byte of the first twenty, at 20, 36 and so on
    // to 324, which moves each offset to about 2 GB, far past the end of the file.
    for (size_t i = 12 + 8; i < 12 + 16 * 20; i += 16) bent[i] = '\x7F';  // table offsets
    std::string scrambled = good;
    // The first third stays intact, so the header can still be read; beyond it every seventh byte
    // is changed, since XOR with a nonzero value never leaves a byte as it was.
    for (size_t i = good.size() / 3; i < good.size(); i += 7) scrambled[i] ^= '\x55';
    tree_.write("res/MIREL/fonts/half.ttf", good.substr(0, good.size() / 2));
    tree_.write("res/MIREL/fonts/bent.ttf", bent);
    tree_.write("res/MIREL/fonts/scrambled.ttf", scrambled);
    int opened = 0;
    for (const char* path :
         {"z:\\fonts\\half.ttf", "z:\\fonts\\bent.ttf", "z:\\fonts\\scrambled.ttf"}) {
        SCOPED_TRACE(path);
        target t(400, 40);
        renderer r(&t, {});
        // The slot is filled by hand because the renderer helper reports a failure for a face that
        // does not open, and here a refusal is allowed. Setting `loaded` to 1 below is what makes
        // apply() and the runs see the face.
        ft2_face_slot& slot = r.get()->slots[0];
        if (ft2_render_open_face(&r.get()->library, &slot, path, 0) != 0) continue;
        ++opened;
        qn_font_choose_charmap(&slot, 1);
        r.get()->loaded = 1;
        r.apply();
        const std::u16string text = u"The quick brown fox \u0416\u044F 0123456789";
        // No fixed count is expected, as the number of glyphs that survive depends on the damage;
        // measuring and drawing only have to skip the same ones.
        const run_result m = measure(r.get(), text);
        EXPECT_EQ(draw(r.get(), text), m);
    }
    // Keeps the test from passing emptily with every file refused at the door.
    EXPECT_GE(opened, 2);
}

// Mixed text in every script, measured and drawn, cold and warm, plain and in each style.
TEST_F(FtRender, MeasureEqualsDrawWarmOrCold) {
    const std::u16string text =
        u"Aa \u0416\u044F \u4E2D\u6587 \uD55C\uAE00 \u0E20\u0E32\u0E29\u0E32 x";
    const int32_t styles[] = {0,
                              QN_FONT_BOLD,
                              QN_FONT_ITALIC,
                              QN_FONT_BOLD | QN_FONT_ITALIC,
                              QN_FONT_MONO,
                              QN_FONT_UNDERLINE};
    for (int32_t size : {16, 24, 40}) {
        for (int32_t style : styles) {
            for (int32_t spacing : {0, 3}) {
                SCOPED_TRACE(testing::Message() << size << " " << style << " " << spacing);
                // Drawing stops at the clip and plain measuring does not, so the target must be
                // wide enough for the whole run at size 40 with spacing 3, or the two counts would
                // differ.
                target t(900, 60);
                // A new renderer for each combination starts with an empty cache, which makes the
                // first measurement a cold one.
                renderer r(
                    &t, {font_test::kLatin, font_test::kCjk, font_test::kHangul, font_test::kThai},
                    size);
                r.attr().style = style;
                r.attr().spacing = spacing;
                r.apply();
                const run_result cold_measure = measure(r.get(), text, 5, 7);
                EXPECT_EQ(t.count_not(0xFF000000u), 0);
                // Measuring may have filled the cache, so it is emptied to make the draw cold as
                // well.
                r.flush_cache();
                const run_result cold_draw = draw(r.get(), text, 5, 7);
                const std::vector<uint32_t> cold_pixels = t.pixels;
                // Without this the second run would blend its soft edges over the first and the
                // pictures would differ.
                t.clear();
                const run_result warm_draw = draw(r.get(), text, 5, 7);
                const run_result warm_measure = measure(r.get(), text, 5, 7);
                EXPECT_EQ(cold_measure.count, int32_t(text.size()));
                EXPECT_EQ(cold_measure, cold_draw);
                EXPECT_EQ(cold_measure, warm_draw);
                EXPECT_EQ(cold_measure, warm_measure);
                EXPECT_EQ(cold_measure.y, 7);
                // A loose lower bound that shows the pen really moved: for these 18 characters at
                // size 16 it must end beyond 5 + 18 * 16 / 4 = 77.
                EXPECT_GT(cold_measure.x, 5 + int32_t(text.size()) * size / 4);
                EXPECT_EQ(t.pixels, cold_pixels);
            }
        }
    }
}

TEST_F(FtRender, StyledAndRotatedGlyphsNeverReuseAPlainCachedOne) {
    target t(80, 80), fresh(80, 80);
    // This renderer keeps one cache through all nine combinations, so a glyph stored for any
    // earlier style or rotation could be picked up wrongly. The cold renderer, made anew each
    // time, has nothing stored and shows the right picture.
    renderer warm(&t, {font_test::kLatin}, 20);
    draw(warm.get(), u"AAA", 10, 30);  // plain glyphs enter the cache
    for (int32_t style : {QN_FONT_BOLD, QN_FONT_ITALIC, QN_FONT_MONO}) {
        for (int32_t rotation : {0, 90, 180}) {
            SCOPED_TRACE(testing::Message() << style << " " << rotation);
            warm.attr().style = style;
            warm.attr().rotation = rotation;
            warm.apply();
            t.clear();
            fresh.clear();
            renderer cold(&fresh, {font_test::kLatin}, 20);
            // The attributes are copied whole, which leaves the history of the cache as the only
            // difference between the two.
            cold.attr() = warm.attr();
            cold.apply();
            const run_result a = draw(warm.get(), u"AAA", 30, 30);
            const run_result b = draw(cold.get(), u"AAA", 30, 30);
            EXPECT_EQ(a, b);
            EXPECT_EQ(t.pixels, fresh.pixels);
        }
    }
}

TEST_F(FtRender, RotatedRunsMoveBackwardsWhenWarm) {
    target t(120, 120);
    renderer r(&t, {font_test::kLatin}, 16);
    const struct {
        int32_t rotation;
        bool x_back, y_up;
    } cases[] = {{180, true, false}, {90, false, true}, {270, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        r.attr().rotation = c.rotation;
        r.apply();
        const run_result cold = draw(r.get(), u"abcd", 60, 60);
        const run_result warm = draw(r.get(), u"abcd", 60, 60);
        EXPECT_EQ(cold, warm);
        EXPECT_EQ(warm, measure(r.get(), u"abcd", 60, 60));
        // The run starts at 60, so an end below 40 means it moved back by more than 20 pixels. At
        // 180 degrees only x goes back, at 90 y goes up, and at 270 y goes down, so neither flag
        // is set.
        EXPECT_EQ(warm.x < 40, c.x_back);
        EXPECT_EQ(warm.y < 40, c.y_up);
        // Only the half turn keeps the baseline level and so leaves y exactly where it began.
        EXPECT_EQ(warm.y == 60, c.rotation == 180);
    }
}

TEST_F(FtRender, WholeGlyphClipStopsBeforeTheGlyphThatWouldCross) {
    target t(200, 30);
    renderer r(&t, {font_test::kLatin}, 16);
    const run_result full = measure(r.get(), u"MMMMMMMM");
    const int32_t per = full.x / 8;
    // The edge lies three and a half advances in: were `per` 15, it would be 45 + 7 = 52. Three
    // glyphs then fit whole and the fourth would cross.
    ft2_render_set_clip(r.get(), 0, per * 3 + per / 2, 0, 30);
    r.attr().style = QN_FONT_WHOLE_GLYPHS;
    r.apply();
    for (int pass = 0; pass < 2; ++pass) {  // cold, then warm
        SCOPED_TRACE(pass);
        t.clear();
        const run_result m = measure(r.get(), u"MMMMMMMM");
        const run_result d = draw(r.get(), u"MMMMMMMM");
        // With this style measuring stops at the clip too, unlike plain measuring, which is why
        // both give 3.
        EXPECT_EQ(m.count, 3);
        EXPECT_EQ(d, m);
        for (int32_t y = 0; y < t.height; ++y)
            for (int32_t x = per * 3; x < t.width; ++x) ASSERT_EQ(t.at(x, y), 0xFF000000u);
    }
    // Without the flag the fourth glyph is drawn cut at the clip.
    r.attr().style = 0;
    r.apply();
    t.clear();
    // The fourth glyph starts inside the clip and is counted although it is cut; the fifth would
    // start at four advances, beyond the edge, and ends the run.
    EXPECT_EQ(draw(r.get(), u"MMMMMMMM").count, 4);
}

TEST_F(FtRender, RunStartingBeyondTheClipDrawsNothing) {
    target t(100, 30);
    renderer r(&t, {font_test::kLatin}, 16);
    ft2_render_set_clip(r.get(), 0, 50, 0, 30);
    // The pen at 60 is already past the right edge at 50, so the run ends before its first glyph
    // with a count of 0, which is not an error.
    EXPECT_EQ(draw(r.get(), u"abc", 60, 0).count, 0);
    EXPECT_EQ(t.count_not(0xFF000000u), 0);
    EXPECT_EQ(measure(r.get(), u"abc", 60, 0).count, 3);  // measuring knows no clip
    // An empty run is valid and counts 0; a null text gives -1, and a renderer without any face
    // gives -2.
    EXPECT_EQ(measure(r.get(), u"", 0, 0).count, 0);
    int32_t x = 0;
    EXPECT_EQ(ft2_render_draw(r.get(), nullptr, 3, &x, &x), -1);
    target u(10, 10);
    renderer none(&u, {});
    EXPECT_EQ(draw(none.get(), u"abc").count, -2);
}

TEST_F(FtRender, GlyphsLargerThanACellAreDrawnUncached) {
    target t(200, 60);
    renderer r(&t, {font_test::kLatin}, 40);
    ft2_render* g = r.get();
    draw(g, u"Wg");
    const std::vector<uint32_t> first = t.pixels;
    const uint32_t loads = g->glyph_loads;
    t.clear();
    draw(g, u"Wg");
    // glyph_loads keeps a running total, so twice the first run's figure means the second run
    // loaded every glyph again. The cache's `used` staying 0 confirms that nothing was stored.
    EXPECT_EQ(g->glyph_loads, 2 * loads);
    EXPECT_EQ(g->cache->used, 0);
    EXPECT_EQ(t.pixels, first);
    // A small font is rasterised once.
    r.attr().width = r.attr().height = 16;
    r.apply();
    draw(g, u"Wg");
    // Taken after the first run at size 16, which had to load its glyphs; the repeat must come
    // wholly from the cache and leave the total unchanged.
    const uint32_t after = g->glyph_loads;
    draw(g, u"Wg");
    EXPECT_EQ(g->glyph_loads, after);
}

TEST_F(FtRender, UnderlineAndMonochromeOutput) {
    target t(120, 30);
    renderer r(&t, {font_test::kLatin}, 16);
    r.attr().style = QN_FONT_UNDERLINE | QN_FONT_MONO;
    r.attr().color = int32_t(0xFF10E020);
    r.apply();
    const run_result end = draw(r.get(), u"ab  c", 10, 2);
    // Monochrome output has no partial coverage, so a pixel is either the background or exactly
    // the text colour; a blended value would mean smoothing was still on.
    for (uint32_t p : t.pixels) ASSERT_TRUE(p == 0xFF000000u || p == 0xFF10E020u);
    // Some row below the baseline is solid from the start pen to the end pen.
    bool solid_row = false;
    // The search starts at row 15, where the baseline of a run at y 2 falls. The two spaces in the
    // text matter: letters alone could not fill a row across them, so a solid row has to be the
    // underline. One pixel is left out at each end.
    for (int32_t y = 2 + 13; y < t.height && !solid_row; ++y) {
        bool all = true;
        for (int32_t x = 11; x < end.x - 1; ++x) all = all && t.at(x, y) == 0xFF10E020u;
        solid_row = all;
    }
    EXPECT_TRUE(solid_row);
}

}  // namespace
