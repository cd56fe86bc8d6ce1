// The online song cache: folders made on demand, the thinning by age and its threshold, the
// download hand-off, the song information database and the diagnostic dump.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "tests/guiservices/data_root.h"

namespace {

namespace fs = std::filesystem;

// Free space, in megabytes, that the cache is told about; a test sets it before each fetch that
// depends on it.
int32_t g_free_mb = 0;
// Answers the same for every drive, as the letter is ignored.
int32_t free_space(char) { return g_free_mb; }

int32_t g_downloads = 0;
// The comma expression counts the call and then returns 0, the answer that fetch reports to its
// own caller as 1.
int32_t count_download(const char*, const char16_t*, const char*) { return ++g_downloads, 0; }

class OnlineCacheTest : public ::testing::Test {
protected:
    // The hooks are global and the slots are locals of a test, so both are taken off before the
    // next test runs.
    void TearDown() override {
        qn_online_cache_set_free_space(nullptr);
        qn_online_cache_set_slots(nullptr);
    }
    // Drive a: is the tree's "sys" folder.
    fs::path host(const std::string& relative) const { return tree.path("sys/" + relative); }
    // Sets the access and the modification time alike, so a test decides the age by which the
    // cache sorts its files.
    void file(const std::string& relative, time_t when) const {
        tree.write("sys/" + relative, "x");
        const utimbuf times{when, when};
        utime(host(relative).c_str(), &times);
    }
    // Subfolders are left out, but names that begin with a dot are counted.
    static size_t files_in(const fs::path& folder) {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file();
        return n;
    }

    qn_test::temp_data_root tree;
};

TEST_F(OnlineCacheTest, FoldersOfAPathAreMadeButNotItsFile) {
    // An empty path has no folder to make and gives 0, not an error.
    EXPECT_EQ(qn_online_cache_make_dirs(u""), 0);
    EXPECT_EQ(qn_online_cache_make_dirs(u"a:\\x\\y\\z.flac"), 1);
    EXPECT_TRUE(fs::is_directory(host("x")));
    EXPECT_TRUE(fs::is_directory(host("x/y")));
    EXPECT_FALSE(fs::exists(host("x/y/z.flac")));
}

TEST_F(OnlineCacheTest, ThinningKeepsTheNewestFifth) {
    // A fifth of the files stays, rounded down but at least one: 10 / 5 = 2, while 4 / 5 and 1 / 5
    // give 0 and are raised to 1.
    struct row {
        int32_t files;
        size_t kept;
    } const rows[] = {{10, 2}, {4, 1}, {1, 1}};
    // Times far apart both ways: an overflowing difference would sort them wrongly.
    const time_t base = 1700000000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.files);
        // Clears what the previous row left behind, which would otherwise change the number of
        // files.
        fs::remove_all(host("c"));
        // Odd files are dated about 1700000000 and even ones about 200000000. Of ten files f9 and
        // f7 are the newest and stay.
        for (int32_t i = 0; i < r.files; ++i)
            file("c/f" + std::to_string(i) + ".flac", i % 2 ? base + i : base - 1500000000 + i);
        // Dated older than all the others, this file would go first if names beginning with a dot
        // were not passed over.
        file("c/.keep", 1);
        fs::create_directories(host("c/sub"));
        // new.flac is not on the disk; its path only tells which folder to thin.
        ASSERT_EQ(qn_online_cache_trim(u"a:\\c\\new.flac"), 0);
        // The one added is .keep, which stays in addition to the fifth.
        EXPECT_EQ(files_in(host("c")), r.kept + 1);
        EXPECT_TRUE(fs::exists(host("c/.keep")));
        EXPECT_TRUE(fs::is_directory(host("c/sub")));
        // The newest stay: the odd rows are the late ones.
        EXPECT_TRUE(fs::exists(host("c/f" + std::to_string(r.files - 1) + ".flac")));
    }
    fs::remove_all(host("empty"));
    fs::create_directories(host("empty"));
    // A folder without files to thin gives -1, unlike the 0 of a thinning that ran.
    EXPECT_EQ(qn_online_cache_trim(u"a:\\empty\\x.flac"), -1);
}

TEST_F(OnlineCacheTest, FetchThinsAtOrBelowTheThresholdAndReportsTheHandOff) {
    qn_online_cache_set_free_space(free_space);
    qn_media_record record{};
    record.id = 42;
    char16_t path[260] = {};
    ASSERT_EQ(qn_online_cache_path(1, &record, path, 260), 0);
    EXPECT_EQ(std::u16string(path), u"a:\\.orlo\\tidal\\cache\\_tidal42.flac");
    // The buffer now holds the qobuz path, and all the fetches below that take it work on that
    // folder.
    ASSERT_EQ(qn_online_cache_path(2, &record, path, 260), 0);
    EXPECT_EQ(std::u16string(path), u"a:\\.orlo\\qobuz\\cache\\__qobuz42.flac");

    // One megabyte above the threshold and exactly on it. At 513 all five files stay; at 512 they
    // are thinned to 5 / 5 = 1.
    for (int32_t free_mb : {513, 512}) {
        SCOPED_TRACE(free_mb);
        g_free_mb = free_mb;
        // Writes the same five names in each pass, so both passes start from five files.
        for (int32_t i = 0; i < 5; ++i)
            file(".orlo/qobuz/cache/__qobuz" + std::to_string(i) + ".flac", 1000 + i);
        // No download manager: the folders are made, the thinning runs, nothing started.
        EXPECT_EQ(qn_online_cache_fetch("http://x/t?sig=1", path, &record), -1);
        EXPECT_EQ(files_in(host(".orlo/qobuz/cache")), free_mb == 512 ? 1u : 5u);
    }
    const qn_online_cache_slots slots{count_download, nullptr};
    qn_online_cache_set_slots(&slots);
    // The same call gave -1 while no download manager was set; now the hand-off takes place and
    // gives 1.
    EXPECT_EQ(qn_online_cache_fetch("http://x/t", path, &record), 1);
    EXPECT_EQ(g_downloads, 1);
    // A null address and, below, an empty path are both refused with -1.
    EXPECT_EQ(qn_online_cache_fetch(nullptr, path, &record), -1);
    EXPECT_EQ(qn_online_cache_fetch("http://x/t", u"", &record), -1);
}

TEST_F(OnlineCacheTest, SongInformationDatabase) {
    // A file of the same name that is not a database makes the open fail, and its content must
    // survive the attempt.
    tree.write("sys/existing.db", "not a database");
    EXPECT_EQ(qn_online_open_song_info_db("a:\\existing.db"), nullptr);
    std::ifstream existing(host("existing.db"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(existing), {}), "not a database");

    sqlite3* db = qn_online_open_song_info_db("a:\\songs.db");
    ASSERT_NE(db, nullptr);
    qn_media_record record{};
    // The apostrophes here and in the cover id would break a statement that pasted the texts in
    // unescaped.
    std::u16string title = u"Don't Stop";
    // No terminator is copied; the zeroed record supplies it.
    std::copy(title.begin(), title.end(), record.name);
    record.quality = 3;
    record.mqa = 1;
    const qn_online_cache_slots slots{nullptr, db};
    qn_online_cache_set_slots(&slots);
    EXPECT_EQ(qn_song_info_save("cover's id", u"_tidal7.flac", &record), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select img_uuid, song_uuid, title, quality, mqa from info",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "cover's id");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "_tidal7.flac");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)), "Don't Stop");
    EXPECT_EQ(sqlite3_column_int(stmt, 3), 3);
    EXPECT_EQ(sqlite3_column_int(stmt, 4), 1);
    sqlite3_finalize(stmt);
    // The slots are cleared before the database is closed, so the cache does not keep a closed
    // handle. Without a database, saving gives -1.
    qn_online_cache_set_slots(nullptr);
    EXPECT_EQ(qn_song_info_save("c", u"n", &record), -1);
    qn_online_close_song_info_db(db);
}

TEST_F(OnlineCacheTest, DumpLeavesTheAddressQueryOut) {
    qn_media_record record{};
    record.name[0] = u'T';
    EXPECT_EQ(qn_online_track_dump("a:\\dump.txt", &record, "https://h/p/t.flac?token=SECRET", 6),
              0);
    std::ifstream in(host("dump.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[url] https://h/p/t.flac\n"), std::string::npos) << text.str();
    // The address is cut at the question mark, so nothing of the query may reach the file, under
    // any label.
    EXPECT_EQ(text.str().find("SECRET"), std::string::npos);
    EXPECT_NE(text.str().find("[level] 6\n"), std::string::npos);
}

}  // namespace
