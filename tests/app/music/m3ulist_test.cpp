// The playlist manager on a real music database over a throw-away data tree: playlist paths and
// names, ids after removals, the link notices, a long playlist file shown as a list, the import
// that keeps only readable songs, the storage names, and the file operations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/music/music.h"
#include "app/music/playlists.h"
#include "musicdb/musicdb.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "tests/app/music/library_db.h"
#include "tests/guiservices/data_root.h"
#include "tests/musicdb/music_library_fixture.h"
#include "tests/support/media_fixtures.h"

namespace {

// Each byte becomes one UTF-16 unit, so this is right for ASCII text only; a multi-byte UTF-8
// character would come out as several units.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Each test gets its own data tree, settings and library database. The tree is a member, so it is
// built before SetUp and removed after TearDown: the database is closed while its folder still
// exists.
class M3uList : public ::testing::Test {
protected:
    // The localised texts are written for both languages first, so they are in place before
    // sys_data_init and the opening of the database run.
    void SetUp() override {
        for (const char* language : {"english", "simplified_chinese"})
            tree.write_utf16(std::string("res/MIREL/str/") + language + "/exception.ini",
                             u"<unknow_text>Unknown</unknow_text><unknow_album>No album"
                             u"</unknow_album><unknow_artist>No artist</unknow_artist>"
                             u"<unknow_genre>No genre</unknow_genre>");
        sys_data_init();
        music_test::open_library_db();
    }
    // Both sets of list hooks come off before the database closes, so no hook can be called on a
    // closed one; then SetUp is undone in reverse order.
    void TearDown() override {
        qn_list_table_set_hooks(nullptr);
        qn_system_list_set_hooks(nullptr);
        qn_music_db_close();
        sys_data_deinit();
    }
    int32_t count(const char16_t* key) { return qn_get_table_record_count(key); }

    qn_test::temp_data_root tree;
};

// A plain TEST without the fixture: these functions work on strings alone and need neither a data
// tree nor a database.
TEST(M3uListNames, PathsNamesAndStorageNames) {
    // Only the c: path is redirected: its folders are dropped and the file name lands in
    // a:\playlist. A bare name and a path on b: come back unchanged.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } paths[] = {
        {u"c:\\lists\\rock.m3u", u"a:\\playlist\\rock.m3u"},
        {u"rock.m3u", u"rock.m3u"},
        {u"b:\\x\\rock.m3u", u"b:\\x\\rock.m3u"},
    };
    for (const auto& p : paths) {
        // The path is rewritten in place, and the redirected text can be longer than the input, so
        // the buffer is a full 260 units and not just the length of the text.
        char16_t path[260] = {};
        // The length plus one takes the terminator along, and the factor 2 turns UTF-16 units into
        // bytes: rock.m3u is 8 units, so 18 bytes are copied.
        std::memcpy(path, p.in, (std::char_traits<char16_t>::length(p.in) + 1) * 2);
        EXPECT_EQ(qn_m3ulist_make_path(path), 0);
        EXPECT_EQ(std::u16string(path), p.out);
    }
    // Path separators, the drive colon, the star and an empty name are refused, while the question
    // mark checked below is accepted.
    for (const char16_t* bad : {u"a/b", u"a:b", u"a\\b", u"a*b", u""})
        EXPECT_EQ(qn_m3ulist_name_is_valid(bad), 0);
    EXPECT_EQ(qn_m3ulist_name_is_valid(u"why?"), 1);

    // The name before the colon picks the drive letter: TF1 gives a:, TF2 gives b: and OTG gives
    // c:, in upper or lower case. An unknown name, an empty one or a text without a colon is
    // copied as it is, and the call still returns 0.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } storage[] = {
        {u"TF1:\\Music\\x.flac", u"a:\\Music\\x.flac"},
        {u"tf12:\\x.mp3", u"a:\\x.mp3"},  // three characters are compared
        {u"TF2:\\x.flac", u"b:\\x.flac"},
        {u"OTG:\\a.mp3", u"c:\\a.mp3"},
        {u"USB:\\a.mp3", u"USB:\\a.mp3"},
        {u":\\a.mp3", u":\\a.mp3"},
        {u"plain.mp3", u"plain.mp3"},
    };
    for (const auto& s : storage) {
        char16_t out[260] = {};
        EXPECT_EQ(qn_m3ulist_map_storage_path(s.in, out, 260), 0);
        EXPECT_EQ(std::u16string(out), s.out);
    }
    // The size counts UTF-16 units. With 6, the result is the letter, then 6 - 3 = 3 characters
    // (colon, backslash, M) and the terminator, so 5 units are used and the rest of the path is
    // cut.
    char16_t small[6] = {};
    qn_m3ulist_map_storage_path(u"TF1:\\Music", small, 6);
    EXPECT_EQ(std::u16string(small), u"a:\\M");  // size - 3 characters after the letter
    EXPECT_EQ(qn_m3ulist_map_storage_path(nullptr, small, 6), -1);
}

TEST_F(M3uList, IdsFollowTheHighestAndNoticesGoToTheLink) {
    // On a fresh database these seven playlists take the ids 1 to 7.
    for (int i = 1; i <= 7; ++i)
        qn_m3ulist_create(QN_M3ULIST_PREFIX, wide("p" + std::to_string(i)).c_str());
    // Taking out p3 to p6 leaves p1, p2 and p7, so the count (3) and the highest id (7) now
    // differ. That difference is what makes the id check further down meaningful.
    for (int i = 3; i <= 6; ++i)
        qn_m3ulist_remove(wide("a:\\playlist\\p" + std::to_string(i) + ".m3u").c_str());
    EXPECT_EQ(qn_m3ulist_get_count(), 3);
    ::testing::internal::CaptureStdout();
    // The notice to the link shows up on standard output, so the capture has to be running before
    // the playlist is created.
    qn_m3ulist_create(QN_M3ULIST_PREFIX, u"new");
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("reset_data 1#0@[02]"),
              std::string::npos);
    // The new id is the highest plus one, 7 + 1 = 8. An id taken from the count would be 4, and
    // one filling the first gap would be 3.
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\new.m3u"), 8);

    qn_list* list = qn_list_create_default(8, int32_t(sizeof(qn_media_record)));
    qn_m3ulist_load_all(list);
    // The rows are p1, p2, p7 and the new playlist.
    EXPECT_EQ(qn_list_get_count(list), 4);
    qn_list_destroy(list);

    // A song in, a song out: each tells the link which playlist changed, the removal while
    // the song is still listed.
    qn_media_record r{};
    // No file with this path is written to the tree: adding and removing go by the record alone
    // and do not need the song on the card.
    const std::u16string song = u"a:\\music\\gone.flac";
    std::memcpy(r.path, song.c_str(), (song.size() + 1) * 2);
    r.cue_id = -1;
    ::testing::internal::CaptureStdout();
    qn_m3ulist_add_song(&r, u"a:\\playlist\\new.m3u");
    EXPECT_EQ(qn_m3ulist_get_song_count(u"a:\\playlist\\new.m3u"), 1);
    qn_m3ulist_remove_song(&r, u"a:\\playlist\\new.m3u");
    const std::string log = ::testing::internal::GetCapturedStdout();
    size_t first = log.find("reset_data 2#1@[02]new\n");
    // This has to stop the test: npos + 1 wraps to 0, so the second search would start again at
    // the beginning of the log.
    ASSERT_NE(first, std::string::npos);
    // Searching from one past the first match proves a second, separate notice: one came from the
    // addition and one from the removal.
    EXPECT_NE(log.find("reset_data 2#1@[02]new\n", first + 1), std::string::npos);
    EXPECT_EQ(qn_m3ulist_get_song_count(u"a:\\playlist\\new.m3u"), 0);

    // Paths outside the playlist folder are files: no notice.
    ::testing::internal::CaptureStdout();
    qn_m3ulist_notify_change(u"c:\\x.m3u", 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("reset_data"), std::string::npos);
}

TEST_F(M3uList, ALongPlaylistFileShows512RowsAndCountsAll) {
    // The header line is not a song, so the 601 lines of this file hold 600 entries.
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 600; ++i) text += "TF1:\\s" + std::to_string(i) + ".mp3\n";
    // The tree's otg folder is drive c:, which is how the player's path below reaches this file.
    tree.write("otg/Music/mix.m3u8", text);
    EXPECT_EQ(qn_m3ulist_get_song_count(u"c:\\Music\\mix.m3u8"), 600);
    // The 16 given here is not a limit, as the list ends up holding 512 rows.
    qn_list* list = qn_list_create_default(16, int32_t(sizeof(qn_media_record)));
    // The return value is the number of songs in the file, not the number of rows put into the
    // list: 600 against 512. A caller must not use it to walk the list.
    EXPECT_EQ(qn_m3ulist_load_songs(u"c:\\Music\\mix.m3u8", list), 600);
    // Stops the test before row 511 is fetched and dereferenced.
    ASSERT_EQ(qn_list_get_count(list), 512);
    auto* first = static_cast<qn_media_record*>(qn_list_get(list, 0));
    auto* last = static_cast<qn_media_record*>(qn_list_get(list, 511));
    EXPECT_EQ(std::u16string(first->path), u"a:\\s0.mp3");  // storage name mapped
    EXPECT_EQ(std::u16string(first->name), u"s0.mp3");
    // Rows read from a file are numbered by their place, from 0 to 511; these are not ids from the
    // database.
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(last->id, 511);
    qn_list_destroy(list);
}

TEST_F(M3uList, ImportKeepsOnlyReadableSongs) {
    // The sink is chosen through the environment, so it is set before the engine library is
    // loaded.
    setenv("QN_AUDIO_SINK", "silent", 1);
    ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    qn_test::tone_spec tone;
    tone.seconds = 0.2;
    std::filesystem::create_directories(tree.path("sys/music"));
    ASSERT_TRUE(qn_test::write_tone(tree.path("sys/music/one.wav").string(), "wav", tone));
    ASSERT_TRUE(qn_test::write_tone(tree.path("sys/music/two.flac").string(), "flac", tone));
    // The extension is that of a song but the content is text, so only an attempt to read the file
    // can rule it out.
    tree.write("sys/music/notes.mp3", "just some text\n");
    // Four entries, two of which survive: missing.mp3 has no file and notes.mp3 cannot be read.
    // one.wav is found relative to the playlist's own folder, and the TF1: path is mapped to drive
    // a:.
    tree.write("sys/music/mix.m3u",
               "missing.mp3\nnotes.mp3\none.wav\n#EXTINF:1,Two\nTF1:\\music\\two.flac\n");
    qn_m3ulist_create(QN_M3ULIST_PREFIX, u"mix");
    // The import names its target by id, so the playlist has to be created first and its id looked
    // up by path.
    const int32_t id = qn_get_playlist_id_by_path(u"a:\\playlist\\mix.m3u");
    EXPECT_EQ(qn_m3ulist_import_to_playlist_table(u"a:\\music\\mix.m3u", id), 2);
    // The playlist's path is also the key under which its rows are counted and selected.
    EXPECT_EQ(count(u"a:\\playlist\\mix.m3u"), 2);
    qn_list* list = qn_list_create_default(4, int32_t(sizeof(qn_media_record)));
    qn_select_music_db(list, 0, 4, 0, u"a:\\playlist\\mix.m3u");
    ASSERT_EQ(qn_list_get_count(list), 2);
    EXPECT_EQ(std::u16string(static_cast<qn_media_record*>(qn_list_get(list, 0))->path),
              u"a:\\music\\one.wav");
    EXPECT_EQ(std::u16string(static_cast<qn_media_record*>(qn_list_get(list, 1))->path),
              u"a:\\music\\two.flac");
    qn_list_destroy(list);
    // Into the favourites.
    EXPECT_EQ(qn_m3ulist_import_to_playlist_table(u"a:\\music\\mix.m3u", -1), 2);
    // A playlist file that is not there gives 0 imported songs, whereas a null path is an error
    // and gives -1.
    EXPECT_EQ(qn_m3ulist_import_to_playlist_table(u"a:\\music\\none.m3u", id), 0);
    EXPECT_EQ(qn_m3ulist_import_to_playlist_table(nullptr, id), -1);
    sa_library_unload();
}

// What an import takes of each entry: lines naming a playlist (the list itself too) are passed
// over, a song the library holds comes from its row (here a row whose file is not on the card:
// no probe could have read it), an entry naming no file is passed over, the rest are probed.
// A stop ends the import before its first entry.
TEST_F(M3uList, ImportTakesLibrarySongsFromTheLibrary) {
    setenv("QN_AUDIO_SINK", "silent", 1);
    ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    qn_test::tone_spec tone;
    tone.seconds = 0.2;
    std::filesystem::create_directories(tree.path("sys/music"));
    ASSERT_TRUE(qn_test::write_tone(tree.path("sys/music/one.wav").string(), "wav", tone));
    // make_unique zeroes the record. The copies below write no terminator of their own, so those
    // zeros are what ends each text.
    auto known = std::make_unique<qn_media_record>();
    const std::u16string known_path = u"a:\\music\\known.flac";
    known_path.copy(known->path, 259);
    std::u16string(u"Known").copy(known->name, 259);
    std::u16string(u"Library Artist").copy(known->artist, 127);
    // These values, with the artist above, exist only in the library row. Finding them in the
    // playlist later proves that the song was taken from there.
    known->ck_id = 7;
    known->bit = 24;
    known->sample_rate = 96000;
    known->cue_id = -1;
    musicdb_test::write_song(qn_get_music_db_connection(), "MEDIA_TABLE", *known, 5, 6);
    auto accented = std::make_unique<qn_media_record>(*known);
    // The name mixes a Latin letter with an accent, a Chinese character and a symbol outside the
    // basic plane, which takes two UTF-16 units, so the lookup is tried on each kind.
    const std::u16string accented_path = u"a:\\music\\Caf\u00e9 \u6d41\U0001F3B5.flac";
    *std::copy(accented_path.begin(), accented_path.end(), accented->path) = 0;
    musicdb_test::write_song(qn_get_music_db_connection(), "MEDIA_TABLE", *accented, 5, 6);
    // As the player writes playlist files: UTF-16LE after its byte-order mark.
    const std::u16string lines =
        u"\uFEFFa:\\music\\mix.m3u\r\nother.m3u8\r\nKNOWN.flac\r\n"
        u"missing.mp3\r\none.wav\r\nknown.flac\r\n"
        u"CAF\u00e9 \u6d41\U0001F3B5.flac\r\n";
    std::string bytes;
    // Low byte first: the mark U+FEFF becomes the bytes FF FE, by which the reader can tell the
    // encoding.
    for (char16_t c : lines) bytes += {char(c & 0xFF), char(c >> 8)};
    tree.write("sys/music/mix.m3u", bytes);
    qn_m3ulist_create(QN_M3ULIST_PREFIX, u"mix");
    const int32_t id = qn_get_playlist_id_by_path(u"a:\\playlist\\mix.m3u");

    // The stop is set before the call, so the import must look at it before taking an entry. It is
    // cleared again before the real import.
    qn_playlist_import_stop(1);
    EXPECT_EQ(qn_m3ulist_import_to_playlist_table(u"a:\\music\\mix.m3u", id), 0);
    qn_playlist_import_stop(0);
    // Seven entries give three songs: two name playlists, one has no file, and the second
    // known.flac is the same song as KNOWN.flac and adds no further row.
    EXPECT_EQ(qn_m3ulist_import_to_playlist_table(u"a:\\music\\mix.m3u", id), 3);
    qn_list* list = qn_list_create_default(4, int32_t(sizeof(qn_media_record)));
    qn_select_music_db(list, 0, 4, 0, u"a:\\playlist\\mix.m3u");
    ASSERT_EQ(qn_list_get_count(list), 3);
    const auto* first = static_cast<qn_media_record*>(qn_list_get(list, 0));
    const auto* second = static_cast<qn_media_record*>(qn_list_get(list, 1));
    // The path has the library's spelling, not the upper-case KNOWN.flac of the playlist file.
    EXPECT_EQ(std::u16string(first->path), known_path);  // the library's row, as it stands
    EXPECT_EQ(std::u16string(first->artist), u"Library Artist");
    EXPECT_EQ(first->ck_id, 7);
    EXPECT_EQ(first->sample_rate, 96000);
    EXPECT_EQ(std::u16string(second->path), u"a:\\music\\one.wav");
    // one.wav is not in the library, so its sample rate can only come from reading the file.
    EXPECT_GT(second->sample_rate, 0);
    // Ids grow in the order of the entries in the file.
    EXPECT_LT(first->id, second->id);
    // A path beyond ASCII is found too (its letters compared as stored, ASCII ones without case).
    EXPECT_EQ(std::u16string(static_cast<qn_media_record*>(qn_list_get(list, 2))->path),
              accented_path);
    qn_list_destroy(list);
    sa_library_unload();
}

TEST_F(M3uList, FileOperations) {
    // The test does not make this folder itself; creating the first playlist file in it must do
    // so.
    const char16_t* folder = u"a:\\lists\\";
    EXPECT_EQ(qn_m3ulist_file_create_default(folder), 0);  // no playlist yet: playlist1
    // The file is the FF FE mark and nine characters of two bytes each, 2 + 18 = 20. The length is
    // given because the text holds zero bytes, and the literal is split before the 3 because \03
    // would be read as a single octal escape.
    EXPECT_EQ(tree.read("sys/lists/playlist1.m3u"), std::string("\xFF\xFE#\0E\0X\0T\0M\0"
                                                                "3\0U\0\r\0\n\0",
                                                                20));
    EXPECT_EQ(qn_m3ulist_file_create_named(folder, u"Road"), 0);
    EXPECT_EQ(qn_m3ulist_file_create_named(folder, u"Road"), -1);  // exists
    EXPECT_EQ(qn_m3ulist_count_files(folder), 2);
    EXPECT_EQ(qn_m3ulist_count_files(u"a:\\nowhere\\"), 0);

    const char16_t* file = u"a:\\lists\\Road.m3u";
    EXPECT_EQ(qn_m3ulist_file_add_path(u"a:\\x.mp3", file), 0);
    qn_media_record r{};
    // Ten characters and the terminator, two bytes each, make 22.
    std::memcpy(r.path, u"TF1:\\y.mp3", 22);
    std::memcpy(r.name, u"Y", 4);
    r.begin_time = 1000;
    r.end_time = 4000;
    EXPECT_EQ(qn_m3ulist_file_add_record(&r, file), 0);
    EXPECT_EQ(qn_m3ulist_file_has_song(u"a:\\x.mp3", file), 1);
    EXPECT_EQ(qn_m3ulist_file_has_song(u"a:\\z.mp3", file), 0);
    EXPECT_EQ(qn_m3ulist_file_remove_song(u"a:\\y.mp3", file), 0);  // matched after mapping
    // Removing a song that is not listed also returns 0, so the return value does not tell whether
    // anything was removed; the file is read back below for that.
    EXPECT_EQ(qn_m3ulist_file_remove_song(u"a:\\none.mp3", file), 0);
    qn_m3u_playlist* p = qn_m3u_open(file);
    ASSERT_NE(p, nullptr);
    // Both the count and the entry left matter: the mapped song is gone and the other one is
    // untouched.
    ASSERT_EQ(p->entries.size(), 1u);
    EXPECT_EQ(p->entries[0]->url, u"a:\\x.mp3");
    qn_m3u_free(p);
    EXPECT_EQ(qn_m3ulist_file_add_path(u"a:\\x.mp3", u"a:\\lists\\missing.m3u"), -1);

    // The default name numbers on from the last playlist in the database.
    qn_m3ulist_create(QN_M3ULIST_PREFIX, u"playlist7");
    // The number comes from the database and not from the folder: playlist7 leads to playlist8,
    // although the only numbered file here is playlist1.
    EXPECT_EQ(qn_m3ulist_file_create_default(folder), 0);
    EXPECT_TRUE(std::filesystem::exists(tree.path("sys/lists/playlist8.m3u")));
    // With playlist7 these make ten playlists in the database. A new file is then refused with -2,
    // which is distinct from the -1 for a name already taken.
    for (int i = 0; i < 9; ++i)
        qn_m3ulist_create(QN_M3ULIST_PREFIX, wide("q" + std::to_string(i)).c_str());
    EXPECT_EQ(qn_m3ulist_file_create_named(folder, u"more"), -2);
}

}  // namespace
