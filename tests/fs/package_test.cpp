// Mounted ZIP packages on drive V: stored and deflated entries, read/seek/end/line rules, the
// case rules of access and open, the end-record window, directory entries and the mount table.
#include <gtest/gtest.h>

#include <string>

#include "quarn/fs/fs.h"
#include "tests/fs/data_tree.h"
#include "tests/fs/zip_builder.h"

namespace {

using qf_test::build_zip;
using qf_test::zip_entry;
using qf_test::zip_options;

// Packs small ZIP images in memory, stores them as files on drive A and reads them back on two
// levels: the qf calls, which reach a package through its mount name, and the zfs calls, which
// work on a package opened directly. The mount table outlives single calls, so SetUp makes it
// before a test body runs, and TearDown closes what is still mounted before freeing it. While one
// name is mounted twice, the earlier package answers.
class Package : public qf_test::DataTree {
protected:
    void SetUp() override {
        DataTree::SetUp();
        ASSERT_NE(qfmount_table_create(), nullptr);
    }
    void TearDown() override {
        // This second create call serves as a lookup: the loop relies on getting the table that
        // SetUp made, with the packages the test left in it.
        qf_mount* table = qfmount_table_create();
        for (int i = 0; i < QF_MOUNT_SLOTS; ++i)
            if (table[i].package) zfs_close(table[i].package);
        qfmount_table_free();
        DataTree::TearDown();
    }

    void mount(const std::string& zip, const char* name = "v0") {
        // Folder sys is drive A, so this host file is the a:\theme\t.zip mounted below; each call
        // overwrites it.
        write("sys/theme/t.zip", zip);
        ASSERT_EQ(qfmount("a:\\theme\\t.zip", name), 0);
    }

    // A failed open gives "<null>", which keeps it apart from an empty entry, while a read error
    // of -1 ends the loop just as the end of the data does.
    std::string slurp(const char* path) {
        qf_file* f = qfopen(path, "rb");
        if (!f) return "<null>";
        std::string out;
        char buf[100];
        int32_t n;
        while ((n = qfread(buf, 1, sizeof buf, f)) > 0) out.append(buf, size_t(n));
        qfclose(f);
        return out;
    }
};

std::string long_text() {
    std::string s;
    // The lines add up to 28,890 bytes, so slurp needs at least 289 reads of up to 100 bytes and
    // crosses many buffer borders.
    for (int i = 0; i < 3000; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

TEST_F(Package, StoredAndDeflatedEntriesReadThroughDriveV) {
    mount(build_zip({{.name = "theme/bg.png", .data = "0123456789"},
                     {.name = "text/long.txt", .data = long_text(), .method = 8},
                     {.name = "empty.txt", .data = "", .method = 8}}));
    EXPECT_EQ(slurp("v0:\\theme\\bg.png"), "0123456789");
    EXPECT_EQ(slurp("v0:/text/long.txt"), long_text());
    EXPECT_EQ(slurp("v0:\\empty.txt"), "");
    EXPECT_EQ(qfaccess("v0:\\theme\\bg.png", 0), 0);
    EXPECT_EQ(qfaccess("v0:\\THEME\\BG.PNG", 0), 0);  // access ignores case
    EXPECT_EQ(qfaccess("v0:\\theme\\none.png", 0), -1);
    EXPECT_EQ(qfaccess("v1:\\theme\\bg.png", 0), -1);

    testing::internal::CaptureStdout();
    EXPECT_EQ(qfopen("v0:\\THEME\\BG.PNG", "rb"), nullptr);  // open does not
    EXPECT_EQ(qfopen("V0:\\theme\\bg.png", "rb"), nullptr);  // mount names keep their case
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[quarn\\win32\\fs_win32] error:fopen fail\n"
              "[quarn\\win32\\fs_win32] error:fopen fail\n");
}

TEST_F(Package, ReadSeekAndEndRulesHoldForBothMethods) {
    for (uint16_t method : {0, 8}) {
        SCOPED_TRACE(method);
        mount(build_zip({{.name = "ten", .data = "0123456789", .method = method},
                         {.name = "forty", .data = std::string(40, 'x'), .method = method}}));
        qf_file* f = qfopen("v0:\\forty", "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        EXPECT_EQ(qfread(buf, 4, 10, f), 40);  // bytes, not items
        qfclose(f);

        f = qfopen("v0:\\ten", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(qfread(buf, 1, 4096, f), 10);
        EXPECT_EQ(qfread(buf, 1, 4096, f), 0);
        EXPECT_EQ(qfeof(f), 1);
        // Seeking answers the new position, and a target past the end is cut to it: 10 + 5 gives
        // 10.
        EXPECT_EQ(qfseek(f, 5, SEEK_END), 10);
        EXPECT_EQ(qfseek(f, 3, SEEK_SET), 3);
        EXPECT_EQ(qfseek(f, -1, SEEK_SET), 3);  // a negative target leaves the position
        EXPECT_EQ(qfeof(f), 0);
        EXPECT_EQ(qfread(buf, 1, 2, f), 2);
        EXPECT_EQ(std::string(buf, 2), "34");
        // Reading "34" moved the position from 3 to 5, so 4 back is 1; a deflated entry has to
        // give bytes again that it had already passed.
        EXPECT_EQ(qfseek(f, -4, SEEK_CUR), 1);
        EXPECT_EQ(qftell(f), 1);
        EXPECT_EQ(qfread(buf, 1, 3, f), 3);
        EXPECT_EQ(std::string(buf, 3), "123");
        EXPECT_EQ(qfwrite("x", 1, 1, f), -1);
        EXPECT_EQ(qfclose(f), 0);
        // The next round mounts v0 again, and with this package still in the table its entries
        // would be found first.
        ASSERT_EQ(qfunmount("v0"), 0);
    }
}

TEST_F(Package, LinesReadAsStdioWouldForBothMethods) {
    for (uint16_t method : {0, 8}) {
        SCOPED_TRACE(method);
        mount(build_zip({{.name = "ab", .data = "a\nb", .method = method},
                         {.name = "long", .data = "abcdef\n", .method = method}}));
        qf_file* f = qfopen("v0:\\ab", "rb");
        ASSERT_NE(f, nullptr);
        char line[16];
        EXPECT_STREQ(qfgets(line, sizeof line, f), "a\n");
        EXPECT_STREQ(qfgets(line, sizeof line, f), "b");
        EXPECT_EQ(qfgets(line, sizeof line, f), nullptr);
        qfclose(f);

        f = qfopen("v0:\\long", "rb");
        // A size of 4 leaves room for three characters and the terminator, so the seven bytes come
        // out as "abc", "def" and a lone line end.
        EXPECT_STREQ(qfgets(line, 4, f), "abc");
        EXPECT_STREQ(qfgets(line, 4, f), "def");
        EXPECT_STREQ(qfgets(line, 4, f), "\n");
        EXPECT_EQ(qfgets(line, 4, f), nullptr);
        qfclose(f);
        ASSERT_EQ(qfunmount("v0"), 0);
    }
}

TEST_F(Package, OpenTakesTheFirstExactNameAfterACaseBlindMatch) {
    write("sys/p.zip", build_zip({{.name = "a.txt", .data = "lower"},
                                  {.name = "A.TXT", .data = "upper"},
                                  {.name = "theme/bg.png", .data = "png"}}));
    zfs_package* p = zfs_open("a:\\p.zip");
    ASSERT_NE(p, nullptr);
    // a.txt comes first in the package and matches without case, yet the exact A.TXT behind it is
    // the one opened.
    zfs_file* f = zfs_fopen(p, "A.TXT", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(zfs_fread(p, buf, 1, 8, f), 5);
    EXPECT_STREQ(buf, "upper");
    zfs_fclose(p, f);
    EXPECT_EQ(zfs_access(p, "THEME/BG.PNG", 0), 0);
    EXPECT_EQ(zfs_fopen(p, "THEME/BG.PNG", "rb"), nullptr);
    EXPECT_EQ(zfs_fopen(p, "a.TXT", "rb"), nullptr);
    EXPECT_EQ(zfs_close(p), 0);
    EXPECT_EQ(zfs_close(nullptr), -1);
}

TEST_F(Package, EndRecordIsFoundOnlyInTheLast277Bytes) {
    // An end record is 22 bytes plus its comment: 22 + 255 = 277 just fits the window, while a
    // comment of 256 puts the signature one byte before it.
    write("sys/c255.zip",
          build_zip({{.name = "x", .data = "x"}}, {.comment = std::string(255, 'c')}));
    write("sys/c256.zip",
          build_zip({{.name = "x", .data = "x"}}, {.comment = std::string(256, 'c')}));
    // A stray signature inside the last entry, before the real record, is passed over.
    std::string fake = "PK\x05\x06" + std::string(18, '\xFF');
    // The fake is 4 + 18 = 22 bytes, as long as a real end record without a comment, so its length
    // alone does not give it away.
    write("sys/stray.zip", build_zip({{.name = "x", .data = fake}}));
    zfs_package* p = zfs_open("a:\\c255.zip");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zfs_access(p, "x", 0), 0);
    zfs_close(p);
    p = zfs_open("a:\\stray.zip");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zfs_access(p, "x", 0), 0);
    zfs_close(p);

    testing::internal::CaptureStdout();
    EXPECT_EQ(zfs_open("a:\\c256.zip"), nullptr);
    EXPECT_EQ(zfs_open("c:\\c255.zip"), nullptr);  // packages open from drive A only
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown error code!\nzfs file not found!\n");
    p = zfs_open("c255.zip");  // no drive means drive A
    EXPECT_NE(p, nullptr);
    zfs_close(p);
}

TEST_F(Package, DirectoryEntriesOpenButDoNotRead) {
    // One entry is a directory by the slash ending its name, the other only by its attribute bit
    // 0x10.
    mount(build_zip({{.name = "dir/", .data = ""},
                     {.name = "flagged", .data = "", .external_attributes = 0x10}}));
    const std::pair<const char*, uint32_t> rows[] = {{"v0:\\dir/", 0x41FF0010u},
                                                     {"v0:\\flagged", 0x10u}};
    for (const auto& [path, attributes] : rows) {
        qf_file* f = qfopen(path, "rb");
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(f->entry->external_attributes, attributes);
        char buf[4];
        testing::internal::CaptureStdout();
        EXPECT_EQ(qfread(buf, 1, 4, f), -1);
        EXPECT_EQ(qfgets(buf, 4, f), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "unknown error code!\nunknown error code!\n");
        qfclose(f);
    }
}

TEST_F(Package, MountTableHoldsEightPackages) {
    write("sys/p.zip", build_zip({{.name = "x", .data = "x"}}));
    const char* names[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"};
    for (const char* n : names) EXPECT_EQ(qfmount("a:\\p.zip", n), 0);
    EXPECT_EQ(qfmount("a:\\p.zip", "v8"), -1);
    EXPECT_EQ(qfunmount("v3"), 0);
    EXPECT_EQ(qfunmount("v3"), -1);
    // The failed mount must not use up the slot v3 left, as the long name below needs the only
    // free one.
    EXPECT_EQ(qfmount("a:\\missing.zip", "v3"), -1);
    EXPECT_EQ(qfmount("a:\\p.zip", "a-name-longer-than-fifteen"), 0);
    // Names are kept to 15 characters, so the 26-character name is found by its first 15.
    qf_mount* m = qfmount_find("a-name-longer-t");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "a-name-longer-t");
    EXPECT_EQ(qfmount(nullptr, "v9"), -1);
    EXPECT_EQ(qfmount("a:\\p.zip", nullptr), -1);
    EXPECT_EQ(qfunmount(nullptr), -1);
}

TEST_F(Package, ASecondMountOfOneNameIsFoundAfterTheFirst) {
    write("sys/one.zip", build_zip({{.name = "x", .data = "one"}}));
    write("sys/two.zip", build_zip({{.name = "x", .data = "two"}}));
    ASSERT_EQ(qfmount("a:\\one.zip", "v0"), 0);
    ASSERT_EQ(qfmount("a:\\two.zip", "v0"), 0);
    EXPECT_EQ(slurp("v0:\\x"), "one");
    // Unmounting takes out only the first match, and the later mount of the same name then
    // answers.
    ASSERT_EQ(qfunmount("v0"), 0);
    EXPECT_EQ(slurp("v0:\\x"), "two");
}

}  // namespace
