// The library update after the first scan: files unchanged since the last update keep their rows
// without being read, changed and new ones are read, vanished ones lose their rows, and what the
// update leaves is the very library a scan of every file makes. A fake engine counts the files
// read and answers their items from a table.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "musicdb/system_lists.h"
#include "quarn/fs/fs.h"
#include "quarn/system/list.h"
#include "tests/musicdb/music_db_fixture.h"
#include "tests/musicdb/scan_params.h"

namespace musicdb_test {
namespace {

namespace fs = std::filesystem;

struct fake_song {
    std::u16string title, artist, album, genre;
    int32_t duration_ms = 0;
    int32_t tracks = 0;  // an ISO image's
    std::vector<std::u16string> texts;
    std::map<int32_t, sa_meta_item> items;
};

std::map<std::u16string, fake_song>* g_songs = nullptr;
std::atomic<int32_t> g_reads{0};
int32_t g_kill_at_read = 0;  // the process kills itself when it starts this read (0: never)
// Called with the file's name when a read starts (the update's thread, no lock held).
std::function<void(const std::u16string&)> g_on_read;
// Called when the update has read every file and is about to write the library tables.
std::function<void()> g_at_merge;

struct fake_handle {
    fake_song* song;
};

intptr_t fake_start(const char*, const char16_t* path, uint32_t) {
    if (++g_reads == g_kill_at_read) raise(SIGKILL);
    std::u16string p(path);
    if (g_on_read) g_on_read(p.substr(p.rfind(u'\\') + 1));
    auto it = g_songs->find(p.substr(p.rfind(u'\\') + 1));
    if (it == g_songs->end()) return 0;
    fake_song& s = it->second;
    s.texts = {s.title, s.artist, s.album, s.genre};
    s.items.clear();
    const int32_t keys[] = {SA_IMETA_TITLE, SA_IMETA_ARTIST, SA_IMETA_ALBUM, SA_IMETA_GENRE};
    for (int i = 0; i < 4; ++i)
        if (!s.texts[i].empty())
            s.items[keys[i]] = {SA_ITEM_TEXT, 0, 0, int32_t(s.texts[i].size()),
                                reinterpret_cast<intptr_t>(s.texts[i].c_str()), 0};
    if (s.duration_ms) s.items[SA_IMETA_DURATION] = {SA_ITEM_NUMBER, 0, 0, 4, s.duration_ms, 0};
    if (s.tracks) s.items[SA_IMETA_TRACK_COUNT] = {SA_ITEM_NUMBER, 0, 0, 4, s.tracks, 0};
    return reinterpret_cast<intptr_t>(new fake_handle{&s});
}
const sa_meta_item* fake_get(intptr_t meta, int32_t key, int32_t variant) {
    if (variant != 0) return nullptr;
    auto& items = reinterpret_cast<fake_handle*>(meta)->song->items;
    auto it = items.find(key);
    return it == items.end() ? nullptr : &it->second;
}
int32_t fake_select(intptr_t, int32_t, int32_t) { return 0; }
int32_t fake_end(intptr_t meta) {
    delete reinterpret_cast<fake_handle*>(meta);
    return 0;
}
constexpr qn_scan_engine kFake{fake_start, fake_get, fake_select, fake_end};

class LibraryUpdate : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        fs::create_directories(music());
        open();
        qn_scan_set_pauses(0, 0);
        g_songs = &songs_;
        qn_scan_set_engine(&kFake);
    }
    void TearDown() override {
        g_on_read = nullptr;
        g_at_merge = nullptr;
        qn_scan_set_engine(nullptr);
        qn_music_db_scan_destroy();
        qn_scan_set_pauses(500, 200);
        g_songs = nullptr;
        MusicDb::TearDown();
    }
    fs::path music() { return root_ / "sys" / "Music"; }
    void write(const std::string& relative, const std::string& bytes) {
        const fs::path p = music() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    fake_song& song(const std::string& relative, std::u16string title, int32_t duration = 1000) {
        write(relative, "x");
        const std::string leaf = fs::path(relative).filename().string();
        fake_song& s = songs_[std::u16string(leaf.begin(), leaf.end())];
        s.title = std::move(title);
        s.artist = u"Artist " + s.title.substr(0, 1);
        s.album = u"Album " + s.title.substr(0, 1);
        s.duration_ms = duration;
        return s;
    }
    // Runs an update and answers the files it read and its log.
    int32_t update(qn_scan_param p, std::string* log = nullptr, qn_scan_callbacks callbacks = {}) {
        qn_list* roots = qn_list_create_default(4, sizeof(char16_t) * 260);
        char16_t root[260] = u"A:\\Music";
        qn_list_append(roots, root);
        EXPECT_EQ(qn_music_db_scan_create(roots, callbacks, &p), 0);
        qn_list_destroy(roots);
        g_reads = 0;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_music_db_scan_run(), 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (log) *log = out;
        qn_music_db_scan_destroy();
        return g_reads;
    }
    qn_scan_param params() {
        qn_scan_param p = default_scan_params();
        p.read_duration = 1;
        return p;
    }
    void restart() {
        qn_music_db_close();
        open();
    }
    // Every table the scan writes, row by row, as text.
    std::string library() { return musicdb_test::library_tables(db()); }
    std::map<std::u16string, fake_song> songs_;
};

TEST_F(LibraryUpdate, AfterRestartReadsOnlyChangedFilesAndMatchesAFullScan) {
    for (int i = 0; i < 8; ++i)
        song("Disc/a" + std::to_string(i) + ".flac", u"T" + std::u16string(1, char16_t(u'0' + i)));
    song("long.flac", u"Long", 500000);  // a CUE sheet may come to split it: always read
    song("gone.mp3", u"Gone");
    song("image.iso", u"").tracks = 2;
    song("removed.flac", u"Removed");
    EXPECT_EQ(update(params()), 12);
    EXPECT_EQ(value("SELECT end_time FROM MEDIA_TABLE WHERE name = 'T3' || char(0)"), 1000);
    // A favourite, and a row removed from the library without its file.
    ASSERT_EQ(qn_sqlite3_exec(db(), "INSERT INTO COLLECT_TABLE SELECT * FROM MEDIA_TABLE WHERE "
                                    "name = 'T3' || char(0)"),
              SQLITE_OK);
    ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM MEDIA_TABLE WHERE name = 'Removed' || char(0)"),
              SQLITE_OK);

    restart();
    song("Disc/a2.flac", u"T2 new");
    write("Disc/a2.flac", "longer now");  // same second, other size
    const fs::path a5 = music() / "Disc" / "a5.flac";
    fs::last_write_time(a5, fs::last_write_time(a5) + std::chrono::seconds(10));
    fs::remove(music() / "gone.mp3");
    song("Disc/b0.flac", u"B new");
    std::string log;
    // a2, a5, b0, the long file and the file whose row was removed.
    EXPECT_EQ(update(params(), &log), 5);
    EXPECT_NE(log.find("library update: 5 files read, 7 kept, 0 failed"), std::string::npos)
        << log;
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE name = 'T2 new' || char(0)"), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE name = 'Gone' || char(0)"), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE name = 'Removed' || char(0)"), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE has_child_file = 2"), 2);
    // The favourite still names a song of the library.
    EXPECT_EQ(value("SELECT COUNT(*) FROM COLLECT_TABLE c JOIN MEDIA_TABLE m ON m.path = c.path "
                    "AND m.cue_id = c.cue_id AND m.name = c.name"),
              1);
    const std::string incremental = library();

    // The same tree read whole gives the same library, row for row.
    ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
    EXPECT_EQ(update(params()), 12);
    EXPECT_EQ(library(), incremental);
    // Nothing changed since: not even the long file is read again (its CUE sheet would be in
    // the listing).
    EXPECT_EQ(update(params()), 0);
    EXPECT_EQ(library(), incremental);
}

// Rows made under other settings are not kept: the unknown texts or the name rules they hold
// would differ from a read.
TEST_F(LibraryUpdate, OtherSettingsReadEveryFile) {
    for (int i = 0; i < 3; ++i) song("s" + std::to_string(i) + ".flac", u"", 1000);
    EXPECT_EQ(update(params()), 3);
    EXPECT_EQ(update(params()), 0);
    struct change {
        const char* what;
        void (*apply)(qn_scan_param&);
    };
    const change changes[] = {
        {"unknown album", [](qn_scan_param& p) { p.unknown_album = u"Sans album"; }},
        {"names from files", [](qn_scan_param& p) { p.title_from_tags = 0; }},
        {"no durations", [](qn_scan_param& p) { p.read_duration = 0; }},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        qn_scan_param p = params();
        c.apply(p);
        EXPECT_EQ(update(p), 3);
        EXPECT_EQ(update(params()), 3);
    }
}

// A library whose rows an older reader wrote (another rows version, or another reading under
// this one) is read again whole by the next update, whether the listing of its last update is
// still stored (the unchanged-library road) or gone (the road that keeps unchanged files).
TEST_F(LibraryUpdate, RowsOfAnOlderReaderAreReadAgain) {
    for (int i = 0; i < 4; ++i)
        song("s" + std::to_string(i) + ".mp3", u"T" + std::u16string(1, char16_t(u'0' + i)));
    EXPECT_EQ(update(params()), 4);
    const std::string whole = library();
    EXPECT_EQ(update(params()), 0);
    const std::string version = "rows " + std::to_string(qn_scan_rows_version());
    struct stored {
        std::string rows;  // how the settings name the kind of rows
        bool listing;      // the listing digest of the last update kept
    };
    const stored cases[] = {
        {"rows 2", true},  // the form every library had before the reading carried a digest
        {"rows 2", false},
        {version + " 0123456789abcdef", true},
        {version + " 0123456789abcdef", false},
    };
    for (const stored& c : cases) {
        SCOPED_TRACE(c.rows + (c.listing ? ", listing kept" : ", listing gone"));
        // What the older reader left: a song without its album, its settings beside the rows.
        qn_scan_watch_library(db(), 0);
        const std::string signature = "UPDATE SCAN_STATE_TABLE SET signature = '" + c.rows +
                                      "' || substr(signature, instr(signature, '|'))";
        const std::string listing =
            c.listing ? "UPDATE SCAN_LISTING_TABLE SET digest = 'listing 1|" + c.rows +
                            "' || substr(digest, 10 + instr(substr(digest, 11), '|'))"
                      : "DELETE FROM SCAN_LISTING_TABLE";
        for (const std::string& sql :
             {std::string("UPDATE MEDIA_TABLE SET album = 'No album' || char(0) WHERE name = "
                          "'T1' || char(0)"),
              signature, listing})
            ASSERT_EQ(qn_sqlite3_exec(db(), sql.c_str()), SQLITE_OK) << sql;
        qn_scan_watch_library(db(), 1);
        ASSERT_EQ(text(db(), "SELECT digest FROM SCAN_LISTING_TABLE")
                      .starts_with("listing 1|" + c.rows + "|"),
                  c.listing);
        std::string log;
        EXPECT_EQ(update(params(), &log), 4);
        EXPECT_NE(log.find("library update: 4 files read, 0 kept, 0 failed"), std::string::npos)
            << log;
        EXPECT_EQ(library(), whole);
        EXPECT_EQ(update(params()), 0);
    }
}

// Trees as people have them: a folder whose name begins with "..", a file name in a legacy code
// page, a CUE sheet whose times run past its audio.
TEST_F(LibraryUpdate, RealWorldTreesAreScannedWithoutLosses) {
    song("..x/dots.flac", u"Dots");
    song(".hidden/no.flac", u"Hidden");
    write("\xC4\xE3\xBA\xC3.flac", "x");  // GBK bytes: not a name of the system
    song("live.flac", u"Live", 540000);
    write("live.cue",
          "TITLE \"Concert\"\nFILE \"live.flac\" WAVE\n"
          "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
          "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 08:00:00\n"
          "  TRACK 03 AUDIO\n    TITLE \"Ghost\"\n    INDEX 01 99:00:00\n"
          "  TRACK 04 AUDIO\n    TITLE \"Lost\"\n    INDEX 01 40000:00:00\n");
    std::string log;
    update(params(), &log);
    EXPECT_NE(log.find("name not UTF-8, left out: "), std::string::npos) << log;
    EXPECT_NE(log.find("\\xC4\\xE3\\xBA\\xC3.flac"), std::string::npos) << log;
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE name = 'Dots' || char(0)"), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE name = 'Hidden' || char(0)"), 0);
    // Tracks within the 540 s of audio; those past its end are gone, none ends before it starts.
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE has_child_file = 1"), 2);
    EXPECT_EQ(value("SELECT end_time FROM MEDIA_TABLE WHERE name = 'One' || char(0)"), 480000);
    EXPECT_EQ(value("SELECT begin_time FROM MEDIA_TABLE WHERE name = 'Two' || char(0)"), 480000);
    EXPECT_EQ(value("SELECT end_time FROM MEDIA_TABLE WHERE name = 'Two' || char(0)"), -1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE has_child_file = 1 AND "
                    "(begin_time >= 540000 OR (end_time != -1 AND end_time <= begin_time))"),
              0);
}

// An update that does not finish leaves the library it found: killed while it reads files or
// just before its merge (in a child process, as a power cut would), or stopped at once. The
// favourites keep naming songs of the library.
TEST_F(LibraryUpdate, InterruptedUpdateKeepsTheLibrary) {
    for (int i = 0; i < 6; ++i)
        song("Disc/a" + std::to_string(i) + ".flac", u"T" + std::u16string(1, char16_t(u'0' + i)));
    EXPECT_EQ(update(params()), 6);
    ASSERT_EQ(qn_sqlite3_exec(db(),
                              "INSERT INTO COLLECT_TABLE SELECT * FROM MEDIA_TABLE WHERE "
                              "name = 'T3' || char(0)"),
              SQLITE_OK);
    const std::string before = library();
    // Every file changed: the next update reads them all.
    for (int i = 0; i < 6; ++i)
        song("Disc/a" + std::to_string(i) + ".flac", u"N" + std::u16string(1, char16_t(u'0' + i)))
            .artist = u"Other";
    for (int i = 0; i < 6; ++i) write("Disc/a" + std::to_string(i) + ".flac", "changed");
    song("Disc/b.flac", u"New");

    static std::atomic<int32_t> merges{0};
    struct interruption {
        const char* what;
        int32_t kill_at_read;  // 0: not by a read
        bool kill_at_merge;
        bool stop;  // the stop asked before the update looks at any file
    };
    const interruption cases[] = {
        {"killed at the third read", 3, false, false},
        {"killed before the merge", 0, true, false},
        {"stopped at once", 0, false, true},
    };
    for (const interruption& c : cases) {
        SCOPED_TRACE(c.what);
        qn_scan_callbacks callbacks{};
        if (c.kill_at_merge) callbacks.on_merge = [](std::atomic<int32_t>*) { raise(SIGKILL); };
        if (c.stop) {
            callbacks.should_break = [](int32_t) { return 1; };
            update(params(), nullptr, callbacks);
        } else {
            qn_music_db_close();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                open();
                g_kill_at_read = c.kill_at_read;
                update(params(), nullptr, callbacks);
                _exit(0);  // not reached: the update kills this process
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            open();
        }
        EXPECT_EQ(library(), before);
        EXPECT_EQ(value("SELECT COUNT(*) FROM COLLECT_TABLE c JOIN MEDIA_TABLE m ON "
                        "m.path = c.path AND m.cue_id = c.cue_id AND m.name = c.name"),
                  1);
    }
    // The next update completes the change.
    EXPECT_EQ(update(params()), 7);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE artist = 'Other' || char(0)"), 6);
}

// A stop asked while an update reads again files changed in place is heard at the next file, as
// the walk hears it: the update ends without writing, and the next one does the work.
TEST_F(LibraryUpdate, StopWhileTouchedFilesAreReadKeepsTheLibrary) {
    auto file = [](int i) {
        return "Disc" + std::to_string(i / 40) + "/s" + std::to_string(1000 + i) + ".flac";
    };
    for (int i = 0; i < 160; ++i) song(file(i), u"S" + std::u16string(1, char16_t(u'A' + i % 26)));
    EXPECT_EQ(update(params()), 160);
    for (int i = 0; i < 160; i += 8) {
        const fs::path p = music() / file(i);
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(30));
    }
    const std::string before = library();
    qn_scan_callbacks callbacks{};
    callbacks.should_break = [](int32_t) { return g_reads > 0 ? 1 : 0; };  // from the first read
    std::string log;
    EXPECT_EQ(update(params(), &log, callbacks), 1);
    EXPECT_NE(log.find("library update stopped: the library is kept"), std::string::npos) << log;
    EXPECT_TRUE(library() == before);
    EXPECT_EQ(update(params(), &log), 20);
    EXPECT_NE(log.find("library update: 20 files read, 140 kept, 0 failed (rows changed in place)"),
              std::string::npos)
        << log;
}

// A playlist file's import goes on in blocks while the library may be updated between them (the
// update writes every song at another rowid): the songs of later blocks are found again by
// path, the song the update added is known as the library's, and no entry is lost.
TEST_F(LibraryUpdate, ImportBlocksAroundAnUpdateLoseNoEntry) {
    for (int i = 0; i < 10; ++i)
        song("Disc/b" + std::to_string(i) + ".flac", u"B" + std::u16string(1, char16_t(u'0' + i)));
    EXPECT_EQ(update(params()), 10);
    auto path = [](const std::string& leaf) {
        const std::string p = "A:\\Music\\Disc\\" + leaf + ".flac";
        return std::u16string(p.begin(), p.end());
    };
    std::vector<std::u16string> entries;
    for (int i = 0; i < 10; ++i) entries.push_back(path("b" + std::to_string(i)));
    entries.push_back(path("a"));  // the song the update adds
    auto write = [](qn_song_import* job, const std::vector<std::u16string>& paths) {
        std::vector<qn_song_import_item> items;
        for (const std::u16string& p : paths) {
            EXPECT_TRUE(qn_song_import_in_library(job, p.c_str()));
            items.push_back({p.c_str(), nullptr});
        }
        return qn_song_import_write(job, items.data(), int32_t(items.size()));
    };

    qn_song_import* job = qn_song_import_begin(-1);  // into the favourites
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(write(job, {entries.begin(), entries.begin() + 5}), 5);
    // Looked up before the update, written after it.
    std::vector<qn_song_import_item> items;
    for (int i = 5; i < 10; ++i) {
        EXPECT_TRUE(qn_song_import_in_library(job, entries[i].c_str()));
        items.push_back({entries[i].c_str(), nullptr});
    }
    song("Disc/a.flac", u"A new");  // first in name order: every other song moves
    EXPECT_EQ(update(params()), 1);
    EXPECT_EQ(qn_song_import_write(job, items.data(), int32_t(items.size())), 5);
    EXPECT_EQ(write(job, {entries[10]}), 1);
    qn_song_import_end(job);

    // Every entry, in order, copied from its own library row.
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE c JOIN MEDIA_TABLE m ON m.path = c.path "
                    "AND m.name = c.name AND m.album = c.album"),
              11);
    for (int i = 0; i < 11; ++i) {
        const std::string p(entries[i].begin(), entries[i].end());
        EXPECT_EQ(value("SELECT id FROM COLLECT_TABLE WHERE path = '" + p + "' || char(0)"), i + 1)
            << p;
    }
}

// An update after adds, removals, renames, tag edits and moved folders leaves table for table
// what a read of every file gives, row order included; an update that finds nothing new writes
// nothing, and one that follows a change made to the library tables behind its back reads again.
TEST_F(LibraryUpdate, UpdateEqualsAFullScanAfterEveryKindOfChange) {
    auto name = [](const char* prefix, int i) {
        return std::string(prefix) + std::to_string(i) + ".flac";
    };
    for (int i = 0; i < 5; ++i) song("Disc/" + name("a", i), u"A" + std::u16string(1, u'0' + i));
    for (int i = 0; i < 4; ++i)
        song("Box/Inner/" + name("c", i), u"C" + std::u16string(1, u'0' + i));
    song("mid.flac", u"M");
    song("list.m3u", u"");
    EXPECT_EQ(update(params()), 10);

    auto touch = [&](const fs::path& p, int seconds) {
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(seconds));
    };
    struct change {
        const char* what;
        std::function<void()> apply;
        const char* log = nullptr;  // the log of an update that wrote only what changed
    };
    constexpr const char* kOnlyChanged = "(changed files only)";
    const change changes[] = {
        {"nothing", [] {}},
        {"songs touched, the first of their album and artist among them",
         [&] {
             touch(music() / "Disc" / name("a", 0), 40);
             touch(music() / "Box" / "Inner" / name("c", 2), 50);
         },
         "library update: 2 files read, 8 kept, 0 failed (rows changed in place)"},
        {"a song copied over itself, one byte longer", [&] { write("Disc/" + name("a", 4), "xx"); },
         "library update: 1 files read, 9 kept, 0 failed (rows changed in place)"},
        {"songs added before and after the others",
         [&] {
             song("Disc/" + name("0", 1), u"0 first");
             song("Disc/" + name("z", 1), u"Z last");
         },
         kOnlyChanged},
        {"a song removed", [&] { fs::remove(music() / "Disc" / name("a", 2)); }, kOnlyChanged},
        {"a song renamed",
         [&] {
             songs_[u"b3.flac"] = songs_[u"a3.flac"];
             fs::rename(music() / "Disc" / name("a", 3), music() / "Disc" / name("b", 3));
         },
         kOnlyChanged},
        {"a tag edited, same size",
         [&] {
             songs_[u"a1.flac"].title = u"Edited";
             songs_[u"a1.flac"].artist = u"Someone else";
             const fs::path p = music() / "Disc" / name("a", 1);
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(30));
         },
         kOnlyChanged},
        {"a folder moved",
         [&] {
             fs::create_directories(music() / "Later");
             fs::rename(music() / "Box" / "Inner", music() / "Later" / "Inner");
         },
         kOnlyChanged},
        // Equal names sort in walk order; an artist spelt in another case is the same artist.
        {"songs added among the others, one named as another, one of a known artist",
         [&] {
             song("Disc/" + name("m", 5), u"C1");
             song("Later/Inner/" + name("c", 9), u"Between").artist = u"ARTIST C";
         },
         kOnlyChanged},
        {"tags edited into a new album, artist and genre",
         [&] {
             for (const char16_t* file : {u"a0.flac", u"c1.flac"}) {
                 fake_song& f = songs_[file];
                 f.album = u"Solo";
                 f.artist = u"Solo artist";
                 f.genre = u"Jazz";
             }
             touch(music() / "Disc" / name("a", 0), 70);
             touch(music() / "Later" / "Inner" / name("c", 1), 70);
         },
         kOnlyChanged},
        {"the first song of an album removed, another moved out of its album and genre",
         [&] {
             fs::remove(music() / "Disc" / name("a", 0));
             songs_[u"c1.flac"].album = u"Album C";
             songs_[u"c1.flac"].genre = u"";
             touch(music() / "Later" / "Inner" / name("c", 1), 80);
         },
         kOnlyChanged},
        {"songs added, removed and renamed at once",
         [&] {
             song("Disc/" + name("n", 1), u"New one");
             fs::remove(music() / "Disc" / name("b", 3));
             songs_[u"r4.flac"] = songs_[u"a4.flac"];
             fs::rename(music() / "Disc" / name("a", 4), music() / "Disc" / name("r", 4));
         },
         kOnlyChanged},
        {"a playlist file removed", [&] { fs::remove(music() / "list.m3u"); }},
        // A folder list fills the work table with rows of its own.
        {"the work table used by a folder list",
         [&] { qn_sqlite3_exec(db(), "DELETE FROM MEDIA2_TABLE"); }},
        {"the work table used, then a song touched",
         [&] {
             qn_sqlite3_exec(db(), "DELETE FROM MEDIA2_TABLE WHERE id > 3");
             touch(music() / "mid.flac", 60);
         },
         "library update: 1 files read, "},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        std::string log;
        update(params(), &log);
        if (c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("(rows changed in place)"), std::string::npos) << log;
        const std::string incremental = library();
        // Nothing changed since: nothing is read or written.
        const int64_t writes = sqlite3_total_changes64(db());
        EXPECT_EQ(update(params(), &log), 0);
        EXPECT_NE(log.find("library update: 0 files read"), std::string::npos) << log;
        EXPECT_EQ(sqlite3_total_changes64(db()), writes);
        EXPECT_EQ(library(), incremental);
        // The same tree read whole.
        ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
        update(params());
        EXPECT_EQ(library(), incremental);
    }

    // A song taken out of the library tables (not from the drive) comes back with the next
    // update, as a full read gives it.
    const std::string whole = library();
    ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM MEDIA_TABLE WHERE name = 'M' || char(0)"),
              SQLITE_OK);
    restart();
    EXPECT_EQ(update(params()), 1);
    EXPECT_EQ(library(), whole);
}

// A library at its song limit: the update stops at the first file past it, and a file touched
// before, at or after that point changes in place what a full read changes.
TEST_F(LibraryUpdate, TouchedFilesAtTheSongLimitEqualAFullScan) {
    for (int i = 0; i < 8; ++i)
        song("s" + std::to_string(i) + ".flac", u"S" + std::u16string(1, char16_t(u'0' + i)));
    qn_scan_param p = params();
    p.song_limit = 5;
    update(p);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE"), 5);
    struct touched {
        int file;  // in walk order: 0..4 have rows, 5 is the first past the limit
        const char* log;
    };
    const touched cases[] = {
        {2, "library update: 1 files read, "},
        {5, "library update: 1 files read, "},
        {7, "library update: 0 files read, "},
    };
    int seconds = 0;
    for (const touched& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path f = music() / ("s" + std::to_string(c.file) + ".flac");
        fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(seconds += 30));
        std::string log;
        update(p, &log);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_NE(log.find("(rows changed in place)"), std::string::npos) << log;
        const std::string incremental = library();
        ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
        update(p);
        EXPECT_EQ(library(), incremental);
    }
}

// A library filled to its song limit: a song renamed keeps it full; a song added leaves out the
// last one in walk order, whose names and format still count as a walk counts them, and the
// rest are not met; a song removed makes room for the one left out. Only the changed files are
// read, and the library is the one a full walk makes.
TEST_F(LibraryUpdate, AddsAndRemovalsAtTheSongLimitEqualAFullScan) {
    for (int i = 0; i < 6; ++i)
        song("s" + std::to_string(i) + ".flac", u"S" + std::u16string(1, char16_t(u'0' + i)));
    song("list.m3u", u"");  // a playlist past the last song that fits is not met
    qn_scan_param p = params();
    p.song_limit = 6;
    update(p);
    struct change {
        const char* what;
        std::function<void()> apply;
        int only_changed;  // 1: only the changed files read, 0: a full walk, -1: either
    };
    const change changes[] = {
        {"a song renamed",
         [&] {
             songs_[u"r1.flac"] = songs_[u"s1.flac"];
             fs::rename(music() / "s1.flac", music() / "r1.flac");
         },
         1},
        {"a song added, one left out", [&] { song("t9.flac", u"T9").album = u"Album T9"; }, 1},
        {"another added", [&] { song("t8.flac", u"T8"); }, 1},
        {"a song removed", [&] { fs::remove(music() / "s2.flac"); }, 1},
        {"a song removed from the library, another added past the limit",
         [&] {
             fs::remove(music() / "s3.flac");
             song("t7.flac", u"T7");
         },
         1},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        std::string log;
        update(p, &log);
        if (c.only_changed >= 0) {
            EXPECT_EQ(log.find("(changed files only)") != std::string::npos, c.only_changed == 1)
                << log;
        }
        EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE"), 6);
        const std::string incremental = library();
        ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
        update(p);
        EXPECT_EQ(library(), incremental);
    }
}

// The library tables a person sees through the lists (not the work tables and stamps the next
// update starts from).
std::string shown_library(sqlite3* db) {
    return tables_text(db, {"MEDIA_TABLE", "ALBUM_TABLE", "ARTIST_TABLE", "GENRE_TABLE",
                            "FORMAT_TABLE", "COUNT_TABLE", "CTIME_TABLE", "MTIME_TABLE"});
}

// A removal with "also delete the file" (the file first, then its rows, as the lists remove)
// while an update runs: whether it comes while the update reads the file or once every file is
// read and the library tables are about to be written, on each road the update may take, the
// library ends as the same removal after the whole update leaves it, without a row of the song.
// The removal runs on a thread of its own while the update waits for it at that point, with the
// record read before the update began, as a bulk removal takes its rows when it starts.
TEST_F(LibraryUpdate, RemovalDuringAnUpdateLeavesNoRowOfItsFile) {
    auto file = [](int i) { return "Disc/a" + std::to_string(i) + ".flac"; };
    auto leaf = [](int i) { return u"a" + std::u16string(1, char16_t(u'0' + i)) + u".flac"; };
    auto path = [&](int i) { return u"A:\\Music\\Disc\\" + leaf(i); };
    // The removed song, a3, has an album and an artist of its own.
    auto make = [&](int i) {
        song(file(i), i == 3 ? u"Xray" : u"T" + std::u16string(1, char16_t(u'0' + i)));
    };
    for (int i = 0; i < 8; ++i) make(i);
    EXPECT_EQ(update(params()), 8);
    std::map<int, fs::file_time_type> times;
    for (int i = 0; i < 8; ++i) times[i] = fs::last_write_time(music() / file(i));
    const fs::path saved = root_ / "saved";
    qn_music_db_close();
    fs::create_directories(saved);
    for (const auto& e : fs::directory_iterator(root_ / "res"))
        if (e.path().filename().string().starts_with("usrlocal_media.db"))
            fs::copy_file(e.path(), saved / e.path().filename());
    open();
    // The library and the drive as the first update left them; a song added since stays for
    // the removal after the update, which must meet the very file the race met.
    auto reset = [&](bool drop_added) {
        qn_music_db_close();
        for (const auto& e : fs::directory_iterator(root_ / "res"))
            if (e.path().filename().string().starts_with("usrlocal_media.db")) fs::remove(e.path());
        for (const auto& e : fs::directory_iterator(saved))
            fs::copy_file(e.path(), root_ / "res" / e.path().filename());
        open();
        if (drop_added) fs::remove(music() / "Disc" / "a9.flac");
        for (int i = 0; i < 8; ++i) {
            if (fs::exists(music() / file(i))) continue;
            make(i);
            fs::last_write_time(music() / file(i), times[i]);
        }
    };
    auto record_of = [&](int i) {
        auto r = std::make_unique<qn_media_record>();
        const std::u16string p = path(i);
        std::copy(p.begin(), p.end(), r->path);
        r->cue_id = -1;
        EXPECT_EQ(qn_select_record_by_path(u"all", r.get()), 0);
        EXPECT_NE(r->path[0], 0);
        return *r;
    };
    auto remove_with_file = [](const qn_media_record& r) {
        EXPECT_EQ(qfremove(r.path), 0);
        EXPECT_EQ(qn_music_db_remove_song(&r, nullptr, u"all"), 0);
    };
    auto remove_elsewhere = [&](const qn_media_record& r) {
        std::thread([&] { remove_with_file(r); }).join();
    };
    qn_scan_callbacks at_merge{};
    at_merge.on_merge = [](std::atomic<int32_t>*) {
        if (g_at_merge) std::exchange(g_at_merge, nullptr)();
    };

    struct road {
        const char* what;
        std::function<void()> prepare;
        const char* log;  // what the update logs on this road
    };
    const road roads[] = {
        {"every file read (rows of another kind)",
         [&] { ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK); },
         "library update: 8 files read, 0 kept"},
        {"every file walked, rows kept (another song removed first)",
         [&] { remove_with_file(record_of(0)); }, "library update: 0 files read, 7 kept"},
        {"changed files only (a song added)",
         [&] {
             if (!fs::exists(music() / "Disc" / "a9.flac")) song("Disc/a9.flac", u"Zulu");
         },
         "(changed files only)"},
    };
    struct race {
        const road& on;
        bool while_read;  // else once every file is read
    };
    // The changed-files road first, while every file is as the first update found it: the
    // song is kept, and its row stays where it was in the song table.
    const race races[] = {
        {roads[2], false}, {roads[0], true}, {roads[0], false}, {roads[1], false}};
    for (const race& c : races) {
        SCOPED_TRACE(std::string(c.on.what) +
                     (c.while_read ? ", while read" : ", before the write"));
        reset(true);
        qn_media_record removed = record_of(3);
        c.on.prepare();
        if (c.while_read) {
            g_on_read = [&](const std::u16string& name) {
                if (name == leaf(3)) remove_elsewhere(removed);
            };
        } else {
            g_at_merge = [&] { remove_elsewhere(removed); };
        }
        std::string log;
        update(params(), &log, at_merge);
        g_on_read = nullptr;
        EXPECT_NE(log.find(c.on.log), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(music() / file(3)));
        const std::u16string x = path(3);
        EXPECT_EQ(value("SELECT count(*) FROM MEDIA_TABLE WHERE path = '" +
                        std::string(x.begin(), x.end()) + "' || char(0)"),
                  0);
        const std::string raced = shown_library(db());

        // The same removal once the update is over.
        reset(false);
        removed = record_of(3);
        c.on.prepare();
        update(params());
        remove_with_file(removed);
        EXPECT_EQ(raced, shown_library(db()));
        // The time orders name the songs of the library, each once.
        for (const char* table : {"CTIME_TABLE", "MTIME_TABLE"}) {
            SCOPED_TRACE(table);
            EXPECT_EQ(value(std::string("SELECT count(*) FROM ") + table +
                            " WHERE media_id NOT IN (SELECT id FROM MEDIA_TABLE)"),
                      0);
            EXPECT_EQ(value(std::string("SELECT count(DISTINCT media_id) FROM ") + table),
                      value("SELECT count(*) FROM MEDIA_TABLE"));
        }
    }
}

}  // namespace
}  // namespace musicdb_test
