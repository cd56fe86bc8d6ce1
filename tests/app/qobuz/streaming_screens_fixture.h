// The streaming screens' test bench: the null host over the staged data tree with the whole
// system's hooks, the engine library and the fake catalogue of both services, both accounts
// logged in; rows are tapped through the list's touch road and pictures compared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/music/music.h"
#include "app/qobuz/qobuz.h"
#include "app/system/system.h"
#include "musicdb/musicdb.h"
#include "app/tidal_search/tidal_search.h"
#include "audio/audio.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/font.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/system_record.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/messager.h"
#include "quarn/system/utf.h"
#include "tests/app/list_rows.h"
#include "tests/app/qobuz/catalogue_fixture.h"
#include "tests/app/topbar_fixture.h"
#include "tests/support/wait.h"

namespace streaming_screens {

using namespace std::chrono_literals;
using namespace topbar_test;

// Head of the circular list in which open list views are registered. It holds no view itself;
// linked to itself, it is an empty list.
inline qn_listview_entry g_head;
// Every activity gets the same list, and the lock hooks only answer 0 without locking anything.
inline const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

// Guards g_engine, which the audio recorder fills; take it when reading the lines as well.
inline std::mutex g_lines_lock;
// SetUp and TearDown do not clear these lines, so those of earlier tests in the same process are
// still there.
inline std::vector<std::string> g_engine;
inline void record_line(const char* line) {
    std::lock_guard<std::mutex> hold(g_lines_lock);
    g_engine.emplace_back(line);
}

// The services whose log-out was asked for, in order. It too is kept from one test to the next.
inline std::vector<std::string> g_logouts;

// A null text gives an empty string.
inline std::string narrow(const char16_t* text) {
    char out[1040] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// Brings the whole system up for each test and takes it down again. Tests open lists by tapping
// rows, wait with wait_for() or loaded(), which also run the workers' GUI calls, and then check
// names, requests or the picture.
class StreamingScreens : public TopbarTest {
protected:
    void SetUp() override {
        // The font back ends are registered before the fonts are set up further down, and
        // unregistered only after those are freed.
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        sys_data_init();
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        system.context = qn_context_create();
        qn_system_set(&system);
        qn_system_install_hooks();
        // A queue that already exists is used as it is; own_queue_ remembers whether TearDown has
        // one to destroy.
        if (!qn_gui_queue()) own_queue_ = qn_gui_queue_create() != nullptr;
        // The log-out dialog belongs to the text entry: here its hook only records the service.
        touch_ = *qn_listview_get_touch_hooks();
        // The installed hooks were copied first, so only this entry changes and the rest keep
        // working. touch_ is a member because its address is handed over and must stay valid after
        // SetUp returns.
        touch_.streaming_logout = [](qn_activity*, const char* service) { g_logouts.push_back(service); };
        qn_listview_set_touch_hooks(&touch_);
        qn_topbar_set_sources(&kFakeSources);
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_touch_listview_register();
        // The head must be linked to itself before the registry is used, as the loops over it stop
        // on coming back to the head.
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        // Set before the engine library is loaded, so that lines written during loading are
        // recorded too.
        qn_audio_set_recorder(record_line);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        qn_music_player_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        // routes() is virtual and is called here instead of in a constructor, so a test class's
        // override takes effect. The server has to answer before the two logins.
        fake_ = std::make_unique<stream_test::StreamFake>(routes());
        ASSERT_TRUE(fake_->ok());
        ASSERT_EQ(qn_tidal_login("ann", "pw", nullptr), 0);
        ASSERT_EQ(qn_qobuz_login("ann", "pw", nullptr), 0);
        open_page();
        const wmt_rect at = {0, 0, 0, 0};
        wmt_view_set_geometry(page, &at, 1, WMT_GEOM_Z);
    }
    // The lists go first, while the server, the accounts and the database they use still exist.
    // The loop ends only because destroying a list takes its entry out of the registry.
    void TearDown() override {
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        close_all();
        fake_.reset();
        qn_tidal_logout();
        qn_qobuz_logout();
        qn_music_player_done();
        sa_library_unload();
        qn_audio_set_recorder(nullptr);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        if (own_queue_) qn_gui_queue_destroy();
        qn_system_set(nullptr);
        qn_context_free(system.context);
        qn_music_db_close();
        TopbarTest::TearDown();
        sys_data_deinit();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    // The fake services' answers; a test may put its own before the catalogue's.
    virtual std::vector<stream_test::Reply> routes() { return catalogue::base_routes(); }
    // The result starts as null and stays so unless the search sets it.
    qn_listview* list(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, name, &lv);
        return lv;
    }
    // Counts the registered list views; the head is not one of them.
    int32_t lists() {
        int32_t n = 0;
        for (qn_listview_entry* e = g_head.next; e != &g_head; e = e->next) ++n;
        return n;
    }
    // Runs the GUI calls the list workers hand over and keeps the codes of other messages.
    void pump() {
        qn_gui_msg m{};
        // Stops when the queue is missing, has nothing to read or yields a code of 0, so it never
        // waits for a message.
        while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code) {
            // A GUI call carries a function's address and its argument; running it here makes the
            // test's thread act as the GUI thread.
            if (m.code == QN_MSG_GUI_CALL && m.first)
                reinterpret_cast<void (*)(intptr_t)>(m.first)(m.second);
            else
                posted_.push_back(m.code);
            // Released only after the call has run, since the call may still use what the message
            // holds.
            qn_gui_msg_release(&m);
        }
    }
    // Pumps before each check, because a condition that depends on a worker's GUI call would
    // otherwise never come true. It tries about every 10 ms and gives up after the guard time.
    bool wait_for(const std::function<bool()>& done) {
        return qn_test::eventually([&] {
            pump();
            return done();
        }, qn_test::kGuard, 10ms);
    }
    // Waits until the list shows its fetched rows: counted, in its page, and ready (the worker
    // marks the list ready just after it swaps the page in; until then each row shows a spinner).
    bool loaded(qn_listview* lv, int32_t rows) {
        // A null list fails at once. The page is read under its lock because the worker may swap
        // it meanwhile; the ready mark is read after the lock is released.
        return lv && wait_for([&] {
                   qn_listview_lock_page(lv);
                   const bool ok = lv->touch->row_count == rows && lv->page_list &&
                                   qn_list_get_count(lv->page_list) >= rows;
                   qn_listview_unlock_page(lv);
                   return ok && qn_list_is_ready(lv->root) != 0;
               });
    }
    void tap_row(qn_listview* lv, int32_t n) { list_rows::tap_row(lv, n); }
    std::vector<std::string> names(qn_listview* lv) { return list_rows::names(lv); }
    // Counts over the server's whole life, logins included, and compares the path without its
    // query.
    int32_t asked(const std::string& path) {
        int32_t n = 0;
        for (const auto& r : fake_->requests()) n += r.path == path ? 1 : 0;
        return n;
    }
    ::testing::AssertionResult shot(const std::string& name) {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // Alpha is forced to full, so that only the colours are compared with the reference.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }

    qn_listview_touch_hooks touch_{};
    std::unique_ptr<stream_test::StreamFake> fake_;
    std::vector<int32_t> posted_;
    bool own_queue_ = false;
};

}  // namespace streaming_screens
