// Row removal: which paths may be deleted at all, one row with and without its file (the playing
// song closes the player first and makes it reload after), every selected row of a multi-select
// list while the loading frames turn, and the last favourite leaving no list behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "musicdb/system_lists.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/gestures.h"
#include "lists/listview/song_ops.h"
#include "quarn/widgets/imageview.h"
#include "tests/listview/row_ops_fixture.h"

namespace {

namespace fs = std::filesystem;
using row_ops_test::world;

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

bool exists(const char16_t* device_path) { return qfaccessW(device_path, 0) == 0; }

// A file at a device path, made through the file layer.
void touch_file(const char16_t* device_path) {
    fs::create_directories(fs::path(std::getenv("QN_DATA_ROOT")) / "sys/music/keep");
    qf_file* f = qfopenW(device_path, "wb");
    ASSERT_NE(f, nullptr) << narrow(device_path);
    qfwrite("x", 1, 1, f);
    qfclose(f);
}

using row_ops_test::record;

class RowRemoval : public row_ops_test::RowOps {
protected:
    // The "loading" dialog's frames, which a removal of the selected rows turns.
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

// Only a plain path below the root of drive a:, b: or c: is deleted: playlist rows may name
// anything. Folders go through the explorer's folder delete without their "\*".
TEST_F(RowRemoval, DeletesOnlyBelowAUserDriveRoot) {
    touch_file(u"a:\\music\\keep\\victim.flac");
    touch_file(u"a:\\music\\gone.flac");
    struct row {
        const char16_t* path;
        int32_t kind;
        int32_t result;
        const char* deleted_dir;
    } const rows[] = {
        {u"a:\\music\\keep\\..\\keep\\victim.flac", 0, -1, ""},
        {u"a:\\..\\..\\x", 0, -1, ""},
        {u"a:\\", 0, -1, ""},
        {u"z:\\fonts\\default.ttf", 0, -1, ""},
        {u"a:\\*", 3, -1, ""},
        {u"a:\\..\\*", 3, -1, ""},
        {u"a:\\music\\old\\*", 3, 0, "a:\\music\\old"},
        {u"", 0, 0, ""},
        {u"a:\\music\\gone.flac", 0, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(narrow(r.path));
        world().deleted_dir.clear();
        const qn_media_record rec = record(r.path, r.kind);
        EXPECT_EQ(qn_listview_remove_song(&rec), r.result);
        EXPECT_EQ(narrow(world().deleted_dir), r.deleted_dir);
    }
    EXPECT_TRUE(exists(u"a:\\music\\keep\\victim.flac"));
    EXPECT_FALSE(exists(u"a:\\music\\gone.flac"));
    EXPECT_EQ(qn_listview_remove_song(nullptr), -1);
}

// One row of the song list: with the file flag its file goes too, and when the player plays it,
// the player is closed before the file is touched and told to reload its list afterwards. The
// list is made again with the row gone.
TEST_F(RowRemoval, OneRowWithAndWithoutItsFile) {
    struct row {
        const char* what;
        bool playing;
        int32_t delete_file;
        std::vector<std::string> calls;
        bool file_stays;
    } const rows[] = {
        {"playing, with file", true, 1, {"close (file there)", "post 8"}, false},
        {"playing, row only", true, 0, {"removed index 1", "post 8"}, true},
        {"not playing, with file", false, 1, {}, false},
    };
    static std::u16string g_file;
    static qn_row_ops_services ops = qn_row_ops_services_get();
    ops.player_close = [] {
        world().calls.push_back(exists(g_file.c_str()) ? "close (file there)"
                                                       : "close (file gone)");
        world().playing.clear();
    };
    qn_row_ops_set_services(&ops);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_listview* lv = make("vg_listview_all", u"all");
        ASSERT_NE(lv, nullptr);
        const qn_media_record song = row_at(u"all", 1);
        const qn_media_record next = row_at(u"all", 2);
        touch_file(song.path);
        g_file = song.path;
        world().calls.clear();
        world().playing = r.playing ? song.path : u"";
        const int32_t before = count(u"all");
        lv->touch->selected_row = 1;
        EXPECT_EQ(qn_listview_delete_item(lv, &song, r.delete_file), 0);
        EXPECT_EQ(world().calls, r.calls);
        EXPECT_EQ(exists(g_file.c_str()), r.file_stays);
        EXPECT_EQ(count(u"all"), before - 1);
        EXPECT_EQ(row_at(u"all", 1).id, next.id);
        qn_listview* again = find("vg_listview_all");
        ASSERT_NE(again, nullptr);
        qn_listview_destroy(again);
    }
}

// A file that cannot be deleted (here a folder with something in it stands at the song's path)
// keeps its row, and "rm_fail" shows.
TEST_F(RowRemoval, RowStaysWhenItsFileCannotGo) {
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    const qn_media_record song = row_at(u"all", 1);
    const std::u16string name(song.path + std::u16string_view(u"a:\\music\\").size());
    fs::create_directories(fs::path(std::getenv("QN_DATA_ROOT")) / "sys/music" / fs::path(name) / "inside");
    ASSERT_TRUE(exists(song.path));
    world().calls.clear();
    world().playing.clear();
    const int32_t before = count(u"all");
    lv->touch->selected_row = 1;
    EXPECT_EQ(qn_listview_delete_item(lv, &song, 1), -1);
    EXPECT_EQ(world().calls, std::vector<std::string>{"notice rm_fail 1000"});
    EXPECT_TRUE(exists(song.path));
    EXPECT_EQ(count(u"all"), before);
    EXPECT_EQ(row_at(u"all", 1).id, song.id);
    EXPECT_EQ(find("vg_listview_all"), lv);
    qn_listview_destroy(lv);
}

// Removing the last favourite leaves no list: the answer says the list is gone.
TEST_F(RowRemoval, LastFavouriteLeavesNoList) {
    qn_media_record song = row_at(u"all", 4);
    ASSERT_EQ(qn_add_list_to_collect(&song), 0);
    ASSERT_EQ(count(u"collect"), 1);
    qn_listview* lv = make("vg_listview_collect", u"collect");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(qn_listview_delete_item(lv, &song, 0), 1);
    EXPECT_EQ(find("vg_listview_collect"), nullptr);
    EXPECT_EQ(count(u"collect"), 0);
    EXPECT_EQ(count(u"all"), 12);  // only the favourite went
}

// Selected rows 2 to 5: each is read at list position 2, since the rows before it are gone by
// then; the loading frames advance at most every 300 ms while the rows go; the page is read
// again on the GUI thread.
TEST_F(RowRemoval, SelectedRowsReadShiftedPositions) {
    qn_layout_imageview_node* frames = loading_frames();
    ASSERT_NE(frames, nullptr);
    qn_gui_queue_create();
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 12; ++i) ids.push_back(row_at(u"all", i).id);
    lv->multi_select_mode = 1;
    qn_listview_touch& t = lv->touch_state;
    t.selection.resize(12);
    for (int32_t i = 2; i <= 5; ++i) t.selection[i].selected = 1;
    EXPECT_EQ(qn_listview_delete_selected(lv, nullptr, 0), 0);
    EXPECT_EQ(count(u"all"), 8);
    const std::vector<int32_t> left = {ids[0], ids[1], ids[6], ids[7]};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(row_at(u"all", i).id, left[i]) << i;
    // Frame 0 with the first row; each row takes at least 100 ms, so 300 ms have passed by the
    // fourth and the frames have stepped at least once, at most once a row however slow the
    // machine (on a quiet one exactly once).
    const qn_bitmap* shown = reinterpret_cast<qn_imageview*>(frames->view)->image;
    EXPECT_TRUE(shown == frames->images[1] || shown == frames->images[2] ||
                shown == frames->images[3]);
    EXPECT_GE(listview_test::run_gui_calls(), 1);
    const auto* third = static_cast<qn_media_record*>(qn_list_get(lv->page_list, 2));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->id, ids[6]);
    qn_gui_queue_destroy();
}

// A list of 600 songs: rows selected past the 512th go as the first ones do.
TEST_F(RowRemoval, SelectedRowsPastThe512thGoToo) {
    ASSERT_EQ(sqlite3_exec(db(),
                           "DELETE FROM MEDIA_TABLE; DELETE FROM CTIME_TABLE; "
                           "DELETE FROM MTIME_TABLE; DELETE FROM COUNT_TABLE",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db());
    musicdb_test::build_library(db(), 600);
    ASSERT_EQ(count(u"all"), 600);
    ASSERT_NE(loading_frames(), nullptr);
    qn_gui_queue_create();
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    const std::vector<int32_t> rows = {3, 540, 599};
    std::vector<int32_t> gone;
    for (int32_t row : rows) gone.push_back(row_at(u"all", row).id);
    lv->multi_select_mode = 1;
    qn_listview_lock_rows(lv);
    ASSERT_EQ(lv->touch_state.selection.size(), 600u);
    for (int32_t row : rows) lv->touch_state.selection[size_t(row)].selected = 1;
    qn_listview_unlock_rows(lv);
    EXPECT_EQ(qn_listview_delete_selected(lv, nullptr, 0), 0);
    EXPECT_EQ(count(u"all"), 597);
    for (int32_t i = 0; i < 597; ++i) {
        const int32_t id = row_at(u"all", i).id;
        EXPECT_EQ(std::count(gone.begin(), gone.end(), id), 0) << "row " << i << " is still there";
    }
    listview_test::run_gui_calls();
    qn_gui_queue_destroy();
}

// Without the loading dialog's frames nothing is removed.
TEST_F(RowRemoval, SelectedRowsNeedTheLoadingDialog) {
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    lv->touch_state.selection.resize(12);
    lv->touch_state.selection[0].selected = 1;
    EXPECT_EQ(qn_listview_delete_selected(lv, nullptr, 1), 0);
    EXPECT_EQ(count(u"all"), 12);
}

}  // namespace
