// Temporary files of whole-file writes: a replacement killed midway leaves its "<file>.new",
// which the next start removes, while files the player never noted, and whatever a list entry
// names outside its drive or behind a link, stay.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "data_tree.h"
#include "quarn/fs/fs.h"

namespace {

using Temp = qf_test::DataTree;

// A child process starts replacing `path` and is killed once its temporary file holds bytes.
void replace_and_get_killed(const char16_t* path) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        qf_file* f = qfreplace_open(path);
        const bool ok = f && qfwrite("#EXTM3U\n", 1, 8, f) == 8;
        const char byte = ok ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool told = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(told && byte == 1) << "the child never wrote its temporary file";
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(Temp, AReplacementKilledMidwayIsRemovedAtTheNextStart) {
    write("sys/playlist_data/Mine.m3u", "old export\n");
    write("sys/playlist_data/Own.m3u.new", "a file of the user's");
    replace_and_get_killed(u"a:\\playlist_data\\Mine.m3u");
    ASSERT_TRUE(exists("sys/playlist_data/Mine.m3u.new"));

    testing::internal::CaptureStdout();
    EXPECT_EQ(qf_temp_sweep(), 1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("stale temporary file removed: a:\\playlist_data\\Mine.m3u.new"),
              std::string::npos)
        << log;
    EXPECT_FALSE(exists("sys/playlist_data/Mine.m3u.new"));
    EXPECT_EQ(read("sys/playlist_data/Mine.m3u"), "old export\n");
    EXPECT_EQ(read("sys/playlist_data/Own.m3u.new"), "a file of the user's");
    EXPECT_FALSE(exists("res/temp_files.lst"));
    EXPECT_EQ(qf_temp_sweep(), 0);  // once a run

    // A write of this run is noted again and left alone until the next start.
    qf_file* f = qfreplace_open(u"a:\\playlist_data\\Mine.m3u");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(qf_temp_sweep(), 0);
    EXPECT_TRUE(exists("sys/playlist_data/Mine.m3u.new"));
    EXPECT_EQ(qfreplace_close(f, u"a:\\playlist_data\\Mine.m3u", 1), 0);
    EXPECT_NE(read("res/temp_files.lst").find("a:\\playlist_data\\Mine.m3u.new\n"),
              std::string::npos);
}

// The list's lines are only ever taken as temporary files of the data tree: a name without a
// temporary ending, a path leaving its drive, a folder, a cut line and what a link points to stay.
TEST_F(Temp, OnlyNotedTemporaryFilesOfTheDataTreeGo) {
    write("sys/keep.txt", "kept");
    write("sys/folder.new/inside", "kept");
    write("sys/cut.new", "kept");
    write("outside/target.new", "kept");
    write("usr/eq.ini.part", "stale");
    std::filesystem::create_symlink(root_ / "outside/target.new", root_ / "sys/link.new");
    write("res/temp_files.lst",
          "a:\\keep.txt\n"
          "a:\\..\\outside\\target.new\n"
          "a:\\folder.new\n"
          "a:\\link.new\n"
          "b:\\eq.ini.part\n"
          "a:\\cut.new");
    EXPECT_EQ(qf_temp_sweep(), 2);
    EXPECT_EQ(read("sys/keep.txt"), "kept");
    EXPECT_EQ(read("sys/folder.new/inside"), "kept");
    EXPECT_EQ(read("sys/cut.new"), "kept");
    EXPECT_EQ(read("outside/target.new"), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(root_ / "sys/link.new"));
    EXPECT_FALSE(exists("usr/eq.ini.part"));

    // Paths that are no temporary file, or cannot be a line of the list, are not noted.
    qf_temp_note("a:\\keep.txt");
    qf_temp_note("a:\\two\nlines.new");
    qf_temp_noteW(u"b:\\noted.part");
    EXPECT_EQ(read("res/temp_files.lst"), "b:\\noted.part\n");
}

}  // namespace
