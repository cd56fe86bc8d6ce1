// Deleting folders: everything goes, or -1 when something stays; links are removed, never
// followed; only folders below the roots of a:, b: and c: are taken; the library clean-up
// after a delete matches the folder's own songs only.
#include <filesystem>

#include "explorer_fixture.h"

using namespace explorer_test;
namespace fs = std::filesystem;

namespace {

using DeleteDir = ExplorerTest;

TEST_F(DeleteDir, RemovesEverythingOrAnswersMinusOne) {
    file("gone/a.mp3");
    file("gone/sub/b.mp3");
    folder("gone/empty");
    EXPECT_EQ(delete_dir(u"a:\\gone"), 0);
    EXPECT_FALSE(fs::exists(tree.path("sys/gone")));

    // A dot file is left in place, so its folder stays and the call says so.
    file("kept/a.mp3");
    file("kept/.keep");
    EXPECT_EQ(delete_dir(u"a:\\kept"), -1);
    EXPECT_TRUE(fs::exists(tree.path("sys/kept/.keep")));
    EXPECT_FALSE(fs::exists(tree.path("sys/kept/a.mp3")));
}

TEST_F(DeleteDir, LinkIsRemovedAndItsTargetUntouched) {
    file("outside/precious.mp3");
    folder("victim");
    fs::create_directory_symlink(tree.path("sys/outside"), tree.path("sys/victim/link"));
    EXPECT_EQ(delete_dir(u"a:\\victim"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.path("sys/victim/link"))));
    EXPECT_TRUE(fs::exists(tree.path("sys/outside/precious.mp3")));
}

TEST_F(DeleteDir, RefusesRootsForeignDrivesAndUnnormalisedPaths) {
    file("x/a.mp3");
    tree.write("res/keep.txt", "x");
    for (const char16_t* path : {u"a:", u"a:\\", u"z:\\keep", u"a:\\x\\..\\..\\res", u"a:\\x\\\\",
                                 u"a:\\.\\x", u"/tmp", u"x", u""}) {
        EXPECT_EQ(delete_dir(path), -1);
    }
    EXPECT_EQ(delete_dir(nullptr), -1);
    EXPECT_TRUE(fs::exists(tree.path("sys/x/a.mp3")));
    EXPECT_TRUE(fs::exists(tree.path("res/keep.txt")));
}

TEST_F(DeleteDir, CleanUpMatchesOnlyItsOwnFolder) {
    sqlite3* db = qn_get_music_db_connection();
    const char* songs[] = {"a:\\a_b%\\one.mp3", "a:\\axb%\\two.mp3", "a:\\a_bz\\three.mp3",
                           "a:\\a_b%x\\four.mp3"};
    int id = 1;
    for (const char* path : songs) {
        const std::string v =
            std::to_string(id++) + ",'" + path + "'||char(0),'" + path + "'||char(0)";
        const std::string sql = "INSERT INTO MEDIA_TABLE(id,path,name) VALUES(" + v + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_EQ(qn_explorer_after_delete(u"a:\\a_b%\\*", u"a:\\*"), 0);
    EXPECT_EQ(column("SELECT path FROM MEDIA_TABLE ORDER BY id"),
              (std::vector<std::string>{"a:\\axb%\\two.mp3", "a:\\a_bz\\three.mp3",
                                        "a:\\a_b%x\\four.mp3"}));
}

}  // namespace
