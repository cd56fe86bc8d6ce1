// A controller editing lists on the loopback (see the fixture): adding songs and whole lists,
// removing and deleting entries (only the rows a track id really names, only what really went,
// echoed exactly), and creating, deleting and renaming playlists.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "musicdb/playlists.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "tests/app/link/link_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace link_test;

constexpr uint32_t kAdd = 0xC503120B;
constexpr uint32_t kRemove = 0xC503120C;
constexpr uint32_t kDelete = 0xC503120D;
constexpr uint32_t kCreate = 0xC503120E;
constexpr uint32_t kDrop = 0xC503120F;
constexpr uint32_t kRename = 0xC5031210;

class LinkEdit : public LinkWithQueue {
protected:
    // The GUI message codes posted since the last look.
    static std::vector<int32_t> codes() {
        std::vector<int32_t> out;
        for (const qn_gui_msg& m : posted()) out.push_back(m.code);
        return out;
    }
    static bool has(const std::vector<int32_t>& codes, int32_t code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // Whether a list holds the song (its path and cue number); positions cannot tell.
    static bool listed(const char16_t* key, const qn_media_record& r) {
        for (const qn_media_record& row : rows_of(key))
            if (std::u16string(row.path) == r.path && row.cue_id == r.cue_id) return true;
        return false;
    }
    bool on_disk(const std::string& relative) { return std::filesystem::exists(tree.path(relative)); }
    std::u16string last_edited() { return bluetooth_orlo_get_text(2); }
    message edit(uint32_t method, const char* key, const std::vector<std::string>& ids) {
        return c().call(request(method).s(key).texts(ids));
    }
};

TEST_F(LinkEdit, AddingSongsAndWholeLists) {
    // A song into the favourites: counted, and the now-playing count and open lists are told.
    const message one = c().call(request(kAdd).s("1#1@[01]").s("1#1@[08]").texts({uuid(song(12))}));
    EXPECT_TRUE(one.equals(wire{}.i(1)));
    EXPECT_EQ(qn_get_table_record_count(u"collect"), 1);
    EXPECT_TRUE(listed(u"collect", song(12)));
    const std::vector<int32_t> after_add = codes();
    EXPECT_TRUE(has(after_add, QN_MSG_SONG_COUNT));
    EXPECT_TRUE(has(after_add, QN_MSG_CONNECT_LIST_REFRESH));
    EXPECT_EQ(last_edited(), u"collect");

    // Streaming sources are refused whole; nothing changes, nothing is posted.
    for (const char* source : {"tidal_album", "qobuz_playlist", "dlna", "net_radio1"}) {
        SCOPED_TRACE(source);
        EXPECT_TRUE(c().call(request(kAdd).s(source).s("1#1@[08]").texts({uuid(song(13))}))
                        .equals(wire{}.i(-1)));
        EXPECT_EQ(qn_get_table_record_count(u"collect"), 1);
        EXPECT_TRUE(codes().empty());
    }

    // A whole album into a playlist: its 15 songs join the two there; a book chapter is skipped.
    qn_media_record chapter = song(20);
    chapter.cue_id = -4;
    const message album = c().call(
        request(kAdd).s("1#1@[01]").s("2#1@[02]road").texts({"2#1@[05]Tides", uuid(chapter)}));
    EXPECT_TRUE(album.equals(wire{}.i(15)));
    EXPECT_EQ(size("2#1@[02]road"), 17);
    EXPECT_FALSE(listed(u"a:\\playlist\\road.m3u", song(20)));
}

// A card folder's song that the library holds goes in as the library holds it, into the
// favourites and a playlist alike: its file is not read again (here a stand-in of one byte that
// no reading would take).
TEST_F(LinkEdit, AFoldersLibrarySongGoesInAsTheLibraryHoldsIt) {
    EXPECT_EQ(lists("2#0@[06]\\a\\music\\", 0, 9).result(), 2);
    const qn_media_record library = rows_of(u"all")[4];
    ASSERT_EQ(std::u16string(library.path), u"a:\\music\\song04.flac");
    for (const auto& [target, key] : {std::pair{"1#1@[08]", u"collect"},
                                      std::pair{"2#1@[02]calm", u"a:\\playlist\\calm.m3u"}}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(
            c().call(request(kAdd).s("2#0@[06]\\a\\music\\").s(target).texts({uuid(song(4))}))
                .equals(wire{}.i(1)));
        for (const qn_media_record& row : rows_of(key)) {
            if (std::u16string(row.path) == library.path) {
                EXPECT_EQ(musicdb_test::song_facts(row), musicdb_test::song_facts(library));
            }
        }
        EXPECT_TRUE(listed(key, library));
    }
}

TEST_F(LinkEdit, RemovingKeepsFilesAndCountsOnlyNamedRows) {
    // The history: the entry goes, the library keeps the song.
    for (int32_t i : {5, 6}) {
        const qn_media_record r = song(i);
        qn_update_history_table(&r, 100);
    }
    EXPECT_TRUE(edit(kRemove, "1#1@[09]", {uuid(song(5))}).equals(wire{}.i(1).texts({uuid(song(5))})));
    EXPECT_EQ(qn_get_table_record_count(u"history"), 1);
    EXPECT_FALSE(listed(u"history", song(5)));
    EXPECT_EQ(size("1#1@[01]"), kSongs);

    // All songs: the library forgets song 4, its file stays on the drive.
    EXPECT_TRUE(edit(kRemove, "1#1@[01]", {uuid(song(4))}).equals(wire{}.i(1).texts({uuid(song(4))})));
    EXPECT_EQ(last_edited(), u"all");
    EXPECT_EQ(size("1#1@[01]"), kSongs - 1);
    EXPECT_TRUE(on_disk("sys/music/song04.flac"));
    EXPECT_TRUE(has(codes(), QN_MSG_CONNECT_LIST_REFRESH));

    // A track id naming no row removes nothing (not the list's first row) and is not echoed;
    // the ids handled come first in the echo.
    qn_media_record ghost = song(12);
    put(ghost.path, u"a:\\music\\ghost.flac");
    const qn_media_record first = song(0);
    EXPECT_TRUE(edit(kRemove, "1#1@[01]", {uuid(ghost), uuid(song(6)), uuid(ghost)})
                    .equals(wire{}.i(1).texts({uuid(song(6))})));
    EXPECT_EQ(size("1#1@[01]"), kSongs - 2);
    EXPECT_TRUE(listed(u"all", first));

    // A playlist the player plays at its second song: the first entry goes, the library keeps
    // the song, and the player's index follows its song.
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY,
                              reinterpret_cast<intptr_t>(u"a:\\playlist\\road.m3u"), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 1, 0);
    EXPECT_TRUE(edit(kRemove, "2#1@[02]road", {uuid(song(1))}).equals(wire{}.i(1).texts({uuid(song(1))})));
    // The player's thread finds its song again once the rows went.
    EXPECT_TRUE(qn_test::eventually([&] { return get(QN_PLAYER_PARAM_INDEX) == 0; }))
        << "index " << get(QN_PLAYER_PARAM_INDEX);
    EXPECT_EQ(size("2#1@[02]road"), 1);
    EXPECT_TRUE(listed(u"all", song(1)));
}

TEST_F(LinkEdit, DeletingFilesAndFolders) {
    for (int32_t i : {0, 12, 14}) tree.write("sys/music/song" + two(i) + ".flac", "x");

    // A song of all songs: the library forgets it and its file goes.
    EXPECT_TRUE(edit(kDelete, "1#1@[01]", {uuid(song(12))}).equals(wire{}.i(1).texts({uuid(song(12))})));
    EXPECT_FALSE(on_disk("sys/music/song12.flac"));
    EXPECT_EQ(size("1#1@[01]"), kSongs - 1);

    struct row {
        const char* what;
        std::vector<std::string> ids;
        std::vector<std::string> echoed;
    };
    qn_media_record ghost = song(30);
    put(ghost.path, u"a:\\music\\ghost.flac");
    const row rows[] = {
        // Listed, but its file is already gone from the drive: nothing was deleted.
        {"file already gone", {uuid(song(13))}, {}},
        // Naming no row: neither the first row nor its file goes.
        {"no such row", {uuid(ghost)}, {}},
        {"echo holds exactly the deleted", {uuid(ghost), uuid(song(14))}, {uuid(song(14))}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // No array follows an answer of 0.
        const wire echo = r.echoed.empty() ? wire{}.i(0)
                                           : wire{}.i(int32_t(r.echoed.size())).texts(r.echoed);
        EXPECT_TRUE(edit(kDelete, "1#1@[01]", r.ids).equals(echo));
    }
    EXPECT_FALSE(on_disk("sys/music/song14.flac"));
    EXPECT_TRUE(on_disk("sys/music/song00.flac"));
    EXPECT_TRUE(listed(u"all", song(0)));

    // A storage row names a whole drive: nothing is deleted.
    EXPECT_EQ(lists("2#0@[06]\\", 0, 9).result(), 3);
    EXPECT_TRUE(edit(kDelete, "2#0@[06]\\", {"<path>a<cue_id>0<name>a"}).equals(wire{}.i(0)));
    EXPECT_TRUE(on_disk("sys/music/song00.flac"));
    EXPECT_TRUE(on_disk("sys/box/tune.flac"));

    // A subfolder of a folder list goes with what it holds.
    EXPECT_EQ(lists("2#0@[06]\\a\\box\\", 0, 9).result(), 4);
    const std::vector<qn_media_record> folder = rows_of(u"a:\\box\\*");
    ASSERT_FALSE(folder.empty());
    const qn_media_record sub = folder[0];
    ASSERT_EQ(sub.has_child_file, 3);
    const std::string sub_id = uuid(sub);
    EXPECT_TRUE(edit(kDelete, "2#0@[06]\\a\\box\\", {sub_id}).equals(wire{}.i(1).texts({sub_id})));
    EXPECT_FALSE(on_disk("sys/box/x")) << sub_id;
    EXPECT_TRUE(on_disk("sys/box/y/keep.txt"));
    EXPECT_EQ(bluetooth_orlo_get(1), 0);  // the transfer flag is down again
}

// Deleting a song with its file, from whichever list (the favourites, the history, a playlist,
// an album), takes the song from the library and every list of it (all songs, favourites,
// history, the playlist), not from the list alone.
TEST_F(LinkEdit, DeletingAKeptSongWithItsFileTakesItFromTheLibrary) {
    struct kept {
        const char* key;
        int32_t song;
    } const cases[] = {{"1#1@[08]", 16}, {"1#1@[09]", 18}, {"2#1@[02]road", 1},
                       {"2#1@[05]Tides", 21}};
    int32_t songs = kSongs;
    for (const kept& k : cases) {
        SCOPED_TRACE(k.key);
        const qn_media_record r = song(k.song);
        tree.write("sys/music/song" + two(k.song) + ".flac", "x");
        ASSERT_TRUE(c().call(request(kAdd).s("1#1@[01]").s("1#1@[08]").texts({uuid(r)}))
                        .equals(wire{}.i(1)));
        qn_update_history_table(&r, 100);
        codes();
        EXPECT_TRUE(edit(kDelete, k.key, {uuid(r)}).equals(wire{}.i(1).texts({uuid(r)})));
        EXPECT_FALSE(on_disk("sys/music/song" + two(k.song) + ".flac"));
        EXPECT_EQ(size("1#1@[01]"), --songs);
        EXPECT_FALSE(listed(u"all", r));
        EXPECT_FALSE(listed(u"collect", r));
        EXPECT_FALSE(listed(u"history", r));
        EXPECT_FALSE(listed(u"a:\\playlist\\road.m3u", r));
        EXPECT_EQ(qn_get_table_record_count(u"collect"), 0);
        EXPECT_TRUE(has(codes(), QN_MSG_SONG_COUNT));
    }
}

// The controller deletes the song the player plays, with its file: the player lets go of the
// file before it goes, so that no open track names a file the card no longer holds; when it
// played the song from that very list, the row now in its place plays. Removed from the list
// it plays from without its file, the song stops as well and the row in its place plays.
TEST_F(LinkEdit, DeletingThePlayingSongLetsThePlayerGoOfItFirst) {
    for (int32_t i : {16, 17}) {
        const qn_media_record r = song(i);
        ASSERT_TRUE(c().call(request(kAdd).s("1#1@[01]").s("1#1@[08]").texts({uuid(r)}))
                        .equals(wire{}.i(1)));
    }
    struct row {
        uint32_t method;
        const char* key;  // the list played and edited
        int32_t song;
        int32_t next;  // the song that plays after
    } const rows[] = {{kDelete, "1#1@[01]", 12, 13},
                      {kDelete, "1#1@[08]", 16, 17},
                      {kDelete, "2#1@[02]road", 1, 2},
                      {kRemove, "1#1@[01]", 20, 21}};
    static std::string g_file;  // the host path of the song's file
    static std::atomic<int32_t> g_closes_with_file{0};
    qn_audio_set_recorder([](const char* line) {
        const std::string close = "sa_control(" + std::to_string(SA_CTRL_CLOSE) + ",";
        if (std::strncmp(line, close.c_str(), close.size()) == 0 &&
            std::filesystem::exists(g_file))
            ++g_closes_with_file;
    });
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + (r.method == kDelete ? " delete" : " remove"));
        const qn_media_record doomed = song(r.song);
        const std::string file = "sys/music/song" + two(r.song) + ".flac";
        tree.write(file, "x");
        g_file = tree.path(file).string();
        EXPECT_EQ(c().call(request(0xC5031204).s(r.key).s(uuid(doomed))).result(), 1);
        settle();
        ASSERT_TRUE(plays(doomed.path));
        g_closes_with_file = 0;
        EXPECT_TRUE(
            edit(r.method, r.key, {uuid(doomed)}).equals(wire{}.i(1).texts({uuid(doomed)})));
        EXPECT_EQ(on_disk(file), r.method == kRemove);
        EXPECT_GE(g_closes_with_file.load(), 1) << "the player was not closed before the file went";
        EXPECT_TRUE(plays(song(r.next).path)) << narrow(player_path());
        served();
    }
    qn_audio_set_recorder(nullptr);
}

TEST_F(LinkEdit, CreatingDeletingAndRenamingPlaylists) {
    // Deleting a playlist and making it again.
    EXPECT_TRUE(c().call(request(kDrop).texts({"2#1@[02]road"})).equals(wire{}.i(1)));
    EXPECT_EQ(last_edited(), u"m3u");
    EXPECT_EQ(size("1#0@[02]"), 1);
    bluetooth_orlo_set_text(2, u"");
    // The controller asked for the change: the playlist code sends it no list-changed signal.
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(c().call(request(kCreate).s("2#1@[02]road")).equals(wire{}.i(0)));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("reset_data"), std::string::npos) << log;
    EXPECT_EQ(last_edited(), u"m3u");
    EXPECT_EQ(size("1#0@[02]"), 2);
    EXPECT_TRUE(has(codes(), QN_MSG_CONNECT_LIST_REFRESH));
    for (const char* refused : {"1#0@[02]", "2#1@[02]a:b", "2#1@[01]x"}) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(c().call(request(kCreate).s(refused)).equals(wire{}.i(-1)));
    }
    EXPECT_EQ(size("1#0@[02]"), 2);

    // Renaming: a valid name answers 0, a refused one 1; another kind of list is left alone.
    EXPECT_TRUE(c().call(request(kRename).s("2#1@[02]calm").s("trip")).equals(wire{}.i(0)));
    EXPECT_EQ(size("2#1@[02]trip"), 1);
    EXPECT_TRUE(c().call(request(kRename).s("2#1@[02]trip").s("a/b")).equals(wire{}.i(1)));
    EXPECT_EQ(size("2#1@[02]trip"), 1);
    EXPECT_TRUE(c().call(request(kRename).s("2#1@[05]Tides").s("x")).equals(wire{}.i(0)));
    EXPECT_EQ(last_edited(), u"");

    // Deleting an album takes its 15 songs out of the library.
    EXPECT_TRUE(c().call(request(kDrop).texts({"2#1@[05]Tides"})).equals(wire{}.i(1)));
    EXPECT_EQ(last_edited(), u"album");
    EXPECT_EQ(size("1#1@[01]"), kSongs - 15);
}

}  // namespace
