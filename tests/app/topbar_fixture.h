// The status bar's test bench: the staged data tree, a page beneath the bars, and a fake device
// and clock behind every item the bar shows (the bar's source table), so a test sets a state and
// renders it.
#pragma once

#include <cstring>
#include <map>

#include "app/topbar/topbar.h"
#include "app/topbar/topbar_private.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace topbar_test {

using namespace activity_test;

struct fake_device {
    std::map<uint32_t, int32_t> settings;  // items not listed come from the settings store
    int32_t charger = 0, battery = 80, output = 0, wifi_status = 0, signal = 1, codec = 0;
    int32_t bt_count = 0, sink = 0, link = 0, player = 2, open = 0, dac = 0;
    int32_t hour = 13, minute = 7;
    int32_t reads = 0;  // item reads: tells whether a refresh ran its rules
    uint32_t tick = 10000;
};

inline fake_device& dev() {
    static fake_device d;
    return d;
}

inline const qn_topbar_sources kFakeSources = {
    .setting = [](uint32_t item) -> intptr_t {
        auto it = dev().settings.find(item);
        return it == dev().settings.end() ? sys_data_get(item) : it->second;
    },
    .lister = [](int32_t id) {
        ++dev().reads;
        return id == SYSTEM_LISTER_CHARGER ? dev().charger : dev().battery;
    },
    .output_device = [] { return dev().output; },
    .wifi_connect_status = [] { return dev().wifi_status; },
    .net_signal = [] { return dev().signal; },
    .bt_codec = [] { return dev().codec; },
    .bluetooth_count = [] { return dev().bt_count; },
    .sink_connected = [] { return dev().sink; },
    .link_connected = [] { return dev().link; },
    .player_state = [] { return dev().player; },
    .player_open = [] { return dev().open; },
    .dac_active = [] { return dev().dac; },
    .local_time = [](int32_t* h, int32_t* m) { *h = dev().hour, *m = dev().minute; },
};

class TopbarTest : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        dev() = {};
        qn_set_tick_source([] { return dev().tick; });
        qn_topbar_set_sources(&kFakeSources);
        ::testing::internal::CaptureStdout();
        qn_numview_load_digits();
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        if (a) {
            close_all();
            free_activity(a);
        }
        qn_numview_free_digits();
        qn_topbar_set_sources(nullptr);
        qn_set_tick_source(nullptr);
        ActivityTest::TearDown();
    }
    // Closes every live view through its destroy function, oldest first, as the main
    // activity does.
    void close_all() {
        ::testing::internal::CaptureStdout();
        for (;;) {
            std::string name;
            qn_topbar_walk_live(a, [&](qn_live_view& live) {
                name = live.view->name;
                return true;
            });
            if (name.empty()) break;
            qn_live_view* live = qn_activity_find_live(a, name.c_str());
            if (live && live->destroy && live->instance) {
                qn_activity_close_view(a, name.c_str());
            } else {
                qn_activity_detach_view(a, name.c_str());
                qn_activity_remove_view(a, name.c_str());
            }
        }
        ::testing::internal::GetCapturedStdout();
    }
    // The activity with a page of the theme's background colour beneath the bars and the lists.
    void open_page(uint32_t colour = 0x111317) {
        char text[512];
        std::snprintf(text, sizeof text,
                      R"({"viewgroup": {"name": "vg_backdrop", "type": "wmt_view", "wmtview_w": 360,
                          "wmtview_h": 480, "w": 360, "h": 480, "color": "0x%06X", "zorder": 0,
                          "viewgroup": true}, "add_layout": true})",
                      colour);
        tree.write("layout/theme1/backdrop.view", text);
        tree.write("layout/theme2/backdrop.view", text);
        a = make_activity();
        ::testing::internal::CaptureStdout();
        page = qn_theme_open_view(a, "backdrop.view", nullptr, 0)->view;
        ::testing::internal::GetCapturedStdout();
        qn_layout_find_view(a->layout, "vg_backdrop", QN_LAYOUT_KIND_VIEWGROUP)->tag = 1;
    }
    qn_topbar* attach(wmt_view* host) {
        ::testing::internal::CaptureStdout();
        qn_topbar* bar = qn_topbar_attach(a, "topbar", host);
        ::testing::internal::GetCapturedStdout();
        return bar;
    }
    // Runs a refresh that passes the gate.
    void refresh(qn_topbar* bar) {
        dev().tick += QN_TOPBAR_REFRESH_MS + 1;
        qn_topbar_refresh(bar);
    }
    void render() {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
    }
    qn_activity* a = nullptr;
    wmt_view* page = nullptr;
};

}  // namespace topbar_test
