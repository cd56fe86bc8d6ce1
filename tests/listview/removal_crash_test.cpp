// The bulk removal with "also delete the file" cut by a crash right after a file went: the next
// start holds no row of that file, in the library or any list of it. The crash is what the disk
// holds at that point (the database, its log, the journal of deletions), opened again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "lists/listview/row_menu.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/musicdb.h"
#include "quarn/widgets/imageview.h"
#include "tests/listview/listview_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kPlaylist = u"a:\\playlist\\Mix.m3u";

class RemovalCrash : public listview_test::ListView {
public:
    void snapshot(const std::string& name) { crash_snapshot(name); }
};

// The playlist's own removal of the entry runs right after the file went: the crash comes there.
RemovalCrash* g_test = nullptr;

TEST_F(RemovalCrash, APlaylistSongsFileGoneBeforeItsRowsLeavesNoRowAfterTheRestart) {
    library(12);
    qn_media_record song{};
    qn_select_record_by_id(&song, 1, u"all");
    ASSERT_EQ(std::u16string(song.path), u"a:\\music\\Song 00000.flac");
    const fs::path file = fs::path(std::getenv("QN_DATA_ROOT")) / "sys/music/Song 00000.flac";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    // The song in a playlist, the favourites and the history.
    qn_media_record list{};
    std::u16string(kPlaylist).copy(list.path, 259);
    std::u16string(u"Mix.m3u").copy(list.name, 259);
    list.id = qn_get_table_record_count(u"m3u_max_id") + 1;
    qn_insert_record(18, nullptr, &list, 0);
    ASSERT_EQ(qn_add_to_playlist(kPlaylist, &song), 1);
    ASSERT_EQ(qn_add_to_playlist(u"collect", &song), 1);
    qn_update_history_table(&song, 100);

    g_test = this;
    qn_row_ops_services services{};
    services.m3ulist_remove_song = [](const qn_media_record* r, const char16_t* path) {
        EXPECT_FALSE(
            fs::exists(fs::path(std::getenv("QN_DATA_ROOT")) / "sys/music/Song 00000.flac"));
        g_test->snapshot("entry");
        return qn_remove_record_from_m3u_table(r, path);
    };
    qn_row_ops_set_services(&services);
    qn_ticked_rows ticked{};
    std::strcpy(ticked.list.name, "vg_listview_m3ulist");
    std::u16string(kPlaylist).copy(ticked.list.key, 259);
    ticked.songs.push_back({0, qn_song_key_copy(qn_song_key_of(song))});
    qn_imageview picture{};
    qn_loading_frames frames{};
    frames.view = &picture;
    frames.frame = -1;
    EXPECT_EQ(qn_listview_delete_selected(&ticked, &frames, 1), 1);
    qn_row_ops_set_services(nullptr);
    g_test = nullptr;

    // With its file gone the song left the library and every list of it.
    const auto listed = [&](const char16_t* key) {
        qn_media_record found = song;
        qn_select_record_by_path(key, &found);
        return found.path[0] != 0;
    };
    EXPECT_FALSE(fs::exists(file));
    for (const char16_t* key : {u"all", u"collect", u"history", kPlaylist}) {
        SCOPED_TRACE(std::string(key, key + std::char_traits<char16_t>::length(key)));
        EXPECT_FALSE(listed(key));
    }
    EXPECT_EQ(qn_get_table_record_count(u"all"), 11);

    // The start after the crash holds no row of it either.
    restart_after("entry");
    for (const char16_t* key : {u"all", u"collect", u"history", kPlaylist}) {
        SCOPED_TRACE(std::string(key, key + std::char_traits<char16_t>::length(key)));
        EXPECT_FALSE(listed(key));
    }
    EXPECT_EQ(qn_get_table_record_count(u"all"), 11);
    EXPECT_FALSE(journal_left());
}

}  // namespace
