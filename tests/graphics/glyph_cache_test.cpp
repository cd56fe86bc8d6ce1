// The glyph cache: argument checks, least-recently-asked replacement, the key that keeps
// differently drawn glyphs apart, and bitmaps too large for a cell.
#include <gtest/gtest.h>

#include <vector>

#include "font_fixture.h"
#include "quarn/graphics/graphics.h"

namespace {

// Drives the C glyph cache through create, put, get and the variant key, then checks results
// against both return codes and the cache's own `entries` and `used` fields. Each test builds its
// own cache, so no state passes between tests. The smart pointer hands the cache to
// ft2_cache_destroy when a test ends, also when an ASSERT leaves it early. Glyphs are described
// over small vectors, and their pixel values serve as markers that show which stored glyph a later
// lookup returned.
struct cache_deleter {
    void operator()(ft2_cache* c) const { ft2_cache_destroy(c); }
};
using cache_ptr = std::unique_ptr<ft2_cache, cache_deleter>;

// The result only points at the vector's bytes, so `pixels` must outlive each use of it and hold
// at least w * h bytes: a 2 x 2 glyph needs 4.
ft2_cached_glyph glyph_of(const std::vector<uint8_t>& pixels, uint8_t w, uint8_t h,
                          uint16_t advance = 640) {
    return {.width = w,
            .rows = h,
            .left = 1,
            .top = 12,
            .advance_x = advance,
            .advance_y = 0,
            .pixels = pixels.data()};
}

TEST(GlyphCache, CreationRefusesEmptyShapes) {
    // Each pair breaks one rule: zero capacity, zero cell size, negative capacity. Only the first
    // is spelled std::pair, since the loop takes its element type from it.
    for (auto [capacity, cell] : {std::pair{0, 26}, {500, 0}, {-1, 26}}) {
        ft2_cache* c = nullptr;
        std::string log = font_test::logged([&] { c = ft2_cache_create(capacity, cell); });
        EXPECT_EQ(c, nullptr);
        EXPECT_NE(log.find("ft2_cache: param error\n"), std::string::npos) << log;
    }
    cache_ptr c(ft2_cache_create(500, 26));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->used, 0);
    // `out` is never filled in, so the two calls below rest on the null cache being refused.
    ft2_cached_glyph out;
    EXPECT_EQ(ft2_cache_get(nullptr, 0, 1, 16, 16, 0, &out), -1);
    EXPECT_EQ(ft2_cache_put(nullptr, 0, 1, 16, 16, 0, &out), -1);
}

TEST(GlyphCache, SizesAboveTheCellNeitherHitNorAge) {
    cache_ptr c(ft2_cache_create(4, 26));
    std::vector<uint8_t> px(4, 200);
    // The bitmap is 2 x 2 throughout, so the refusals below come from the requested size and not
    // from the pixels.
    const ft2_cached_glyph g = glyph_of(px, 2, 2);
    ASSERT_EQ(ft2_cache_put(c.get(), 0, 7, 16, 16, 0, &g), 0);
    ft2_cached_glyph out;
    EXPECT_EQ(ft2_cache_get(c.get(), 0, 7, 27, 16, 0, &out), -1);
    EXPECT_EQ(ft2_cache_get(c.get(), 0, 7, 16, 27, 0, &out), -1);
    EXPECT_EQ(ft2_cache_put(c.get(), 0, 8, 27, 16, 0, &g), -1);
    // Size 27 already differs from the stored key's 16, so -1 alone could be an ordinary miss. The
    // unchanged age is what shows that the oversized requests left the entry alone.
    EXPECT_EQ(c->entries[0].age, FT2_CACHE_FRESH_AGE);
    EXPECT_EQ(c->used, 1);
}

TEST(GlyphCache, ReplacesTheEntryAskedForLeastRecently) {
    constexpr int kCapacity = 500;
    cache_ptr c(ft2_cache_create(kCapacity, 26));
    std::vector<uint8_t> px(4, 1);
    // Filling in order puts glyph i into entry i, which the index checks below depend on.
    for (int i = 0; i < kCapacity; ++i) {
        const ft2_cached_glyph g = glyph_of(px, 2, 2);
        ASSERT_EQ(ft2_cache_put(c.get(), 0, uint16_t(i), 16, 16, 0, &g), 0);
    }
    // With no lookups in between every age is fresh: the 501st replaces entry 0.
    const ft2_cached_glyph g = glyph_of(px, 2, 2);
    ASSERT_EQ(ft2_cache_put(c.get(), 0, 1000, 16, 16, 0, &g), 0);
    EXPECT_EQ(c->entries[0].glyph, 1000);

    // A hit on glyph 1 makes it the last to go: 499 more glyphs replace every other entry.
    ft2_cached_glyph out;
    ASSERT_EQ(ft2_cache_get(c.get(), 0, 1, 16, 16, 0, &out), 0);
    // Of 500 entries all but entry 1 must go, hence 499 puts. They use glyphs 2000 to 2498, clear
    // of the earlier 0 to 499 and 1000.
    for (int i = 0; i < kCapacity - 1; ++i)
        ASSERT_EQ(ft2_cache_put(c.get(), 0, uint16_t(2000 + i), 16, 16, 0, &g), 0);
    EXPECT_EQ(c->entries[1].glyph, 1);
    for (int i = 0; i < kCapacity; ++i) {
        if (i != 1) {
            // Any value under 2000 is a survivor from before, including the 1000 just put into
            // entry 0.
            EXPECT_GE(c->entries[i].glyph, 2000) << i;
        }
    }
}

TEST(GlyphCache, KeyTellsFontSizeStyleRotationAndSpacingApart) {
    cache_ptr c(ft2_cache_create(16, 26));
    std::vector<uint8_t> plain(4, 100), bold(4, 250);
    const uint32_t v_plain = ft2_cache_variant(0, 0, 0);
    const uint32_t v_bold = ft2_cache_variant(QN_FONT_BOLD, 0, 0);
    // Pixels (100 against 250) and advance (640 against 704) both differ, so a hit reveals which
    // of the two glyphs came back.
    const ft2_cached_glyph gp = glyph_of(plain, 2, 2), gb = glyph_of(bold, 2, 2, 704);
    ASSERT_EQ(ft2_cache_put(c.get(), 0, 36, 16, 16, v_plain, &gp), 0);
    ft2_cached_glyph out;
    EXPECT_EQ(ft2_cache_get(c.get(), 0, 36, 16, 16, v_bold, &out), -1);
    ASSERT_EQ(ft2_cache_put(c.get(), 0, 36, 16, 16, v_bold, &gb), 0);
    ASSERT_EQ(ft2_cache_get(c.get(), 0, 36, 16, 16, v_bold, &out), 0);
    EXPECT_EQ(out.pixels[0], 250);
    EXPECT_EQ(out.advance_x, 704);
    // The plain glyph must still be there: storing the bold one under the same font, glyph and
    // size adds an entry and does not overwrite.
    ASSERT_EQ(ft2_cache_get(c.get(), 0, 36, 16, 16, v_plain, &out), 0);
    EXPECT_EQ(out.pixels[0], 100);

    // Every other key part misses the stored glyph.
    const struct {
        uint16_t font;
        int32_t w, h;
        uint32_t variant;
    } misses[] = {
        {1, 16, 16, v_plain},
        {0, 17, 16, v_plain},
        {0, 16, 17, v_plain},
        {0, 16, 16, ft2_cache_variant(QN_FONT_ITALIC, 0, 0)},
        {0, 16, 16, ft2_cache_variant(QN_FONT_MONO, 0, 0)},
        {0, 16, 16, ft2_cache_variant(0, 90, 0)},
        {0, 16, 16, ft2_cache_variant(0, 0, 2)},
        {0, 16, 16, ft2_cache_variant(0, 0, -2)},
    };
    // Each row changes one part of the stored key (0, 16, 16, v_plain), so a hit would point at
    // the part left out of the comparison. The rows with 2 and -2 also cover both signs.
    for (const auto& m : misses)
        EXPECT_EQ(ft2_cache_get(c.get(), m.font, 36, m.w, m.h, m.variant, &out), -1);
    // Underline and whole-glyph clipping change no glyph.
    EXPECT_EQ(ft2_cache_variant(QN_FONT_UNDERLINE | QN_FONT_WHOLE_GLYPHS, 0, 0), v_plain);
}

TEST(GlyphCache, BitmapLargerThanACellIsNotStored) {
    cache_ptr c(ft2_cache_create(2, 26));
    // `large` has 540 bytes, enough for both the 27 x 20 and the 20 x 27 glyph below.
    std::vector<uint8_t> small(26 * 26, 9), large(27 * 20, 77);
    const ft2_cached_glyph gs = glyph_of(small, 26, 26);
    ASSERT_EQ(ft2_cache_put(c.get(), 0, 1, 16, 16, 0, &gs), 0);  // a full cell is fine
    const ft2_cached_glyph gl = glyph_of(large, 27, 20);
    // The requested size 26 x 26 is within the cell, so only the bitmap's own width can cause the
    // refusal; the next put does the same for the height.
    EXPECT_EQ(ft2_cache_put(c.get(), 0, 2, 26, 26, 0, &gl), -1);
    const ft2_cached_glyph gt = glyph_of(large, 20, 27);
    EXPECT_EQ(ft2_cache_put(c.get(), 0, 2, 26, 26, 0, &gt), -1);
    EXPECT_EQ(c->used, 1);
    ft2_cached_glyph out;
    ASSERT_EQ(ft2_cache_get(c.get(), 0, 1, 16, 16, 0, &out), 0);
    // The refused bitmaps are filled with 77, so a 9 in all 676 places shows that none of their
    // bytes reached the stored cell.
    for (int i = 0; i < 26 * 26; ++i) ASSERT_EQ(out.pixels[i], 9);
}

}  // namespace
