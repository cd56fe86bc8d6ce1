// A page of an app module over the staged theme: fonts, the dialog list, the GUI queue, the
// keyboard widget and the list framework's hooks set up around the status bar fixture, the
// test's activity as the running one, and the helpers the screen tests share: the GUI loop's
// messages, dialogs by name, taps on dialog elements and pictures of named layers.
//
// A test class puts what must hold before the fonts load (language, settings, answer files) in
// settings(), its module's fakes and installs in install() (run before the page opens), and
// what it must free while the dialog list is gone but the hooks still stand in release().
#pragma once

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/gui_message/gui_message.h"
#include "app/settings/settings.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/pending_ops.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/messager.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/keyboard.h"
#include "quarn/widgets/textview.h"
#include "tests/app/topbar_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/wait.h"

namespace page_test {

using namespace topbar_test;

inline std::string narrow(const char16_t* text) {
    char out[1040] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

inline qn_listview_entry& list_head() {
    static qn_listview_entry head;
    return head;
}

// Runs f with the log held back: what it wrote.
template <typename F>
std::string quiet(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

class PageTest : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        settings();
        quiet([] { qn_guimain_init_fonts(); });
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        system.gui_queue = qn_gui_queue_create();
        qn_system_set(&system);
        qn_touch_listview_register();
        qn_keyboardview_register();
        list_head().next = list_head().prev = &list_head();
        static const qn_listview_registry_hooks registry = {
            .head = [](qn_activity*) { return &list_head(); },
            .lock = [](qn_activity*) { return 0; },
            .unlock = [](qn_activity*) { return 0; },
        };
        qn_listview_registry_set_hooks(&registry);
        static qn_listview_hooks list{};
        list.activity_layout = [](qn_activity* activity) { return activity ? activity->layout : nullptr; };
        list.shows_lists = [](qn_activity* activity) { return activity ? 1 : 0; };
        qn_listview_set_hooks(&list);
        qn_message_thread_reset_slots();
        install();
        if (HasFatalFailure()) return;
        open_page();
        // The activity's create installs the manager's own frame hooks: the test's activity runs.
        qn_ui_set_hooks(running_hooks(a));
    }
    void TearDown() override {
        close_dialogs();
        while (list_head().next != &list_head()) qn_listview_destroy(list_head().next->listview);
        TopbarTest::TearDown();
        quiet([] { qn_touch_dialog_list_destroy(); });
        release();
        qn_message_thread_reset_slots();
        qn_listview_set_hooks(nullptr);
        qn_listview_set_touch_hooks(nullptr);
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        qn_keyboardview_unregister();
        qn_ui_set_hooks(nullptr);
        qn_system_set(nullptr);
        qn_gui_queue_destroy();
        qn_timer_clear();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    virtual void settings() {}
    virtual void install() {}
    virtual void release() {}

    // An answer file of the device services ("..\..\data\result\<name>").
    void result_file(const std::string& name, const std::string& text) {
        std::ofstream(tree.path("result/" + name), std::ios::binary) << text;
    }
    // A click on an element as its layer delivers it: the log it wrote.
    std::string click(const char* name, const char* kind, const char* layer) {
        qn_view* v = qn_layout_find_view(a->layout, name, kind);
        EXPECT_NE(v, nullptr) << name;
        if (!v || !v->gestures.click) {
            ADD_FAILURE() << name << " takes no click";
            return "";
        }
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        return quiet([&] { v->gestures.click(v, qn_activity_find_view(a, layer), &e); });
    }
    // The way a person reaches a settings page: the side menu, then its entry.
    void side_menu_entry(const char* entry) {
        quiet([&] { qn_settings_create(a, "orlo_settings"); });
        click(entry, QN_LAYOUT_KIND_VIEWGROUP, "vg_settings_orlo");
    }
    // The page as it looks alone: the side menu and the page beneath it closed.
    void close_side_menu() {
        quiet([&] {
            for (const char* v : {"vg_backdrop", "vg_settings_orlo", "vg_icon_orlo"})
                qn_activity_close_view(a, v);
        });
    }
    std::string view_text(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        return tv ? narrow(tv->text) : "<no view>";
    }
    // The queued GUI messages through the main table in the order they were posted, then those
    // they posted in turn, until none is left: the codes handled.
    std::vector<int32_t> pump() {
        std::vector<int32_t> codes;
        quiet([&] {
            for (int round = 0; round < 100; ++round) {
                std::vector<qn_gui_msg> queued;
                qn_gui_msg m{};
                while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0) queued.push_back(m);
                if (queued.empty()) break;
                for (const qn_gui_msg& q : queued) {
                    codes.push_back(q.code);
                    qn_messager_write(system.gui_queue, &q, sizeof q);
                    qn_gui_message_dispatch(a);
                }
            }
        });
        return codes;
    }
    // Every pending device operation ends as this host ends them: done after 2000 ms.
    std::string time_out() {
        dev().tick += QN_PENDING_TIMEOUT_MS + 1;
        return quiet([] { qn_message_thread_check_timeouts(); });
    }
    qn_touch_dialog* find_dialog(const char* name) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(name, &d) == 1 ? d : nullptr;
    }
    bool dialog_open(const char* name) { return find_dialog(name) != nullptr; }
    int32_t open_dialogs() {
        int32_t n = 0;
        qn_touch_dialog_count(&n);
        return n;
    }
    // A finger down, up and (unless held back) the click on an element of a dialog.
    void touch(qn_touch_dialog* d, const char* name, const char* kind, bool click = true) {
        ASSERT_NE(d, nullptr) << name;
        qn_view* v = qn_layout_find_view(a->layout, name, kind);
        ASSERT_NE(v, nullptr) << name;
        quiet([&] {
            for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) {
                wmt_event e{};
                e.type = type;
                qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK ? v->gestures.click
                                        : type == WMT_EV_ACTION_DOWN ? v->gestures.down
                                                                     : v->gestures.up;
                if (fn && (click || type != WMT_EV_GESTURE_CLICK)) fn(v, d->scene_view, &e);
            }
        });
    }
    void close_dialogs() {
        quiet([&] {
            qn_touch_dialog_close_all();
            reap();
        });
    }
    // Lets the loop free the dialogs that were asked to close, once their threads have ended.
    void reap() {
        const bool reaped = qn_test::eventually([] {
            qn_touch_dialog_reap();
            qn_list* l = qn_touch_dialog_list_get();
            for (int32_t k = 0; l && k < qn_list_get_count(l); ++k) {
                auto* d = *static_cast<qn_touch_dialog**>(qn_list_get(l, k));
                if (d && d->thread.quit) return false;
            }
            return true;
        });
        EXPECT_TRUE(reaped) << "a closing dialog's thread never ended";
    }
    void run_scheduled_close() {
        quiet([&] { qn_activity_run_scheduled_close(a); });
    }
    // The screen after redrawing the named layers and the page beneath them whole, opaque.
    std::vector<uint32_t> frame(std::initializer_list<const char*> layers) { return draw(layers, true); }
    // The named layers redrawn whole (the page may be closed) against a reference picture.
    ::testing::AssertionResult shot(const std::string& name, std::initializer_list<const char*> layers) {
        const std::vector<uint32_t> opaque = draw(layers, false);
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 40);
    }
    std::vector<uint32_t> draw(std::initializer_list<const char*> layers, bool with_page) {
        const wmt_rect all = {0, 0, 360, 480};
        quiet([&] {
            for (const char* n : layers)
                if (wmt_view* v = qn_activity_find_view(a, n)) qn_view_invalidate_rect(v, &all, 0);
            if (with_page) qn_view_invalidate_rect(page, &all, 0);
        });
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return opaque;
    }
    qn_activity_hooks hooks{};
};

}  // namespace page_test
