// Device paths on host drives: both path forms per drive, the failed-open text, confinement to
// the drive, the case-insensitive retry, sizes and the whole-path calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "quarn/fs/fs.h"
#include "tests/fs/data_tree.h"
#include "tests/support/full_card.h"

namespace {

using qf_test::DataTree;

// Puts files into the host folders behind the drives, reaches them through device paths in 8-bit
// and 16-bit form, and checks the outcome on the host side again. The two slurp overloads share
// read_all and differ only in the open call, so one expectation can cover both forms. Failed 8-bit
// opens print a line, and tests that provoke them capture standard output around the calls; the
// 16-bit form prints nothing.
std::string read_all(qf_file* f) {
    std::string out;
    char buf[64];
    int32_t n;
    while ((n = qfread(buf, 1, sizeof buf, f)) > 0) out.append(buf, size_t(n));
    return out;
}

// "<null>" stands for a failed open, so that a missing file cannot pass for an empty one.
std::string slurp(const char* path) {
    qf_file* f = qfopen(path, "rb");
    if (!f) return "<null>";
    std::string s = read_all(f);
    qfclose(f);
    return s;
}

std::string slurp(const char16_t* path) {
    qf_file* f = qfopenW(path, "rb");
    if (!f) return "<null>";
    std::string s = read_all(f);
    qfclose(f);
    return s;
}

using Paths = DataTree;

TEST_F(Paths, EveryDriveMapsToItsFolderInBothPathForms) {
    struct row {
        const char* folder;
        const char* narrow;
        const char16_t* wide;
    };
    // The rows mix letter case, both slashes, a doubled separator and a missing one after the
    // colon; all spellings have to reach d/f.txt.
    const row rows[] = {
        {"sys", "a:\\d\\f.txt", u"A:\\d\\f.txt"},      {"usr", "B:/d/f.txt", u"b:/d/f.txt"},
        {"otg", "c:d\\f.txt", u"c:d\\f.txt"},          {"smb", "d:\\\\d/f.txt", u"D:\\d\\f.txt"},
        {"res/MIREL", "Z:/d\\f.txt", u"z:\\d\\f.txt"},
    };
    for (const row& r : rows) {
        // The path below the drive is the same each time, so the folder name stored as content
        // tells which drive was really read.
        write(std::string(r.folder) + "/d/f.txt", r.folder);
        EXPECT_EQ(slurp(r.narrow), r.folder) << r.narrow;
        EXPECT_EQ(slurp(r.wide), r.folder) << r.narrow;
    }
    write("sys/x.mp3", "no drive");
    EXPECT_EQ(slurp(u"x.mp3"), "no drive");
    EXPECT_EQ(slurp(u"\\x.mp3"), "no drive");
}

TEST_F(Paths, MapPathBuildsTheHostPathAndCutsToTheBuffer) {
    const std::u16string root = std::u16string(root_.u16string()) + u"/";
    char16_t out[260];
    ASSERT_EQ(qf_map_path(out, u"music\\x.mp3", 260), 0);
    EXPECT_EQ(std::u16string(out), root + u"sys/music/x.mp3");
    ASSERT_EQ(qf_map_path(out, u"\\x", 260), 0);
    EXPECT_EQ(std::u16string(out), root + u"sys/x");
    ASSERT_EQ(qf_map_path(out, u"Z:\\fonts\\a.ttf", 260), 0);
    EXPECT_EQ(std::u16string(out), root + u"res/MIREL/fonts/a.ttf");

    char16_t small[6];
    // Six units hold five characters and the terminator; a cut path still counts as success, so
    // the return value does not tell the caller of it.
    ASSERT_EQ(qf_map_path(small, u"music\\x.mp3", 6), 0);
    EXPECT_EQ(std::u16string(small), root.substr(0, 5));

    // Another drive, or a climb out of the drive, maps to nothing.
    EXPECT_EQ(qf_map_path(out, u"q:\\x", 260), -1);
    EXPECT_EQ(out[0], 0);
    // music goes one level down, the first .. returns to the top of drive A and the second would
    // leave it.
    EXPECT_EQ(qf_map_path(out, u"a:\\music\\..\\..\\usr\\x", 260), -1);
}

TEST_F(Paths, FailedOpenPrintsTheFixedText) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(qfopen("a:\\missing.txt", "rb"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[quarn\\win32\\fs_win32] error:fopen fail\n");
    // The 16-bit open fails silently.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qfopenW(u"a:\\missing.txt", "rb"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Paths, PathsCannotLeaveTheirDrive) {
    // Both files exist, so a path that did escape to one of them would open and fail the test.
    write("usr/secret.txt", "secret");
    write("keep.txt", "outside");
    testing::internal::CaptureStdout();
    EXPECT_EQ(qfopen("a:\\..\\usr\\secret.txt", "rb"), nullptr);
    EXPECT_EQ(qfopen("a:\\x\\..\\..\\keep.txt", "rb"), nullptr);
    EXPECT_EQ(qfopen("/etc/passwd", "rb"), nullptr);
    EXPECT_EQ(qfopen("..\\secret.txt", "rb"), nullptr);
    // The leading ..\..\data is accepted as the data root, but the next .. climbs above it.
    EXPECT_EQ(qfopen("..\\..\\data\\..\\keep.txt", "rb"), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(qfopenW(u"a:\\..\\usr\\secret.txt", "rb"), nullptr);
    EXPECT_EQ(qfaccess("a:\\..\\usr\\secret.txt", 0), -1);
    EXPECT_EQ(qfaccessW(u"z:\\..\\..\\usr\\secret.txt", 0), -1);
    EXPECT_EQ(qfsize(u"a:\\..\\usr\\secret.txt"), 0);
    EXPECT_EQ(qfremove(u"b:\\..\\usr\\secret.txt"), -1);
    // The source is valid here; the target alone leaves its drive, so rename has to check both
    // names.
    EXPECT_EQ(qfrename(u"b:\\secret.txt", u"a:\\..\\stolen.txt"), -1);
    EXPECT_TRUE(exists("usr/secret.txt"));
    // Names that only look like climbs stay inside.
    write("sys/..x/a.txt", "dots");
    EXPECT_EQ(slurp("a:\\..x\\a.txt"), "dots");
}

TEST_F(Paths, ProgramHostPathsIntoTheDataTreeOpenUnderTheDataRoot) {
    write("result/bt_list.txt", "list");
    EXPECT_EQ(slurp("..\\..\\data\\result\\bt_list.txt"), "list");
    // A raw host path is not an access-test target.
    EXPECT_EQ(qfaccess("..\\..\\data\\result\\bt_list.txt", 0), -1);
}

TEST_F(Paths, ReadOnlyOpensAndAccessTestsIgnoreCase) {
    write("sys/Music/Song.MP3", "tune");
    EXPECT_EQ(slurp("a:\\music\\song.mp3"), "tune");
    EXPECT_EQ(slurp(u"A:\\MUSIC\\SONG.mp3"), "tune");
    EXPECT_EQ(qfaccess("a:\\MUSIC\\song.MP3", 4), 0);
    EXPECT_EQ(qfaccessW(u"a:\\music", 0), 0);
    EXPECT_EQ(qfsize(u"a:\\music\\song.mp3"), 4);
    // Writing opens do not go looking: "wb" here would need a folder "music" that is not there.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qfopen("a:\\music\\song.mp3", "wb"), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read("sys/Music/Song.MP3"), "tune");
    // Wildcards never name a file.
    write("sys/a*b", "star");
    EXPECT_EQ(qfaccess("a:\\a*b", 0), -1);
}

TEST_F(Paths, FoldersDoNotOpenAsFiles) {
    std::filesystem::create_directories(root_ / "sys/folder");
    testing::internal::CaptureStdout();
    // On Linux fopen can open a folder for reading and only the reads fail, so the refusal has to
    // come from the open itself.
    EXPECT_EQ(qfopen("a:\\folder", "rb"), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(qfaccess("a:\\folder", 0), 0);
}

TEST_F(Paths, SizeIsZeroForMissingFilesAndSaturatesAtTwoGiB) {
    EXPECT_EQ(qfsize(u"a:\\missing.bin"), 0);
    write("sys/ten.bin", "0123456789");
    EXPECT_EQ(qfsize(u"a:\\ten.bin"), 10);
    write("sys/big.bin", "");
    // The low 32 bits of this size are 5, so a size merely cut to 32 bits would answer 5 instead
    // of 2,147,483,647.
    ASSERT_EQ(truncate((root_ / "sys/big.bin").c_str(), (int64_t(1) << 32) + 5), 0);  // sparse
    EXPECT_EQ(qfsize(u"a:\\big.bin"), INT32_MAX);
}

TEST_F(Paths, HostStreamCallsAnswerAsStdio) {
    qf_file* f = qfopen("b:\\notes.txt", "w+b");
    ASSERT_NE(f, nullptr);
    // Three items of 4 bytes store 12 of the 13 characters, which is why the file ends in "res"
    // below.
    EXPECT_EQ(qfwrite("abcdefgh\nrest", 4, 3, f), 3);  // items, not bytes
    // A host stream answers 0 for a successful seek, not the new position as a package entry does,
    // and the seek is also what permits reading after writing.
    EXPECT_EQ(qfseek(f, 0, SEEK_SET), 0);
    char line[32];
    EXPECT_EQ(qfgets(line, sizeof line, f), line);
    EXPECT_STREQ(line, "abcdefgh\n");
    EXPECT_EQ(qftell(f), 9);
    EXPECT_EQ(qfseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(qftelli64(f), 12);
    char buf[4];
    EXPECT_EQ(qfread(buf, 1, 4, f), 0);
    EXPECT_NE(qfeof(f), 0);
    EXPECT_EQ(qfclose(f), 0);
    EXPECT_EQ(read("usr/notes.txt"), "abcdefgh\nres");
}

TEST_F(Paths, FoldersAreMadeRenamedAndRemoved) {
    // The steps build on each other: the folder must be emptied by the removal of b.txt before
    // qfrmdir can succeed.
    EXPECT_EQ(qfmkdir(u"b:\\new"), 0);
    EXPECT_EQ(qfmkdir(u"b:\\new"), -1);
    write("usr/new/a.txt", "a");
    EXPECT_EQ(qfrmdir(u"b:\\new"), -1);  // not empty
    EXPECT_EQ(qfrename(u"b:\\new\\a.txt", u"b:\\new\\b.txt"), 0);
    EXPECT_EQ(read("usr/new/b.txt"), "a");
    EXPECT_EQ(qfremove(u"b:\\new"), -1);  // a folder is not a file
    EXPECT_EQ(qfremove(u"b:\\new\\b.txt"), 0);
    EXPECT_EQ(qfremove(u"b:\\new\\b.txt"), -1);
    EXPECT_EQ(qfrmdir(u"b:\\new"), 0);
    EXPECT_FALSE(exists("usr/new"));
}

// A replaced file is either the whole new file or the untouched old one, whatever fails on the
// way; nothing is left beside it.
TEST_F(Paths, ReplacedFilesAreWholeOrUntouched) {
    write("usr/list.txt", "old");
    const std::string big(64 * 1024, 'x');
    {
        // The card lives only in this block, so the replacements after it run without its limit.
        qn_test::full_card card(4096);
        qf_file* f = qfreplace_open(u"b:\\list.txt");
        ASSERT_NE(f, nullptr);
        // The result is left unchecked since buffering decides whether the lack of room shows here
        // or later; the close has to report it either way.
        qfwrite(big.data(), 1, int32_t(big.size()), f);
        EXPECT_EQ(qfreplace_close(f, u"b:\\list.txt", 1), -1);
    }
    EXPECT_EQ(read("usr/list.txt"), "old");
    EXPECT_FALSE(exists("usr/list.txt.new"));

    qf_file* f = qfreplace_open(u"b:\\list.txt");
    qfwrite("abandoned", 1, 9, f);
    // A last argument of 0 gives the new content up, and the answer is -1 although nothing need
    // have failed.
    EXPECT_EQ(qfreplace_close(f, u"b:\\list.txt", 0), -1);
    EXPECT_EQ(read("usr/list.txt"), "old");

    f = qfreplace_open(u"b:\\list.txt");
    EXPECT_EQ(qfwrite(big.data(), 1, int32_t(big.size()), f), int32_t(big.size()));
    EXPECT_EQ(qfreplace_close(f, u"b:\\list.txt", 1), 0);
    EXPECT_EQ(read("usr/list.txt"), big);
    EXPECT_FALSE(exists("usr/list.txt.new"));
    EXPECT_EQ(qfreplace_close(nullptr, u"b:\\list.txt", 1), -1);
}

TEST_F(Paths, FoldersArePlainOnlyWithoutSymbolicLinks) {
    write("sys/music/a/song.lrc", "");
    write("outside/x", "");
    std::filesystem::create_directory_symlink(root_ / "outside", root_ / "sys/music/linked");
    std::filesystem::create_symlink(root_ / "outside/x", root_ / "sys/music/a/file_link.lrc");
    // Only the folders above the last part count: new.lrc need not exist, while a missing or
    // linked folder on the way gives 0.
    struct row {
        const char16_t* path;
        int32_t plain;
    } const rows[] = {
        {u"a:\\music\\a\\song.lrc", 1},     {u"a:\\music\\a\\new.lrc", 1},
        {u"a:\\top.lrc", 1},                  {u"a:\\music\\linked\\x", 0},
        {u"a:\\music\\linked\\deep\\x", 0}, {u"a:\\music\\missing\\x", 0},
        {u"a:\\music\\a\\file_link.lrc", 1},  // the last part is the file's own business
        {u"a:\\..\\x", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.path, r.path + std::char_traits<char16_t>::length(r.path)));
        EXPECT_EQ(qf_folders_are_plain(r.path), r.plain);
    }
}

}  // namespace
