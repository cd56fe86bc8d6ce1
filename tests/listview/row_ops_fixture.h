// Lists made from the committed layouts on a fake activity over a small library, with a fake
// player and fake services above the list framework that record what they were asked: the
// ground of the row menu and row removal tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/layout/layout.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/rows.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/widgets.h"
#include "tests/listview/listview_fixture.h"
#include "tests/listview/row_tree.h"
#include "tests/support/real_font.h"
#include "tests/support/wait.h"

namespace row_ops_test {

namespace fs = std::filesystem;

// What the fakes saw, in order ("close", "post 8", "notice nosupport", ...), and what they answer.
struct fake_world {
    std::vector<std::string> calls;
    std::u16string playing;  // the player's source path; empty: nothing open
    std::u16string list_key = u"all";
    int32_t station_answer = 1;
    std::u16string deleted_dir;
};
inline fake_world& world() {
    static fake_world w;
    return w;
}
inline qn_layout* g_layout = nullptr;

// A row record of a path and a kind (no CUE track).
inline qn_media_record record(const char16_t* path, int32_t has_child_file) {
    qn_media_record r{};
    std::u16string(path).copy(r.path, 259);
    r.has_child_file = has_child_file;
    r.cue_id = -1;
    return r;
}

inline void install_fakes() {
    static qn_listview_hooks list{};
    list.activity_layout = [](qn_activity*) { return g_layout; };
    list.notice = [](qn_activity*, const char* name, int32_t ms) {
        world().calls.push_back("notice " + std::string(name) + " " + std::to_string(ms));
    };
    qn_listview_set_hooks(&list);
    static qn_listview_row_services rows{};
    rows.player_open = [] { return world().playing.empty() ? 0 : 1; };
    rows.player_state = [] { return 0; };
    rows.player_list = [](char16_t* key, int32_t offsets[2], qn_media_record* current) {
        if (key) std::memcpy(key, world().list_key.c_str(), (world().list_key.size() + 1) * 2);
        if (offsets) offsets[0] = offsets[1] = 0;
        if (current) {
            *current = qn_media_record{};
            world().playing.copy(current->path, 259);
        }
    };
    qn_listview_set_row_services(&rows);
    static qn_row_ops_services ops{};
    ops.player_path = [](char16_t* path, int32_t units) {
        const size_t n = world().playing.copy(path, size_t(units - 1));
        path[n] = 0;
    };
    ops.player_close = [] {
        world().calls.push_back("close");
        world().playing.clear();
    };
    ops.player_post = [](int32_t message, intptr_t) {
        world().calls.push_back("post " + std::to_string(message));
    };
    ops.delete_dir = [](const char16_t* path) {
        world().deleted_dir = path;
        return 0;
    };
    ops.radio_add_favourite = [](const qn_media_record*) { return world().station_answer; };
    ops.song_info = [](qn_activity*, const qn_media_record*) {
        world().calls.push_back("song info");
    };
    qn_row_ops_set_services(&ops);
}

class RowOps : public listview_test::ListView {
protected:
    void SetUp() override {
        const char* src = std::getenv("QN_SOURCE_DIR");
        if (!src) GTEST_SKIP() << "QN_SOURCE_DIR not set";
        ListView::SetUp();
        sys_data_init();
        library(12);
        sys_data_record()->words[7] = 0;  // the first theme, whose pictures are staged below
        qn_activity_remove_listview_entry(listview_test::fake_activity(), lv_.get());
        qn_imageview_register();
        qn_textview_register();
        z_ = fs::path(std::getenv("QN_DATA_ROOT")) / "res/MIREL";
        const fs::path source = fs::path(src) / "data/res/MIREL";
        listview_test::stage_row_tree(z_, source);
        fs::copy(source / "layout/theme1/listview", z_ / "layout/theme1/listview",
                 fs::copy_options::skip_existing | fs::copy_options::recursive);
        stage_text(source, "listview_menu.ini");
        sys_data_record()->words[2] = 2;  // English
        layout_ = std::make_unique<qn_layout>();
        ASSERT_EQ(qn_layout_init(layout_.get(), "z:\\layout\\theme1\\main.json", 0), 0);
        g_layout = layout_.get();
        system_.context = qn_context_create();
        ASSERT_NE(system_.context, nullptr);
        qn_system_set(&system_);  // the row menu keeps its target in the shared context
        world() = fake_world{};
        install_fakes();
        qn_listview_menu_install();
        font_ = std::make_unique<qn_test::real_font>();
    }
    void TearDown() override {
        if (!layout_) return;
        // Every list a test made or a refresh made again.
        qn_listview* lv = nullptr;
        while (qn_activity_top_listview(listview_test::fake_activity(), &lv) == 0 && lv)
            qn_listview_destroy(lv);
        font_.reset();
        qn_system_set(nullptr);
        qn_context_free(system_.context);
        qn_row_ops_set_services(nullptr);
        qn_listview_set_row_services(nullptr);
        qn_listview_set_hooks(nullptr);
        qn_layout_destroy(layout_.get());
        g_layout = nullptr;
        qn_textview_unregister();
        qn_imageview_unregister();
        sys_data_deinit();
        ListView::TearDown();
    }
    // A list's rows drawn into a canvas of the list's size over a background colour.
    std::vector<uint32_t> draw(qn_listview* lv, int32_t w, int32_t h, uint32_t background) {
        std::vector<uint32_t> px(size_t(w) * h, background);
        qn_canvas canvas{};
        canvas.pixels = px.data();
        canvas.stride = canvas.width = w;
        canvas.height = h;
        font_->attach(&canvas);
        const wmt_rect all = {0, 0, w, h};
        qn_view* rows = lv->touch->inner;
        EXPECT_NE(rows->on_draw_rect, nullptr);
        if (rows->on_draw_rect) rows->on_draw_rect(nullptr, rows, &canvas, &all);
        return px;
    }
    // A list made by name (destroyed at the end), its first page loaded.
    qn_listview* make(const char* name, const char16_t* key) {
        qn_listview* lv = qn_listview_create(listview_test::fake_activity(), name, key);
        qn_test::eventually([&] { return !lv || qn_list_is_ready(lv->root); },
                            qn_test::kGuard, std::chrono::milliseconds(10));
        return lv;
    }
    static qn_listview* find(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(listview_test::fake_activity(), name, &lv);
        return lv;
    }
    // The committed English text file, as the staging writes it (UTF-16 with its mark).
    void stage_text(const fs::path& source, const std::string& file) {
        std::ifstream in(source / "str/english" / (file + ".txt"), std::ios::binary);
        std::stringstream utf8;
        utf8 << in.rdbuf();
        std::u16string text(utf8.str().size() + 2, u'\0');
        text[0] = u'\uFEFF';
        qn_utf8_to_utf16(utf8.str().c_str(), text.data() + 1, int32_t(text.size() - 1));
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        fs::create_directories(z_ / "str/english");
        std::ofstream(z_ / "str/english" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
    }
    static int32_t count(const char16_t* key) { return qn_get_table_record_count(key); }
    static qn_media_record row_at(const char16_t* key, int32_t n) {
        qn_media_record r{};
        qn_select_music_db(&r, n, 1, QN_SELECT_RECORD, key);
        return r;
    }

    fs::path z_;
    qn_system system_{};
    std::unique_ptr<qn_layout> layout_;
    std::unique_ptr<qn_test::real_font> font_;
};

}  // namespace row_ops_test
