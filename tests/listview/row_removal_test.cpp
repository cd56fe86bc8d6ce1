// Row removal: which paths may be deleted at all, one row with and without its file (the playing
// song closes the player first and makes it reload after), every ticked row of a multi-select
// list while the loading frames turn, and the last favourite leaving no list behind. Then the bulk
// operations as the player runs them, on the loading dialog's own thread with this test's thread
// as the GUI thread: a refresh midway changes nothing of what goes or is added, a rebuild of the
// screen or a close of the dialog midway leaves the work to its end, a power-off midway stops the
// work between two rows, and so does the going of the card (which the person is told of), a
// removal stops only the player of its own list or of a deleted file, the now-playing heart looks
// again after favourites went or came, and a removal at the end of a long list leaves the list
// with its rows. After a rebuild a job asked for on the new screen gets a dialog of its own, and
// the first job's end leaves the new screen's selection alone; ticked rows are the songs drawn
// beside the ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lists/listview/gestures.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/system_lists.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/widgets/textview.h"
#include "quarn/layout/layout_records.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/ui_frame.h"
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

// The loading dialog's picture of a layout node, stepped without a dialog.
qn_loading_frames frames_of(qn_layout_imageview_node* node) {
    qn_loading_frames f{};
    f.view = node ? reinterpret_cast<qn_imageview*>(node->view) : nullptr;
    f.frame = -1;
    return f;
}

class RowRemoval : public row_ops_test::RowOps {
protected:
    // The "loading" dialog's layout and pictures in the data tree.
    void stage_loading_dialog() {
        const fs::path source = fs::path(std::getenv("QN_SOURCE_DIR")) / "data/res/MIREL";
        fs::create_directories(z_ / "layout/theme1/dialog");
        for (const char* dialog : {"loading.dlg", "notice.dlg"})
            fs::copy_file(source / "layout/theme1/dialog" / dialog,
                          z_ / "layout/theme1/dialog" / dialog, fs::copy_options::skip_existing);
        fs::copy(source / "quarn/theme1/dialog", z_ / "quarn/theme1/dialog");
    }
    // The "loading" dialog's frames, which a removal of the ticked rows turns.
    qn_layout_imageview_node* loading_frames() {
        stage_loading_dialog();
        EXPECT_EQ(
            qn_layout_add_file(layout_.get(), "z:\\layout\\theme1\\dialog\\loading.dlg", nullptr),
            0);
        return static_cast<qn_layout_imageview_node*>(
            qn_layout_find_node(layout_.get(), "dialog_iv_loading", QN_LAYOUT_KIND_IMAGEVIEW));
    }
    // A fresh library of n songs.
    void library_of(int32_t n) {
        ASSERT_EQ(sqlite3_exec(db(),
                               "DELETE FROM MEDIA_TABLE; DELETE FROM CTIME_TABLE; "
                               "DELETE FROM MTIME_TABLE; DELETE FROM COUNT_TABLE",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db());
        musicdb_test::build_library(db(), n);
        ASSERT_EQ(count(u"all"), n);
        musicdb_test::write_song_files(n);
    }
    // Multi-select on the list, and the songs at these rows ticked, as taps on them tick them.
    static void tick(qn_listview* lv, const std::vector<int32_t>& rows) {
        lv->multi_select_mode = 1;
        for (int32_t row : rows) {
            const qn_media_record r = row_at(lv->key, row);
            qn_listview_toggle_tick(lv, &r);
        }
    }
    // The rows of the list whose songs are ticked, with their songs' ids.
    static std::vector<std::pair<int32_t, int32_t>> ticks(qn_listview* lv) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 0; i < count(lv->key); ++i) {
            const qn_media_record r = row_at(lv->key, i);
            if (qn_listview_song_ticked(lv, &r)) out.emplace_back(i, r.id);
        }
        return out;
    }
    static std::vector<int32_t> ids(const std::vector<int32_t>& rows,
                                    const char16_t* key = u"all") {
        std::vector<int32_t> out;
        for (int32_t row : rows) out.push_back(row_at(key, row).id);
        return out;
    }
    static bool holds(int32_t id, const char16_t* key = u"all") {
        for (int32_t i = 0; i < count(key); ++i)
            if (row_at(key, i).id == id) return true;
        return false;
    }
};

// Only a plain path below the root of drive a:, b: or c: is deleted: playlist rows may name
// anything. Folders go through the explorer's folder delete without their "\*". A file or
// folder already gone from its drive (deleted outside the player) counts as deleted.
TEST_F(RowRemoval, DeletesOnlyBelowAUserDriveRoot) {
    touch_file(u"a:\\music\\keep\\victim.flac");
    touch_file(u"a:\\music\\gone.flac");
    fs::create_directories(fs::path(std::getenv("QN_DATA_ROOT")) / "sys/music/old");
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
        {u"a:\\music\\never.flac", 0, 0, ""},
        {u"a:\\music\\never\\*", 3, 0, ""},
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

// One row of the song list: with the file flag its file goes too (a file deleted outside the
// player already went), and when the player plays it, the player is closed before the file is
// touched and told to reload its list afterwards. The list is made again with the row gone.
TEST_F(RowRemoval, OneRowWithAndWithoutItsFile) {
    struct row {
        const char* what;
        bool playing;
        int32_t delete_file;
        std::vector<std::string> calls;
        bool file_stays;
        bool file_there = true;  // false: deleted outside the player, which counts as deleted
    } const rows[] = {
        {"playing, with file", true, 1, {"close (file there)", "post 8"}, false},
        {"playing, row only", true, 0, {"post 8"}, true},
        {"not playing, with file", false, 1, {}, false},
        {"with a file already gone", false, 1, {}, false, false},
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
        if (r.file_there) touch_file(song.path);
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

// Ticked rows 2 to 5 go (the player, playing this list, hears of them from the database and
// keeps its place by its song: nothing is told by row number). The loading frames advance
// at most every 300 ms while the rows go; the page read again holds the rows after them.
TEST_F(RowRemoval, SelectedRowsGoFromShiftedPositions) {
    qn_layout_imageview_node* frames = loading_frames();
    ASSERT_NE(frames, nullptr);
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 12; ++i) ids.push_back(row_at(u"all", i).id);
    tick(lv, {2, 3, 4, 5});
    world().playing = row_at(u"all", 0).path;
    world().calls.clear();
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv);
    qn_loading_frames steps = frames_of(frames);
    EXPECT_EQ(qn_listview_delete_selected(ticked, &steps, 0), 4);
    qn_ticked_rows_free(ticked);
    EXPECT_TRUE(world().calls.empty());
    EXPECT_EQ(count(u"all"), 8);
    const std::vector<int32_t> left = {ids[0], ids[1], ids[6], ids[7]};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(row_at(u"all", i).id, left[i]) << i;
    // Frame 0 with the first row; each row takes at least 100 ms, so 300 ms have passed by the
    // fourth and the frames have stepped at least once, at most once a row however slow the
    // machine (on a quiet one exactly once).
    const qn_bitmap* shown = reinterpret_cast<qn_imageview*>(frames->view)->image;
    EXPECT_TRUE(shown == frames->images[1] || shown == frames->images[2] ||
                shown == frames->images[3]);
    EXPECT_EQ(qn_listview_reload_page(lv), 0);
    const auto* third = static_cast<qn_media_record*>(qn_list_get(lv->page_list, 2));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->id, ids[6]);
}

// A list of 600 songs: rows ticked past the 512th go as the first ones do.
TEST_F(RowRemoval, SelectedRowsPastThe512thGoToo) {
    library_of(600);
    qn_layout_imageview_node* frames = loading_frames();
    ASSERT_NE(frames, nullptr);
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    const std::vector<int32_t> rows = {3, 540, 599};
    const std::vector<int32_t> gone = ids(rows);
    tick(lv, rows);
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv);
    qn_loading_frames steps = frames_of(frames);
    EXPECT_EQ(qn_listview_delete_selected(ticked, &steps, 0), 3);
    qn_ticked_rows_free(ticked);
    EXPECT_EQ(count(u"all"), 597);
    for (int32_t i = 0; i < 597; ++i) {
        const int32_t id = row_at(u"all", i).id;
        EXPECT_EQ(std::count(gone.begin(), gone.end(), id), 0) << "row " << i << " is still there";
    }
}

// Without the loading dialog's picture nothing is removed.
TEST_F(RowRemoval, SelectedRowsNeedTheLoadingDialog) {
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    tick(lv, {0});
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv);
    qn_loading_frames none{};
    EXPECT_EQ(qn_listview_delete_selected(ticked, &none, 1), 0);
    qn_ticked_rows_free(ticked);
    EXPECT_EQ(qn_listview_delete_selected(nullptr, &none, 1), 0);
    EXPECT_EQ(count(u"all"), 12);
}

// A tick names a song, wherever its row stands when the operation starts. Rows go from the list
// after the ticks were made (another removal, which outlived the screen it was started on, still
// at work): the ticked songs are taken at their new rows, a ticked song that went is left out,
// and after "select all" a song the person unticked stays unticked, however far down the list
// it lies and whether or not its row was ever drawn.
TEST_F(RowRemoval, TicksNameSongsWhateverRowsGo) {
    library_of(600);
    qn_listview* lv = make("vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    const std::vector<int32_t> ticked = ids({3, 6, 9, 540});
    tick(lv, {3, 6, 9, 540});
    const qn_media_record gone[] = {row_at(u"all", 1), row_at(u"all", 6)};
    for (const qn_media_record& song : gone)
        ASSERT_EQ(qn_music_db_remove_song(&song, nullptr, u"all"), 0);
    qn_ticked_rows* taken = qn_listview_take_ticked(lv);
    ASSERT_NE(taken, nullptr);
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (const qn_ticked_song& song : taken->songs)
        rows.emplace_back(song.position, row_at(u"all", song.position).id);
    qn_ticked_rows_free(taken);
    const std::vector<std::pair<int32_t, int32_t>> wanted = {
        {2, ticked[0]}, {7, ticked[2]}, {538, ticked[3]}};
    EXPECT_EQ(rows, wanted);

    // Select all, the song at row 300 unticked, a row above it gone.
    qn_listview_select_all_quiet(lv, 1);
    const qn_media_record kept = row_at(u"all", 300);
    qn_listview_toggle_tick(lv, &kept);
    const qn_media_record above = row_at(u"all", 0);
    ASSERT_EQ(qn_music_db_remove_song(&above, nullptr, u"all"), 0);
    taken = qn_listview_take_ticked(lv);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->songs.size(), 596u);
    for (const qn_ticked_song& song : taken->songs) {
        EXPECT_NE(song.key.path, kept.path) << "the unticked song at row " << song.position;
        EXPECT_NE(song.key.path, above.path);
    }
    qn_ticked_rows_free(taken);
    qn_listview_destroy(lv);
}

// ---- On the loading dialog's thread -------------------------------------------------------------

// Holds the loading dialog's thread at the first row it acts on until the test lets it go.
struct gate {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, open = false;
    void pass() {
        std::unique_lock<std::mutex> hold(m);
        if (reached) return;
        reached = true;
        cv.notify_all();
        cv.wait(hold, [&] { return open; });
    }
    bool was_reached() {
        std::lock_guard<std::mutex> hold(m);
        return reached;
    }
    void let_go() {
        std::lock_guard<std::mutex> hold(m);
        open = true;
        cv.notify_all();
    }
};
gate* g_gate = nullptr;
std::vector<int32_t> g_added;  // ids the playlist got, in order
std::vector<int32_t> g_taken_out;  // ids taken out of the playlist again
// The file of the song whose addition is under way goes (another job deletes it) when its
// path is this one.
std::u16string g_goes_while_added;
int32_t g_hearts = 0;          // the now-playing heart was asked to look again

qn_activity* g_running = nullptr;
const qn_ui_hooks kRunningActivity = {
    .current = []() -> qn_ui_frame* { return g_running; },
    .find_layer =
        [](qn_ui_frame* f, const char* name) {
            return qn_activity_find_view(static_cast<qn_activity*>(f), name);
        },
    .find_element = [](qn_ui_frame* f, const char* name,
                       const char* kind) { return qn_layout_find_view(f->layout, name, kind); },
    .canvas_ready = [](qn_ui_frame* f,
                       qn_canvas* c) { qn_activity_canvas_ready(static_cast<qn_activity*>(f), c); },
};

// The bulk operations as the player runs them: the "loading" dialog opens on an activity of the
// null host (the running one) and its own thread does the work, while this test's thread is the
// GUI thread: it opened the GUI queue, so a view call made on another thread stops the test
// program, and it plays the GUI loop's part (GUI calls, the dialogs' redraws and ends). The lists
// lay out in the activity's layout, where the dialog opens.
class BulkOnDialog : public RowRemoval {
protected:
    void SetUp() override {
        RowRemoval::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        stage_loading_dialog();
        musicdb_test::write_song_files(12);
        qn_null_host_clear();
        ASSERT_EQ(qn_window_init(360, 480), 0);
        wmt_init(0);
        system_.scene = wmt_scene_create("main_scene");
        a_ = std::make_unique<qn_activity>();
        a_->system = &system_;
        ASSERT_EQ(qn_activity_on_create(a_.get(), "z:\\layout\\theme1\\main.json"), 0);
        row_ops_test::g_layout = a_->layout;
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        g_running = a_.get();
        qn_ui_set_hooks(&kRunningActivity);
        qn_gui_queue_create();
        g_gate = gate_.get();
        g_added.clear();
        g_hearts = 0;
        stage_text(fs::path(std::getenv("QN_SOURCE_DIR")) / "data/res/MIREL", "exception.ini");
        ops_ = qn_row_ops_services_get();
        ops_.link_reset_data = [](const char*) { g_gate->pass(); };
        qn_row_ops_set_services(&ops_);
        static qn_song_op_services songs{};
        songs = {};
        songs.m3u_add_song_quiet = [](qn_media_record* r, const char16_t*) -> int32_t {
            g_gate->pass();
            g_added.push_back(r->id);
            if (g_goes_while_added == r->path) qfremove(r->path);
            return 0;
        };
        ops_.m3ulist_remove_song = [](const qn_media_record* r, const char16_t*) -> int32_t {
            g_taken_out.push_back(r->id);
            return 0;
        };
        qn_row_ops_set_services(&ops_);
        g_taken_out.clear();
        g_goes_while_added.clear();
        songs.m3u_song_count = [](const char16_t*) { return int32_t(g_added.size()); };
        songs.playing_plane_refresh_collect = [](const qn_media_record*) { ++g_hearts; };
        qn_song_op_set_services(&songs);
    }
    void TearDown() override {
        if (a_) {
            gate_->let_go();
            qn_touch_dialog_list_destroy();
            qn_activity_set_hooks(nullptr);
            qn_listview* lv = nullptr;
            while (qn_activity_top_listview(listview_test::fake_activity(), &lv) == 0 && lv)
                qn_listview_destroy(lv);
            qn_song_op_set_services(nullptr);
            qn_ui_set_hooks(nullptr);
            g_running = nullptr;
            qn_gui_queue_destroy();
            qn_activity_close_all_live(a_.get(), "test");
            qn_activity_destroy(a_.get());
            wmt_scene_destroy(system_.scene);
            wmt_deinit(0);
            qn_window_done();
            row_ops_test::g_layout = layout_.get();
        }
        g_gate = nullptr;
        RowRemoval::TearDown();
    }
    // One turn of the GUI loop's part: the GUI calls posted so far, then the redraws the dialogs'
    // threads asked for and the end of a dialog whose thread has ended.
    static void gui_turn() {
        listview_test::run_gui_calls();
        qn_touch_dialog_reap();
    }
    // The "loading" dialogs listed, also those whose layer went with a rebuilt screen (which
    // their name no longer finds).
    static int32_t loading_count() {
        int32_t n = 0;
        qn_list* list = qn_touch_dialog_list_get();
        for (int32_t i = 0; list && i < qn_list_get_count(list); ++i) {
            auto* d = *static_cast<qn_touch_dialog**>(qn_list_get(list, i));
            if (d && d->name && std::string(d->name) == "loading") ++n;
        }
        return n;
    }
    static bool loading_open() { return loading_count() > 0; }
    // Every dialog closed and a fresh list, whose work no power-off has stopped.
    static void fresh_dialogs() {
        qn_touch_dialog_list_destroy();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
    }
    // The screen rebuilt at a library update's end: the list views go, and the dialogs' layers
    // with them.
    void rebuild(qn_listview* lv) {
        qn_listview_destroy(lv);
        qn_activity_close_all_live(a_.get(), "test");
    }
    // The text of the open "notice", or "" when none is open.
    static std::string notice_text() {
        qn_touch_dialog* d = nullptr;
        if (qn_touch_dialog_find("notice", &d) != 1 || !d->root || !d->root->children) return "";
        auto* first = *static_cast<qn_view**>(qn_list_get(d->root->children, 0));
        auto* tv = reinterpret_cast<qn_textview*>(first);
        return tv && tv->text ? narrow(tv->text) : std::string("(no text)");
    }
    // The power-off's first step, through the activity's hook table as the player has it.
    void power_off() {
        hooks_ = {};
        qn_dialog_fill_hooks(&hooks_);
        qn_activity_set_hooks(&hooks_);
        qn_activity_prepare_power_off_at_once();
    }
    qn_touch_dialog* run(int32_t kind, const char* list = "vg_listview_all",
                         int32_t delete_file = 0) {
        qn_song_op_job* job = nullptr;
        EXPECT_EQ(qn_song_op_job_new(&job, kind, u"a:\\playlist\\p.m3u"), 0);
        job->delete_file = delete_file;
        qn_touch_dialog* d = qn_loading_dialog_run(a_.get(), nullptr, list, job);
        qn_song_op_job_free(job);
        return d;
    }
    // Plays the GUI loop until the loading dialog has ended (its close ran on this thread).
    bool until_loading_ends() {
        return qn_test::eventually([] {
            gui_turn();
            return !loading_open();
        });
    }

    // A fresh gate for each operation.
    void new_gate() {
        gate_ = std::make_unique<gate>();
        g_gate = gate_.get();
    }
    // Twelve songs in "vg_listview_all" with `ticked` rows ticked and a fresh gate; with `files`,
    // the ticked songs' files are made and their paths kept there. Answers the list, or null.
    qn_listview* ticked_list(const std::vector<int32_t>& ticked,
                             std::vector<std::u16string>* files = nullptr) {
        library_of(12);
        new_gate();
        g_added.clear();
        qn_listview* lv = make("vg_listview_all", u"all");
        if (!lv) return nullptr;
        tick(lv, ticked);
        for (int32_t row : ticked) {
            if (!files) break;
            files->push_back(row_at(u"all", row).path);
            touch_file(files->back().c_str());
        }
        return lv;
    }
    // Plays the GUI loop until the job has reached its first row, where the gate holds it.
    bool until_first_row() {
        return qn_test::eventually([&] {
            gui_turn();
            return gate_->was_reached();
        });
    }

    std::unique_ptr<qn_activity> a_;
    std::unique_ptr<gate> gate_ = std::make_unique<gate>();
    qn_row_ops_services ops_{};
    qn_activity_hooks hooks_{};
};

// Four of twelve rows ticked; while the first of them goes (or is added), the list is refreshed,
// after another edit took two rows above the ticked ones or without one. A refresh resizes the
// selection to the list's new count by row number, an edit moves the rows: neither changes what
// is removed or added (the player hears of the rows that go from the database, not from here).
TEST_F(BulkOnDialog, ARefreshMidwayChangesNothingOfWhatGoesOrIsAdded) {
    struct row {
        const char* what;
        int32_t kind;
        bool edit;  // two rows above the ticks go elsewhere first
        std::vector<std::string>
            calls;  // what the player is told (it plays row 0): nothing but by the database
    } const rows[] = {
        {"removal, a refresh alone", QN_SONG_OP_REMOVE, false, {}},
        {"removal, after rows above went", QN_SONG_OP_REMOVE, true, {}},
        {"addition to a playlist, after rows above went", QN_SONG_OP_PLAYLIST, true, {}},
    };
    const std::vector<int32_t> ticked = {2, 5, 9, 11};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_listview* lv = ticked_list(ticked);
        ASSERT_NE(lv, nullptr);
        const std::vector<int32_t> wanted = ids(ticked);
        std::vector<qn_media_record> above = {row_at(u"all", 0), row_at(u"all", 1)};
        world().playing = r.edit ? u"" : std::u16string(above[0].path);
        world().calls.clear();
        ASSERT_NE(run(r.kind), nullptr);
        ASSERT_TRUE(until_first_row());
        if (r.edit) {
            for (const qn_media_record& gone : above)
                qn_music_db_remove_song(&gone, nullptr, u"all");
        }
        qn_listview_refresh(listview_test::fake_activity(), "vg_listview_all");
        gate_->let_go();
        ASSERT_TRUE(until_loading_ends());
        EXPECT_EQ(world().calls, r.calls);
        if (r.kind == QN_SONG_OP_REMOVE) {
            EXPECT_EQ(count(u"all"), 12 - 4 - (r.edit ? 2 : 0));
            for (int32_t id : wanted) EXPECT_FALSE(holds(id)) << "song " << id << " is still there";
            EXPECT_NE(find("vg_listview_all"), nullptr);
        } else {
            EXPECT_EQ(g_added, wanted);
            EXPECT_EQ(count(u"all"), 10);
        }
        if (qn_listview* left = find("vg_listview_all")) qn_listview_destroy(left);
    }
}

// Power-off while four ticked rows go or are added: the screens close the loading dialog (here
// asked while its thread is at the first row) and wait for its thread. The work stops after that
// row: it is removed (with its file) or added, the player, playing the list, is told of that
// removal alone, and the other ticked rows, and their files, stay.
TEST_F(BulkOnDialog, APowerOffMidwayStopsBetweenTwoRows) {
    struct row {
        const char* what;
        int32_t kind;
        int32_t delete_file;
    } const rows[] = {
        {"removal", QN_SONG_OP_REMOVE, 0},
        {"removal with the files", QN_SONG_OP_REMOVE, 1},
        {"addition to a playlist", QN_SONG_OP_PLAYLIST, 0},
    };
    const std::vector<int32_t> ticked = {2, 5, 9, 11};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::u16string> files;
        qn_listview* lv = ticked_list(ticked, &files);
        ASSERT_NE(lv, nullptr);
        const std::vector<int32_t> wanted = ids(ticked);
        world().playing = row_at(u"all", 0).path;
        world().list_key = u"all";
        world().calls.clear();
        qn_touch_dialog* d = run(r.kind, "vg_listview_all", r.delete_file);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(until_first_row());
        // Power-off, then the activity's end: its dialogs close, each waited for.
        power_off();
        gate_->let_go();
        qn_activity_close_all_live(a_.get(), "test");
        EXPECT_FALSE(loading_open());
        if (r.kind == QN_SONG_OP_REMOVE) {
            EXPECT_TRUE(world().calls.empty());
            EXPECT_EQ(count(u"all"), 11);
            EXPECT_FALSE(holds(wanted[0]));
            for (size_t i = 1; i < wanted.size(); ++i)
                EXPECT_TRUE(holds(wanted[i])) << "song " << wanted[i] << " went";
            EXPECT_EQ(exists(files[0].c_str()), r.delete_file == 0);
        } else {
            EXPECT_EQ(g_added, std::vector<int32_t>{wanted[0]});
            EXPECT_EQ(count(u"all"), 12);
        }
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_TRUE(exists(files[i].c_str())) << narrow(files[i]);
        if (qn_listview* left = find("vg_listview_all")) qn_listview_destroy(left);
        // The next start: a new dialog list, whose work no power-off has stopped.
        qn_touch_dialog_list_destroy();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
    }
}

// Four ticked rows go or are added while a library update's end rebuilds the screen (the list
// views go, and the dialogs' layers with them), or while the dialog is asked to close: the work
// runs to its end all the same. After the rebuild its end finds the song list the new screen
// shows and refreshes it; the loading picture, gone with the old screen, is left alone.
TEST_F(BulkOnDialog, ARebuildOrACloseMidwayLeavesTheWorkToItsEnd) {
    struct row {
        const char* what;
        int32_t kind;
        int32_t delete_file;
        bool rebuild;  // else the dialog is asked to close
    } const rows[] = {
        {"removal with the files, the screen rebuilt", QN_SONG_OP_REMOVE, 1, true},
        {"removal, the dialog asked to close", QN_SONG_OP_REMOVE, 0, false},
        {"addition to a playlist, the screen rebuilt", QN_SONG_OP_PLAYLIST, 0, true},
    };
    const std::vector<int32_t> ticked = {2, 5, 9, 11};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::u16string> files;
        qn_listview* lv = ticked_list(ticked, &files);
        ASSERT_NE(lv, nullptr);
        const std::vector<int32_t> wanted = ids(ticked);
        qn_touch_dialog* d = run(r.kind, "vg_listview_all", r.delete_file);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(until_first_row());
        // The first row goes on once the dialog was touched: asked to close, or its layer gone.
        std::thread opener([&] {
            qn_test::eventually(
                [&] { return d->thread.quit.load() || qn_touch_dialog_layer_gone(d); });
            gate_->let_go();
        });
        if (r.rebuild) {
            qn_listview_destroy(lv);
            qn_activity_close_all_live(a_.get(), "test");
            EXPECT_EQ(qn_activity_find_view(a_.get(), "vg_dialog_loading"), nullptr);
            // The work left without a layer does not rule the new screen's touches.
            qn_activity_hooks dialogs{};
            qn_dialog_fill_hooks(&dialogs);
            qn_dialog_facts newest{};
            EXPECT_EQ(dialogs.newest_dialog(&newest), 0) << newest.layer_name;
            // The new screen shows the song list again, as it stood.
            ASSERT_NE(make("vg_listview_all", u"all"), nullptr);
        } else {
            qn_touch_dialog_close_wait(d);
        }
        opener.join();
        ASSERT_TRUE(until_loading_ends());
        if (r.kind == QN_SONG_OP_REMOVE) {
            EXPECT_EQ(count(u"all"), 8);
            for (int32_t id : wanted) EXPECT_FALSE(holds(id)) << "song " << id << " is still there";
            qn_listview* again = find("vg_listview_all");
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->touch->row_count, 8) << "the new screen's list was not refreshed";
        } else {
            EXPECT_EQ(g_added, wanted);
        }
        for (const std::u16string& file : files)
            EXPECT_EQ(exists(file.c_str()), r.delete_file == 0) << narrow(file);
        if (qn_listview* left = find("vg_listview_all")) qn_listview_destroy(left);
    }
}

// The memory card goes while four ticked rows on it go or are added: the work stops before the
// next row, the rows done stay done, and a notice tells how many of the four were done. The
// notice stays to be read: a removal's end makes its list anew, and a list made on screen closes
// every dialog (which the list framework's layout hook stands for here).
TEST_F(BulkOnDialog, TheCardGoneMidwayStopsTheWorkAndSaysHowFarItGot) {
    struct row {
        const char* what;
        int32_t kind;
    } const rows[] = {
        {"removal", QN_SONG_OP_REMOVE},
        {"addition to a playlist", QN_SONG_OP_PLAYLIST},
    };
    hooks_ = {};
    qn_dialog_fill_hooks(&hooks_);
    qn_activity_set_hooks(&hooks_);
    static qn_listview_hooks lists{};
    lists = *qn_listview_get_hooks();
    lists.activity_layout = [](qn_activity*) {
        qn_touch_dialog_close_all();
        return row_ops_test::g_layout;
    };
    qn_listview_set_hooks(&lists);
    const std::vector<int32_t> ticked = {2, 5, 9, 11};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_listview* lv = ticked_list(ticked);
        ASSERT_NE(lv, nullptr);
        const std::vector<int32_t> wanted = ids(ticked);
        ASSERT_EQ(row_at(u"all", ticked[0]).path[0] | 0x20, u'a');
        ASSERT_NE(run(r.kind), nullptr);
        ASSERT_TRUE(until_first_row());
        qn_loading_drive_gone(u'a');
        gate_->let_go();
        ASSERT_TRUE(until_loading_ends());
        if (r.kind == QN_SONG_OP_REMOVE) {
            EXPECT_EQ(count(u"all"), 11);
            EXPECT_FALSE(holds(wanted[0]));
            for (size_t i = 1; i < wanted.size(); ++i)
                EXPECT_TRUE(holds(wanted[i])) << "song " << wanted[i] << " went";
        } else {
            EXPECT_EQ(g_added, std::vector<int32_t>{wanted[0]});
        }
        for (int turn = 0; turn < 5; ++turn) gui_turn();
        EXPECT_EQ(notice_text(), "Storage removed: 1 of 4 songs done");
        qn_touch_dialog* notice = nullptr;
        if (qn_touch_dialog_find("notice", &notice) == 1) {
            EXPECT_FALSE(notice->thread.quit.load()) << "the notice closed at once";
        }
        qn_touch_dialog_remove("notice");
        if (qn_listview* left = find("vg_listview_all")) qn_listview_destroy(left);
    }
}

// A removal runs on while a library update's end rebuilds the screen. On the new screen the
// person ticks rows of the same list and removes them, or adds them to a playlist: that second
// job gets a dialog of its own, on screen, and does its work beside the first.
TEST_F(BulkOnDialog, ASecondJobOnTheNewScreenGetsADialogOfItsOwn) {
    struct row {
        const char* what;
        int32_t kind;
    } const rows[] = {
        {"a second removal", QN_SONG_OP_REMOVE},
        {"an addition to a playlist", QN_SONG_OP_PLAYLIST},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_listview* lv = ticked_list({2, 5});
        ASSERT_NE(lv, nullptr);
        const std::vector<int32_t> first = ids({2, 5});
        qn_touch_dialog* working = run(QN_SONG_OP_REMOVE);
        ASSERT_NE(working, nullptr);
        ASSERT_TRUE(until_first_row());  // the first row went, the second waits
        rebuild(lv);
        ASSERT_EQ(qn_touch_dialog_layer_gone(working), 1);
        qn_listview* twin = make("vg_listview_all", u"all");
        ASSERT_NE(twin, nullptr);
        tick(twin, {7, 8});
        const std::vector<int32_t> second = ids({7, 8});
        qn_touch_dialog* next = run(r.kind);
        ASSERT_NE(next, nullptr) << "the second job was dropped";
        ASSERT_NE(next, working) << "the second job was handed the first one's dialog";
        EXPECT_NE(next->scene_view, nullptr) << "the second job's dialog is not on screen";
        EXPECT_EQ(loading_count(), 2);
        gate_->let_go();
        ASSERT_TRUE(until_loading_ends());
        for (int32_t id : first) EXPECT_FALSE(holds(id)) << "song " << id << " is still there";
        if (r.kind == QN_SONG_OP_REMOVE) {
            EXPECT_EQ(count(u"all"), 8);
            for (int32_t id : second) EXPECT_FALSE(holds(id)) << "song " << id << " is still there";
        } else {
            EXPECT_EQ(count(u"all"), 10);
            EXPECT_EQ(g_added, second);
        }
        fresh_dialogs();
        if (qn_listview* left = find("vg_listview_all")) qn_listview_destroy(left);
    }
}

// The first removal ends after the rebuild while the person ticks rows of the same list on the
// new screen: it reads that list again where it stands, without ending the person's multi-select,
// and the ticks stay on the songs ticked (the rows above them that went moved them up). On the
// screen a removal was started on, its end closes its own multi-select.
TEST_F(BulkOnDialog, TheFirstJobsEndLeavesTheNewScreensSelectionAlone) {
    qn_listview* lv = ticked_list({2, 5});
    ASSERT_NE(lv, nullptr);
    const std::vector<int32_t> first = ids({2, 5});
    ASSERT_NE(run(QN_SONG_OP_REMOVE), nullptr);
    ASSERT_TRUE(until_first_row());
    rebuild(lv);
    qn_listview* twin = make("vg_listview_all", u"all");
    ASSERT_NE(twin, nullptr);
    // Eleven rows: the first row went. Rows 7 and 8 come after the second, still there.
    ASSERT_EQ(twin->touch->row_count, 11);
    tick(twin, {7, 8});
    const std::vector<int32_t> mine = ids({7, 8});
    gate_->let_go();
    ASSERT_TRUE(until_loading_ends());
    for (int32_t id : first) EXPECT_FALSE(holds(id)) << "song " << id << " is still there";
    qn_listview* shown = find("vg_listview_all");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->multi_select_mode, 1) << "the new screen's multi-select was ended";
    EXPECT_EQ(shown->touch->row_count, 10) << "the list was not read again";
    using tick_list = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(ticks(shown), (tick_list{{6, mine[0]}, {7, mine[1]}}));
    if (shown) qn_listview_destroy(shown);
}

// "Select all" on the new screen, one song unticked, while the first removal still runs: when
// it ends, the list read again in place still has every song ticked but that one (rows never
// drawn among them), and the bar's count says how many.
TEST_F(BulkOnDialog, SelectAllOnTheNewScreenOutlivesTheFirstJobsEnd) {
    qn_listview* lv = ticked_list({2, 5});
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(run(QN_SONG_OP_REMOVE), nullptr);
    ASSERT_TRUE(until_first_row());
    rebuild(lv);
    qn_listview* twin = make("vg_listview_all", u"all");
    ASSERT_NE(twin, nullptr);
    twin->multi_select_mode = 1;
    qn_listview_select_all_quiet(twin, 1);
    const qn_media_record unticked = row_at(u"all", 0);
    qn_listview_toggle_tick(twin, &unticked);
    EXPECT_EQ(qn_listview_ticked_count(twin), 10);
    gate_->let_go();
    ASSERT_TRUE(until_loading_ends());
    qn_listview* shown = find("vg_listview_all");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->multi_select_mode, 1);
    EXPECT_EQ(qn_listview_ticked_count(shown), 9);
    const auto ticked = ticks(shown);
    EXPECT_EQ(ticked.size(), 9u);
    for (const auto& [row, id] : ticked) EXPECT_NE(id, unticked.id) << "row " << row;
    qn_listview_destroy(shown);
}

// An addition adds only songs that still exist. Its songs were read out when the person
// confirmed; since then a removal beside it deleted one of them with its file (it is passed
// over), and the file of another goes while it is being added (it is taken out again).
TEST_F(BulkOnDialog, AnAdditionAddsOnlySongsThatStillExist) {
    std::vector<std::u16string> files;
    qn_listview* lv = ticked_list({2, 5, 7}, &files);
    ASSERT_NE(lv, nullptr);
    gate_->let_go();
    const std::vector<int32_t> songs = ids({2, 5, 7});
    qn_ticked_rows* taken = qn_listview_take_ticked(lv);
    ASSERT_NE(taken, nullptr);
    const qn_media_record deleted = row_at(u"all", 2);
    ASSERT_EQ(qfremove(deleted.path), 0);
    ASSERT_EQ(qn_music_db_remove_song(&deleted, nullptr, u"all"), 0);
    g_goes_while_added = files[1];
    qn_song_op_job* job = nullptr;
    ASSERT_EQ(qn_song_op_job_new(&job, QN_SONG_OP_PLAYLIST, u"a:\\playlist\\p.m3u"), 0);
    qn_song_op_add_selected(taken, job, nullptr, nullptr);
    qn_song_op_job_free(job);
    qn_ticked_rows_free(taken);
    EXPECT_EQ(g_added, (std::vector<int32_t>{songs[1], songs[2]})) << "a deleted song was added";
    EXPECT_EQ(g_taken_out, std::vector<int32_t>{songs[1]});
    qn_listview_destroy(lv);
}

// Favourites rows go (ticked in the favourites) or come (ticked songs added to them): the
// now-playing heart is asked to look again, as after a row of the row menu.
TEST_F(BulkOnDialog, TheHeartLooksAgainAfterFavouritesWentOrCame) {
    gate_->let_go();
    ASSERT_EQ(sqlite3_exec(db(), "DELETE FROM COLLECT_TABLE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (int32_t i = 0; i < 4; ++i) {
        qn_media_record song = row_at(u"all", i);
        ASSERT_EQ(qn_add_list_to_collect(&song), 0);
    }
    qn_listview* favourites = make("vg_listview_collect", u"collect");
    ASSERT_NE(favourites, nullptr);
    tick(favourites, {0, 1});
    ASSERT_NE(run(QN_SONG_OP_REMOVE, "vg_listview_collect"), nullptr);
    ASSERT_TRUE(until_loading_ends());
    EXPECT_EQ(count(u"collect"), 2);
    EXPECT_EQ(g_hearts, 1) << "after the removal";

    qn_listview* songs = make("vg_listview_all", u"all");
    ASSERT_NE(songs, nullptr);
    tick(songs, {6, 7});
    ASSERT_NE(run(QN_SONG_OP_COLLECT), nullptr);
    ASSERT_TRUE(until_loading_ends());
    EXPECT_EQ(count(u"collect"), 4);
    EXPECT_EQ(g_hearts, 2) << "after the addition";
    fresh_dialogs();
}

// A song playing from the song list is also a favourite, and its favourites row is removed: the
// player plays on, unless the file itself is deleted. Playing from the favourites, it stops (and
// is told to reload that list).
TEST_F(BulkOnDialog, ARemovalStopsOnlyThePlayerOfItsListOrOfADeletedFile) {
    struct row {
        const char* what;
        const char16_t* player_list;
        int32_t delete_file;
        std::vector<std::string> calls;
    } const rows[] = {
        {"from another list", u"all", 0, {}},
        {"from another list, the file deleted", u"all", 1, {"close"}},
        {"from the favourites", u"collect", 0, {"close", "post 8"}},
    };
    gate_->let_go();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        library_of(12);
        ASSERT_EQ(sqlite3_exec(db(), "DELETE FROM COLLECT_TABLE", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        for (int32_t i = 0; i < 4; ++i) {
            qn_media_record song = row_at(u"all", i);
            ASSERT_EQ(qn_add_list_to_collect(&song), 0);
        }
        const qn_media_record playing = row_at(u"collect", 1);
        touch_file(playing.path);
        qn_listview* lv = make("vg_listview_collect", u"collect");
        ASSERT_NE(lv, nullptr);
        tick(lv, {1});
        world().playing = playing.path;
        world().list_key = r.player_list;
        world().calls.clear();
        ASSERT_NE(run(QN_SONG_OP_REMOVE, "vg_listview_collect", r.delete_file), nullptr);
        ASSERT_TRUE(until_loading_ends());
        EXPECT_EQ(world().calls, r.calls);
        EXPECT_EQ(count(u"collect"), 3);
        EXPECT_FALSE(holds(playing.id, u"collect"));
        EXPECT_EQ(exists(playing.path), r.delete_file == 0);
        if (qn_listview* left = find("vg_listview_collect")) qn_listview_destroy(left);
    }
}

// The favourites shown at their end lose their last rows, from the row menu or ticked: their
// page, read again from where it started, past their new end, would hold nothing. They stay with
// their rows, not taken for empty (which shows the empty-favourites notice instead).
TEST_F(BulkOnDialog, RowsGoneAtTheEndOfALongListLeaveItsRows) {
    qn_media_record one = row_at(u"all", 0);
    ASSERT_EQ(qn_add_list_to_collect(&one), 0);
    qn_listview* probe = make("vg_listview_collect", u"collect");
    ASSERT_NE(probe, nullptr);
    const int32_t page = probe->touch->page_size;
    ASSERT_GT(page, 0);
    qn_listview_destroy(probe);
    struct row {
        const char* what;
        int32_t past_page;  // rows of the list after its first page
        int32_t removed;    // its last rows, removed
        bool ticked;        // through the loading dialog, else from the row menu
    } const rows[] = {
        {"its last row from the row menu", 1, 1, false},
        {"its last three rows ticked", 2, 3, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t songs = page + r.past_page;
        library_of(songs);
        ASSERT_EQ(sqlite3_exec(db(), "DELETE FROM COLLECT_TABLE", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        for (int32_t i = 0; i < songs; ++i) {
            qn_media_record song = row_at(u"all", i);
            ASSERT_EQ(qn_add_list_to_collect(&song), 0);
        }
        qn_listview* lv = make("vg_listview_collect", u"collect");
        ASSERT_NE(lv, nullptr);
        // Shown at its end: its page is the one after the first.
        qn_listview_lock_page(lv);
        qn_list_clear(lv->page_list);
        qn_select_music_db(lv->page_list, page, page, QN_SELECT_APPEND, u"collect");
        lv->touch->page_start = page;
        qn_listview_unlock_page(lv);
        ASSERT_EQ(qn_list_get_count(lv->page_list), r.past_page);
        std::vector<int32_t> last;
        for (int32_t i = songs - r.removed; i < songs; ++i) last.push_back(i);
        const std::vector<int32_t> gone = ids(last, u"collect");
        gate_->let_go();
        if (r.ticked) {
            tick(lv, last);
            ASSERT_NE(run(QN_SONG_OP_REMOVE, "vg_listview_collect"), nullptr);
            ASSERT_TRUE(until_loading_ends());
        } else {
            const qn_media_record song = row_at(u"collect", songs - 1);
            lv->touch->selected_row = songs - 1;
            EXPECT_EQ(qn_listview_delete_item(lv, &song, 0), 0) << "the list is taken for gone";
        }
        EXPECT_EQ(count(u"collect"), songs - r.removed);
        for (int32_t id : gone) EXPECT_FALSE(holds(id, u"collect"));
        qn_listview* again = find("vg_listview_collect");
        if (!again) {
            ADD_FAILURE() << "the list was taken for empty";
            continue;
        }
        EXPECT_EQ(qn_listview_is_empty(again), 0);
        EXPECT_GT(qn_list_get_count(again->page_list), 0);
        EXPECT_LT(again->touch->page_start, songs - r.removed);
        qn_listview_destroy(again);
    }
}

}  // namespace
