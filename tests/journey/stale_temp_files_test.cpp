// A run killed in the middle of its writes (a playlist export, the settings file, the equalizer)
// left their temporary files beside the real ones: the next start removes them and keeps the
// files they were to replace, and a file of the user's own that merely looks like one stays,
// also when a damaged list names it in the tail of an over-long line or through a card folder
// that links out of the data tree. A pipe in the list's place does not hold the start, nor does a
// list grown huge hold it or a stop during it.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/journey/journey.h"

namespace {

void put(const qn_journey::fs::path& path, const std::string& bytes) {
    qn_journey::fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string get(const qn_journey::fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A list grown huge, 64 GiB of NUL bytes after a true line (a sparse file that takes no room on
// the card; read whole, it would hold a start for many minutes): only its head is read.
void leave_huge_list(const qn_journey::tree& tree) {
    put(tree.data("sys/playlist_data/Mine.m3u.new"), "a:\\Mus");
    const qn_journey::fs::path list = tree.data("res/temp_files.lst");
    put(list, "a:\\playlist_data\\Mine.m3u.new\n");
    qn_journey::fs::resize_file(list, uint64_t(64) << 30);
}

}  // namespace

TEST(Journey, StaleTemporaryFilesGoAtTheNextStart) {
    qn_journey::tree tree("stale_temp_files");
    ASSERT_TRUE(tree.staged());
    // What the killed run left: its list of temporary files and the files themselves.
    put(tree.data("sys/playlist_data/Mine.m3u"), "a:\\Music\\one.flac\n");
    put(tree.data("sys/playlist_data/Mine.m3u.new"), "a:\\Mus");
    put(tree.data("sys/playlist_data/Yours.m3u.new"), "the user's own");
    put(tree.data("res/MIREL/user.ini.new"), "cut");
    put(tree.data("res/MIREL/eq.ini.part"), "cut");
    put(tree.root() / "outside/victim.new", "the user's own, outside the data tree");
    qn_journey::fs::create_directory_symlink(tree.root() / "outside", tree.data("sys/linkdir"));
    const std::string over_long = "a:\\" + std::string(1020, 'x');  // 1,023 bytes, then a tail
    put(tree.data("res/temp_files.lst"),
        over_long + "a:\\playlist_data\\Yours.m3u.new\n" +
            "a:\\linkdir\\victim.new\n"
            "a:\\playlist_data\\Mine.m3u.new\nz:\\user.ini.new\nz:\\eq.ini.part\n");

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("stale temporary file removed: a:\\playlist_data\\Mine.m3u.new"));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    const std::string log = p.log();
    EXPECT_NE(log.find("stale temporary file removed: z:\\user.ini.new"), std::string::npos);
    EXPECT_NE(log.find("stale temporary file removed: z:\\eq.ini.part"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);

    EXPECT_FALSE(qn_journey::fs::exists(tree.data("sys/playlist_data/Mine.m3u.new")));
    EXPECT_FALSE(qn_journey::fs::exists(tree.data("res/MIREL/user.ini.new")));
    EXPECT_FALSE(qn_journey::fs::exists(tree.data("res/MIREL/eq.ini.part")));
    EXPECT_EQ(get(tree.data("sys/playlist_data/Mine.m3u")), "a:\\Music\\one.flac\n");
    EXPECT_EQ(get(tree.data("sys/playlist_data/Yours.m3u.new")), "the user's own");
    EXPECT_TRUE(qn_journey::fs::exists(tree.root() / "outside/victim.new"));
    EXPECT_EQ(log.find("stale temporary file removed: a:\\playlist_data\\Yours"),
              std::string::npos);
}

TEST(Journey, APipeInTheTemporaryFileListDoesNotHoldTheStart) {
    qn_journey::tree tree("stale_temp_pipe");
    ASSERT_TRUE(tree.staged());
    put(tree.data("sys/playlist_data/Mine.m3u.new"), "a:\\Mus");
    const qn_journey::fs::path list = tree.data("res/temp_files.lst");
    qn_journey::fs::remove(list);
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    EXPECT_EQ(p.quit(), 0);
    EXPECT_EQ(qn_journey::fs::status(list).type(), qn_journey::fs::file_type::fifo);
    EXPECT_EQ(get(tree.data("sys/playlist_data/Mine.m3u.new")), "a:\\Mus");
}

TEST(Journey, AHugeTemporaryFileListDoesNotHoldTheStart) {
    qn_journey::tree tree("stale_temp_huge");
    ASSERT_TRUE(tree.staged());
    leave_huge_list(tree);
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("stale temporary file removed: a:\\playlist_data\\Mine.m3u.new"));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    EXPECT_NE(p.log().find("temporary-file list over 65536 bytes: the rest skipped"),
              std::string::npos);
    EXPECT_FALSE(p.shot("first_screen").pixels.empty());
    EXPECT_EQ(p.quit(), 0);
    // What the run noted itself, in a list of its own.
    const qn_journey::fs::path list = tree.data("res/temp_files.lst");
    EXPECT_TRUE(!qn_journey::fs::exists(list) || qn_journey::fs::file_size(list) < 65536u);
    EXPECT_FALSE(qn_journey::fs::exists(tree.data("sys/playlist_data/Mine.m3u.new")));
}

// A stop while such a start runs ends the program cleanly.
TEST(Journey, AStopDuringAStartOverAHugeTemporaryFileListEndsTheRun) {
    qn_journey::tree tree("stale_temp_huge_stop");
    ASSERT_TRUE(tree.staged());
    leave_huge_list(tree);
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("build time:"));  // the start is under way; the sweep comes next
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0);
}
