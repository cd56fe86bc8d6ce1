// A page of an app module over the staged theme: fonts, the dialog list and the list framework's
// hooks set up around the status bar fixture, and a frame of named layers for picture checks.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/operations.h"
#include "quarn/listview/registry.h"
#include "quarn/listview/touch_listview.h"
#include "quarn/system/utf.h"
#include "tests/app/topbar_fixture.h"

namespace page_test {

using namespace topbar_test;

inline std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

inline qn_listview_entry& list_head() {
    static qn_listview_entry head;
    return head;
}

class PageTest : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        qn_touch_listview_register();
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
        open_page();
    }
    void TearDown() override {
        while (list_head().next != &list_head()) qn_listview_destroy(list_head().next->listview);
        close_all();
        qn_listview_set_hooks(nullptr);
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        TopbarTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    // The screen after redrawing the named layers whole, opaque.
    std::vector<uint32_t> frame(std::initializer_list<const char*> layers) {
        const wmt_rect all = {0, 0, 360, 480};
        ::testing::internal::CaptureStdout();
        for (const char* n : layers)
            if (wmt_view* v = qn_activity_find_view(a, n)) qn_view_invalidate_rect(v, &all, 0);
        qn_view_invalidate_rect(page, &all, 0);
        ::testing::internal::GetCapturedStdout();
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return opaque;
    }
    bool dialog_open(const char* name) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(name, &d) == 1;
    }
    qn_activity_hooks hooks{};
};

}  // namespace page_test
