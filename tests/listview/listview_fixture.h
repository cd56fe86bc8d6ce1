// A list view on a fake activity: the registry kept in the fixture, a touch list view made
// through the class registry, the page state, and a worker record for the loaders (not
// started) over a music database on a temporary data root.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "quarn/guiservices/gui_msg.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"
#include "quarn/system/system.h"
#include "quarn/widgets/viewgroup.h"
#include "tests/musicdb/music_db_fixture.h"
#include "tests/musicdb/music_library_fixture.h"

namespace listview_test {

// The registry of the one fake activity.
struct fake_registry {
    qn_listview_entry head{&head, &head, nullptr};
    std::mutex lock;
};
inline fake_registry& registry() {
    static fake_registry r;
    return r;
}
inline qn_activity* fake_activity() { return reinterpret_cast<qn_activity*>(&registry()); }

inline void install_registry() {
    static const qn_listview_registry_hooks hooks = {
        .head = [](qn_activity*) { return &registry().head; },
        .lock = [](qn_activity*) -> int32_t {
            registry().lock.lock();
            return 0;
        },
        .unlock = [](qn_activity*) -> int32_t {
            registry().lock.unlock();
            return 0;
        },
    };
    qn_listview_registry_set_hooks(&hooks);
}

// The GUI thread's part of the message loop for the list workers: runs the GUI calls queued so
// far (list workers hand their row lay-outs over this way) and drops other messages. The count.
inline int32_t run_gui_calls() {
    int32_t calls = 0;
    qn_gui_msg m{};
    while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) {
        if (m.code == QN_MSG_GUI_CALL && m.first) {
            reinterpret_cast<void (*)(intptr_t)>(m.first)(m.second);
            ++calls;
        }
        qn_gui_msg_release(&m);
    }
    return calls;
}

// A row view of a fixed size (instead of the text rows).
inline int32_t g_row_w = 360, g_row_h = 60;
inline qn_view* sized_row(qn_touch_listview*, int32_t, qn_view*, int32_t) {
    auto* v = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
    if (v) qn_view_set_rect_xywh(v, 0, 0, g_row_w, g_row_h);
    return v;
}

class ListView : public musicdb_test::MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        qn_class_init();
        qn_viewgroup_register();
        ASSERT_EQ(qn_touch_listview_register(), 0);
        install_registry();
        lv_ = std::make_unique<qn_listview>();
        std::strcpy(lv_->name, "vg_listview_all");
        copy_key(lv_->key, u"all");
        lv_->activity = fake_activity();
        lv_->row_height = 60;
        ASSERT_EQ(qn_listview_page_state_create(lv_.get()), 0);
        lv_->touch = static_cast<qn_touch_listview*>(
            qn_class_create_object(QN_CLASS_VIEW, "qn_touch_listview"));
        ASSERT_NE(lv_->touch, nullptr);
        lv_->touch->listview = lv_.get();
        lv_->touch->make_row = sized_row;
        qn_view_set_rect_xywh(&lv_->touch->base, 0, 0, 360, 400);
        lv_->root = &root_;
        qn_activity_add_listview(fake_activity(), lv_.get());
        worker_.owner = fake_activity();
        worker_.queue_lock = qn_mutex_create(1);
    }
    void TearDown() override {
        qn_activity_remove_listview(fake_activity(), lv_->name);
        qn_class_destroy_object(lv_->touch);
        qn_listview_page_state_free(lv_.get());
        qn_mutex_destroy(worker_.queue_lock);
        EXPECT_EQ(qn_touch_listview_unregister(), 0);
        qn_viewgroup_unregister();
        MusicDb::TearDown();
    }
    template <size_t N>
    static void copy_key(char16_t (&field)[N], std::u16string_view key) {
        std::memset(field, 0, sizeof field);
        key.substr(0, N - 1).copy(field, N - 1);
    }
    void library(int32_t songs) {
        open();
        musicdb_test::build_library(db(), songs);
    }
    qn_listblock_req request(int32_t start, int32_t count, int32_t page, int32_t total) {
        qn_listblock_req r{};
        std::strcpy(r.list_name, lv_->name);
        copy_key(r.key, lv_->key);
        r.start = start;
        r.count = count;
        r.page_size = page;
        r.total = total;
        r.listview = lv_.get();
        r.touch = lv_->touch;
        return r;
    }
    // The id of the row at a position of "all", as the database answers it.
    int32_t id_at(int32_t row) {
        qn_media_record r{};
        qn_select_music_db(&r, row, 1, QN_SELECT_RECORD, u"all");
        return r.id;
    }
    int32_t first_id() {
        auto* r = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 0));
        return r ? r->id : -1;
    }

    std::unique_ptr<qn_listview> lv_;
    qn_view root_{};
    qn_list_thread worker_{};
};

}  // namespace listview_test
