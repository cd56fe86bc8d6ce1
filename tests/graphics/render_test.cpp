// The render pass on the null host: what is redrawn when a view scrolls inside or past the window
// its surface holds, how pieces reach the display across the ring wrap, the render flags, dirty
// rectangles, and views whose surface is missing, evicted or of the wrong size. Every view paints
// a pattern computed from its content coordinates, so the front buffer shows whether the ring
// arithmetic put each content pixel where it belongs.
#include <gtest/gtest.h>

#include <vector>

#include "quarn/graphics/graphics.h"

// The display calls of the pass are watched through the linker (see CMakeLists.txt).
extern "C" {
// The linker's wrap option sends calls for a symbol to __wrap_ plus its name and keeps the
// original reachable as __real_ plus its name. The rest of each name is the mangled C++ signature,
// so changing a parameter type of the display function means renaming these too. C linkage stops
// the names from being mangled again.
int32_t __real__Z16qn_display_flushliPK12qn_blit_rect(intptr_t, int32_t, const qn_blit_rect*);
int32_t __real__Z15qn_display_syncliii(intptr_t, int32_t, int32_t, int32_t);
}

namespace {

// Copies of the records handed to the display. Render::SetUp and reset_records empty the list, so
// a test counts only what came after.
std::vector<qn_blit_rect> g_flushed;
// When not 0, replaces the display's answer to phase 1, which lets a test refuse a frame.
int32_t g_sync_answer = 0;
std::vector<int32_t> g_sync_phases;

}  // namespace

// Notes each record and then forwards the call, so the front buffer is still filled for
// shows_content.
extern "C" int32_t __wrap__Z16qn_display_flushliPK12qn_blit_rect(intptr_t d, int32_t n,
                                                                 const qn_blit_rect* r) {
    for (int32_t i = 0; i < n; ++i) g_flushed.push_back(r[i]);
    return __real__Z16qn_display_flushliPK12qn_blit_rect(d, n, r);
}

// The phase is noted even when the frame is refused, but a refused phase 1 never reaches the real
// display.
extern "C" int32_t __wrap__Z15qn_display_syncliii(intptr_t d, int32_t phase, int32_t a, int32_t b) {
    g_sync_phases.push_back(phase);
    if (phase == 1 && g_sync_answer != 0) return g_sync_answer;
    return __real__Z15qn_display_syncliii(d, phase, a, b);
}

namespace {

// One call of the draw callback: dst is in surface pixels, src in content coordinates.
struct draw_call {
    wmt_rect dst, src;
    int32_t whole;
    intptr_t value;
};

// Belongs to the Render fixture; the view reaches it through its user pointer.
struct view_probe {
    int32_t id = 0;
    std::vector<draw_call> calls;
    // Adds up source heights, so it equals the redrawn rows only when each piece spans the full
    // width. Pieces side by side would count their rows twice.
    int32_t rows_drawn() const {
        int32_t rows = 0;
        for (const auto& c : calls) rows += c.src.h;
        return rows;
    }
};

// Packs the view id into the top 8 bits and each content coordinate into 12, so pattern(2, 99,
// 106) is 0x0206306A. Coordinates repeat after 4096, and negative ones land at the top of that
// range: -10 becomes 0xFF6.
uint32_t pattern(int32_t id, int32_t cx, int32_t cy) {
    return (uint32_t(id) << 24) | ((uint32_t(cx) & 0xFFF) << 12) | (uint32_t(cy) & 0xFFF);
}

// Draw callback of every test view. It records the request and paints each destination pixel with
// the pattern of the content point that source assigns to it.
int32_t paint(wmt_view* v, qn_clip_ctx* ctx) {
    auto* probe = static_cast<view_probe*>(v->user);
    const wmt_rect& d = *ctx->destination;
    const wmt_rect& s = *ctx->source;
    // The rectangles are stored by value, so the record does not depend on the context after the
    // call.
    probe->calls.push_back({d, s, ctx->whole, ctx->value});
    wmt_surface* surf = v->surface;
    // The pass must keep every destination inside the surface.
    EXPECT_TRUE(d.x >= 0 && d.y >= 0 && d.x + d.w <= surf->width && d.y + d.h <= surf->height)
        << v->name << " destination (" << d.x << "," << d.y << "," << d.w << "," << d.h << ")";
    EXPECT_EQ(d.w, s.w);
    EXPECT_EQ(d.h, s.h);
    // The expectation above only reports a failure and carries on, so the test is repeated here to
    // keep the loop from writing outside the surface.
    if (!(d.x >= 0 && d.y >= 0 && d.x + d.w <= surf->width && d.y + d.h <= surf->height)) return 0;
    for (int32_t j = 0; j < d.h; ++j) {
        for (int32_t i = 0; i < d.w; ++i) {
            // Rows are surf->width words apart, not d.w, because a piece may be narrower than the
            // surface.
            surf->pixels[(d.y + j) * surf->width + d.x + i] = pattern(probe->id, s.x + i, s.y + j);
        }
    }
    return 0;
}

// Builds window, engine, scene and screen in that order and takes them down in reverse. The
// recorders are cleared last in SetUp, so anything the setup sends to the display is not counted.
class Render : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qn_window_init(360, 480), 0);
        ASSERT_EQ(wmt_init(0), 0);
        scene = wmt_scene_create("main_scene");
        ASSERT_NE(scene, nullptr);
        const wmt_rect full{0, 0, 360, 480};
        screen = wmt_screen_create(const_cast<char*>("layout"), &full);
        wmt_scene_set_screen(scene, screen);
        g_flushed.clear();
        g_sync_phases.clear();
        g_sync_answer = 0;
    }
    void TearDown() override {
        for (wmt_view* v : views) {
            // A view leaves its screen before it is destroyed, and likewise the scene lets go of
            // the screen before the screen goes.
            if (v->screen) wmt_screen_remove_view(screen, v);
            wmt_view_destroy(v);
        }
        wmt_scene_set_screen(scene, nullptr);
        wmt_screen_destroy(screen);
        wmt_scene_destroy(scene);
        wmt_deinit(0);
        qn_window_done();
    }
    wmt_view* add(const char* name, wmt_rect r, uint32_t flags, int32_t z = 0) {
        probes.push_back(new view_probe);
        // The size is taken after the push, so ids start at 1 and a pixel left at 0 never passes
        // for the pattern of a view.
        probes.back()->id = int32_t(probes.size());
        wmt_view_desc d{};
        d.name = name;
        d.x = r.x;
        d.y = r.y;
        d.w = r.w;
        d.h = r.h;
        d.z = z;
        d.flags = flags;
        d.on_draw = paint;
        // Each probe is allocated on its own, so this pointer stays valid when the vector of
        // probes grows.
        d.user = probes.back();
        wmt_view* v = wmt_view_create(&d);
        views.push_back(v);
        wmt_screen_add_view(screen, v);
        return v;
    }
    static view_probe& probe(wmt_view* v) { return *static_cast<view_probe*>(v->user); }
    void scroll_to(wmt_view* v, int32_t x, int32_t y) {
        const wmt_rect p{x, y, 0, 0};
        ASSERT_EQ(wmt_view_set_scroll(v, &p, WMT_GEOM_X | WMT_GEOM_Y), 0);
    }
    // Leaves g_sync_phases alone; a test that checks the phases clears them itself.
    void reset_records() {
        for (auto* p : probes) p->calls.clear();
        g_flushed.clear();
    }
    // Every display pixel of the view shows the content point the scroll origin puts there.
    ::testing::AssertionResult shows_content(wmt_view* v) {
        const uint32_t* front = qn_window_get_front_buffer();
        const int32_t id = probe(v).id;
        int32_t bad = 0;
        std::string first;
        // Only the part of the view on the 360 x 480 display is compared. Other views are not
        // considered, so the check suits views that nothing covers.
        for (int32_t y = std::max(v->y, 0); y < std::min(v->y + v->h, 480); ++y) {
            for (int32_t x = std::max(v->x, 0); x < std::min(v->x + v->w, 360); ++x) {
                // Maps a display pixel back to content: with the view at y 50 and scroll_y 60,
                // display row 50 must show content row 60.
                const uint32_t want = pattern(id, v->scroll_x + x - v->x, v->scroll_y + y - v->y);
                // The counter is raised only on a mismatch, and its old value is 0 only for the
                // first, so just that position is kept.
                if (front[y * 360 + x] != want && bad++ == 0) {
                    first = "first at (" + std::to_string(x) + "," + std::to_string(y) + ")";
                }
            }
        }
        if (bad == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << bad << " wrong pixels, " << first;
    }

    wmt_scene* scene = nullptr;
    wmt_screen* screen = nullptr;
    std::vector<wmt_view*> views;
    std::vector<view_probe*> probes;

public:
    // Runs after TearDown, when the views that point to the probes have been destroyed.
    ~Render() override {
        for (auto* p : probes) delete p;
    }
};

bool same(const wmt_rect& a, const wmt_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST_F(Render, ScrollInsideTheDrawnWindowRedrawsNothing) {
    wmt_view* v = add("vg_list", {0, 50, 360, 100}, WMT_VIEW_SCROLL_Y);
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    ASSERT_EQ(probe(v).calls.size(), 1u);
    const draw_call& first = probe(v).calls[0];
    // The surface holds 150 rows for a view of 100, and the first render draws all of them. The
    // extra 50 are what allows a short scroll without drawing.
    EXPECT_TRUE(same(first.dst, {0, 0, 360, 150}));
    EXPECT_TRUE(same(first.src, {0, 0, 360, 150}));
    EXPECT_EQ(first.whole, 1);
    EXPECT_TRUE(shows_content(v));

    // At scroll 10 the visible rows 10..109 lie inside the window 0..149. At 60 rows up to 159 are
    // needed, so the window restarts at 60 and only 150..209 are new; they take the ring rows
    // 0..59 that the old top freed. The visible part then covers ring rows 60..149 and 0..9, hence
    // two records. At 100 everything needed is already drawn, again on both sides of the wrap.
    struct step {
        int32_t scroll_y;
        int32_t rows_redrawn;
        wmt_rect strip;  // content rows redrawn, when any
        size_t records;
    } steps[] = {
        {10, 0, {}, 1},
        {60, 60, {0, 150, 360, 60}, 2},  // the window moves to rows 60..209; the flush wraps
        {100, 0, {}, 2},
    };
    for (const auto& s : steps) {
        reset_records();
        scroll_to(v, 0, s.scroll_y);
        ASSERT_EQ(wmt_scene_render(scene, 0), 0);
        EXPECT_EQ(probe(v).rows_drawn(), s.rows_redrawn) << s.scroll_y;
        if (s.rows_redrawn) {
            ASSERT_EQ(probe(v).calls.size(), 1u);
            EXPECT_TRUE(same(probe(v).calls[0].src, s.strip)) << s.scroll_y;
            EXPECT_EQ(probe(v).calls[0].whole, 0);
        }
        EXPECT_EQ(g_flushed.size(), s.records) << s.scroll_y;
        EXPECT_TRUE(shows_content(v)) << s.scroll_y;
        // After each render the valid area is the whole window, not just the visible rows.
        EXPECT_TRUE(same(v->surface->valid, {0, v->surface->content_y, 360, 150}));
    }
    EXPECT_EQ(v->surface->content_y, 60);
    EXPECT_TRUE(same(screen->dirty, {0, 0, 0, 0}));
}

TEST_F(Render, ScrollBackwardsEndsTheWindowAtTheValidEdge) {
    wmt_view* v = add("vg_list", {0, 0, 360, 100}, WMT_VIEW_SCROLL_Y);
    wmt_scene_render(scene, 0);
    scroll_to(v, 0, 60);
    wmt_scene_render(scene, 0);  // window 60..209
    reset_records();
    scroll_to(v, 0, 40);
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    // The still-valid overlap ends at row 140, so the window becomes -10..139 and rows -10..59
    // are redrawn, in two parts split at the ring wrap.
    EXPECT_EQ(v->surface->content_y, -10);
    EXPECT_EQ(probe(v).rows_drawn(), 70);
    // The order of the two parts is left open, so the test looks for the outer limits of all
    // calls. Content rows -10..-1 belong in ring rows 140..149 and rows 0..59 in ring rows 0..59.
    int32_t top = 1 << 30, bottom = -(1 << 30);
    for (const auto& c : probe(v).calls) {
        top = std::min(top, c.src.y);
        bottom = std::max(bottom, c.src.y + c.src.h);
    }
    EXPECT_EQ(top, -10);
    EXPECT_EQ(bottom, 60);
    EXPECT_TRUE(shows_content(v));
}

TEST_F(Render, JumpPastTheWindowRedrawsItWhole) {
    wmt_view* v = add("vg_list", {0, 0, 360, 100}, WMT_VIEW_SCROLL_Y);
    wmt_scene_render(scene, 0);
    scroll_to(v, 0, 60);
    wmt_scene_render(scene, 0);
    reset_records();
    scroll_to(v, 0, 1000);
    wmt_scene_render(scene, 0);
    // The new window 1000..1149 shares no row with the old 60..209, so the ring starts again at 0
    // and a single unsplit call fills it.
    ASSERT_EQ(probe(v).calls.size(), 1u);
    EXPECT_TRUE(same(probe(v).calls[0].src, {0, 1000, 360, 150}));
    EXPECT_TRUE(same(probe(v).calls[0].dst, {0, 0, 360, 150}));
    EXPECT_EQ(v->surface->ring_y, 0);
    EXPECT_TRUE(shows_content(v));
    // Backwards past the window: it ends at the view's bottom edge.
    reset_records();
    scroll_to(v, 0, 200);
    wmt_scene_render(scene, 0);
    // The view shows rows 200..299, so a window of 150 rows ending at 300 begins at 150.
    EXPECT_EQ(v->surface->content_y, 150);
    EXPECT_TRUE(shows_content(v));
}

TEST_F(Render, RingWrapInBothAxesFlushesFourRecords) {
    wmt_view* v = add("vg_grid", {20, 30, 100, 100}, WMT_VIEW_SCROLL_X | WMT_VIEW_SCROLL_Y);
    wmt_scene_render(scene, 0);
    // With both scroll flags only the width gains the extra half; the height stays that of the
    // view, so any vertical scroll that is not a multiple of 100 crosses the ring wrap.
    EXPECT_EQ(v->surface->width, 150);
    EXPECT_EQ(v->surface->height, 100);
    scroll_to(v, 60, 10);
    reset_records();
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    // Columns 60..159 break at 150 and rows 10..109 at 100, which gives pieces of 90 x 90, 10 x
    // 90, 90 x 10 and 10 x 10, together 10000 pixels.
    ASSERT_EQ(g_flushed.size(), 4u);
    int64_t area = 0;
    for (const auto& r : g_flushed) {
        area += int64_t(r.width) * r.height;
        // The stride is in bytes and belongs to the surface, which is wider than the piece being
        // flushed.
        EXPECT_EQ(r.stride, 150 * 4);
        EXPECT_TRUE(r.x >= 20 && r.y >= 30 && r.x + r.width <= 120 && r.y + r.height <= 130);
    }
    EXPECT_EQ(area, 100 * 100);
    EXPECT_TRUE(shows_content(v));
    // Small steps on in both directions keep the picture right.
    const int32_t path[][2] = {{70, 5}, {20, 40}, {-30, 35}, {-29, -70}, {400, 400}};
    // The path mixes small steps, negative origins and a final jump to 400, more than the
    // 150-column window away from -29.
    for (const auto& p : path) {
        scroll_to(v, p[0], p[1]);
        wmt_scene_render(scene, 0);
        EXPECT_TRUE(shows_content(v)) << p[0] << "," << p[1];
    }
}

TEST_F(Render, FlagsChooseWhatIsRedrawn) {
    // The two views tile the display exactly, 200 and 280 rows, so a flush of the whole screen
    // takes one record from each.
    wmt_view* a = add("vg_a", {0, 0, 360, 200}, 0);
    wmt_view* b = add("vg_b", {0, 200, 360, 280}, 0);
    wmt_scene_render(scene, 0);
    reset_records();
    // Flag 1: the whole screen is flushed, nothing stale to redraw.
    ASSERT_EQ(wmt_scene_render(scene, WMT_RENDER_SCREEN), 0);
    EXPECT_TRUE(probe(a).calls.empty());
    EXPECT_TRUE(probe(b).calls.empty());
    EXPECT_EQ(g_flushed.size(), 2u);
    // Flag 2: every visible view is redrawn whole.
    reset_records();
    ASSERT_EQ(wmt_scene_render(scene, WMT_RENDER_WHOLE), 0);
    ASSERT_EQ(probe(a).calls.size(), 1u);
    ASSERT_EQ(probe(b).calls.size(), 1u);
    EXPECT_EQ(probe(a).calls[0].whole, 1);
    EXPECT_EQ(probe(b).calls[0].whole, 1);
    EXPECT_TRUE(shows_content(a));
    EXPECT_TRUE(shows_content(b));
}

TEST_F(Render, EmptyDirtyRegionOpensAndClosesTheFrameOnly) {
    add("vg_a", {0, 0, 360, 480}, 0);
    wmt_scene_render(scene, 0);
    reset_records();
    g_sync_phases.clear();
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    EXPECT_TRUE(g_flushed.empty());
    // Phase 1 and phase 2 are still both sent, although nothing is flushed between them.
    EXPECT_EQ(g_sync_phases, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(same(screen->dirty, {0, 0, 0, 0}));
}

TEST_F(Render, RefusedFrameKeepsTheDirtyRegion) {
    add("vg_a", {0, 0, 100, 100}, 0);
    g_sync_answer = -3;
    // Whatever the display's refusal code, here -3, the render reports -1.
    EXPECT_EQ(wmt_scene_render(scene, 0), -1);
    // The whole screen is still dirty, not just the 100 x 100 view, because no frame has been
    // completed since the setup. Keeping the region lets a later render make up for the refused
    // one.
    EXPECT_TRUE(same(screen->dirty, {0, 0, 360, 480}));
    EXPECT_TRUE(g_flushed.empty());
    EXPECT_EQ(wmt_scene_render(nullptr, 0), -1);
    wmt_scene_set_screen(scene, nullptr);
    EXPECT_EQ(wmt_scene_render(scene, 0), -1);
}

TEST_F(Render, DirtyRectanglesAreRedrawnWithTheirValues) {
    wmt_view* v = add("vg_list", {0, 40, 360, 100}, WMT_VIEW_SCROLL_Y);
    scroll_to(v, 0, 100);
    wmt_scene_render(scene, 0);
    reset_records();
    const wmt_rect inside{10, 120, 50, 20};
    const wmt_rect outside{0, 5000, 10, 10};
    wmt_view_invalidate(v, &inside, 0x55);
    wmt_view_invalidate(v, &outside, 0x66);
    // Invalidation takes content coordinates and the screen keeps display ones: row 120 less
    // scroll 100 plus the view's y of 40 is 60. The rectangle at row 5000 is outside the view and
    // adds nothing.
    EXPECT_TRUE(same(screen->dirty, {10, 60, 50, 20}));
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    ASSERT_EQ(probe(v).calls.size(), 1u);  // the one outside the window is skipped
    EXPECT_TRUE(same(probe(v).calls[0].src, inside));
    EXPECT_EQ(probe(v).calls[0].value, 0x55);
    // The list is emptied completely, including the rectangle that was skipped.
    EXPECT_EQ(v->dirty, nullptr);
    // Only the dirty region is flushed.
    ASSERT_EQ(g_flushed.size(), 1u);
    EXPECT_EQ(g_flushed[0].x, 10);
    EXPECT_EQ(g_flushed[0].y, 60);
    EXPECT_EQ(g_flushed[0].width, 50);
    EXPECT_EQ(g_flushed[0].height, 20);
}

TEST_F(Render, ResizedViewIsRedrawnWholeAtItsNewSize) {
    wmt_view* v = add("vg_list", {0, 0, 200, 100}, WMT_VIEW_SCROLL_Y);
    wmt_scene_render(scene, 0);
    scroll_to(v, 0, 30);
    wmt_scene_render(scene, 0);
    reset_records();
    const wmt_rect bigger{0, 0, 300, 400};
    ASSERT_EQ(wmt_view_set_geometry(v, &bigger, 0, WMT_GEOM_W | WMT_GEOM_H), 0);
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    ASSERT_EQ(probe(v).calls.size(), 1u);
    EXPECT_EQ(probe(v).calls[0].whole, 1);
    EXPECT_EQ(v->surface->width, 300);
    // The new surface again gets half as many rows more than the view, 400 + 200. The old one of
    // 200 x 150 no longer fits the view, so none of its pixels are reused.
    EXPECT_EQ(v->surface->height, 600);
    EXPECT_TRUE(shows_content(v));
}

TEST_F(Render, ViewWithoutSurfaceIsSkippedAndRetried) {
    wmt_view* huge = add("vg_huge", {0, 0, 2000, 1000}, 0);  // 8 MB: never fits the pool
    wmt_view* small = add("vg_small", {0, 0, 50, 50}, 0, 1);
    // The output of the failed allocation is captured only to keep it out of the test log; its
    // text is not checked.
    testing::internal::CaptureStdout();
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(huge->surface, nullptr);
    EXPECT_TRUE(probe(huge).calls.empty());
    // The large view lies below the small one. Its missing surface must neither stop the pass nor
    // keep the views after it from being drawn.
    EXPECT_TRUE(shows_content(small));
    // The dirty region is cleared even though one view could not be drawn.
    EXPECT_TRUE(same(screen->dirty, {0, 0, 0, 0}));
}

TEST_F(Render, EvictedSurfaceIsRedrawnWholeAtTheNextRender) {
    wmt_view* v = add("vg_a", {0, 0, 360, 480}, WMT_VIEW_SCROLL_Y);
    wmt_scene_render(scene, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(wmt_mem_evict(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "K");
    // Eviction clears the view's own surface pointer, which is how the next render can tell that
    // it needs a new surface.
    EXPECT_EQ(v->surface, nullptr);
    reset_records();
    // Gives the next render something to do, since a pass with an empty dirty region only opens
    // and closes the frame.
    scroll_to(v, 0, 5);
    wmt_scene_render(scene, 0);
    // A scroll of 5 would fit the old window and redraw nothing, so this call can come only from
    // the lost surface.
    ASSERT_EQ(probe(v).calls.size(), 1u);
    EXPECT_EQ(probe(v).calls[0].whole, 1);
    EXPECT_TRUE(shows_content(v));
}

TEST_F(Render, HigherViewCoversTheLowerOnTheDisplay) {
    wmt_view* back = add("vg_back", {0, 0, 360, 480}, WMT_VIEW_SCROLL_Y, 0);
    wmt_view* front = add("vg_front", {100, 100, 50, 50}, 0, 1);
    ASSERT_EQ(wmt_scene_render(scene, 0), 0);
    EXPECT_TRUE(shows_content(front));
    const uint32_t* fb = qn_window_get_front_buffer();
    // Pixel (99,99) lies diagonally just outside the front view's corner at (100,100), so it must
    // show the back view.
    EXPECT_EQ(fb[99 * 360 + 99], pattern(probe(back).id, 99, 99));
    // The back view scrolls; the front view's pixels stay.
    scroll_to(back, 0, 7);
    wmt_scene_render(scene, 0);
    EXPECT_TRUE(shows_content(front));
    // After scrolling by 7 the same pixel shows content row 99 + 7 = 106. The pointer fetched
    // before the second render is used again, so the test relies on the front buffer staying in
    // place.
    EXPECT_EQ(fb[99 * 360 + 99], pattern(probe(back).id, 99, 106));
}

}  // namespace
