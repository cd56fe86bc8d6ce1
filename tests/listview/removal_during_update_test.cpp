// The bulk removal with "also delete the file" while a library update runs: the list's own
// removal of the ticked rows, on a thread of its own as the loading dialog's, runs while the
// update, on another, has read every file and waits to write the library tables. The library
// the update leaves holds no row of the removed song.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "lists/listview/gestures.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/library_scan.h"
#include "quarn/fs/fs.h"
#include "quarn/system/list.h"
#include "quarn/widgets/imageview.h"
#include "tests/listview/row_ops_fixture.h"
#include "tests/musicdb/scan_params.h"

namespace {

namespace fs = std::filesystem;

// Metadata with no items: every file is a song named after its file.
int32_t g_handle = 0;
constexpr qn_scan_engine kNoTags{
    [](const char*, const char16_t*, uint32_t) { return reinterpret_cast<intptr_t>(&g_handle); },
    [](intptr_t, int32_t, int32_t) -> const sa_meta_item* { return nullptr; },
    [](intptr_t, int32_t, int32_t) { return 0; }, [](intptr_t) { return 0; }};

// The update's thread stops here once every file is read, until the test lets it go.
struct merge_gate {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, open = false;
};
merge_gate* g_merge = nullptr;

void at_merge(std::atomic<int32_t>*) {
    std::unique_lock<std::mutex> hold(g_merge->m);
    g_merge->reached = true;
    g_merge->cv.notify_all();
    g_merge->cv.wait(hold, [] { return g_merge->open; });
}

class RemovalDuringUpdate : public row_ops_test::RowOps {
protected:
    void SetUp() override {
        RowOps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qn_scan_set_pauses(0, 0);
        qn_scan_set_engine(&kNoTags);
    }
    void TearDown() override {
        qn_scan_set_engine(nullptr);
        qn_scan_set_pauses(500, 200);
        g_merge = nullptr;
        RowOps::TearDown();
    }
    // A file of the drive, made through the file layer.
    static void put(const char16_t* path) {
        fs::create_directories(fs::path(std::getenv("QN_DATA_ROOT")) / "sys/music");
        qf_file* f = qfopenW(path, "wb");
        ASSERT_NE(f, nullptr);
        qfwrite("x", 1, 1, f);
        qfclose(f);
    }
    static void update(qn_scan_callbacks callbacks = {}) {
        qn_list* roots = qn_list_create_default(4, sizeof(char16_t) * 260);
        char16_t root[260] = u"A:\\music";
        qn_list_append(roots, root);
        const qn_scan_param p = musicdb_test::default_scan_params();
        EXPECT_EQ(qn_music_db_scan_create(roots, callbacks, &p), 0);
        qn_list_destroy(roots);
        EXPECT_EQ(qn_music_db_scan_run(), 0);
        qn_music_db_scan_destroy();
    }
    // The loading dialog's picture, which the removal of the ticked rows steps.
    qn_layout_imageview_node* loading_frames() {
        const fs::path source = fs::path(std::getenv("QN_SOURCE_DIR")) / "data/res/MIREL";
        fs::create_directories(z_ / "layout/theme1/dialog");
        fs::copy_file(source / "layout/theme1/dialog/loading.dlg",
                      z_ / "layout/theme1/dialog/loading.dlg");
        fs::copy(source / "quarn/theme1/dialog", z_ / "quarn/theme1/dialog");
        EXPECT_EQ(
            qn_layout_add_file(layout_.get(), "z:\\layout\\theme1\\dialog\\loading.dlg", nullptr),
            0);
        return static_cast<qn_layout_imageview_node*>(
            qn_layout_find_node(layout_.get(), "dialog_iv_loading", QN_LAYOUT_KIND_IMAGEVIEW));
    }
};

TEST_F(RemovalDuringUpdate, TickedSongRemovedBeforeTheUpdateWritesHasNoRow) {
    for (const char16_t* song :
         {u"a:\\music\\s0.flac", u"a:\\music\\s1.flac", u"a:\\music\\s2.flac"})
        put(song);
    update();
    ASSERT_EQ(count(u"all"), 3);
    qn_layout_imageview_node* frames = loading_frames();
    ASSERT_NE(frames, nullptr);
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    const qn_media_record doomed = row_at(u"all", 1);
    ASSERT_EQ(std::u16string(doomed.path), u"A:\\music\\s1.flac");
    lv->multi_select_mode = 1;
    qn_listview_toggle_tick(lv, &doomed);
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv);

    // A new picture on the drive: the update walks every folder again, keeping the songs' rows.
    put(u"a:\\music\\cover.jpg");
    merge_gate gate;
    g_merge = &gate;
    qn_scan_callbacks callbacks{};
    callbacks.on_merge = at_merge;
    std::thread updating([&] { update(callbacks); });
    {
        std::unique_lock<std::mutex> hold(gate.m);
        gate.cv.wait(hold, [&] { return gate.reached; });
    }
    qn_loading_frames steps{};
    steps.view = reinterpret_cast<qn_imageview*>(frames->view);
    steps.frame = -1;
    EXPECT_EQ(qn_listview_delete_selected(ticked, &steps, 1), 1);
    qn_ticked_rows_free(ticked);
    {
        std::lock_guard<std::mutex> hold(gate.m);
        gate.open = true;
        gate.cv.notify_all();
    }
    updating.join();

    EXPECT_NE(qfaccessW(doomed.path, 0), 0);
    EXPECT_EQ(count(u"all"), 2);
    for (int32_t i = 0; i < count(u"all"); ++i)
        EXPECT_NE(std::u16string(row_at(u"all", i).path), doomed.path) << i;
}

}  // namespace
