// The status bar's rules: the instance names and z-orders, the 500 ms refresh gate (also across
// the tick wrap), a fresh bar drawing every item, the clock's two forms, the relayout when icons
// hide, and the background copied from the page beneath (or its colour instead).
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// Equal colours but for the rounding of the page's fill.
bool near(uint32_t pixel, uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 2) return false;
    }
    return true;
}

class Topbar : public TopbarTest {
protected:
    // A live view that is not a screen of the test: a screensaver bar or a menu.
    wmt_view* live_view(const char* name, int32_t z, bool registered = true) {
        wmt_view_desc d{};
        d.name = strdup(name);
        d.w = 360;
        d.h = 32;
        d.z = z;
        wmt_view* v = wmt_view_create(&d);
        if (registered) {
            const qn_live_view entry = {v, 0, nullptr, nullptr};
            ::testing::internal::CaptureStdout();
            qn_activity_register_view(a, &entry);
            ::testing::internal::GetCapturedStdout();
        }
        return v;
    }
    qn_numview* number(qn_topbar* bar, int32_t item) {
        return reinterpret_cast<qn_numview*>(bar->items[item]);
    }
};

TEST_F(Topbar, InstancesAreNumberedFrom800AndBarsAbove1200DoNotCount) {
    open_page();
    qn_topbar* first = attach(page);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->view->name, "vg_topbar");
    EXPECT_EQ(first->view->z, 800);
    EXPECT_STREQ(qn_topbar_get_bg_name(first), "vg_topbar_bg");
    qn_topbar* second = attach(page);
    EXPECT_STREQ(second->view->name, "vg_topbar##801");
    EXPECT_EQ(qn_topbar_get_zorder(a, "vg_topbar##801"), 801);
    EXPECT_STREQ(second->name, "vg_topbar_bg##801");
    qn_topbar* third = attach(page);
    EXPECT_STREQ(third->view->name, "vg_topbar##802");
    live_view("vg_topbar##1300", 1300);  // the screensaver's bar
    char suffix[16];
    EXPECT_EQ(qn_topbar_suffix(a, page, suffix), 803);
    EXPECT_STREQ(suffix, "##803");
    wmt_view* menu = live_view("vg_pull_down_menu_orlo", 950, false);
    qn_topbar* on_menu = attach(menu);
    EXPECT_STREQ(on_menu->view->name, "vg_topbar##951");
    EXPECT_EQ(on_menu->view->z, 951);
    char host[QN_TOPBAR_NAME_BYTES] = "";
    qn_topbar_get_host_name(a, "vg_topbar##951", host);
    EXPECT_STREQ(host, "vg_pull_down_menu_orlo");
    for (qn_topbar* b : {first, second, third, on_menu}) EXPECT_EQ(qn_topbar_detach(b), 0);
    free(const_cast<char*>(menu->name));
    wmt_view_destroy(menu);
    EXPECT_EQ(qn_topbar_detach(nullptr), -1);
    // Only the screensaver's bar is left: a new bar is the first again.
    EXPECT_EQ(qn_topbar_suffix(a, page, suffix), 800);
    EXPECT_STREQ(suffix, "");
    qn_topbar* again = attach(page);
    EXPECT_STREQ(again->view->name, "vg_topbar");
    EXPECT_EQ(qn_layout_find_view(a->layout, "vg_topbar_bg##801", QN_LAYOUT_KIND_VIEWGROUP),
              nullptr);
}

TEST_F(Topbar, ClosingTheBarByNameDetachesIt) {
    open_page();
    ASSERT_NE(attach(page), nullptr);
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_topbar");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_topbar"), nullptr);
    EXPECT_EQ(qn_layout_find_view(a->layout, "vg_topbar_bg", QN_LAYOUT_KIND_VIEWGROUP), nullptr);
}

TEST_F(Topbar, RefreshesAtMostEvery500MsAlsoAcrossTheTickWrap) {
    open_page();
    qn_topbar* bar = attach(page);
    ASSERT_NE(bar, nullptr);
    struct {
        const char* what;
        uint32_t last;
        uint32_t now;
        bool runs;
    } const rows[] = {
        {"500 ms later", 20000, 20500, false},
        {"501 ms later", 20000, 20501, true},
        {"at once", 20000, 20000, false},
        {"512 ms later, across the wrap", 0xFFFFFF00u, 0x100u, true},
        {"256 ms later, across the wrap", 0xFFFFFF80u, 0x80u, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bar->last_tick = r.last;
        dev().tick = r.now;
        dev().reads = 0;
        qn_topbar_refresh(bar);
        EXPECT_EQ(dev().reads > 0, r.runs);
        EXPECT_EQ(bar->last_tick, r.runs ? r.now : r.last);
    }
    qn_topbar_refresh(nullptr);
}

TEST_F(Topbar, AFreshBarDrawsEveryItem) {
    dev().settings = {{SYS_DATA_VOLUME, 24}, {SYS_DATA_BLUETOOTH, 1}, {SYS_DATA_WIFI, 1},
                      {SYS_DATA_ORLOLINK, 1}, {SYS_DATA_CLOCK_24H, 1},
                      {SYS_DATA_BATTERY_PERCENT, 1}, {SYS_DATA_PLAY_MODE, 2}};
    dev().player = 0;
    dev().wifi_status = 1;
    open_page();
    qn_topbar* bar = attach(page);
    ASSERT_NE(bar, nullptr);
    for (int32_t i = 0; i < QN_TOPBAR_ITEMS; ++i) EXPECT_NE(bar->items[i], nullptr) << i;
    for (int32_t slot : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14}) {
        EXPECT_NE(bar->cache[slot], -1) << "slot " << slot;
    }
    EXPECT_EQ(std::u16string(number(bar, QN_TOPBAR_NV_SPEAKER)->text), u"24");
    EXPECT_EQ(std::u16string(number(bar, QN_TOPBAR_NV_BATTERY)->text), u"80%");
    EXPECT_EQ(std::u16string(number(bar, QN_TOPBAR_NV_CLOCK)->text), u"13:07");
    auto* net = reinterpret_cast<qn_imageview*>(bar->items[QN_TOPBAR_IV_NET]);
    EXPECT_EQ(net->image, net->focus_pictures[1]);  // layout image 8 + signal 1
    EXPECT_FALSE(bar->items[QN_TOPBAR_IV_PLAYMODE]->hidden);
    // Nothing changed: the next refresh leaves the bar as it is.
    const int32_t x = bar->items[QN_TOPBAR_IV_OL]->rect.x;
    refresh(bar);
    EXPECT_EQ(bar->items[QN_TOPBAR_IV_OL]->rect.x, x);
}

TEST_F(Topbar, ClockInTwelveAndTwentyFourHourForm) {
    open_page();
    qn_topbar* bar = attach(page);
    ASSERT_NE(bar, nullptr);
    auto* ampm = reinterpret_cast<qn_imageview*>(bar->items[QN_TOPBAR_IV_CLOCK]);
    struct {
        int32_t hour, minute, h24;
        const char16_t* text;
        int32_t ampm;  // -1 hidden, 0 AM, 1 PM
    } const rows[] = {
        {13, 7, 1, u"13:07", -1}, {0, 5, 0, u"12:05", 0}, {12, 30, 0, u"12:30", 1},
        {13, 7, 0, u"01:07", 1},  {11, 59, 0, u"11:59", 0}, {0, 5, 1, u"00:05", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hour << ":" << r.minute << " 24h=" << r.h24);
        dev().hour = r.hour;
        dev().minute = r.minute;
        dev().settings[SYS_DATA_CLOCK_24H] = r.h24;
        qn_topbar_reset_item(a, QN_TOPBAR_SLOT_MINUTE);  // as a change of the clock form does
        refresh(bar);
        EXPECT_EQ(std::u16string(number(bar, QN_TOPBAR_NV_CLOCK)->text), r.text);
        EXPECT_EQ(bar->items[QN_TOPBAR_IV_CLOCK]->hidden != 0, r.ampm < 0);
        if (r.ampm >= 0) {
            EXPECT_EQ(ampm->state, r.ampm);
        }
    }
    // An hour change alone waits for the next minute.
    dev().hour = 14;
    refresh(bar);
    EXPECT_EQ(std::u16string(number(bar, QN_TOPBAR_NV_CLOCK)->text), u"00:05");
    // A bar that hides its clock never shows it again.
    qn_topbar_hide_clock(bar);
    dev().minute = 6;
    refresh(bar);
    EXPECT_TRUE(bar->items[QN_TOPBAR_NV_CLOCK]->hidden);
    EXPECT_TRUE(bar->items[QN_TOPBAR_IV_CLOCK]->hidden);
}

TEST_F(Topbar, HiddenIconsTakeNoRoom) {
    dev().settings = {{SYS_DATA_BLUETOOTH, 1}, {SYS_DATA_ORLOLINK, 1}, {SYS_DATA_WIFI, 1},
                      {SYS_DATA_BATTERY_PERCENT, 1}};
    dev().sink = 1;
    dev().open = 1;
    open_page();
    qn_topbar* bar = attach(page);
    ASSERT_NE(bar, nullptr);
    qn_view** it = bar->items;
    const int32_t link_x = it[QN_TOPBAR_IV_OL]->rect.x;
    const int32_t codec_x = it[QN_TOPBAR_IV_BT_SINK_TYPE]->rect.x;
    const int32_t net_x = it[QN_TOPBAR_IV_NET]->rect.x;
    ASSERT_FALSE(it[QN_TOPBAR_IV_BT_SINK_TYPE]->hidden);
    EXPECT_EQ(net_x + it[QN_TOPBAR_IV_NET]->rect.w + 4, it[QN_TOPBAR_NV_BATTERY]->rect.x);

    dev().settings[SYS_DATA_BLUETOOTH] = 0;  // the link stays on through Wi-Fi
    dev().wifi_status = 1;
    refresh(bar);
    ASSERT_TRUE(it[QN_TOPBAR_IV_BT]->hidden);
    const int32_t step = it[QN_TOPBAR_IV_BT]->rect.w + 4;
    EXPECT_EQ(it[QN_TOPBAR_IV_OL]->rect.x, link_x - step);
    EXPECT_EQ(it[QN_TOPBAR_IV_BT_SINK_TYPE]->rect.x, codec_x - step);

    dev().settings[SYS_DATA_BATTERY_PERCENT] = 0;
    refresh(bar);
    ASSERT_TRUE(it[QN_TOPBAR_NV_BATTERY]->hidden);
    EXPECT_EQ(it[QN_TOPBAR_IV_NET]->rect.x + it[QN_TOPBAR_IV_NET]->rect.w + 4,
              it[QN_TOPBAR_IV_BATTERY]->rect.x);
    // The codec icon goes with the track.
    dev().open = 0;
    refresh(bar);
    EXPECT_TRUE(it[QN_TOPBAR_IV_BT_SINK_TYPE]->hidden);
}

TEST_F(Topbar, TheBackgroundFollowsThePageBeneath) {
    open_page(0x204060);
    qn_topbar* bar = attach(page);
    ASSERT_NE(bar, nullptr);
    render();
    const uint32_t* screen = qn_window_get_front_buffer();
    // A corner of the bar that no icon covers shows the page.
    EXPECT_TRUE(near(screen[360 * 2 + 102], 0x204060u));
    // The page slides right: its left edge shows through the bar once the bars are updated.
    qn_layout_find_view(a->layout, "vg_backdrop", QN_LAYOUT_KIND_VIEWGROUP)->bg_color =
        0xFF603020u;
    ::testing::internal::CaptureStdout();
    qn_canvas_destroy(&a->canvases, "vg_backdrop");
    ::testing::internal::GetCapturedStdout();
    page->x = 100;
    wmt_rect all = {0, 0, 360, 480};
    qn_view_invalidate_rect(page, &all, 0);
    EXPECT_EQ(qn_topbar_update(a), 0);
    render();
    // Left of the page nothing lies beneath: the bar keeps what it held.
    EXPECT_EQ(screen[360 * 2 + 2] & 0xFFFFFFu, 0x204060u);
    EXPECT_TRUE(near(screen[360 * 2 + 102], 0x603020u));
    // A background colour replaces the copy.
    qn_view* bg = qn_layout_find_view(a->layout, "vg_topbar_bg", QN_LAYOUT_KIND_VIEWGROUP);
    qn_view_set_bg_color(bg, 1);
    qn_topbar_update(a);
    render();
    EXPECT_TRUE(near(screen[360 * 2 + 102], 0u));
}

}  // namespace
