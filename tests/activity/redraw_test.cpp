// The redraw of a layer from paged canvases: the split of an area into page pieces, a page two
// screens tall drawn and scrolled on the null host with each page filled once, a view group
// with a non-zero tag drawn without waiting, and the canvas-ready wait that gives up on a
// worker that never answers without letting its late answer open the next page's wait.
#include <atomic>
#include <map>
#include <thread>

#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

struct piece_row {
    const char* what;
    wmt_rect area;
    std::vector<qn_draw_piece> want;  // used, x, y, w, h, reserved, offset, first, last
};

TEST(SplitArea, PiecesOfAPageHeightOf480) {
    const piece_row rows[] = {
        {"crosses a page boundary",
         {0, 400, 360, 200},
         {{1, 0, 400, 360, 80, 0, 0, 400, 479}, {1, 0, 0, 360, 120, 0, 80, 480, 599}}},
        {"starts above the content",
         {0, -40, 360, 300},
         {{1, 0, -40, 360, 40, 0, 0, -40, 0}, {1, 0, 0, 360, 260, 0, 0, 0, 259}}},
        {"one whole later page", {0, 960, 360, 480}, {{1, 0, 0, 360, 480, 0, 0, 960, 1439}}},
        {"one page on its boundary", {0, 0, 360, 480}, {{1, 0, 0, 360, 480, 0, 0, 0, 479}}},
        {"one page a row later",
         {0, 1, 360, 480},
         {{1, 0, 1, 360, 479, 0, 0, 1, 479}, {1, 0, 0, 360, 1, 0, 479, 480, 480}}},
        {"three pages",
         {0, 100, 360, 1000},
         {{1, 0, 100, 360, 380, 0, 0, 100, 479},
          {1, 0, 0, 360, 480, 0, 380, 480, 959},
          {1, 0, 0, 360, 140, 0, 860, 960, 1099}}},
    };
    for (const piece_row& r : rows) {
        SCOPED_TRACE(r.what);
        wmt_rect clipped = r.area;
        const wmt_rect whole = {0, 0, 360, 2000};
        wmt_rect_intersect(&clipped, &r.area, &whole);
        const wmt_rect dst = {0, 0, r.area.w, r.area.h};
        const qn_draw_request request = {&dst, &r.area};
        qn_draw_piece pieces[QN_REDRAW_MAX_PIECES];
        const int32_t n = qn_activity_split_area(pieces, &request, &clipped, 480, 8);
        ASSERT_EQ(n, int32_t(r.want.size()));
        for (int32_t i = 0; i < n; ++i) {
            const qn_draw_piece& g = pieces[i];
            const qn_draw_piece& w = r.want[size_t(i)];
            EXPECT_EQ(std::vector<int32_t>({g.used, g.x, g.y, g.w, g.h, g.offset, g.first_row,
                                            g.last_row}),
                      std::vector<int32_t>(
                          {w.used, w.x, w.y, w.w, w.h, w.offset, w.first_row, w.last_row}))
                << "piece " << i;
        }
    }
}

TEST(SplitArea, NoMoreThanTheSlotsGiven) {
    const wmt_rect area = {0, 0, 360, 480 * 10};
    const wmt_rect dst = area;
    const qn_draw_request request = {&dst, &area};
    qn_draw_piece pieces[QN_REDRAW_MAX_PIECES];
    EXPECT_EQ(qn_activity_split_area(pieces, &request, &area, 480, QN_REDRAW_MAX_PIECES), 8);
}

// ---- the tall page ------------------------------------------------------------------------------

std::map<int32_t, int32_t> g_fills;  // first row -> fills

int32_t fill_now(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    ++g_fills[canvas->first_row];
    (void)group;
    qn_ui_canvas_ready(layer, canvas);
    return 0;
}

::testing::AssertionResult screen_matches(const std::string& name) {
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
}

class TallPage : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        g_fills.clear();
        a = make_activity();
        ASSERT_NE(a->screen, nullptr);
        layer = qn_activity_create_view(a, nullptr, nullptr);
        ASSERT_NE(layer, nullptr);
        ASSERT_STREQ(layer->name, "vg_tall");
        group = qn_layout_find_view(a->layout, "vg_tall", "viewgroup");
        ASSERT_NE(group, nullptr);
        group->on_refresh = fill_now;
        qn_activity_attach_view(a, layer);
    }
    void TearDown() override {
        free_activity(a);
        ActivityTest::TearDown();
    }
    void render() {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
    }
    void scroll_to(int32_t y) {
        const wmt_rect p = {0, y, 0, 0};
        wmt_view_set_scroll(layer, &p, WMT_GEOM_Y);
        render();
    }

    qn_activity* a = nullptr;
    wmt_view* layer = nullptr;
    qn_view* group = nullptr;
};

TEST_F(TallPage, DrawnThroughPagedCanvasesAndScrolled) {
    render();
    EXPECT_TRUE(screen_matches("activity_tall_top"));
    EXPECT_EQ(g_fills[0], 1);

    // Half way: both pages show, the second is filled now.
    scroll_to(240);
    EXPECT_TRUE(screen_matches("activity_tall_middle"));
    scroll_to(480);
    EXPECT_TRUE(screen_matches("activity_tall_bottom"));
    // Back to the top: cached pages are copied, never filled again.
    scroll_to(0);
    EXPECT_TRUE(screen_matches("activity_tall_top"));
    EXPECT_EQ(g_fills, (std::map<int32_t, int32_t>{{0, 1}, {480, 1}}));
}

TEST_F(TallPage, AreaOutsideTheContentTakesTheGroupColour) {
    render();
    const wmt_rect dst = {0, 0, 360, 100};
    const wmt_rect area = {0, 2000, 360, 100};
    const qn_draw_request request = {&dst, &area};
    qn_activity_redraw_area(layer, group, 0x00ABCDEF, &request);
    EXPECT_EQ(layer->surface->pixels[layer->surface->stride / 4 * 50 + 10] & 0xFFFFFFu,
              0xABCDEFu);
}

uint32_t screen_at(int x, int y) { return qn_window_get_front_buffer()[y * 360 + x] & 0xFFFFFFu; }

// The surface keeps a margin below the view, drawn in advance. A group whose content was one
// page at the first draw and grew afterwards (a list whose rows came in) shows its new rows
// once a drag scrolls them in, not the colour its margin took while it was short.
TEST_F(TallPage, RowsTheContentGrewOverAreDrawnWhenScrolledIn) {
    group->content_rect.h = 480;
    render();
    group->content_rect.h = 960;
    wmt_event down{};  // the drag's start
    down.type = WMT_EV_ACTION_DOWN;
    down.x = 180;
    down.y = 400;
    qn_activity_on_touch(layer, &down);
    scroll_to(240);
    // Content rows 480..720 are the third band; on screen from y 240.
    for (int y : {250, 400, 470}) {
        EXPECT_EQ(screen_at(10, y), 0x7E3E5Bu) << "screen row " << y;
    }
    EXPECT_EQ(screen_at(10, 100), 0x3E7E5Bu) << "the second band, drawn before, still shows";
}

// A group taller than its view lays its colour on every page, not only on the first: pages
// below it that no child covers are never left unfilled (black).
TEST_F(TallPage, TheGroupColourFillsPagesBelowItsFirst) {
    for (const char* band : {"vg_band2", "vg_band3"}) {
        qn_view* v = qn_layout_find_view(a->layout, band, "viewgroup");
        ASSERT_NE(v, nullptr);
        qn_view_set_hidden(v, 1);
    }
    render();
    scroll_to(480);
    for (int y : {10, 240, 470}) EXPECT_EQ(screen_at(10, y), 0x101418u) << "screen row " << y;
    scroll_to(240);
    EXPECT_EQ(screen_at(10, 100), 0x3E7E5Bu);
    EXPECT_EQ(screen_at(10, 300), 0x101418u);
}

// ---- the canvas-ready wait ----------------------------------------------------------------------

struct slow_workers {
    std::atomic<bool> release_first{false};
    std::atomic<bool> second_filled{false};
    std::atomic<int32_t> calls{0};
    std::vector<std::thread> threads;
};
slow_workers* g_workers = nullptr;

// The first fill is held past the time-out and answers only once the second fill has started;
// the second answers after its own short work.
int32_t fill_on_worker(qn_view*, wmt_view* layer, qn_canvas* canvas) {
    slow_workers& w = *g_workers;
    if (w.calls++ == 0) {
        w.threads.emplace_back([&w, layer, canvas] {
            while (!w.release_first) qn_sleep(5);
            qn_ui_canvas_ready(layer, canvas);  // late: its wait gave up long ago
        });
    } else {
        w.release_first = true;
        w.threads.emplace_back([&w, layer, canvas] {
            qn_sleep(300);
            w.second_filled = true;
            qn_ui_canvas_ready(layer, canvas);
        });
    }
    return 0;
}

TEST_F(TallPage, AWaitThatGaveUpDoesNotOpenTheNextPage) {
    slow_workers workers;
    g_workers = &workers;
    group->on_refresh = fill_on_worker;
    qn_draw_piece first = {1, 0, 0, 360, 480, 0, 0, 0, 479};
    qn_canvas* canvas = nullptr;
    ::testing::internal::CaptureStdout();
    qn_activity_piece_canvas(layer, group, &first, &canvas);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(canvas, nullptr);
    EXPECT_NE(log.find("not filled in 3000 ms"), std::string::npos) << log;

    // The second page's fill releases the first worker, whose raise must not end this wait.
    qn_draw_piece second = {1, 0, 0, 360, 480, 0, 0, 480, 959};
    qn_activity_piece_canvas(layer, group, &second, &canvas);
    EXPECT_TRUE(workers.second_filled.load());  // the wait ended with this page's own fill
    EXPECT_NE(canvas, nullptr);
    for (std::thread& t : workers.threads) t.join();
    g_workers = nullptr;
}

TEST_F(TallPage, ATaggedGroupIsDrawnWithoutWaiting) {
    group->tag = 1;
    group->on_refresh = [](qn_view*, wmt_view*, qn_canvas*) { return 0; };  // never answers
    qn_draw_piece piece = {1, 0, 0, 360, 480, 0, 0, 0, 479};
    qn_canvas* canvas = nullptr;
    const uint32_t before = qn_get_tick_count();
    qn_activity_piece_canvas(layer, group, &piece, &canvas);
    EXPECT_NE(canvas, nullptr);
    EXPECT_LT(qn_get_tick_count() - before, uint32_t(QN_CANVAS_READY_TIMEOUT_MS));
}

TEST_F(TallPage, TheWaitEndsWhenTheRunStops) {
    group->on_refresh = [](qn_view*, wmt_view*, qn_canvas*) { return 0; };
    std::thread stopper([this] {
        qn_sleep(100);
        std::atomic_ref<int32_t>(a->exit).store(1);
    });
    qn_draw_piece piece = {1, 0, 0, 360, 480, 0, 0, 0, 479};
    qn_canvas* canvas = nullptr;
    const uint32_t before = qn_get_tick_count();
    qn_activity_piece_canvas(layer, group, &piece, &canvas);
    stopper.join();
    EXPECT_LT(qn_get_tick_count() - before, uint32_t(QN_CANVAS_READY_TIMEOUT_MS));
}

}  // namespace
