// The font layer: opening by extension, the width table measured once per reset, the shared
// glyph cache's round-robin cells and index, and the "TTF" driver over a real face.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "ebook/ebook.h"
#include "tests/fs/data_tree.h"

namespace {

// A driver whose glyphs are squares of the character's low byte, `size` pixels a side; it counts
// its renders.
struct fake_font {
    int32_t size = 0;
    int32_t style = 0;
    int32_t renders = 0;
};
// The one state behind every fake font: fake_open hands out its address each time, so a size set
// through one open font holds for all of them.
fake_font g_fake;

// A path containing "missing" stands for a file that can't be opened. The path must not be null,
// since a std::string can't be built from it.
void* fake_open(const char* path, int32_t) {
    return std::string(path).find("missing") == std::string::npos ? &g_fake : nullptr;
}
int32_t fake_close(void*) { return 0; }
// Returns the size before the change, which the test sees again as the result of font_set_size.
int32_t fake_set_size(void*, int32_t v) {
    const int32_t old = g_fake.size;
    g_fake.size = v;
    return old;
}
int32_t fake_set_style(void*, int32_t v) {
    const int32_t old = g_fake.style;
    g_fake.style = v;
    return old;
}
// The advance is one more than the side, so a width tells which size was rendered: 12 gives 13, 20
// gives 21. Every call counts, also one for metrics alone.
int32_t fake_render(void*, char16_t c, glyph_info* g) {
    ++g_fake.renders;
    const int32_t side = g_fake.size;
    g->width = g->rows = int16_t(side);
    g->advance = int16_t(side + 1);
    g->left = 1;
    g->top = int16_t(side);
    // Without a bitmap only the metrics are filled. With one, the capacity limits the writing, so
    // a buffer that is too small gets the first part of the square.
    if (g->bitmap)
        for (int32_t i = 0; i < std::min<int32_t>(g->capacity, side * side); ++i)
            g->bitmap[i] = uint8_t(c);
    return 0;
}

// The callbacks not set here stay null.
fontdrv_ops fake_ops() {
    fontdrv_ops ops{};
    ops.open = fake_open;
    ops.close = fake_close;
    ops.set_size = fake_set_size;
    ops.set_style = fake_set_style;
    ops.render = fake_render;
    return ops;
}

// Leaves the fake as the driver for "fnt" and takes "TTF" away, so these tests depend on no font
// file.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        fontdrv_init();
        fontdrv_unregister("TTF");
        const fontdrv_ops ops = fake_ops();
        ASSERT_EQ(fontdrv_register(&ops, "fnt"), 0);
        // Size, style and render count start at 0 in each test; the expected counts below rely on
        // it.
        g_fake = {};
    }
    // Runs after every test here, also those that never call glyph_cache_init.
    void TearDown() override { glyph_cache_done(); }
};

// Starts again from fontdrv_init to see the state before the fake is registered.
TEST_F(Fonts, OpenChoosesTheDriverByExtension) {
    fontdrv_init();
    fontdrv_unregister("TTF");
    EXPECT_EQ(font_open("a:\\msyh.ttf", 16), nullptr);  // no driver registered
    const fontdrv_ops ops = fake_ops();
    fontdrv_register(&ops, "fnt");
    EXPECT_EQ(font_open("a:\\x.fnt", 0), nullptr);  // size 0
    EXPECT_EQ(font_open("a:\\x.ttf", 16), nullptr);
    EXPECT_EQ(font_open("a:\\missing.FNT", 16), nullptr);
    EXPECT_EQ(font_open(nullptr, 16), nullptr);
    // Opens with an upper-case extension, which shows that the match with "fnt" ignores case, and
    // fills all the slots so that the next open has to fail.
    std::vector<font_slot*> open;
    for (int i = 0; i < FONT_OPEN_MAX; ++i) {
        open.push_back(font_open("a:\\x.FNT", 16));
        ASSERT_NE(open.back(), nullptr);
    }
    EXPECT_EQ(font_open("a:\\x.fnt", 16), nullptr);  // all 8 taken
    for (font_slot* f : open) EXPECT_EQ(font_close(f), 0);
    EXPECT_EQ(font_close(nullptr), -1);
    EXPECT_EQ(font_control(nullptr, 0, 0), -1);
    EXPECT_EQ(font_render_glyph(nullptr, u'a', nullptr), -1);
}

TEST_F(Fonts, WidthsAreMeasuredOnceUntilSizeOrStyleChange) {
    font_slot* f = font_open("a:\\x.fnt", 16);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(font_get_size(f), 0);
    EXPECT_EQ(font_set_size(f, 12), 0);  // the driver's previous size
    EXPECT_EQ(font_get_size(f), 12);
    g_fake.size = 12;
    EXPECT_EQ(font_char_width(f, u'a'), 13);
    EXPECT_EQ(font_char_width(f, u'a'), 13);
    // Two width queries, one render: the second answer came from the table.
    EXPECT_EQ(g_fake.renders, 1);
    font_set_style(f, 1);
    EXPECT_EQ(font_get_style(f), 1);
    // The width is still 13, so only the render count shows that the style change emptied the
    // table.
    EXPECT_EQ(font_char_width(f, u'a'), 13);
    EXPECT_EQ(g_fake.renders, 2);
    font_set_size(f, 20);
    EXPECT_EQ(font_char_width(f, u'a'), 21);
    EXPECT_EQ(g_fake.renders, 3);
    font_close(f);
}

TEST_F(Fonts, SharedCacheServesRepeatsAndReplacesRoundRobin) {
    glyph_cache_init();
    glyph_cache* cache = glyph_cache_shared();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->cells, 1966);
    EXPECT_EQ(cache->side, 40);
    font_slot* f = font_open("a:\\x.fnt", 16);
    // Room for the 41 pixel glyph below, one pixel a side more than a cache cell holds.
    uint8_t pixels[41 * 41];
    glyph_info g{};
    g.capacity = sizeof pixels;
    g.bitmap = pixels;
    EXPECT_EQ(font_render_glyph_at(f, u'A', 10, &g), 0);
    EXPECT_EQ(g_fake.renders, 1);
    // Wiped so that the 'A' pixels checked below can only have been copied out of the cache.
    std::fill(std::begin(pixels), std::end(pixels), 0);
    EXPECT_EQ(font_render_glyph_at(f, u'A', 10, &g), 0);  // from the cache
    EXPECT_EQ(g_fake.renders, 1);
    // Index 99 is the last pixel of the 10 by 10 glyph, so the whole bitmap was copied.
    EXPECT_EQ(pixels[99], u'A');
    EXPECT_EQ(g.advance, 11);
    EXPECT_EQ(cache->busy, 0);
    // Another size misses and leaves the lock free.
    EXPECT_EQ(glyph_cache_lookup(cache, f, u'A', 12, 0), nullptr);
    EXPECT_EQ(cache->busy, 0);
    // Metrics only: rendered into a cell, no bitmap handed back.
    glyph_info m = {};
    EXPECT_EQ(font_render_glyph_at(f, u'B', 8, &m), 0);
    EXPECT_EQ(m.bitmap, nullptr);
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(cache->busy, 0);
    // Size 41 goes around the cache.
    const int32_t cells_used = cache->next;
    // Tried with a bitmap and for metrics alone; the cache's next cell must not move in either
    // case.
    EXPECT_EQ(font_render_glyph_at(f, u'C', 41, &g), 0);
    EXPECT_EQ(font_render_glyph_at(f, u'C', 41, &m), 0);
    EXPECT_EQ(cache->next, cells_used);
    // The 1967th insertion takes the first cell again and drops its character from the index.
    glyph_cache_reset(cache);
    // Starts the filling at cell 0, so character 0x4E00 + i lands in cell i. After 1966 insertions
    // the position has come round to cell 0 again.
    cache->next = 0;
    for (int32_t i = 0; i < cache->cells; ++i) {
        g.width = 1;
        glyph_cache_insert(cache, f, &g, char16_t(0x4E00 + i), 10, 0);
    }
    EXPECT_NE(cache->index[0x4E00], nullptr);
    // Takes over cell 0 from 0x4E00. Its index entry must be cleared, or a lookup of 0x4E00 would
    // reach the cell that now holds Z; 0x4E01 in cell 1 is untouched.
    glyph_cache_insert(cache, f, &g, u'Z', 10, 0);
    EXPECT_EQ(cache->index[0x4E00], nullptr);
    EXPECT_EQ(cache->index[u'Z'], &cache->cell[0]);
    EXPECT_EQ(cache->index[0x4E01], &cache->cell[1]);
    // 41 is larger than the cell side of 40, so the insertion is refused.
    EXPECT_EQ(glyph_cache_insert(cache, f, &g, u'Y', 41, 0), -1);
    font_close(f);
}

class TrueType : public qf_test::DataTree {};

// Needs the Noto Sans file at this system path; copy_file throws if it is absent, and the test
// fails.
TEST_F(TrueType, RendersAGlyphThroughTheFileLayer) {
    // copy_file does not create folders, so the target folder has to exist first.
    std::filesystem::create_directories(root_ / "sys");
    std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                               root_ / "sys/book.ttf");
    write("sys/broken.ttf", std::string(4096, 'x'));
    fontdrv_init();
    testing::internal::CaptureStdout();
    EXPECT_EQ(font_open("a:\\broken.ttf", 16), nullptr);
    EXPECT_EQ(font_open("a:\\absent.ttf", 16), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("FT_Err_Unknown_File_Format\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error Type File !\n"), std::string::npos) << printed;
    // The file on disk is book.ttf; both the driver choice and the file lookup have to accept the
    // upper-case name.
    font_slot* f = font_open("a:\\BOOK.TTF", 16);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(font_control(f, 0, 0), -1);
    font_set_size(f, 20);
    uint8_t pixels[20 * 20] = {};
    glyph_info g{};
    g.capacity = sizeof pixels;
    g.bitmap = pixels;
    EXPECT_EQ(font_render_glyph(f, u'H', &g), 0);
    EXPECT_GT(g.width, 5);
    EXPECT_GT(g.rows, 10);
    EXPECT_GT(g.advance, g.width);
    int32_t inked = 0;
    // Each comparison adds 0 or 1, so this counts the pixels darker than half coverage.
    for (uint8_t p : pixels) inked += p > 128;
    EXPECT_GT(inked, 20);
    // The width table has to agree with the advance of the direct render at the same size.
    const int32_t w = font_char_width(f, u'H');
    EXPECT_EQ(w, g.advance);
    EXPECT_LT(font_char_width(f, u'i'), w);
    EXPECT_EQ(font_close(f), 0);
}

// Uses the face holder directly, without the driver registry or a font slot.
TEST_F(TrueType, HolderNamesItsFamilyAndGivesMetricsAlone) {
    std::filesystem::create_directories(root_ / "sys");
    std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                               root_ / "sys/book.ttf");
    EXPECT_EQ(ft_face_family(nullptr), nullptr);
    ft_holder* h = ft_face_open("a:\\book.ttf");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(ft_face_family(h), nullptr);
    EXPECT_STREQ(ft_face_family(h), "Noto Sans");
    // The metrics alone equal those of a copying render, at a new size and at the same one.
    uint8_t pixels[24 * 24];
    // 24 twice repeats a size and 13 then changes it. The buffer is made for the larger one.
    for (int32_t size : {24, 24, 13}) {
        glyph_info copied{}, alone{};
        ft_render_char(h, u'g', size, pixels, sizeof pixels, &copied, true);
        ft_render_char_metrics(h, u'g', size, &alone);
        EXPECT_GT(alone.advance, 0);
        EXPECT_EQ(alone.bitmap, nullptr);
        // Compares the five metrics as one tuple; the bitmap is left out because it is null in one
        // of the two.
        EXPECT_EQ(std::tie(alone.width, alone.rows, alone.left, alone.top, alone.advance),
                  std::tie(copied.width, copied.rows, copied.left, copied.top, copied.advance))
            << size;
    }
    ft_face_close(h);
}

}  // namespace
