// The main activity's start modes and its restore of the lists that led to the resumed track,
// read from what the stand-ins of the screens, lists and database were asked (their log).
#include "tests/listview/list_slots.h"
#include "quarn/widgets/viewgroup.h"
#include "lists/listview/library_lists.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/main_activity.h"
#include "app/music/music.h"
#include <cstring>
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/app/log_order.h"
#include "tests/guiservices/data_root.h"

namespace {

// Stands in for the database's row lookup and logs what the restore asked (answers row 0).
int32_t record_position(const char16_t* key, const qn_media_record* record) {
    char name[1040] = "", path[1040] = "", list[1040] = "";
    qn_utf16_to_utf8(record->name, name, sizeof name);
    qn_utf16_to_utf8(record->path, path, sizeof path);
    qn_utf16_to_utf8(key, list, sizeof list);
    // The tests cut their needles from this line, so its field order and spacing are part of what
    // they expect: "position m3u name=road " ends in the space before path and so proves that the
    // name stops after road.
    qn_log_debug("test", "qn_get_record_position %s name=%s path=%s cue=%d\n", list, name, path,
                 record->cue_id);
    return 0;
}

// Every list the resume file may name has rows.
int32_t ten_rows(const char16_t*) { return 10; }

// Each test gets its own activity, system and temporary data tree, but the registered classes, the
// lookups and the player settings are global. TearDown therefore has to undo what SetUp installed,
// or the next test starts with leftovers.
class MainActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        qn_class_init();
        qn_viewgroup_register();
        qn_touch_listview_register();
        // The lists it opens are registered so that the test can close them all.
        activity.on_create = qn_activity_main_on_create;
        qn_activity_main_init_registry(&activity);
        qn_activity_main_set_position_lookup(record_position);
        qn_music_player_set_db_lookups(ten_rows, nullptr);
        sys_data_init();
        qn_music_player_init();
        // The context goes into the struct before the struct is published by qn_system_set. The
        // global then points at a member of this fixture, which is why TearDown sets it back to
        // null before freeing the context.
        system.context = qn_context_create();
        qn_system_set(&system);
    }
    void TearDown() override {
        qn_activity_main_set_position_lookup(nullptr);
        qn_system_set(nullptr);
        qn_context_free(system.context);
        qn_music_player_done();
        sys_data_deinit();
        qn_music_player_set_db_lookups(nullptr, nullptr);
        // The USB test sends 0 and does not take it back itself, so this runs after every test to
        // keep that state from reaching the next one.
        qn_gui_usb_message(2);
        // Order matters from here: the lists are closed while the activity's lock and the
        // list-view class still exist, then the lock goes, then the classes are unregistered in
        // the reverse of their registration.
        qn_listview_close_all(&activity);
        qn_mutex_destroy(activity.registry_lock);
        EXPECT_EQ(qn_touch_listview_unregister(), 0);
        EXPECT_EQ(qn_viewgroup_unregister(), 0);
    }
    listview_test::one_row_lists lists_;
    // Takes a plain function pointer, so a lambda that captures cannot be passed; tests that need
    // a key or an index open their own capture. Google Test allows one stdout capture at a time,
    // so run must not start another.
    std::string capture(void (*run)(qn_activity_main*)) {
        ::testing::internal::CaptureStdout();
        run(&activity);
        return ::testing::internal::GetCapturedStdout();
    }
    // The resume file the player reads back: the list key and the index in it.
    void set_resume(int32_t index, const char16_t* key) {
        // Layout built here: magic at byte 0, index at byte 4, key from byte 32 as UTF-16. The key
        // is copied without its terminator and relies on the zero fill to end it: "all" takes
        // bytes 32 to 37 and the zeros after it close the string.
        std::string bytes(QN_RESUME_FILE_BYTES, '\0');
        std::memcpy(&bytes[0], &QN_RESUME_MAGIC, 4);
        std::memcpy(&bytes[4], &index, 4);
        std::memcpy(&bytes[32], key, std::char_traits<char16_t>::length(key) * 2);
        tree.write("res/music_list.lst", bytes);
    }
    static void restore(qn_activity_main* a, const char16_t* key, int32_t index) {
        qn_activity_main_restore_lists(a, key, index);
    }

    qn_test::temp_data_root tree;
    qn_system system{};
    qn_activity_main activity{};
};

// Crosses the two start screens with first run on and off. A first run must open the language
// list, and in the player it must neither open the list of all songs nor resume a track even
// though resume is switched on.
TEST_F(MainActivityTest, ModesAndFirstRun) {
    struct row {
        const char* what;
        void (*show)(qn_activity_main*);
        int32_t first_run;
        std::vector<std::string> expected;
        // Texts that may not occur anywhere in the log, whatever their position; the expected ones
        // must also come in the given order.
        std::vector<std::string> absent;
    } const rows[] = {
        {"launcher", qn_activity_main_show_launcher, 0,
         {"qn_launcher_create orlo_launcher", "qn_launcher_index_create orlo_launcher_index",
          "qn_pull_up_menu_create"},
         {"qn_playing_plane_view_create", "vg_listview_language"}},
        {"launcher, first run", qn_activity_main_show_launcher, 1,
         {"qn_launcher_create", "qn_listview_create vg_listview_language language"}, {"qn_playing_plane_view_create"}},
        {"player", qn_activity_main_show_player, 0,
         {"qn_icon_create orlo_icon", "qn_settings_create orlo_settings",
          "qn_module_label_create orlo_module_label",
          "qn_playing_plane_view_create orlo_playing_plane", "qn_pull_up_menu_create",
          "qn_listview_create vg_listview_all all"},
         {"qn_launcher_create", "vg_listview_language"}},
        {"player, first run", qn_activity_main_show_player, 1,
         {"qn_playing_plane_view_create", "qn_listview_create vg_listview_language language"},
         {"qn_listview_create vg_listview_all", "qn_play_list_item"}},
    };
    // The rows share one activity and nothing in the loop closes what a row opened, so a new row
    // also runs on top of the earlier ones.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_FIRST_RUN, r.first_run);
        // Set again for each row, so that the 0 read after a first run proves that this very start
        // cleared it and not the row before.
        sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 1);
        const std::string log = capture(r.show);
        EXPECT_TRUE(in_order(log, r.expected));
        for (const std::string& a : r.absent) EXPECT_EQ(log.find(a), std::string::npos) << a;
        if (r.first_run) {
            EXPECT_EQ(sys_data_get(SYS_DATA_BREAKPOINT_RESUME), 0);
        }
    }
}

TEST_F(MainActivityTest, ResumePlaysAndRestoresTheAlbum) {
    sys_data_set(SYS_DATA_FIRST_RUN, 0);
    sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 1);
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY, 1);
    // A text setting is passed as a pointer cast to intptr_t. A literal has static storage, so the
    // pointer stays valid for the rest of the test.
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t(u"a:\\music\\x.flac"));
    // The key splits at the backslash into the list "album" and the album "Blue Train". Index 7
    // has to turn up twice: as the item to play and as the row the songs list scrolls to.
    set_resume(7, u"album\\Blue Train");
    const std::string log = capture(qn_activity_main_show_player);
    // The order is the point: playback starts first, the tables of other lists are dropped next,
    // then the lists open from parent to child, and the playing screen is shown last so that it
    // ends up over them.
    EXPECT_TRUE(in_order(log, {
        "qn_play_list_item 7", "qn_drop_list_tables_except album\\Blue Train",
        "qn_label_create orlo_category_label",
        "qn_get_record_position album name=Blue Train",
        "qn_listview_create vg_listview_album album",
        "qn_listview_create vg_listview_songs_of_an_album album\\Blue Train",
        "scroll vg_listview_songs_of_an_album to row 7",
        "show playing plane"}));
    // A resume is used up by one start: the flag reads 0 even though it succeeded.
    EXPECT_EQ(sys_data_get(SYS_DATA_BREAKPOINT_RESUME), 0);
}

TEST_F(MainActivityTest, UsbToAComputerResumesNothingButStillDropsAndClears) {
    sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 1);
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY, 1);
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t(u"a:\\music\\x.flac"));
    set_resume(3, u"all");
    // Sent after the resume file and settings are complete, so the USB state is what keeps the
    // track from playing.
    qn_gui_usb_message(0);
    char16_t key[QN_LIST_KEY_UNITS] = {};
    ::testing::internal::CaptureStdout();
    // -1 reports that nothing was resumed. The two checks below show that this is no early exit:
    // the tables are still dropped and the flag is still cleared.
    EXPECT_EQ(qn_activity_main_resume(key), -1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("qn_play_list_item"), std::string::npos);
    EXPECT_NE(log.find("qn_drop_list_tables_except"), std::string::npos);
    EXPECT_EQ(sys_data_get(SYS_DATA_BREAKPOINT_RESUME), 0);
}

// The start of the key picks the chain of lists, and parents have to open before children. With
// artist\Miles\Kind of Blue the artist is looked up by name, the album by path with an empty name,
// and only then does the songs list open.
TEST_F(MainActivityTest, RestoreTableRows) {
    struct row {
        const char16_t* key;
        std::vector<std::string> expected;
    } const rows[] = {
        {u"artist_all\\Miles", {"vg_listview_artist artist", "vg_listview_songs_of_artist_all"}},
        {u"artist\\Miles\\Kind of Blue",
         {"position artist name=Miles", "vg_listview_artist artist",
          "position artist\\Miles name= path=Kind of Blue",
          "vg_listview_albums_of_an_artist artist\\Miles",
          "vg_listview_songs_of_an_album_and_an_artist artist\\Miles\\Kind of Blue"}},
        {u"genre_all\\Jazz", {"vg_listview_genre genre", "vg_listview_songs_of_a_genre"}},
        {u"a:\\playlist\\road.m3u",
         {"position m3u name=road ", "scroll vg_listview_m3u to row 4",
          "vg_listview_m3ulist a:\\playlist\\road.m3u"}},
        {u"format\\FLAC", {"position format name=FLAC", "vg_listview_main_format main_format",
                          "vg_listview_songs_of_format format\\FLAC"}},
        {u"history", {"qn_label_create orlo_songlist_label", "vg_listview_history history"}},
    };
    for (const row& r : rows) {
        ::testing::internal::CaptureStdout();
        // The same index serves all rows. In the m3u row the parent list is expected to scroll to
        // 4 although the lookup answers 0, so that list's restore has to shift the database row by
        // four.
        restore(&activity, r.key, 2);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(in_order(log, r.expected));
    }
}

TEST_F(MainActivityTest, ExplorerRestoreOpensOneListPerFolderLevel) {
    ::testing::internal::CaptureStdout();
    restore(&activity, u"a:\\music\\rock\\song.flac", 5);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The file name is dropped and each remaining level opens a list: a:\*, then a:\music\*, then
    // a:\music\rock\*. Each child folder is looked up under its parent's key to find the row to
    // scroll to; the index 5 belongs to the deepest list alone.
    EXPECT_TRUE(in_order(log, {
        "qn_listview_create vg_listview_main_explorer main_explorer",
        "position a:\\* name= path=a:\\music\\* cue=-2", "vg_listview_explorer a:\\*",
        "position a:\\music\\* name= path=a:\\music\\rock\\* cue=-2",
        "vg_listview_explorer##1 a:\\music\\*", "vg_listview_explorer##2 a:\\music\\rock\\*",
        "scroll vg_listview_explorer##2 to row 5", "show playing plane"}));
}

// A card folder named like the saved playlists' folder comes back as folders.
TEST_F(MainActivityTest, ExplorerRestoreOfACardFolderNamedPlaylist) {
    ::testing::internal::CaptureStdout();
    // Shares its beginning with the road.m3u key above but ends in \* instead of a playlist file,
    // and that must be enough to treat it as a folder path.
    restore(&activity, u"a:\\playlist\\Live\\*", 1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        in_order(log, {"vg_listview_explorer a:\\*", "vg_listview_explorer##1 a:\\playlist\\*",
                       "vg_listview_explorer##2 a:\\playlist\\Live\\*"}))
        << log;
    // Needed besides the ordered check, which would still pass if the playlist list had been
    // opened as well.
    EXPECT_EQ(log.find("vg_listview_m3u"), std::string::npos);
}

TEST_F(MainActivityTest, ExplorerKeyDeeperThanTheLevelSlotsStopsAtTheLastLevelThatFits) {
    // Builds twenty folders, \da to \dt, below the root. With the root that makes 21 levels, more
    // than the lists numbered up to ##15 can hold.
    std::u16string key = u"a:";
    for (int i = 0; i < 20; ++i) key += u"\\d" + std::u16string(1, char16_t(u'a' + i));
    key += u"\\song.flac";
    ::testing::internal::CaptureStdout();
    restore(&activity, key.c_str(), 5);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The first level carries no number, so ##15 is the sixteenth list. The trailing space makes
    // the needle match that whole name followed by its key.
    EXPECT_NE(log.find("vg_listview_explorer##15 "), std::string::npos);
    EXPECT_EQ(log.find("vg_listview_explorer##16"), std::string::npos);
    EXPECT_EQ(log.find("to row 5"), std::string::npos);  // the played folder was not reached
}

}  // namespace
