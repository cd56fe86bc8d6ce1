// Songs of many formats, encoded here and read by the library scan, copied into the favourites
// and a playlist by every road a person takes: a song's menu, the multi-select, a folder's menu,
// a playlist file. Each copy is the library's row (the names, the format and the quality mark a
// list shows), never a second reading of the file that classes quality and format by other
// tables. The recently added list reads the file itself and must class it as the scan does.
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/explorer/explorer.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "app/system/system.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/context.h"
#include "tests/app/message_fixture.h"
#include "tests/app/music/library_db.h"
#include "tests/musicdb/music_library_fixture.h"
#include "tests/musicdb/scan_params.h"
#include "tests/support/media_fixtures.h"

namespace {

using namespace message_test;

const std::u16string kRoad = std::u16string(QN_M3ULIST_PREFIX) + u"Road.m3u";
const std::u16string kFolder = u"a:\\Formats\\*";

// The formats whose quality class the scan and a reading of the file used to tell apart, and a
// lossless one beside them.
struct format_row {
    const char* what;
    const char* kind;  // of media_fixtures
    const char* file;
    int rate;
};
constexpr format_row kFormats[] = {
    {"Opus", "opus", "opus.opus", 48000},
    {"Ogg Vorbis", "ogg", "vorbis.ogg", 44100},
    {"AAC in M4A", "m4a", "aac.m4a", 44100},
    {"MP2", "mp2", "layer2.mp2", 44100},
    {"A-law WAV", "alaw", "alaw.wav", 8000},
    {"AIFF", "aiff", "pcm.aiff", 44100},
    {"FLAC at 96 kHz", "flac", "hires.flac", 96000},
};

std::u16string path_of(const format_row& f) {
    const std::string file = f.file;
    return u"a:\\Formats\\" + std::u16string(file.begin(), file.end());
}

class LibraryCopies : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        setenv("QN_AUDIO_SINK", "silent", 1);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        music_test::open_library_db();
        qn_system_install_song_ops();
        std::filesystem::create_directories(tree.path("sys/Formats"));
        for (const format_row& f : kFormats) {
            qn_test::tone_spec tone;
            tone.rate = f.rate;
            tone.seconds = 0.3;
            const std::string file = tree.path(std::string("sys/Formats/") + f.file).string();
            ASSERT_TRUE(qn_test::write_tone(file, f.kind, tone)) << f.what;
            qn_test::media_tags tags;
            tags.title = f.what;
            tags.artist = "Format Artist";
            ASSERT_TRUE(qn_test::write_tags(file, f.kind, tags)) << f.what;
        }
        {  // a playlist file naming every song
            std::filesystem::create_directories(tree.path("sys/playlist_data"));
            std::ofstream list(tree.path("sys/playlist_data/formats.m3u"), std::ios::binary);
            for (const format_row& f : kFormats) list << "a:\\Formats\\" << f.file << "\r\n";
        }
        scan();
        ::testing::internal::CaptureStdout();
        qn_m3ulist_create(QN_M3ULIST_PREFIX, u"Road");
        ::testing::internal::GetCapturedStdout();
        // The add-to-playlist rows as its loader makes them: new playlist, favourites, Road.
        add_list_.activity = activity;
        ASSERT_EQ(qn_listview_page_state_create(&add_list_), 0);
        for (const char16_t* row : {u"orlo_create", u"orlo_collect", kRoad.c_str()}) {
            qn_media_record r{};
            std::u16string_view(row).copy(r.path, 259);
            qn_list_append(add_list_.page_list, &r);
        }
    }
    void TearDown() override {
        qn_song_op_set_services(nullptr);
        qn_listview_page_state_free(&add_list_);
        qn_list_table_set_hooks(nullptr);
        qn_system_list_set_hooks(nullptr);
        ::testing::internal::CaptureStdout();
        qn_music_db_close();
        ::testing::internal::GetCapturedStdout();
        sa_library_unload();
        MessageTest::TearDown();
    }
    // The player's library update over the card's folder.
    void scan() {
        qn_scan_param p = musicdb_test::default_scan_params();
        p.read_duration = 1;
        p.deep_metadata = 1;
        qn_list* roots = qn_list_create_default(1, sizeof(char16_t) * 260);
        char16_t root[260] = u"A:\\Formats";
        qn_list_append(roots, root);
        qn_scan_set_pauses(0, 0);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(qn_music_db_scan_create(roots, {}, &p), 0);
        EXPECT_EQ(qn_music_db_scan_run(), 0);
        qn_music_db_scan_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_scan_set_pauses(500, 200);
        qn_list_destroy(roots);
    }
    static qn_media_record row_of(const char16_t* key, const std::u16string& path) {
        qn_media_record r{};
        path.copy(r.path, 259);
        r.cue_id = -1;
        qn_select_record_by_path(key, &r);
        return r;
    }
    // The row of a list read as the screens read it (lists without a look-up by path).
    static qn_media_record listed_row(const char16_t* key, const std::u16string& path) {
        qn_list* rows = qn_list_create_default(16, int32_t(sizeof(qn_media_record)));
        qn_select_music_db(rows, 0, 16, 0, key);
        qn_media_record found{};
        for (int32_t i = 0; i < qn_list_get_count(rows); ++i) {
            const auto* r = static_cast<const qn_media_record*>(qn_list_get(rows, i));
            if (path == r->path) found = *r;
        }
        qn_list_destroy(rows);
        return found;
    }
    // A song's menu, "Add to playlist", then the add list's row.
    void choose(const qn_media_record& menu_row, int32_t add_row) {
        qn_context_set(QN_CONTEXT_MENU_RECORD, const_cast<qn_media_record*>(&menu_row));
        ::testing::internal::CaptureStdout();
        qn_add_m3u_choose(activity, &add_list_, add_row);
        ::testing::internal::GetCapturedStdout();
        for (const char* notice : {"add_success", "add_repeat", "add_fail"})
            if (dialog(notice)) close(notice);
    }
    // The song list in multi-select mode with every row ticked, added to the target.
    void add_all_selected(int32_t kind, const char16_t* playlist) {
        qn_listview all{};
        std::strcpy(all.name, "vg_listview_all");
        std::u16string_view(u"all").copy(all.key, 3);
        all.activity = activity;
        all.multi_select = all.multi_select_mode = 1;
        qn_listview_select_all_quiet(&all, 1);
        qn_song_op_job* job = nullptr;
        ASSERT_EQ(qn_song_op_job_new(&job, kind, playlist), 0);
        qn_ticked_rows* ticked = qn_listview_take_ticked(&all);
        ASSERT_NE(ticked, nullptr);
        ::testing::internal::CaptureStdout();
        qn_song_op_add_selected(ticked, job, nullptr, nullptr);
        ::testing::internal::GetCapturedStdout();
        qn_ticked_rows_free(ticked);
        qn_song_op_job_free(job);
    }
    qn_media_record folder_row() {
        qn_media_record r{};
        kFolder.copy(r.path, 259);
        std::u16string_view(u"Formats").copy(r.name, 259);
        r.has_child_file = 3;
        r.cue_id = -2;
        return r;
    }

    qn_listview add_list_{};
};

TEST_F(LibraryCopies, EveryRoadCopiesTheLibrarysRow) {
    for (const format_row& f : kFormats)
        ASSERT_TRUE(row_of(u"all", path_of(f)).path[0]) << f.what << " is not in the library";
    const int32_t road_id = qn_get_playlist_id_by_path(kRoad.c_str());
    ASSERT_GT(road_id, 0);

    const struct {
        const char* what;
        const char16_t* target;
        std::function<void()> add;
    } roads[] = {
        {"each song's menu into the favourites", u"collect",
         [&] {
             for (const format_row& f : kFormats) choose(row_of(u"all", path_of(f)), 1);
         }},
        {"each song's menu into a playlist", kRoad.c_str(),
         [&] {
             for (const format_row& f : kFormats) choose(row_of(u"all", path_of(f)), 2);
         }},
        {"the multi-select into the favourites", u"collect",
         [&] { add_all_selected(QN_SONG_OP_COLLECT, nullptr); }},
        {"the multi-select into a playlist", kRoad.c_str(),
         [&] { add_all_selected(QN_SONG_OP_PLAYLIST, kRoad.c_str()); }},
        {"the folder's menu into the favourites", u"collect",
         [&] {
             qn_media_record folder = folder_row();
             ::testing::internal::CaptureStdout();
             qn_add_list_to_collect(&folder);
             ::testing::internal::GetCapturedStdout();
         }},
        {"the folder's menu into a playlist", kRoad.c_str(), [&] { choose(folder_row(), 2); }},
        {"a playlist file into a playlist", kRoad.c_str(),
         [&] {
             ::testing::internal::CaptureStdout();
             qn_m3ulist_import_to_playlist_table(u"a:\\playlist_data\\formats.m3u", road_id);
             ::testing::internal::GetCapturedStdout();
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        for (const std::string& table :
             {std::string("COLLECT_TABLE"), "m3u_" + std::to_string(road_id)})
            sqlite3_exec(qn_get_music_db_connection(), ("DELETE FROM " + table).c_str(), nullptr,
                         nullptr, nullptr);
        road.add();
        EXPECT_EQ(qn_get_table_record_count(road.target), int32_t(std::size(kFormats)));
        for (const format_row& f : kFormats) {
            SCOPED_TRACE(f.what);
            EXPECT_EQ(musicdb_test::song_facts(row_of(road.target, path_of(f))),
                      musicdb_test::song_facts(row_of(u"all", path_of(f))));
        }
    }

    // The recently added list reads each file itself: the same class and format as the scan's.
    for (const format_row& f : kFormats) {
        SCOPED_TRACE(f.what);
        ASSERT_EQ(qn_explorer_add_recent(path_of(f).c_str(), 1, 2), 0);
        const qn_media_record recent = listed_row(u"recent", path_of(f));
        const qn_media_record library = row_of(u"all", path_of(f));
        EXPECT_EQ(recent.quality, library.quality);
        EXPECT_EQ(recent.mqa, library.mqa);
        EXPECT_EQ(recent.format, library.format);
    }
}

}  // namespace
