// The share screens' bench over the status bar's staged tree and activity: fonts, touch
// dialogs, the GUI queue, a list-view registry and the list hooks, the Bluetooth list, the Wi-Fi
// list and the network page installed; helpers to tap an element, reap dialogs, read a text view
// and compare the screen with a reference picture. Tests add their own lists and fakes.
#pragma once

#include <string>
#include <vector>

#include "app/bluetooth/bluetooth.h"
#include "app/net_settings/net_settings.h"
#include "app/settings/settings.h"
#include "app/wifi/wifi.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/operations.h"
#include "quarn/listview/registry.h"
#include "quarn/listview/touch_listview.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/keyboard.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"
#include "tests/app/topbar_fixture.h"
#include "tests/support/refimage.h"

namespace network_test {

using namespace topbar_test;

using page_test::list_head;
using page_test::narrow;

// Builds a bench on which list views, touch dialogs and the network page run inside one activity
// without the real shell. SetUp puts the shared services and hooks in place, and TearDown takes
// them away once the dialogs and list views that use them are gone. Between the two, a test clicks
// elements by name, reads the log each click printed, waits for closing dialogs to be reaped and
// compares the front buffer with a picture. Much of this state is global, so what one test leaves
// behind would reach the next.
inline const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &list_head(); },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

// The activity, the system record, the data tree and the drawing come from TopbarTest, so its
// SetUp has to run before the steps that use them.
class NetworkFixture : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
        quiet([] { qn_guimain_init_fonts(); });
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        // The queue is stored in the system record before that record is installed; TearDown
        // uninstalls the record before destroying the queue.
        system.gui_queue = qn_gui_queue_create();
        qn_system_set(&system);
        qn_touch_listview_register();
        qn_keyboardview_register();
        // A head linked to itself is an empty ring, and TearDown's loop ends on that same state.
        list_head().next = list_head().prev = &list_head();
        // The lock hooks only report 0 and lock nothing, and every activity gets the same list
        // head.
        qn_listview_registry_set_hooks(&kRegistry);
        // Static storage keeps the hooks valid after SetUp returns, until TearDown clears them.
        static qn_listview_hooks list{};
        list.activity_layout = [](qn_activity* activity) {
            return activity ? activity->layout : nullptr;
        };
        list.shows_lists = [](qn_activity* activity) { return activity ? 1 : 0; };
        qn_listview_set_hooks(&list);
        qn_message_thread_reset_slots();
        bluetooth_list_init();
        system_lister_state_create();
        qn_bluetooth_install();
        qn_wifi_install();
        qn_net_settings_install();
    }
    void TearDown() override {
        close_dialogs();
        // Each destroy has to unlink its view from the ring, or this loop would not end. It runs
        // while the activity and the registry hooks are still there.
        while (list_head().next != &list_head())
            quiet([] { qn_listview_destroy(list_head().next->listview); });
        TopbarTest::TearDown();
        quiet([] { qn_touch_dialog_list_destroy(); });
        system_lister_state_destroy();
        bluetooth_list_deinit();
        qn_message_thread_reset_slots();
        qn_listview_set_hooks(nullptr);
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        qn_keyboardview_unregister();
        qn_system_set(nullptr);
        qn_gui_queue_destroy();
        qn_timer_clear();
        // Fonts are freed before the engines registered at the start of SetUp are unregistered.
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    // Returns what f printed. Captures cannot nest, so f must not call click, close_dialogs or
    // another helper that uses quiet.
    template <typename F>
    static std::string quiet(F f) {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }
    // Binary mode keeps line ends as given. The result folder must already exist, since a stream
    // creates no directories.
    void result_file(const std::string& name, const std::string& text) {
        std::ofstream(tree.path("result/" + name), std::ios::binary) << text;
    }
    // A click on an element as its layer delivers it: the log it wrote.
    std::string click(const char* name, const char* kind, const char* layer) {
        qn_view* v = qn_layout_find_view(a->layout, name, kind);
        EXPECT_NE(v, nullptr) << name;
        // EXPECT_NE does not stop the function, so a missing view is caught here before it is
        // used.
        if (!v || !v->gestures.click) {
            ADD_FAILURE() << name << " takes no click";
            return "";
        }
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        return quiet([&] { v->gestures.click(v, qn_activity_find_view(a, layer), &e); });
    }
    // The way a person gets to the network page: the side menu's network entry.
    void open_page_from_side_menu() {
        // The settings menu must be open first, as the entry clicked next lives in its layer.
        quiet([&] { qn_settings_create(a, "orlo_settings"); });
        click("settings_vg_net_set", QN_LAYOUT_KIND_VIEWGROUP, "vg_settings_orlo");
        ASSERT_NE(qn_activity_find_view(a, "vg_net_settings_orlo"), nullptr);
    }
    qn_touch_dialog* find_dialog(const char* name) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(name, &d) == 1 ? d : nullptr;
    }
    std::string view_text(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        // The marker keeps a missing view apart from one whose text is empty.
        return tv ? narrow(tv->text) : "<no view>";
    }
    void close_dialogs() {
        quiet([&] {
            qn_touch_dialog_close_all();
            reap();
        });
    }
    // Runs inside the capture of close_dialogs, so it must not capture output itself.
    void reap() {
        // At most 200 rounds of 5 ms, about a second, so a dialog that does not finish cannot hang
        // the test.
        for (int i = 0; i < 200; ++i) {
            qn_touch_dialog_reap();
            bool closing = false;
            qn_list* l = qn_touch_dialog_list_get();
            for (int32_t k = 0; l && k < qn_list_get_count(l); ++k) {
                // The list stores pointers to dialogs, so an item is the address of a pointer. A
                // dialog told to quit but still listed means another round.
                auto* d = *static_cast<qn_touch_dialog**>(qn_list_get(l, k));
                if (d && d->thread.quit) closing = true;
            }
            if (!closing) break;
            qn_sleep(5);
        }
    }
    // The screen with the side menu gone and `views` redrawn whole, against its reference.
    ::testing::AssertionResult shot(const std::string& name,
                                    std::initializer_list<const char*> views) {
        const wmt_rect all = {0, 0, 360, 480};
        quiet([&] {
            for (const char* v : {"vg_backdrop", "vg_settings_orlo", "vg_icon_orlo"})
                qn_activity_close_view(a, v);
        });
        // Views that are not open are skipped. The others are marked dirty over the whole 360 by
        // 480 screen, which has to happen before the render.
        for (const char* v : views)
            if (wmt_view* view = qn_activity_find_view(a, v))
                qn_view_invalidate_rect(view, &all, 0);
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // Forces the alpha byte to full, so 0x00123456 becomes 0xFF123456 and only colours count
        // in the comparison. This is done on a copy; the front buffer stays untouched.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 40);
    }
    // Filled in SetUp and handed over by address, so it is a member that lasts as long as the
    // test.
    qn_activity_hooks hooks{};
};

}  // namespace network_test
