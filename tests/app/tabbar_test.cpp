// The module tab bar and the label bars over the staged theme: which screens a module opens
// (read in order from one log, the stand-ins of lists, search and login screens writing theirs),
// the tab marking, the label tab taps and highlight, the online service dialog, and the
// pictures of player mode as a person sees them.
#include "tests/listview/list_slots.h"
#include <string>
#include <vector>

#include "app/keys/keys.h"
#include "app/labels/labels.h"
#include "app/system/system.h"
#include "app/tabbar/tabbar.h"
#include "quarn/guifonts/guifonts.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/app/log_order.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// The activity's list views, as the main activity keeps them.
qn_listview_entry g_head;
// The lists link themselves into a ring whose sentinel is g_head, so an empty registry is g_head
// pointing at itself. The lock and unlock hooks do no locking and just answer 0.
const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

int32_t g_network = 1, g_tidal = 0, g_qobuz = 0;
bool g_login_page = false;  // the login stand-in puts up a page of the login's name
qn_activity* g_activity = nullptr;

// A null text gives an empty string, so a missing text shows up as a failed comparison and not as
// a crash.
std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

const qn_bar_services kRecorded = {
    .listview_reset_position = [](qn_listview* lv) { qn_log_debug("rec", "reset %s\n", lv ? lv->name : "-"); },
    .listview_locate_playing = [](qn_listview* lv) { qn_log_debug("rec", "locate %s\n", lv ? lv->name : "-"); },
    .listview_destroy_current =
        [](qn_activity*) {
            qn_log_debug("rec", "destroy current\n");
            while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        },
    .listview_scroll_to_end = [](qn_listview* lv, int32_t direction, int32_t ms, uint32_t) {
        qn_log_debug("rec", "scroll %s to end %d in %d\n", lv->name, direction, ms);
    },
    .listview_slide_notices = [](qn_activity*, wmt_view*, wmt_event*, int32_t flag) {
        qn_log_debug("rec", "slide notices %d\n", flag);
    },
    .tidal_search_create = [](qn_activity*, const char* layout, int32_t, const char* key) -> void* {
        qn_log_debug("rec", "search %s %s\n", layout, key);
        // No search object is made. The tests judge search mode by the logged layout and key.
        return nullptr;
    },
    .tidal_record_open = [](qn_activity*, const char* key) { qn_log_debug("rec", "record %s\n", key); },
    .tidal_search_destroy = [](void*) { qn_log_debug("rec", "search destroyed\n"); },
    .tidal_login_create = [](qn_activity*, const char* layout, const char* service) -> void* {
        qn_log_debug("rec", "login %s %s\n", layout, service);
        // With the flag off, only the log line shows that a login was asked for and no layer
        // appears. With it on, login.view must already have been written to the test's tree.
        if (g_login_page) qn_theme_open_view(g_activity, "login.view", nullptr, 0);
        return nullptr;
    },
    .tidal_is_logged_in = [] { return g_tidal; },
    .qobuz_is_logged_in = [] { return g_qobuz; },
    .keyboard_close = [](qn_activity*) { qn_log_debug("rec", "keyboard closed\n"); },
    .explorer_scan_check = [](const char* drive) { qn_log_debug("rec", "scan check %s\n", drive); },
    .network_connected = [] { return g_network; },
    .show_dialog = [](qn_activity*, const char* name, int32_t ms) {
        qn_log_debug("rec", "dialog %s %d\n", name, ms);
    },
    .library_pages_open = nullptr,  // the tabs open no library pages here
};

// Fixture for the bars. SetUp installs the recorded services and an empty list ring, opens a page
// and puts the module bar on it. The helpers then call the handlers of named views directly and
// hand back what was printed, so a test can compare both the log and the state of the views.
class BarsTest : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        qn_system_register_layers();  // the overlays the tab bar closes, as the start-up has them
        qn_touch_listview_register();
        // The sentinel has to point at itself before the hooks are installed: code that walks the
        // ring stops on reaching g_head again, and null links would never get it there.
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        qn_bar_set_services(&kRecorded);
        // A group remembers its last tab, as LabelTabsSwitchListsAndKeepTheSameOne shows.
        // Resetting here and in TearDown keeps one test's choice from deciding which list another
        // test opens.
        qn_label_reset_groups();
        g_network = 1, g_tidal = 0, g_qobuz = 0;
        g_login_page = false;
        // Derived fixtures set the language, theme and fonts here. It has to come before the page
        // and the bar are created, since their texts and pictures are chosen and measured on
        // creation.
        before_create();
        open_page(page_colour());
        g_activity = a;
        ::testing::internal::CaptureStdout();
        // Output from creation is captured and dropped. GoogleTest allows one stdout capture at a
        // time, so every CaptureStdout needs its GetCapturedStdout before a helper such as tap(),
        // which captures for itself, may run.
        bar = qn_module_label_create(a, "orlo_module_label");
        ::testing::internal::GetCapturedStdout();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use bar
        // without checking it. TearDown still runs.
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        // Layers and lists go first, while the services and registry hooks they may call are still
        // installed. The hooks are withdrawn after that, and the base fixture, which was set up
        // first, is taken down last.
        close_all();
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        qn_bar_set_services(nullptr);
        qn_listview_registry_set_hooks(nullptr);
        qn_label_reset_groups();
        qn_touch_listview_unregister();
        TopbarTest::TearDown();
    }
    virtual void before_create() {}
    listview_test::one_row_lists lists_;
    // Called from SetUp after before_create, so an override can depend on the same test parameter
    // as the theme.
    virtual uint32_t page_colour() { return 0x111317; }
    qn_view* find(const char* name, const char* kind) { return qn_layout_find_view(a->layout, name, kind); }
    // A gesture on a view of the module bar or of a label bar (the layer found by its root).
    std::string gesture(const char* name, const char* kind, int32_t type, wmt_view* layer = nullptr) {
        // A missing view is reported as a failure and gives an empty log, so the caller's own
        // checks go on without a null pointer.
        qn_view* v = find(name, kind);
        EXPECT_NE(v, nullptr) << name;
        if (!v) return "";
        if (!layer) {
            // The handler needs the layer as well as the view. The loop climbs from the view
            // through its parents until a name is also that of a layer of the activity: for
            // module_label_iv_radio it stops at vg_module_label_orlo.
            for (qn_view* up = v; up && !layer; up = up->parent) layer = qn_activity_find_view(a, up->name);
        }
        wmt_event e{};
        e.type = type;
        e.time = 1000;
        // The handler is taken from the view and called directly, with no hit test and no modal
        // filter in between. Tests that depend on either have to do that part themselves. Any type
        // other than click, long press and down selects the release handler.
        qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK        ? v->gestures.click
                                : type == WMT_EV_GESTURE_LONG_PRESS ? v->gestures.long_press
                                : type == WMT_EV_ACTION_DOWN        ? v->gestures.down
                                                                    : v->gestures.up;
        EXPECT_NE(fn, nullptr) << name;
        ::testing::internal::CaptureStdout();
        if (fn) fn(v, layer, &e);
        return ::testing::internal::GetCapturedStdout();
    }
    // Takes the end of the picture's name: tap("radio") clicks module_label_iv_radio.
    std::string tap(const char* tab) {
        return gesture((std::string("module_label_iv_") + tab).c_str(), QN_LAYOUT_KIND_IMAGEVIEW,
                       WMT_EV_GESTURE_CLICK);
    }
    // Takes the full name of the cell, unlike tap(), because each label bar has a prefix of its
    // own.
    std::string tap_label(const char* tab) {
        return gesture(tab, QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_GESTURE_CLICK);
    }
    // Gives 1 for a marked tab, 0 for an unmarked one and -1 when there is no such picture, so a
    // misspelt name can't pass for an unmarked tab. The cast relies on find() having matched the
    // image view kind.
    int32_t focus(const char* tab) {
        auto* iv = reinterpret_cast<qn_imageview*>(
            find((std::string("module_label_iv_") + tab).c_str(), QN_LAYOUT_KIND_IMAGEVIEW));
        return iv ? iv->focus : -1;
    }
    // Joins the names of all label bars on screen with spaces. A bar left behind by the previous
    // module therefore gives two names and fails a comparison with one; no bar at all gives an
    // empty string.
    std::string shown_label_bar() {
        std::string out;
        char name[QN_LABEL_NAME_BYTES];
        for (int32_t g = 0; g < QN_LABEL_GROUPS; ++g) {
            qn_label_group_view_name(g, name);
            if (qn_activity_find_view(a, name)) out += (out.empty() ? "" : " ") + std::string(name);
        }
        return out;
    }
    // The buffer starts empty, so if no current list is written the result is an empty string.
    std::string current() {
        char out[QN_LABEL_NAME_BYTES] = "";
        qn_label_current_list(a, out);
        return out;
    }
    // Calls the group's redraw handler at once instead of waiting for a frame. This is where a
    // pending refresh flag turns into tab marks.
    void redraw_bar() {
        ::testing::internal::CaptureStdout();
        bar->group->on_redraw(bar->view, bar->group);
        ::testing::internal::GetCapturedStdout();
    }
    qn_module_label* bar = nullptr;
};

TEST_F(BarsTest, ANewBarMarksLocalMusicOnItsFirstRedraw) {
    EXPECT_EQ(focus("local_music"), 0);
    redraw_bar();
    // The line indicator shares the module_label_iv_ prefix, so focus() can check it along with
    // the tabs.
    for (const char* tab : {"settings", "songs_list", "tidal", "radio", "playing", "line"})
        EXPECT_EQ(focus(tab), 0) << tab;
    EXPECT_EQ(focus("local_music"), 1);
    EXPECT_EQ(bar->refresh, 0);
    // Writing the module alone must not move the mark: the first redraw has cleared the refresh
    // flag, so the second leaves the old marks standing.
    bar->module = QN_MODULE_RADIO;
    redraw_bar();
    EXPECT_EQ(focus("radio"), 0) << "marked again only with the refresh flag";

    char list[64] = "";
    char16_t key[64] = u"unchanged";
    EXPECT_EQ(qn_module_label_tidal_search_list(bar, nullptr, key), 0);
    EXPECT_EQ(narrow(key), "unchanged") << "an empty field leaves the key alone";
    // With a buffer for the list, both results are filled in, and the key is the list's name
    // without its vg_listview_ prefix. Without a bar the call answers -1.
    qn_module_label_tidal_search_list(bar, list, key);
    EXPECT_STREQ(list, "vg_listview_tidal_search_tracks");
    EXPECT_EQ(narrow(key), "tidal_search_tracks");
    EXPECT_EQ(qn_module_label_tidal_search_list(nullptr, list, key), -1);
}

// The rows are one continuous session and can't be reordered: each starts from the page the row
// before it left. Radio without a network, for example, expects module 2 and the song-list bar
// because the songs list was opened just before and must stay.
TEST_F(BarsTest, ModulesOpenTheirBarListAndScreens) {
    struct row {
        const char* what;
        int32_t network, tidal;
        const char* tab;
        std::vector<std::string> expected;
        const char* label_bar;  // the label bar shown afterwards
        int32_t module;         // the code stored afterwards
    } const rows[] = {
        {"songs list", 1, 0, "songs_list",
         {"destroy current", "qn_listview_create vg_listview_collect collect"},
         "vg_songlist_label_orlo", 2},
        {"the same tab scrolls to the playing song only", 1, 0, "songs_list",
         {"locate vg_listview_collect"}, "vg_songlist_label_orlo", 2},
        {"radio without a network", 0, 0, "radio", {"dialog check_net_status 2000"},
         "vg_songlist_label_orlo", 2},
        {"radio", 1, 0, "radio", {"qn_listview_create vg_listview_radio_item##0 list_radio_center"},
         "vg_radio_label_orlo", 3},
        {"Tidal without a session: bar, list, then the login", 1, 0, "tidal",
         {"destroy current", "qn_listview_create vg_listview_tidal_home tidal_home",
          "login orlo_tidal_login tidal"},
         "vg_tidal_label_orlo", 4},
        {"local music", 1, 0, "local_music", {"qn_listview_create vg_listview_all all"},
         "vg_category_label_orlo", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Set before the tap, as the tab's handler asks for the network and the session while it
        // runs.
        g_network = r.network, g_tidal = r.tidal;
        const std::string log = tap(r.tab);
        EXPECT_TRUE(in_order(log, r.expected));
        EXPECT_EQ(shown_label_bar(), r.label_bar);
        EXPECT_EQ(qn_module_label_get_module(a, "vg_module_label_orlo"), r.module);
        // A row whose single expected line is not a list creation is one where the tap must not
        // open a page: the repeated tab and the missing network. Finding the expected line would
        // not prove that, so the absence is checked here.
        if (r.expected.size() == 1 && r.expected[0].find("qn_listview_create") == std::string::npos) {
            EXPECT_EQ(log.find("qn_listview_create"), std::string::npos) << log;
        }
    }
    // The marks have followed the last tap without a call to redraw_bar().
    EXPECT_EQ(focus("local_music"), 1);
    EXPECT_EQ(focus("tidal"), 0);
}

// The online tab normally opens the service's home list. When the selected list is one of its
// search lists, it must build the search screen instead.
TEST_F(BarsTest, ASelectedSearchListOpensSearchMode) {
    // Only Tidal has a session while the setting selects Qobuz, so the login expected below shows
    // that the session asked for is that of the service in use.
    g_tidal = 1;
    sys_data_set(SYS_DATA_ONLINE_MODULE, 1);
    qn_label_select_list(a, "vg_listview_qobuz_record");
    std::string log = tap("tidal");
    // The key passed on is again the list's name without vg_listview_: vg_listview_qobuz_record
    // gives qobuz_record. The old page goes first and the login comes last, over the finished
    // search screen.
    EXPECT_TRUE(in_order(log, {"destroy current", "search orlo_tidal_search qobuz_record",
                               "record qobuz_record", "login orlo_tidal_login qobuz"}));
    EXPECT_EQ(log.find("qn_listview_create"), std::string::npos);
    EXPECT_EQ(qn_module_label_get_module(a, "vg_module_label_orlo"), QN_MODULE_QOBUZ);

    // Now playing without a list page slides the notice pages instead.
    while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
    EXPECT_TRUE(in_order(tap("playing"), {"slide notices 0"}));
}

// The settings tab over a service without a session: once Back has closed the login page, the
// service's page (any of its tabs) slides aside for the side menu like every page under the tab
// bar; while the login page is shown, local music comes first and closes it.
TEST_F(BarsTest, SettingsTabSlidesTheServicePageTheLoginLeftBehind) {
    const char* login = R"({"viewgroup": {"name": "vg_tidal_login_orlo", "type": "wmt_view",
        "wmtview_w": 360, "wmtview_h": 480, "w": 360, "h": 480, "color": "0x202020", "zorder": 5,
        "viewgroup": true}, "add_layout": true})";
    // Written under both theme folders, so the layout is found with either of them in use.
    tree.write("layout/theme1/login.view", login);
    tree.write("layout/theme2/login.view", login);
    struct row {
        const char* what;
        int32_t service;        // the online tab's service: 0 Tidal, 1 Qobuz
        const char* label_tab;  // a tab of the service's label bar tapped before, or null
        bool login_shown;
        std::vector<std::string> expected;
        const char* label_bar;  // the label bar shown beside the side menu
    } const rows[] = {
        {"Tidal's home page", 0, nullptr, false, {"scroll vg_listview_tidal_home to end 1 in 180"},
         "vg_tidal_label_orlo"},
        {"Qobuz's home page", 1, nullptr, false, {"scroll vg_listview_qobuz_home to end 1 in 180"},
         "vg_qobuz_label_orlo"},
        {"Tidal's collection", 0, "tidal_label_vg_collect", false,
         {"scroll vg_listview_tidal_collect to end 1 in 180"}, "vg_tidal_label_orlo"},
        {"Qobuz's collection", 1, "qobuz_label_vg_collect", false,
         {"scroll vg_listview_qobuz_collect to end 1 in 180"}, "vg_qobuz_label_orlo"},
        {"Tidal's login page", 0, nullptr, true,
         {"qn_listview_create vg_listview_all all", "scroll vg_listview_all to end 1 in 180"},
         "vg_category_label_orlo"},
        {"Qobuz's login page", 1, nullptr, true,
         {"qn_listview_create vg_listview_all all", "scroll vg_listview_all to end 1 in 180"},
         "vg_category_label_orlo"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_ONLINE_MODULE, r.service);
        // With the flag off the login is still requested but puts up no page, which leaves the
        // same screen as a login page that Back has closed.
        g_login_page = r.login_shown;
        tap("tidal");
        // Checks the starting point before the settings tap, so that a login page missing at the
        // end really means it was closed.
        ASSERT_EQ(qn_activity_find_view(a, "vg_tidal_login_orlo") != nullptr, r.login_shown);
        if (r.label_tab) tap_label(r.label_tab);
        const std::string log = tap("settings");
        EXPECT_TRUE(in_order(log, r.expected));
        if (!r.login_shown) {
            // The service's own page must be the one that slides. A list created here would mean
            // the tab had replaced it with another page first.
            EXPECT_EQ(log.find("qn_listview_create"), std::string::npos) << log;
        }
        EXPECT_EQ(shown_label_bar(), r.label_bar);
        EXPECT_EQ(qn_activity_find_view(a, "vg_tidal_login_orlo"), nullptr);
    }
}

// The library pages (the music and song-list tiles) are the music modules' page: another
// module's tab replaces them with its own, or they stay over its page and the side menu.
TEST_F(BarsTest, AnotherModuleReplacesTheLibraryPages) {
    for (const char* page : {"vg_main_category_orlo", "vg_main_songlist_orlo"}) {
        const std::string layout = std::string(R"({"viewgroup": {"name": ")") + page +
                                   R"(", "type": "wmt_view", "wmtview_w": 360, "wmtview_h": 400,
                                   "w": 360, "h": 400, "zorder": 5, "viewgroup": true},
                                   "add_layout": true})";
        tree.write(std::string("layout/theme1/") + page + ".view", layout);
        tree.write(std::string("layout/theme2/") + page + ".view", layout);
    }
    qn_bar_services services = kRecorded;
    // Opens both tile pages whichever music tab was tapped, and skips one that is already shown so
    // that no page is laid twice. The result 1 tells the tab bar that the pages were opened.
    services.library_pages_open = [](qn_activity* activity, int32_t) -> int32_t {
        for (const char* page : {"vg_main_category_orlo", "vg_main_songlist_orlo"})
            if (!qn_activity_find_view(activity, page))
                qn_theme_open_view(activity, (std::string(page) + ".view").c_str(), nullptr, 0);
        return 1;
    };
    qn_bar_set_services(&services);
    struct row {
        const char* what;
        const char* tiles_tab;
        int32_t service;  // the online tab's service: 0 Tidal, 1 Qobuz
        const char* tab;
        const char* label_bar;
    } const rows[] = {
        {"Tidal from the music tiles", "local_music", 0, "tidal", "vg_tidal_label_orlo"},
        {"Qobuz from the song-list tiles", "songs_list", 1, "tidal", "vg_qobuz_label_orlo"},
        {"radio from the music tiles", "local_music", 0, "radio", "vg_radio_label_orlo"},
        {"radio from the song-list tiles", "songs_list", 0, "radio", "vg_radio_label_orlo"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_ONLINE_MODULE, r.service);
        tap(r.tiles_tab);
        // Both pages have to be up before the second tap, or their absence after it would prove
        // nothing.
        ASSERT_NE(qn_activity_find_view(a, "vg_main_category_orlo"), nullptr);
        ASSERT_NE(qn_activity_find_view(a, "vg_main_songlist_orlo"), nullptr);
        tap(r.tab);
        EXPECT_EQ(qn_activity_find_view(a, "vg_main_category_orlo"), nullptr);
        EXPECT_EQ(qn_activity_find_view(a, "vg_main_songlist_orlo"), nullptr);
        EXPECT_EQ(shown_label_bar(), r.label_bar);
    }
}

TEST_F(BarsTest, TapsAreIgnoredAwayFromRest) {
    // With the relative and x flags only the first field counts, so the bar goes from x 0 to -40
    // and keeps its other measures.
    const wmt_rect step = {-40, 0, 0, 0};
    qn_module_label_move(a, &step, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    EXPECT_EQ(bar->view->x, -40);
    EXPECT_EQ(tap("songs_list").find("rec"), std::string::npos);
    EXPECT_EQ(shown_label_bar(), "");
}

// The popups and text entry pages come from one table of the activity, which the modal rules,
// Back and the tab bar all read: a layer of each of its names, laid over the page, acts by its
// kind in the three. A tap beside a popup, Back, or a tap on a tab (whose tap the modal rules see
// first) closes it; a text entry page stays under a tap beside it, Back presses its Cancel, and a
// module opened from the tab bar closes it, as it closes the keyboard, which Back passes by.
std::vector<std::string> g_cancelled;
// Click handler of each test layer's Cancel. The layer's name is copied before the close, so
// nothing is read from the layer once it is gone.
int32_t cancel(qn_view*, wmt_view* layer, wmt_event*) {
    g_cancelled.push_back(layer->name);
    qn_activity_close_view(qn_activity_of(layer), layer->name);
    return 1;
}

TEST_F(BarsTest, EachOverlayActsByItsKindBesideItOnBackAndOnATab) {
    // The list framework closes a list popup's list with its layer; here it is a plain layer.
    static qn_activity_hooks hooks{};
    // Being static, the hook table stays valid even if a failed ASSERT ends the test before the
    // hooks are withdrawn at its end.
    hooks.close_list_view = [](qn_activity* activity, const char* name) {
        qn_activity_close_view(activity, name);
    };
    qn_activity_set_hooks(&hooks);
    auto shown = [&](const char* name) { return qn_activity_find_view(a, name) != nullptr; };
    const char* name = nullptr;
    // Walks the table itself until it gives null, so a name added there is tested without a change
    // here. The row number keeps file and button names apart.
    for (int32_t row = 0; (name = qn_overlay_name(row)) != nullptr; ++row) {
        SCOPED_TRACE(name);
        const int32_t kind = qn_overlay_kind_of(name);
        ASSERT_NE(kind, QN_OVERLAY_NONE);
        // Plain and list popups behave alike in the three checks below; what sets them apart is
        // how they are closed, which the hook above covers.
        const bool popup = kind == QN_OVERLAY_POPUP || kind == QN_OVERLAY_LIST_POPUP;
        // The layer: a panel across the middle of the screen with a Cancel.
        const std::string no = "overlay" + std::to_string(row) + "_tv_no";
        char text[640];
        std::snprintf(text, sizeof text,
                      R"({"viewgroup": {"textview": {"name": "%s", "x": 20, "y": 20, "w": 120,
                          "h": 40, "textview": true}, "name": "%s", "type": "wmt_view", "x": 0,
                          "y": 140, "w": 360, "h": 200, "wmtview_w": 360, "wmtview_h": 200,
                          "zorder": 50, "viewgroup": true}, "add_layout": true})",
                      no.c_str(), name);
        const std::string file = "overlay" + std::to_string(row) + ".view";
        tree.write("layout/theme1/" + file, text);
        tree.write("layout/theme2/" + file, text);
        // Ties the button's name to cancel() when the layout is opened. A line in g_cancelled
        // therefore means that Cancel was really pressed and the layer not merely closed.
        qn_view_handler cancel_record{};
        std::snprintf(cancel_record.name, sizeof cancel_record.name, "%s", no.c_str());
        cancel_record.handlers.click = cancel;
        // Brings the layer back between the checks. It opens nothing if the layer is still up, as
        // a text entry page is after the tap beside it.
        auto open = [&] {
            ::testing::internal::CaptureStdout();
            if (!shown(name)) qn_theme_open_view(a, file.c_str(), &cancel_record, 1);
            ::testing::internal::GetCapturedStdout();
            ASSERT_TRUE(shown(name));
        };
        wmt_event click{};
        click.type = WMT_EV_GESTURE_CLICK;
        g_cancelled.clear();

        open();
        ::testing::internal::CaptureStdout();
        // The filter is told which layer was touched, here the page, so the click needs no
        // position. It answers 1 when it keeps the tap from the page.
        const int32_t swallowed = qn_activity_modal_filter(a, page, &click);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(swallowed, popup ? 1 : 0) << "a tap beside";
        EXPECT_EQ(shown(name), !popup) << "a tap beside";

        open();
        ::testing::internal::CaptureStdout();
        const int32_t taken = qn_back_key(a);
        ::testing::internal::GetCapturedStdout();
        // A keyboard alone, over no page that Back closes, is put away by itself.
        EXPECT_EQ(taken, 1) << "Back";
        EXPECT_FALSE(shown(name)) << "Back";
        // Back closes every overlay in the table, but only a text entry page goes by way of its
        // Cancel handler, so exactly one call is recorded for that kind and none for the others.
        EXPECT_EQ(g_cancelled.size(), kind == QN_OVERLAY_TEXT_ENTRY ? 1u : 0u) << "Back";

        open();
        const int32_t before = qn_module_label_get_module(a, "vg_module_label_orlo");
        // Picks a module other than the open one, since tapping the open one again would leave the
        // code unchanged. From module 2 it is local_music, from any other songs_list.
        const char* tab = before == QN_MODULE_SONGS_LIST ? "local_music" : "songs_list";
        ::testing::internal::CaptureStdout();
        const bool tab_swallowed = qn_activity_modal_filter(a, bar->view, &click) != 0;
        ::testing::internal::GetCapturedStdout();
        // tap() bypasses the modal filter, so the order of a real touch is rebuilt here: the
        // filter first, and the tab's handler only if the filter let the tap through.
        if (!tab_swallowed) tap(tab);
        EXPECT_EQ(tab_swallowed, popup) << "a tab";
        EXPECT_FALSE(shown(name)) << "a tab";
        // With a popup up, the first tap on a tab is spent on closing it and the module stays.
        // With the other kinds the same tap already opens the new module.
        EXPECT_EQ(qn_module_label_get_module(a, "vg_module_label_orlo") != before, !popup)
            << "a tab";
    }
    EXPECT_EQ(qn_overlay_kind_of("vg_backdrop"), QN_OVERLAY_NONE);
    qn_activity_set_hooks(nullptr);
}

TEST_F(BarsTest, LineIndicatorRedrawsOnlyOnChange) {
    qn_view* line = find("module_label_iv_line", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->hidden, 1);
    ::testing::internal::CaptureStdout();
    // Same hidden state and same x as before, so nothing may be redrawn: the log has no "wv:"
    // line.
    qn_module_label_set_line(a, "module_label_iv_line", 1, line->rect.x);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("wv:"), std::string::npos);
    ::testing::internal::CaptureStdout();
    // Now both values differ. The indicator is shown at x 130 and the redraw covers the whole bar,
    // 360 by 48.
    qn_module_label_set_line(a, "module_label_iv_line", 0, 130);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("wv:vg_module_label_orlo,[0,0][360,48]"),
              std::string::npos);
    EXPECT_EQ(line->rect.x, 130);
    EXPECT_EQ(line->hidden, 0);
}

TEST_F(BarsTest, OnlineTabPictureFollowsTheSetting) {
    auto* iv = reinterpret_cast<qn_imageview*>(find("module_label_iv_tidal", QN_LAYOUT_KIND_IMAGEVIEW));
    // The order of the rows matters: 7 comes after 1, so a picture still at 1 shows that the
    // unknown setting was ignored and not treated as 0.
    const struct {
        int32_t setting, picture;
    } rows[] = {{1, 1}, {7, 1}, {0, 0}};  // other values change nothing
    for (const auto& r : rows) {
        sys_data_set(SYS_DATA_ONLINE_MODULE, r.setting);
        qn_module_label_update_online_icon(a, bar->view);
        EXPECT_EQ(iv->state, r.picture) << r.setting;
    }
}

TEST_F(BarsTest, LabelTabsSwitchListsAndKeepTheSameOne) {
    tap("songs_list");
    wmt_view* layer = qn_activity_find_view(a, "vg_songlist_label_orlo");
    ASSERT_NE(layer, nullptr);
    // Reads the colour afresh on each call, because selecting a tab recolours the texts of the
    // bar.
    auto color = [&](const char* tv) {
        return reinterpret_cast<qn_textview*>(find(tv, QN_LAYOUT_KIND_TEXTVIEW))->color;
    };
    // The unmarked colour is taken from the history tab, as the bar opens on its first tab,
    // collect. The later checks compare with it, so no colour value is written into the test.
    const uint32_t rest = color("songlist_label_tv_history");
    EXPECT_NE(color("songlist_label_tv_collect"), rest);

    std::string log = tap_label("songlist_label_vg_history");
    // The keyboard has to go before the new list comes.
    EXPECT_TRUE(in_order(log, {"keyboard closed", "qn_listview_create vg_listview_history history"}));
    EXPECT_EQ(current(), "vg_listview_history");
    EXPECT_NE(color("songlist_label_tv_history"), rest);
    EXPECT_EQ(color("songlist_label_tv_collect"), rest);

    log = tap_label("songlist_label_vg_history");
    // A second tap on the selected tab sends its list back to the start instead of building it
    // again.
    EXPECT_TRUE(in_order(log, {"reset vg_listview_history", "tap the same listview"}));
    EXPECT_EQ(log.find("qn_listview_create"), std::string::npos);

    log = tap_label("songlist_label_vg_recent_add_list");
    EXPECT_TRUE(in_order(log, {"scan check a:", "qn_listview_create vg_listview_recent_add recent"}));

    // Reopening the songs list returns to its last tab; another group's bar marks nothing.
    tap("local_music");
    tap("songs_list");
    EXPECT_EQ(current(), "vg_listview_recent_add");
    qn_label_select(a, "orlo_category_label");
    qn_label_bar* other = qn_label_create(a, "orlo_songlist_label");
    ASSERT_NE(other, nullptr);
    // The selection now belongs to the category group, so the new song-list bar takes
    // vg_listview_all as its current list. None of its own tabs opens that list, and so its last
    // tab is left in the resting colour.
    EXPECT_STREQ(other->current, "vg_listview_all");
    EXPECT_EQ(color("songlist_label_tv_recent_add_list"), rest);
    EXPECT_EQ(qn_label_create(a, "orlo_nothing_label"), nullptr);
}

TEST_F(BarsTest, PressLightsATabUntilReleaseOnlyAtRest) {
    ::testing::internal::CaptureStdout();
    qn_label_create(a, "orlo_category_label");
    ::testing::internal::GetCapturedStdout();
    qn_view* tab = find("category_label_vg_album", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(tab, nullptr);
    // The touch dispatcher would set this before the press handler runs. gesture() skips the
    // dispatcher, so the hit is set by hand.
    qn_view_set_hit(tab, QN_VIEW_HIT);
    gesture("category_label_vg_album", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_ACTION_DOWN);
    EXPECT_EQ(tab->highlight, 1);
    gesture("category_label_vg_album", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_ACTION_UP);
    EXPECT_EQ(tab->highlight, 0);
    wmt_view* layer = qn_activity_find_view(a, "vg_category_label_orlo");
    // Moves the layer 30 pixels off its resting place without any redraw. From here on the press
    // must not light the tab and the click must not open its list.
    layer->x = 30;
    gesture("category_label_vg_album", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_ACTION_DOWN);
    EXPECT_EQ(tab->highlight, 0);
    EXPECT_EQ(tap_label("category_label_vg_album").find("qn_listview_create"), std::string::npos);
}

TEST_F(BarsTest, ALabelBarStartsBesideAShiftedModuleBarAndMovesWithIt) {
    const wmt_rect step = {-100, 0, 0, 0};
    // No label bar is on screen yet, so the move finds nothing and answers 0. The later call, with
    // a bar up, answers 1.
    EXPECT_EQ(qn_label_move(a, &step, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X), 0);
    qn_module_label_move(a, &step, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    ::testing::internal::CaptureStdout();
    qn_label_bar* label = qn_label_create(a, "orlo_radio_label");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(label, nullptr);
    // The new bar takes over the module bar's offset, or the two would stand 100 pixels apart in
    // the middle of a slide.
    EXPECT_EQ(label->view->x, -100);
    const wmt_rect back = {100, 0, 0, 0};
    EXPECT_EQ(qn_label_move(a, &back, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X), 1);
    EXPECT_EQ(label->view->x, 0);
}

// The tabs share the bar by their texts' widths, in every language: side by side from the
// margin at the left to the margin at the right, a wider text in a wider cell; marking another
// tab keeps them. The Qobuz texts come from the Tidal file.
class LabelLanguageTest : public BarsTest, public ::testing::WithParamInterface<int32_t> {
protected:
    // The font back ends must be registered before the base SetUp, because that calls
    // before_create, which loads the fonts.
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        BarsTest::SetUp();
    }
    void TearDown() override {
        // The reverse of SetUp: the views that use the fonts go first, then the fonts, then the
        // back ends that loaded them.
        BarsTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    void before_create() override {
        // The language has to be set before the fonts are loaded and the page is opened.
        sys_data_set(SYS_DATA_LANGUAGE, GetParam());
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();  // the tabs are measured in the GUI's font
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_P(LabelLanguageTest, TabsShareTheBarByTheirTextsAndQobuzTexts) {
    const bool english = GetParam() == 2;
    tap("songs_list");
    const char* const cells[] = {"songlist_label_vg_collect", "songlist_label_vg_history",
                                 "songlist_label_vg_music_list",
                                 "songlist_label_vg_recent_add_list"};
    // The second pass measures the same cells after the tap on history at the end of the first,
    // which shows that marking a tab does not shift them.
    for (int32_t twice = 0; twice < 2; ++twice) {
        int32_t x = 12;  // the bar's margin
        for (const char* name : cells) {
            SCOPED_TRACE(name);
            qn_view* v = find(name, QN_LAYOUT_KIND_VIEWGROUP);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->rect.x, x) << "not side by side";
            EXPECT_GT(v->rect.w, 16);
            x += v->rect.w;
        }
        EXPECT_LE(x, 360 - 12) << "no margin at the right";
        // Worked through: the cells start at 12 and may reach 348. Widths are whole pixels, so
        // sharing the 336 between the margins may lose up to one for each of the four cells, and
        // an end from 344 to 348 passes.
        EXPECT_GE(x, 360 - 12 - int32_t(std::size(cells))) << "the room is not shared out";
        if (english) {  // "Recently added" against "History"
            EXPECT_GT(find(cells[3], QN_LAYOUT_KIND_VIEWGROUP)->rect.w,
                      find(cells[1], QN_LAYOUT_KIND_VIEWGROUP)->rect.w);
        }
        tap_label("songlist_label_vg_history");
    }

    // Qobuz's words come from the Tidal texts file (here the Chinese one in the English
    // folder), and read in English without it.
    g_qobuz = 1;
    // With a Qobuz session set just above, the online tab opens the service without asking for a
    // login.
    sys_data_set(SYS_DATA_ONLINE_MODULE, 1);
    const auto en = tree.path("res/MIREL/str/english/tidal.ini");
    const auto zh = tree.path("res/MIREL/str/simplified_chinese/tidal.ini");
    // The two languages prove different things. In English the Chinese file replaces the English
    // one, so Chinese words on the bar must have been read from it. In Chinese both files are
    // removed, so the words can only be the built-in English ones.
    if (english)
        std::filesystem::copy_file(zh, en, std::filesystem::copy_options::overwrite_existing);
    else
        std::filesystem::remove(zh), std::filesystem::remove(en);
    tap("tidal");
    auto text = [&](const char* tv) {
        return narrow(reinterpret_cast<qn_textview*>(find(tv, QN_LAYOUT_KIND_TEXTVIEW))->text);
    };
    EXPECT_EQ(text("qobuz_label_tv_home"), english ? "发现" : "Discover");
    EXPECT_EQ(text("qobuz_label_tv_collect"), english ? "我的收藏" : "My favorites");
}

// 2 is English and 0 simplified Chinese.
INSTANTIATE_TEST_SUITE_P(Languages, LabelLanguageTest, ::testing::Values(2, 0));

// The online service dialog over the bar, opened by a long press on the online tab.
class OnlineModuleTest : public BarsTest {
protected:
    void SetUp() override {
        BarsTest::SetUp();
        qn_touch_dialog_list_create();
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // The dialog goes before the list that holds it, and both before the base fixture closes
        // the layers. This also clears up after tests that leave the dialog open.
        qn_touch_dialog_remove("online_module");
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        BarsTest::TearDown();
    }
    // Gives null when the long press put up no dialog, as d is filled in only if one is found
    // under that name.
    qn_touch_dialog* open() {
        gesture("module_label_iv_tidal", QN_LAYOUT_KIND_IMAGEVIEW, WMT_EV_GESTURE_LONG_PRESS);
        qn_touch_dialog* d = nullptr;
        qn_touch_dialog_find("online_module", &d);
        return d;
    }
    // Works like focus(): 1 for the chosen service, 0 for the other, -1 when the dialog has no
    // such picture.
    int32_t marked(const char* service) {
        auto* iv = reinterpret_cast<qn_imageview*>(find(
            (std::string("online_module_iv_") + service + "_select").c_str(), QN_LAYOUT_KIND_IMAGEVIEW));
        return iv ? iv->focus : -1;
    }
    // Removes the dialog at once instead of waiting for its timeout. A changed service is applied
    // during the removal, so the log returned here holds the reopening of the module.
    std::string close() {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_remove("online_module");
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(OnlineModuleTest, TheOtherServiceReopensTheOnlineModule) {
    g_tidal = 1;
    tap("tidal");
    ASSERT_EQ(qn_module_label_get_module(a, "vg_module_label_orlo"), QN_MODULE_TIDAL);
    qn_touch_dialog* d = open();
    ASSERT_NE(d, nullptr);
    // A timeout of 0 means the dialog stays until a choice is made. The tap on a service below
    // changes it to 100, which lets the new mark be seen before the dialog closes.
    EXPECT_EQ(d->timeout, 0);
    EXPECT_EQ(marked("tidal"), 1);
    EXPECT_EQ(marked("qobuz"), 0);
    // The layer is passed in explicitly because the view belongs to the dialog's scene and not to
    // one of the bars.
    gesture("online_module_vg_qobuz", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_GESTURE_CLICK, d->scene_view);
    EXPECT_EQ(sys_data_get(SYS_DATA_ONLINE_MODULE), 1);
    EXPECT_EQ(marked("tidal"), 0);
    EXPECT_EQ(marked("qobuz"), 1);
    EXPECT_EQ(d->timeout, 100);
    const std::string log = close();
    // The tap itself only stored the setting and moved the mark; the new module opens now, at the
    // close. Qobuz has no session in this test, so its login follows the list.
    EXPECT_TRUE(in_order(log, {"qn_listview_create vg_listview_qobuz_home qobuz_home",
                               "login orlo_tidal_login qobuz"}));
    EXPECT_EQ(qn_module_label_get_module(a, "vg_module_label_orlo"), QN_MODULE_QOBUZ);
    auto* online = reinterpret_cast<qn_imageview*>(find("module_label_iv_tidal", QN_LAYOUT_KIND_IMAGEVIEW));
    EXPECT_EQ(online->state, 1);
}

TEST_F(OnlineModuleTest, TheSameChoiceOrBackChangesNothing) {
    g_tidal = 1;
    tap("tidal");
    qn_touch_dialog* d = open();
    ASSERT_NE(d, nullptr);
    gesture("online_module_vg_tidal", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_GESTURE_CLICK, d->scene_view);
    EXPECT_EQ(d->timeout, 100);
    EXPECT_EQ(close().find("rec"), std::string::npos);
    d = open();
    ASSERT_NE(d, nullptr);
    gesture("online_module_vg_back", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_GESTURE_CLICK, d->scene_view);
    // Back has stored nothing, so the setting is still 0, Tidal. The dialog itself is removed in
    // TearDown.
    EXPECT_EQ(sys_data_get(SYS_DATA_ONLINE_MODULE), 0);
    EXPECT_EQ(qn_module_label_get_module(a, "vg_module_label_orlo"), QN_MODULE_TIDAL);
}

// Player mode's top as a person sees it: the module bar with local music marked over the
// category bar on its first tab, in English and simplified Chinese on the dark theme and in
// English on the light one; and the service dialog.
struct look {
    // Theme 0 gets the dark page and any other value the light one. The suffix is added to a
    // picture's name to find its reference, as in module_label_en.
    int32_t language, theme;
    const char* suffix;
};

class BarPictures : public BarsTest, public ::testing::WithParamInterface<look> {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        BarsTest::SetUp();
    }
    void TearDown() override {
        BarsTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    void before_create() override {
        // Language and theme both come before the fonts and the page, as the base SetUp opens the
        // page straight after this.
        sys_data_set(SYS_DATA_LANGUAGE, GetParam().language);
        layout_test::data_tree::set_theme(GetParam().theme);
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
    }
    uint32_t page_colour() override { return GetParam().theme ? 0xF7F4EE : 0x111317; }
    ::testing::AssertionResult matches(const std::string& name) {
        // Draws the frame first; the front buffer would otherwise still hold the one before.
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> shot(px, px + 360 * 480);
        // The top byte is forced to opaque in the copy, so that only the colours of the 360 by 480
        // pixels are compared.
        for (uint32_t& p : shot) p |= 0xFF000000u;
        return qn_test::matches_reference(name + GetParam().suffix, shot.data(), 360, 480, 360, 2, 0);
    }
};

TEST_P(BarPictures, PlayerModeTop) {
    ::testing::internal::CaptureStdout();
    // The category bar is made directly and not by a tap, so that no list is opened and the
    // picture holds just the two bars over the page.
    ASSERT_NE(qn_label_create(a, "orlo_category_label"), nullptr);
    ::testing::internal::GetCapturedStdout();
    // A new bar marks local music only on its first redraw, so without this the picture would show
    // no marked tab.
    redraw_bar();
    EXPECT_TRUE(matches("module_label"));
}

TEST_P(BarPictures, OnlineModuleDialog) {
    // This fixture does not derive from OnlineModuleTest, so the dialog list is made and destroyed
    // within the test. The picture has to be taken before the dialog is removed.
    qn_touch_dialog_list_create();
    ::testing::internal::CaptureStdout();
    qn_online_module_open(a);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(matches("online_module"));
    ::testing::internal::CaptureStdout();
    qn_touch_dialog_remove("online_module");
    qn_touch_dialog_list_destroy();
    ::testing::internal::GetCapturedStdout();
}

// Each picture test runs three times and needs a reference for each suffix.
INSTANTIATE_TEST_SUITE_P(Looks, BarPictures,
                         ::testing::Values(look{2, 0, "_en"}, look{0, 0, "_zh"}, look{2, 3, "_light"}));

}  // namespace
