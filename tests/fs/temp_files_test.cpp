// Temporary files of whole-file writes: a replacement killed midway leaves its "<file>.new",
// which the next start removes, while files the player never noted, whatever a list line names
// outside the data tree, behind a link or relative to the working folder, and a list that is no
// regular file stay.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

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

// Where a row's file lies: the data tree, the working folder of the run, or a folder outside both.
enum class place { tree, work, elsewhere };
// What a row puts there.
enum class made { file, folder, link_to_elsewhere };

struct line_row {
    const char* what;
    std::string line;
    place where;
    const char* file;  // relative to its place
    made kind;
    bool removed;
};

const std::string kLongLine = "a:\\" + std::string(1020, 'x');  // 1,023 bytes before its end

// The list's lines are only ever taken as temporary files of the data tree; the last row's line
// has no end (a write cut short).
const line_row kLines[] = {
    {"an over-long line is skipped whole, not read as two", kLongLine + "a:\\tail.new", place::tree,
     "sys/tail.new", made::file, false},
    {"a noted temporary file of a drive", "a:\\stale.new", place::tree, "sys/stale.new", made::file,
     true},
    {"a partial file of another drive", "b:\\eq.ini.part", place::tree, "usr/eq.ini.part",
     made::file, true},
    {"one of the program's own paths into the data tree", "..\\..\\data\\result\\pw.new",
     place::tree, "result/pw.new", made::file, true},
    {"a name without a temporary ending", "a:\\keep.txt", place::tree, "sys/keep.txt", made::file,
     false},
    {"a path leaving its drive", "a:\\..\\outside\\target.new", place::tree, "outside/target.new",
     made::file, false},
    {"a folder", "a:\\folder.new", place::tree, "sys/folder.new", made::folder, false},
    {"a link, and what it points to", "a:\\link.new", place::tree, "sys/link.new",
     made::link_to_elsewhere, false},
    {"a name alone, which would be the working folder's", "victim7.new", place::work, "victim7.new",
     made::file, false},
    {"a path without a drive", "sub\\victim8.new", place::work, "sub/victim8.new", made::file,
     false},
    {"an unknown drive, which would be a folder of the working folder", "q:\\victim9.new",
     place::work, "q:/victim9.new", made::file, false},
    {"a card folder that is a link out of the tree", "a:\\linkdir\\victim4.new", place::elsewhere,
     "victim4.new", made::file, false},
    {"a NUL inside a line", std::string("a:\\nul.new\0.txt", 15), place::tree, "sys/nul.new",
     made::file, false},
    {"a line without its end", "a:\\cut.new", place::tree, "sys/cut.new", made::file, false},
};

// A folder outside the data tree: the working folder of a run (`work`) and another one.
class Outside : public Temp {
protected:
    void SetUp() override {
        Temp::SetUp();
        char pattern[] = "/tmp/qn_fs_out_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        outside_ = pattern;
        std::filesystem::create_directories(outside_ / "work");
        std::filesystem::create_directories(outside_ / "elsewhere");
        was_ = std::filesystem::current_path();
        std::filesystem::current_path(outside_ / "work");
    }
    void TearDown() override {
        std::filesystem::current_path(was_);
        std::error_code ec;
        std::filesystem::remove_all(outside_, ec);
        Temp::TearDown();
    }
    std::filesystem::path at(place where, const std::string& relative) const {
        switch (where) {
        case place::tree:
            return root_ / relative;
        case place::work:
            return outside_ / "work" / relative;
        case place::elsewhere:
            break;
        }
        return outside_ / "elsewhere" / relative;
    }
    std::filesystem::path outside_, was_;
};

using TempLines = Outside;

TEST_F(TempLines, OnlyNotedTemporaryFilesOfTheDataTreeGo) {
    std::filesystem::create_directory_symlink(outside_ / "elsewhere", root_ / "sys/linkdir");
    std::string list;
    int32_t expected = 0;
    for (const line_row& row : kLines) {
        const std::filesystem::path p = at(row.where, row.file);
        std::filesystem::create_directories(p.parent_path());
        if (row.kind == made::folder) {
            std::filesystem::create_directories(p / "inside");
        } else if (row.kind == made::link_to_elsewhere) {
            std::ofstream(at(place::elsewhere, "target.new")) << "kept";
            std::filesystem::create_symlink(at(place::elsewhere, "target.new"), p);
        } else {
            std::ofstream(p) << "kept";
        }
        list += row.line;
        if (&row != &kLines[std::size(kLines) - 1]) list += '\n';
        expected += row.removed;
    }
    write("res/temp_files.lst", list);

    EXPECT_EQ(qf_temp_sweep(), expected);
    for (const line_row& row : kLines) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path p = at(row.where, row.file);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(p)), !row.removed);
    }
    EXPECT_TRUE(std::filesystem::exists(at(place::elsewhere, "target.new")));
    EXPECT_FALSE(exists("res/temp_files.lst"));

    // Paths that are no temporary file, or cannot be a line of the list, are not noted.
    qf_temp_note("a:\\keep.txt");
    qf_temp_note("a:\\two\nlines.new");
    qf_temp_noteW(u"b:\\noted.part");
    EXPECT_EQ(read("res/temp_files.lst"), "b:\\noted.part\n");
}

// Runs the start-up sweep and then a note in a child process; false when the child has not
// ended within a guard time (it is then killed): the start would have hung there.
bool sweep_and_note_end() {
    int ended[2];
    if (pipe2(ended, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(ended[0]);
        qf_temp_sweep();
        qf_temp_note("a:\\noted.new");
        _exit(0);
    }
    close(ended[1]);
    pollfd hang_up = {.fd = ended[0], .events = POLLIN, .revents = 0};
    const bool done = poll(&hang_up, 1, 30000) == 1;  // the pipe closes when the child ends
    close(ended[0]);
    if (!done) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct list_row {
    const char* what;
    std::function<void(const std::filesystem::path& list, const std::filesystem::path& outside)>
        make;
};

// Whatever stands in the list's place, a start neither waits on it nor reads it: the stale file
// it might name stays, and so does the thing itself.
const list_row kLists[] = {
    {"a named pipe",
     [](const std::filesystem::path& list, const std::filesystem::path&) {
         ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
     }},
    {"a link to a named pipe",
     [](const std::filesystem::path& list, const std::filesystem::path& outside) {
         ASSERT_EQ(mkfifo((outside / "pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink(outside / "pipe", list);
     }},
    {"a link to a device without end",
     [](const std::filesystem::path& list, const std::filesystem::path&) {
         std::filesystem::create_symlink("/dev/zero", list);
     }},
    {"a folder",
     [](const std::filesystem::path& list, const std::filesystem::path&) {
         std::filesystem::create_directories(list / "inside");
     }},
};

TEST_F(Outside, AListThatIsNoRegularFileIsNeitherWaitedOnNorRead) {
    for (const list_row& row : kLists) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path tree = root_ / row.what;  // a data tree of its own
        std::filesystem::create_directories(tree / "sys");
        std::filesystem::create_directories(tree / "res");
        std::ofstream(tree / "sys/stale.new") << "kept";
        setenv("QN_DATA_ROOT", tree.c_str(), 1);
        const std::filesystem::path list = tree / "res/temp_files.lst";
        row.make(list, outside_ / "elsewhere");
        const auto kind = std::filesystem::symlink_status(list).type();

        EXPECT_TRUE(sweep_and_note_end());
        EXPECT_EQ(std::filesystem::symlink_status(list).type(), kind);
        EXPECT_TRUE(std::filesystem::exists(tree / "sys/stale.new"));
        std::error_code ec;
        std::filesystem::remove_all(outside_ / "elsewhere", ec);
        std::filesystem::create_directories(outside_ / "elsewhere");
    }
}

}  // namespace
