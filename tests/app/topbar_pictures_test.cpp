// The status bar as a person sees it, in the first theme (upright battery filled from the
// bottom) and the second (lying battery filled from the left): one row of the sheet per state,
// compared with reference pictures.
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// Height in pixels of the strip copied from the top of the screen for each state.
constexpr int32_t kBarRows = 32;

// The setter fills the whole device, so a row does not depend on the one before it.
struct state {
    const char* what;
    void (*set)(fake_device& d);
};

// Everything on: 13:07 in 24-hour form, playing, Bluetooth and link connected, Wi-Fi connected
// with signal 1, battery 100 on the charger, the codec shown.
void all_on(fake_device& d) {
    // The tick must outlive the reset. Back at 10000, each refresh would run at 10501 again, 0 ms
    // after the last, and the 500 ms gate would skip it.
    const uint32_t tick = d.tick;
    d = {};
    d.tick = tick;
    d.settings = {{SYS_DATA_VOLUME, 24}, {SYS_DATA_BLUETOOTH, 1}, {SYS_DATA_WIFI, 1},
                  {SYS_DATA_ORLOLINK, 1}, {SYS_DATA_CLOCK_24H, 1},
                  {SYS_DATA_BATTERY_PERCENT, 1}, {SYS_DATA_PLAY_MODE, 1}};
    d.player = 0, d.wifi_status = 1, d.signal = 1, d.bt_count = 1, d.link = 1;
    d.battery = 100, d.charger = 1, d.sink = 1, d.open = 1, d.codec = 2;
}

void battery(fake_device& d, int32_t level, int32_t charger) {
    all_on(d);
    d.battery = level;
    d.charger = charger;
}

// The order here is the order of strips in the reference picture, so adding or moving a state
// changes both themes' sheets.
const state kStates[] = {
    {"all on, 13:07 in 24-hour form", all_on},
    {"00:05 in 12-hour form", [](fake_device& d) {
         all_on(d);
         d.settings[SYS_DATA_CLOCK_24H] = 0;
         // Midnight is the edge case of this form: 00:05 reads 12:05 with the AM mark.
         d.hour = 0, d.minute = 5;
     }},
    {"13:07 in 12-hour form", [](fake_device& d) {
         all_on(d);
         d.settings[SYS_DATA_CLOCK_24H] = 0;
     }},
    {"battery 0", [](fake_device& d) { battery(d, 0, 0); }},
    {"battery 1", [](fake_device& d) { battery(d, 1, 0); }},
    {"battery 100", [](fake_device& d) { battery(d, 100, 0); }},
    {"battery 0 charging", [](fake_device& d) { battery(d, 0, 1); }},
    {"battery 1 charging", [](fake_device& d) { battery(d, 1, 1); }},
    {"Bluetooth, link and network off, paused", [](fake_device& d) {
         all_on(d);
         d.settings[SYS_DATA_BLUETOOTH] = 0, d.settings[SYS_DATA_WIFI] = 0;
         d.settings[SYS_DATA_ORLOLINK] = 0;
         d.player = 1, d.sink = 0;
     }},
    {"Bluetooth, link and network on, stopped", [](fake_device& d) {
         all_on(d);
         // The settings stay on while nothing is connected, unlike the row above, where the
         // settings themselves are off.
         d.bt_count = 0, d.link = 0, d.wifi_status = 0, d.player = 2, d.sink = 0;
     }},
    {"output 1: no volume; codec 4", [](fake_device& d) {
         all_on(d);
         d.output = 1, d.codec = 4;
     }},
    {"battery text hidden, shuffle", [](fake_device& d) {
         all_on(d);
         d.settings[SYS_DATA_BATTERY_PERCENT] = 0, d.settings[SYS_DATA_PLAY_MODE] = 3;
     }},
};

class TopbarPictures : public TopbarTest,
                       public ::testing::WithParamInterface<std::pair<int32_t, uint32_t>> {};

TEST_P(TopbarPictures, EveryStateOnTheThemesPage) {
    const auto [theme, page_colour] = GetParam();
    data_tree::set_theme(theme);
    ::testing::internal::CaptureStdout();
    // SetUp loaded the digits before the theme was chosen, so they are loaded again.
    qn_numview_free_digits();
    qn_numview_load_digits();  // the theme's own figures
    ::testing::internal::GetCapturedStdout();
    open_page(page_colour);
    qn_topbar* bar = attach(page);
    ASSERT_NE(bar, nullptr);
    std::vector<uint32_t> sheet;
    for (const state& s : kStates) {
        SCOPED_TRACE(s.what);
        s.set(dev());
        // This comes after the setter because all_on replaces the whole settings map.
        dev().settings[SYS_DATA_THEME] = theme;
        // Clearing the cache forces every item to be drawn anew. Otherwise "battery 0", whose
        // minute is 7 like the row before, would keep the clock at 01:07 instead of 13:07.
        for (int32_t& slot : bar->cache) slot = -1;
        refresh(bar);
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        // Takes the top 360 x 32 pixels and sets their alpha to opaque, so only colour can differ.
        for (int32_t i = 0; i < 360 * kBarRows; ++i) sheet.push_back(px[i] | 0xFF000000u);
    }
    // The theme index counts from 0 and the picture name from 1: index 3 gives topbar_theme4.
    const std::string name = "topbar_theme" + std::to_string(theme + 1);
    EXPECT_TRUE(qn_test::matches_reference(name, sheet.data(), 360,
                                           int32_t(std::size(kStates)) * kBarRows, 360, 2, 0));
}

INSTANTIATE_TEST_SUITE_P(Themes, TopbarPictures,
                         ::testing::Values(std::pair<int32_t, uint32_t>{0, 0x111317},
                                           std::pair<int32_t, uint32_t>{3, 0xF7F4EE}));

}  // namespace
