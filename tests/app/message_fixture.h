// A main-activity stand-in for the device, notice and list message handlers: the staged data
// tree (real dialog layouts and texts), a test activity with the touch dialogs, the GUI queue,
// a list-view registry, and a services table whose every entry records its call ("name arg")
// instead of reaching the player, the device or the owners' screens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/gui_message/gui_message.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace message_test {

using namespace activity_test;

// What the fakes answer and what they were asked.
struct world {
    // One entry per recorded call, oldest first, in the form "name arg"; tests compare these texts
    // literally, so rewording an entry in recording_services breaks them.
    std::vector<std::string> calls;
    // This and the fields below are answers a test may change before it runs a message. SetUp
    // assigns a fresh world, so changes do not carry over to the next test.
    int32_t player_open = 0;
    std::u16string player_path;
    int32_t player_state = 2;
    int32_t sink = 0;
    int32_t connect_done = 0;
    int32_t codec = 0;
    int32_t output = 0;
    int32_t drive_access = 0;
    int32_t error_text_known = 1;  // tidal_error_text answers "Not found" for any code
    // Borrowed from the fixture, which creates and frees it.
    qn_activity* activity = nullptr;
};

// The services are plain function pointers and cannot carry state, so they reach the test's data
// through this one static object, shared by every source file that includes the header.
inline world& the_world() {
    static world w;
    return w;
}

inline void call(const std::string& what) { the_world().calls.push_back(what); }

// A null text becomes an empty string, so a recorded call cannot tell the two apart.
inline std::string narrow(const char16_t* text) {
    char out[1040] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// Screens that exist as empty live views, so that "shown" and closing by name work.
inline const char* const kScreens[] = {
    "vg_dac_orlo",          "vg_usb_orlo",           "vg_bt_input_orlo",
    "vg_airplay_orlo",      "vg_radio_orlo",         "vg_record_orlo",
    "vg_screensavers_orlo", "vg_play_settings_orlo", "vg_pull_down_menu_orlo",
    "vg_tidal_login_orlo",  "vg_listview_all",       "vg_listview_otg"};

// The entry of a live view takes a bare function that receives the activity and nothing about the
// view. The name is therefore fixed at compile time through N, one function per screen.
template <int N>
void close_screen(void* activity) {
    qn_activity_detach_view(static_cast<qn_activity*>(activity), kScreens[N]);
    qn_activity_remove_view(static_cast<qn_activity*>(activity), kScreens[N]);
}

template <int N>
void* open_screen(qn_activity* activity) {
    wmt_view_desc d{};
    d.name = strdup(kScreens[N]);
    d.w = 360;
    d.h = 480;
    d.z = 200;
    wmt_view* view = wmt_view_create(&d);
    // Pairs the view with the closer of the same N, so that closing this screen by name detaches
    // and removes this one and no other.
    const qn_live_view entry = {view, 0, activity, close_screen<N>};
    qn_activity_register_view(activity, &entry);
    qn_activity_attach_view(activity, view);
    return view;
}

template <int N>
void* screen_creator(qn_activity* activity, const char* creation) {
    // Recorded before the view is opened, so the creation comes ahead of anything that opening it
    // might record.
    call(std::string("create ") + creation);
    return open_screen<N>(activity);
}

// The table starts zeroed and entries not assigned below stay null. The lambdas capture nothing,
// since only such lambdas convert to function pointers; what they need comes from the_world().
inline qn_gui_message_services recording_services() {
    qn_gui_message_services s{};
    // The numbers index kScreens, so its first four names have to stay in this order: 0 is
    // vg_dac_orlo and 3 is vg_airplay_orlo.
    s.dac_create = screen_creator<0>;
    s.usb_create = screen_creator<1>;
    s.bt_input_create = screen_creator<2>;
    s.airplay_create = screen_creator<3>;
    s.bt_input_destroy = [](void*) { call("bt_input_destroy"); };
    s.record_operation_listview_create = [](qn_activity*, const char16_t* p) -> void* {
        call("record_operation " + narrow(p));
        return nullptr;
    };
    s.set_sub_back_destroy = [](void* bar) {
        // The bar is read as C text, so a test has to hand in a string where the player would have
        // a real object.
        call(std::string("set_sub_back_destroy ") + static_cast<const char*>(bar));
    };
    s.bt_listview_refresh = [](qn_activity*) { call("bt_listview_refresh"); };
    s.wifi_listview_refresh = [](qn_activity*) { call("wifi_listview_refresh"); };
    s.play_settings_refresh_item = [](qn_activity*, const char* n) {
        call(std::string("play_settings ") + n);
    };
    s.pull_down_menu_refresh_item = [](qn_activity*, wmt_view*, const char* n) {
        call(std::string("pull_down ") + n);
        // A lambda converts to a function pointer only if its return type matches exactly, hence
        // the explicit int32_t here and in the entries below.
        return int32_t(0);
    };
    // Opens a real touch dialog with a time-out of 2000 ms and records nothing; look for it with
    // dialog("song_nosupport"), not with called().
    s.song_nosupport_dialog_show = [](void*, qn_activity* a) -> void* {
        return qn_touch_dialog_show("song_nosupport", a, 2000, nullptr);
    };
    s.repeat_name_op_dialog_show = [](void*, qn_activity*) -> void* {
        call("repeat_name_op");
        return nullptr;
    };
    // The value that comes with the code is left out of the record, unlike in player_post, which
    // writes both.
    s.playing_plane_post = [](void*, int32_t code, intptr_t) {
        call("playing_plane_post " + std::to_string(code));
    };
    s.eula_op_create = [](qn_activity*, const char* n) -> void* {
        call(std::string("eula_op ") + n);
        return nullptr;
    };
    s.check_upgrade_dialog_show = [](void*, qn_activity*, int32_t) -> void* {
        call("check_upgrade");
        return nullptr;
    };
    s.music_update_dialog_show = [](void*, qn_activity*, int32_t mode) -> void* {
        call("music_update " + std::to_string(mode));
        return nullptr;
    };
    s.player_is_open = [] { return the_world().player_open; };
    // Copies the terminator too, so the caller's buffer needs room for the path's length plus one
    // unit.
    s.player_current_path = [](char16_t* out) {
        std::char_traits<char16_t>::copy(out, the_world().player_path.c_str(),
                                         the_world().player_path.size() + 1);
    };
    s.player_stop_and_clear = [] { call("player_stop_and_clear"); };
    s.player_get_state = [] { return the_world().player_state; };
    s.player_post = [](int32_t code, intptr_t v) {
        call("player_post " + std::to_string(code) + " " + std::to_string(v));
    };
    s.player_clear_busy = [] { call("player_clear_busy"); };
    // Neither the path nor the mode is recorded, just that access was asked; the answer is
    // whatever the test put in drive_access.
    s.drive_access = [](const char16_t*, int32_t) {
        call("access");
        return the_world().drive_access;
    };
    s.drop_list_tables_like = [](const char16_t* t) { call("drop_tables " + narrow(t)); };
    s.set_theme = [](int32_t t) {
        call("set_theme " + std::to_string(t));
        return int32_t(0);
    };
    s.set_extern_theme = [](const char16_t* p, int32_t t) {
        call("set_extern_theme " + narrow(p) + " " + std::to_string(t));
        return int32_t(0);
    };
    s.start_activity = [](const char* arg, const char* name) {
        call(std::string("start ") + arg + " " + name);
        return int32_t(0);
    };
    s.link_reset_data = [](const char* key) { call(std::string("link_reset ") + key); };
    s.set_adb_status = [](int32_t v) {
        call("adb " + std::to_string(v));
        return int32_t(0);
    };
    s.bt_sink_connected = [] { return the_world().sink; };
    s.bt_connect_done = [] { return the_world().connect_done; };
    s.bt_codec = [] { return the_world().codec; };
    s.output_device = [] { return the_world().output; };
    s.backlight_status = [] { return int32_t(1); };
    s.net_ready = [] { return int32_t(1); };
    s.airplay_turn_on = [] {
        call("airplay_on");
        return int32_t(0);
    };
    s.airplay_turn_off = [] {
        call("airplay_off");
        return int32_t(0);
    };
    s.dlna_turn_on = [] {
        call("dlna_on");
        return int32_t(0);
    };
    s.dlna_turn_off = [] {
        call("dlna_off");
        return int32_t(0);
    };
    s.deal_dlna_play = [] { call("dlna_play"); };
    return s;
}

// The registry of the test activity.
inline qn_listview_entry g_head{&g_head, &g_head, nullptr};
// Every activity gets the same head, whose links point to itself while the list is empty. The lock
// functions report success without locking, so the lists have to be used from one thread.
inline const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return int32_t(0); },
    .unlock = [](qn_activity*) { return int32_t(0); },
};

class MessageTest : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        qn_font_log_register();
        qn_font_ft2_register();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        system.gui_queue = qn_gui_queue_create();
        system.context = qn_context_create();
        qn_system_set(&system);
        // The reset comes before the activity is made and its pointer stored; done later, it would
        // wipe the pointer and any call recorded meanwhile.
        the_world() = {};
        services = recording_services();
        qn_gui_message_set_services(&services);
        qn_listview_registry_set_hooks(&kRegistry);
        activity = make_activity();
        the_world().activity = activity;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // The dialogs go first, while the activity they were shown on still exists. The capture
        // around it merely keeps their closing log out of the test output.
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        // Takes the first entry until the head points to itself again, so it relies on each
        // removal unlinking that entry.
        while (g_head.next != &g_head)
            qn_activity_remove_listview(activity, g_head.next->listview->name);
        free_activity(activity);
        // The hooks and services are withdrawn after the activity is freed, so they are still
        // there for whatever its closing views call. The list hooks are not set in SetUp; clearing
        // them covers a test that installed its own.
        qn_listview_registry_set_hooks(nullptr);
        qn_gui_message_set_list_hooks(nullptr);
        qn_gui_message_set_services(nullptr);
        qn_system_set(nullptr);
        qn_context_free(system.context);
        qn_gui_queue_destroy();
        qn_timer_clear();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        ActivityTest::TearDown();
    }

    // Runs one message through the main table: the log it wrote.
    std::string turn(const qn_gui_msg& message) {
        // Writes one message and dispatches once. What the handler posts in response stays queued,
        // so call drain() to run it.
        qn_messager_write(system.gui_queue, &message, sizeof message);
        ::testing::internal::CaptureStdout();
        qn_gui_message_dispatch(activity);
        return ::testing::internal::GetCapturedStdout();
    }
    std::string turn(int32_t code, intptr_t first = 0, intptr_t second = 0) {
        // The message is stamped with the tick count of this moment.
        return turn(qn_gui_msg{0, code, first, second, qn_get_tick_count()});
    }
    // Runs every queued message.
    void drain() {
        ::testing::internal::CaptureStdout();
        qn_gui_msg m{};
        // Reading is the way to learn whether something is queued, so the message is written back
        // for the dispatcher to fetch. With several waiting, the one read need not be the next one
        // dispatched, so do not build on their order. The loop ends once the handlers stop
        // posting.
        while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0) {
            qn_messager_write(system.gui_queue, &m, sizeof m);
            qn_gui_message_dispatch(activity);
        }
        ::testing::internal::GetCapturedStdout();
    }

    // The whole screen against a reference picture; a dark page under the dialogs of a picture
    // (the GUI fonts are loaded with it; the test frees them).
    ::testing::AssertionResult screen_matches(const std::string& name) {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // Works on a copy with the top byte, the alpha, forced to 255, so that just the colours
        // count: 0x00111317 becomes 0xFF111317.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }
    void show_backdrop() {
        tree.write("layout/theme1/backdrop.view",
                   R"({"viewgroup": {"name": "vg_backdrop", "type": "wmt_view", "wmtview_w": 360,
                       "wmtview_h": 480, "w": 360, "h": 480, "color": "0x111317",
                       "viewgroup": true}, "add_layout": true})");
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        qn_layout_add_file(activity->layout, "z:\\layout\\theme1\\backdrop.view", nullptr);
        wmt_view* page = qn_activity_create_view(activity, nullptr, nullptr);
        qn_layout_find_view(activity->layout, "vg_backdrop", QN_LAYOUT_KIND_VIEWGROUP)->tag = 1;
        qn_activity_attach_view(activity, page);
        ::testing::internal::GetCapturedStdout();
    }

    // The open dialog of that name, or null; its time-out in *ms.
    static qn_touch_dialog* dialog(const char* name, int32_t* ms = nullptr) {
        qn_touch_dialog* d = nullptr;
        // With no such dialog, *ms keeps its old value, so check the returned pointer before using
        // the time.
        if (!qn_touch_dialog_find(name, &d)) return nullptr;
        if (ms) *ms = d->timeout;
        return d;
    }
    // Closes a dialog now, its on_close included.
    static void close(const char* name) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_remove(name);
        ::testing::internal::GetCapturedStdout();
    }
    std::string text(const char* view) {
        // The cast is sound because the lookup asks for text views only.
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(activity->layout, view, QN_LAYOUT_KIND_TEXTVIEW));
        return tv && tv->get_text(tv) ? narrow(tv->get_text(tv)) : "<none>";
    }
    std::vector<std::string>& calls() { return the_world().calls; }
    // Compares whole entries, arguments included: "player_post" alone does not match "player_post
    // 3 0". It ignores order and repeats; use calls() to check those.
    bool called(const std::string& what) {
        for (const std::string& c : calls())
            if (c == what) return true;
        return false;
    }

    qn_activity_hooks hooks{};
    qn_gui_message_services services{};
    qn_activity* activity = nullptr;
};

// Polls for up to three seconds.
template <typename F>
bool eventually(F f) {
    // 300 rounds of 10 ms make the three seconds. f runs many times, and once more after the last
    // sleep, so it should have no side effects.
    for (int i = 0; i < 300; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

}  // namespace message_test
