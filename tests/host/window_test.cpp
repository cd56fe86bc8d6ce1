/*
 * Drives the null host's window without a real screen or mouse: tests push messages or flush
 * rectangles, then check the polled events, the recorded hook calls or the front buffer. The
 * fixture opens a 360 by 480 window for each test, on a clock that moves only when a test moves
 * it, so ticks fall due at exact moments. The last two tests need no window; they check the
 * display's fixed answers and the picture comparison that other image tests can rest on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quarn/host/host.h"
#include "tests/support/refimage.h"

namespace {

uint32_t g_now = 1000;
uint32_t fake_tick() { return g_now; }

struct hook_call {
    uint32_t message;
    uintptr_t wparam;
};
// Filled by the hook and shared by the fixture's tests, so each set-up empties it.
std::vector<hook_call> g_hook_calls;
int32_t record_hook(void*, uint32_t message, uintptr_t wparam, intptr_t) {
    g_hook_calls.push_back({message, wparam});
    return 0;
}

class NullHost : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // real window.
        ASSERT_TRUE(qn_host_is_null());
        qn_set_tick_source(fake_tick);
        g_now = 1000;
        qn_null_host_clear();
        qn_null_host_set_client_size(360, 480);
        ASSERT_EQ(qn_window_init(360, 480), 0);
        // Emptied after the window is opened and before the hook is set, so the list holds only
        // what the test itself causes.
        g_hook_calls.clear();
        qn_window_set_message_hook(record_hook);
    }
    void TearDown() override {
        // The hook goes first, so nothing sent while the window closes is recorded.
        qn_window_set_message_hook(nullptr);
        qn_window_done();
        qn_set_tick_source(nullptr);
    }
};

TEST_F(NullHost, FlushedPatternReadsBackFromTheFrontBuffer) {
    std::vector<uint32_t> pattern(40 * 30);
    // The product wraps in 32 bits and the shift leaves 24, so the top byte stays 0xFF while
    // neighbouring pixels differ widely; a shifted row or column would show. Pixel 1 is
    // 0xFF9E3779.
    for (int i = 0; i < 40 * 30; ++i) pattern[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    qn_blit_rect rect = {300, 440, 40, 30, pattern.data(), 0, 40 * 4, 0};
    EXPECT_EQ(qn_display_flush(0, 1, &rect), 0);
    const uint32_t* front = qn_window_get_front_buffer();
    ASSERT_NE(front, nullptr);
    // The pitch is in bytes; the front buffer is indexed below in pixels, 360 to a row.
    EXPECT_EQ(qn_window_get_pitch(), 360 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(front[(440 + y) * 360 + 300 + x], pattern[y * 40 + x]) << x << "," << y;
}

// Rectangles reaching past an edge of the window are cut to it: the part inside arrives, nothing
// is written beyond the back buffer (the sanitizers watch the copy).
TEST_F(NullHost, FlushedRectanglesAreClippedToTheWindow) {
    std::vector<uint32_t> pattern(50 * 40);
    for (int i = 0; i < 50 * 40; ++i) pattern[i] = 0xFF000000u | uint32_t(i + 1);
    const qn_blit_rect rects[] = {
        {330, 460, 50, 40, pattern.data(), 0, 50 * 4, 0},  // past the right and bottom edges
        {-20, -10, 50, 40, pattern.data(), 0, 50 * 4, 0},  // past the left and top edges
        {400, 0, 50, 40, pattern.data(), 0, 50 * 4, 0},    // wholly outside
    };
    EXPECT_EQ(qn_display_flush(0, 3, rects), 0);
    const uint32_t* front = qn_window_get_front_buffer();
    ASSERT_NE(front, nullptr);
    // Of the first rectangle 360 - 330 = 30 columns and 480 - 460 = 20 rows fit, so its last
    // visible pixel is row 19, column 29 of the pattern.
    EXPECT_EQ(front[460 * 360 + 330], pattern[0]);
    EXPECT_EQ(front[479 * 360 + 359], pattern[19 * 50 + 29]);
    // Cutting the left and top edges must also move the start in the source: 20 columns and 10
    // rows are skipped, so the window's corner shows row 10, column 20.
    EXPECT_EQ(front[0], pattern[10 * 50 + 20]);
    EXPECT_EQ(front[29 * 360 + 29], pattern[39 * 50 + 49]);
}

TEST_F(NullHost, TouchesScaleIntoTheScreenAndClamp) {
    struct row {
        int32_t client_w, client_h, x, y, expect_x, expect_y;
    } rows[] = {
        {360, 480, 100, 200, 100, 200},
        {720, 960, 100, 200, 50, 100},
        {360, 480, 400, 10, 359, 10},  // beyond the right edge while held
        {360, 480, -20, 500, 0, 479},
    };
    wmt_event ev{};
    for (const row& r : rows) {
        qn_null_host_set_client_size(r.client_w, r.client_h);
        // The press has to come first, since a move with no button held gives no event. The two
        // polls below take the press and then the move, so the record checked is the move's.
        qn_null_host_push_mouse(QN_WM_LBUTTONDOWN, 10, 10);
        qn_null_host_push_mouse(QN_WM_MOUSEMOVE, r.x, r.y);
        ASSERT_EQ(qn_display_poll_event(&ev), 0);
        ASSERT_EQ(qn_display_poll_event(&ev), 0);
        EXPECT_EQ(ev.type, WMT_EV_TOUCH);
        EXPECT_EQ(ev.x, r.expect_x);
        EXPECT_EQ(ev.y, r.expect_y);
        qn_null_host_push_mouse(QN_WM_LBUTTONUP, r.x, r.y);
        wmt_event end{};  // a fresh record, as the activity loop polls into
        ASSERT_EQ(qn_display_poll_event(&end), 0);
        EXPECT_EQ(end.type, WMT_EV_TOUCH_END);
        EXPECT_EQ(end.x, r.expect_x);  // a touch end carries its own position
        EXPECT_EQ(end.y, r.expect_y);
    }
}

TEST_F(NullHost, MoveWithoutButtonGivesNoEvent) {
    wmt_event ev{};
    qn_null_host_push_mouse(QN_WM_MOUSEMOVE, 50, 50);
    EXPECT_EQ(qn_display_poll_event(&ev), -1);
    EXPECT_EQ(ev.type, WMT_EV_NONE);
}

TEST_F(NullHost, TickComesFirstAndAtMostOncePerPeriod) {
    wmt_event ev{};
    qn_null_host_push_mouse(QN_WM_LBUTTONDOWN, 5, 5);
    // Ten milliseconds make a tick due, and it overtakes the touch already waiting; the nine added
    // later are not enough for another.
    g_now += 10;
    ASSERT_EQ(qn_display_poll_event(&ev), 0);
    EXPECT_EQ(ev.type, WMT_EV_TICK);
    EXPECT_EQ(ev.time, g_now);
    ASSERT_EQ(qn_display_poll_event(&ev), 0);
    EXPECT_EQ(ev.type, WMT_EV_TOUCH);
    g_now += 9;
    EXPECT_EQ(qn_display_poll_event(&ev), -1);  // nothing waits and the period has not passed
}

TEST_F(NullHost, CloseAndKeysGoToTheEventSourceHook) {
    wmt_event ev{};
    qn_null_host_push(QN_WM_CLOSE, 0, 0);
    qn_null_host_push(QN_WM_KEYDOWN, 13, 1);
    qn_null_host_push(QN_WM_KEYUP, 13, 1);
    // Each poll answers -1 because these messages become no event for the caller; they reach the
    // hook instead.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(qn_display_poll_event(&ev), -1);
    ASSERT_EQ(g_hook_calls.size(), 3u);
    EXPECT_EQ(g_hook_calls[0].message, uint32_t(QN_WM_CLOSE));
    EXPECT_EQ(g_hook_calls[1].message, uint32_t(QN_WM_KEYDOWN));
    EXPECT_EQ(g_hook_calls[1].wparam, 13u);
    EXPECT_NE(qn_window_handle(), nullptr);  // closing did not destroy the window
}

TEST(Display, MetricsAndGraphicsRegion) {
    EXPECT_EQ(qn_display_get_metric(0, 1), 360);
    EXPECT_EQ(qn_display_get_metric(0, 2), 480);
    EXPECT_EQ(qn_display_get_metric(0, 0), 1);
    EXPECT_EQ(qn_display_get_metric(0, 9), 0);
    void* address = nullptr;
    void* physical = nullptr;
    // Region 0 answers its size, 4 * 1024 * 1024 bytes, and gives the same pointer for both
    // addresses; region 1 answers 0.
    EXPECT_EQ(qn_display_get_framebuffer(0, 0, &address, &physical), 4194304);
    EXPECT_NE(address, nullptr);
    EXPECT_EQ(address, physical);
    EXPECT_EQ(qn_display_get_framebuffer(0, 1, &address, &physical), 0);
}

TEST(ReferenceImages, AOnePixelChangeIsCaught) {
    std::vector<uint32_t> pixels(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = 0xFF000000u | uint32_t(x * 4 << 16 | y * 5 << 8 | 0x40);
    EXPECT_TRUE(qn_test::matches_reference("host_gradient", pixels.data(), 64, 48, 64));
    // With the variable set the altered picture is never handed over, so it cannot end up as the
    // stored one.
    if (std::getenv("QN_UPDATE_REFERENCES")) return;
    // Flips one bit of red at column 23, row 17: 0x5C becomes 0x7C.
    pixels[17 * 64 + 23] ^= 0x00200000;
    EXPECT_FALSE(qn_test::matches_reference("host_gradient", pixels.data(), 64, 48, 64));
    std::remove((qn_test::reference_dir() + "/host_gradient.actual.png").c_str());
    std::remove((qn_test::reference_dir() + "/host_gradient.diff.png").c_str());
}

}  // namespace
