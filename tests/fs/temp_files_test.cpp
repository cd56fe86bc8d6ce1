// Temporary files of whole-file writes: a replacement killed midway leaves its "<file>.new",
// which the next start removes, while files the player never noted, whatever a list line names
// outside the data tree, behind a link or relative to the working folder, and a list that is no
// regular file stay. A start reads no more than a list's head, and a run's list never outgrows it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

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

// Runs `work` in a child process and answers what it said there; nothing when the child has not
// ended within a guard time (it is then killed): the start would have hung there.
std::optional<std::string> in_child(const std::function<std::string()>& work) {
    int ended[2];
    if (pipe2(ended, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(ended[0]);
        const std::string said = work();
        _exit(write(ended[1], said.data(), said.size()) == ssize_t(said.size()) ? 0 : 1);
    }
    close(ended[1]);
    std::string said;
    bool done = false;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            guard - std::chrono::steady_clock::now());
        pollfd more = {.fd = ended[0], .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || poll(&more, 1, int(left.count())) != 1) break;
        char chunk[4096];
        const ssize_t n = read(ended[0], chunk, sizeof chunk);
        if (n <= 0) {
            done = n == 0;  // the pipe closes when the child ends
            break;
        }
        said.append(chunk, size_t(n));
    }
    close(ended[0]);
    if (!done) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!done || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return said;
}

// Runs the start-up sweep and then a note in a child process; false when it hung.
bool sweep_and_note_end() {
    return in_child([] {
               qf_temp_sweep();
               qf_temp_note("a:\\noted.new");
               return std::string();
           })
        .has_value();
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

// A list grown huge (64 GiB, a sparse file of NUL bytes that takes no room) holds a start no
// longer than its first 64 KB take: their whole lines are swept, the line across that bound and
// whatever lies past it are skipped with a log line, and the list goes.
TEST_F(Temp, OnlyTheHeadOfAHugeListIsRead) {
    for (const char* name : {"head.new", "across.new", "past.new"})
        write(std::string("sys/") + name, "stale");
    const std::filesystem::path list = root_ / "res/temp_files.lst";
    write("res/temp_files.lst", "a:\\head.new\n");
    {
        std::fstream f(list, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(65536 - 6);
        f << "a:\\across.new\n";
        f.seekp(1 << 20);
        f << "a:\\past.new\n";
    }
    std::filesystem::resize_file(list, uint64_t(64) << 30);

    const std::optional<std::string> said = in_child([] {
        testing::internal::CaptureStdout();
        const int32_t removed = qf_temp_sweep();
        return std::to_string(removed) + "\n" + testing::internal::GetCapturedStdout();
    });
    ASSERT_TRUE(said.has_value()) << "the sweep read on past the list's head";
    EXPECT_EQ(said->substr(0, 2), "1\n") << *said;
    EXPECT_NE(said->find("stale temporary file removed: a:\\head.new"), std::string::npos);
    EXPECT_NE(said->find("temporary-file list over 65536 bytes: the rest skipped"),
              std::string::npos);
    EXPECT_FALSE(exists("sys/head.new"));
    EXPECT_TRUE(exists("sys/across.new"));
    EXPECT_TRUE(exists("sys/past.new"));
    EXPECT_FALSE(exists("res/temp_files.lst"));
}

// A run that writes many files (a controller sending a library's lyrics one by one) keeps its
// list within what a start reads: the notes of files already renamed over go, the note of a file
// still being written stays, and a file whose note went is noted again by its next write.
TEST_F(Temp, ARunOfManyWritesKeepsItsListWithinWhatAStartReads) {
    write("sys/sync/under_way.lrc.part", "half");
    qf_temp_note("a:\\sync\\under_way.lrc.part");
    auto lyric = [](int i) {
        return "a:\\sync\\" + std::string(180, 'l') + std::to_string(i) + ".lrc.part";
    };
    size_t longest = 0;
    for (int i = 0; i < 400; ++i) {  // 76,000 bytes of notes
        qf_temp_note(lyric(i).c_str());
        longest = std::max(longest, read("res/temp_files.lst").size());
    }
    EXPECT_LE(longest, 65536u);
    std::string list = read("res/temp_files.lst");
    EXPECT_NE(list.find("a:\\sync\\under_way.lrc.part\n"), std::string::npos);
    EXPECT_NE(list.find(lyric(399) + "\n"), std::string::npos);
    ASSERT_EQ(list.find(lyric(0) + "\n"), std::string::npos);
    qf_temp_note(lyric(0).c_str());
    list = read("res/temp_files.lst");
    EXPECT_NE(list.find(lyric(0) + "\n"), std::string::npos);
}

}  // namespace
