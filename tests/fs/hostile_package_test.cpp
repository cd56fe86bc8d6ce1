// Packages come from the memory card and are outside input: lying offsets and sizes, cut
// directories, unknown methods, oversized claims and traversal names must be refused or kept
// inside the package, never followed and never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarn/fs/fs.h"
#include "tests/fs/data_tree.h"
#include "tests/fs/zip_builder.h"

namespace {

using qf_test::build_zip;
using qf_test::put16;
using qf_test::put32;
using qf_test::zip_entry;
using qf_test::zip_options;

// A three-entry package whose central directory loses its last `cut` bytes; the end record
// still claims three entries.
std::string cut_directory(size_t cut) {
    std::vector<zip_entry> e = {
        {.name = "one", .data = "1"}, {.name = "two", .data = "2"}, {.name = "three", .data = "3"}};
    std::string whole = build_zip(e);
    // The end record of a ZIP file without a comment is 22 bytes long and comes last.
    const size_t end_record = whole.size() - 22;
    // The directory size is stored little-endian at offset 12 of the end record. Reading the two
    // low bytes is enough for three short records, far below 65536 bytes.
    const uint32_t directory_size =
        uint32_t(uint8_t(whole[end_record + 12])) | uint32_t(uint8_t(whole[end_record + 13])) << 8;
    // Takes the bytes off the end of the directory, so the local headers keep their offsets. A cut
    // of 3 falls inside the last record and leaves "one" and "two" whole.
    std::string out = whole.substr(0, end_record - cut);
    std::string tail = whole.substr(end_record);
    std::string size;
    // The size shrinks with the directory, which then still ends where the end record starts. The
    // entry count is thus the one field that does not fit.
    put32(&size, directory_size - uint32_t(cut));
    tail.replace(12, 4, size);
    return out + tail;
}

struct hostile {
    const char* label;
    std::string bytes;
    // Whether zfs_open accepts the package. When it is false the three lists are not looked at.
    bool opens;
    std::vector<std::string> readable = {};  // entries that open and read
    std::vector<std::string> refused = {};   // listed by access, refused by open
    std::vector<std::string> absent = {};    // not in the directory at all
};

std::vector<hostile> cases() {
    // Long enough to be deflated, and repetitive, so the packed data is much shorter than the
    // sizes claimed for it.
    const std::string text(300, 't');
    // A lie about one entry normally costs that entry alone: a claimed size of 100000 fails at
    // zfs_fopen. The claim of 0xFFFFFFF0 bytes is by itself above the 1 GiB allowed for a package,
    // so zfs_open refuses everything. Names that are too long or hold a zero byte are dropped, not
    // shortened, which is why their leading parts are listed as absent.
    return {
        {"directory offset past the file",
         build_zip({{.name = "x", .data = "x"}}, {.directory_offset = 1u << 30}), false},
        {"directory size past the end record",
         build_zip({{.name = "x", .data = "x"}}, {.directory_size = 4096}), false},
        {"more entries claimed than present",
         build_zip({{.name = "x", .data = "x"}, {.name = "y", .data = "y"}},
                   {.total_entries = 500}),
         true,
         {"x", "y"}},
        {"directory cut inside its last record",
         cut_directory(3),
         true,
         {"one", "two"},
         {},
         {"three"}},
        {"multi-disk package",
         [] {
             // Offset 4 of the end record holds the disk number; anything but 0 claims a package
             // split over several disks.
             std::string z = build_zip({{.name = "x", .data = "x"}});
             z[z.size() - 22 + 4] = 1;
             return z;
         }(),
         false},
        {"local header past the file",
         build_zip({{.name = "far", .data = "x", .central_local_offset = 1 << 24},
                    {.name = "ok", .data = "ok"}}),
         true,
         {"ok"},
         {"far"}},
        {"local header into the end record",
         build_zip({{.name = "edge", .data = "x", .central_local_offset = 60}}),
         true,
         {},
         {"edge"}},
        {"stored size past the file",
         build_zip({{.name = "big", .data = "x", .central_size = 1 << 20}}),
         true,
         {},
         {"big"}},
        {"deflated data past the file",
         build_zip({{.name = "z", .data = text, .method = 8, .central_compressed_size = 1 << 20}}),
         true,
         {},
         {"z"}},
        {"deflated size larger than the data",
         build_zip({{.name = "z", .data = text, .method = 8, .central_size = 100000}}),
         true,
         {},
         {"z"}},
        {"deflated size beyond any sane entry",
         build_zip({{.name = "bomb", .data = text, .method = 8, .central_size = 0xFFFFFFF0}}),
         false},
        {"deflate stream that is not deflate",
         build_zip(
             {{.name = "junk", .data = "\xFF\xFF\xFF\xFF\xFF\xFF", .method = 8, .raw = true}}),
         true,
         {},
         {"junk"}},
        {"method other than stored or deflated",
         build_zip({{.name = "bz", .data = "BZh91AY", .method = 12}, {.name = "ok", .data = "1"}}),
         true,
         {"ok"},
         {"bz"}},
        {"name of 160 bytes",
         build_zip({{.name = std::string(160, 'n'), .data = "x"}, {.name = "ok", .data = "1"}}),
         true,
         {"ok"},
         {},
         {std::string(159, 'n')}},
        {"name with a zero byte",
         build_zip({{.name = std::string("a\0b", 3), .data = "x"}}),
         true,
         {},
         {},
         {"a"}},
        {"empty file", "", false},
        {"only a signature", "PK\x05\x06", false},
    };
}

class Hostile : public qf_test::DataTree {};

TEST_F(Hostile, LyingPackagesAreRefusedOrReadOnlyWithinTheirBytes) {
    for (const hostile& h : cases()) {
        SCOPED_TRACE(h.label);
        write("sys/h.zip", h.bytes);
        // Opening a damaged package may print a message, which is kept out of the test output.
        testing::internal::CaptureStdout();
        zfs_package* p = zfs_open("a:\\h.zip");
        testing::internal::GetCapturedStdout();
        // An assertion and not an expectation, because the code below uses `p` according to this
        // answer.
        ASSERT_EQ(p != nullptr, h.opens);
        if (!p) continue;
        for (const std::string& name : h.readable) {
            // Access looks at the directory alone, while the open and read below prove that the
            // data can be reached.
            EXPECT_EQ(zfs_access(p, name.c_str(), 0), 0) << name;
            zfs_file* f = zfs_fopen(p, name.c_str(), "rb");
            ASSERT_NE(f, nullptr) << name;
            char buf[8];
            EXPECT_GT(zfs_fread(p, buf, 1, sizeof buf, f), 0) << name;
            zfs_fclose(p, f);
        }
        for (const std::string& name : h.refused) {
            EXPECT_EQ(zfs_access(p, name.c_str(), 0), 0) << name;
            // The entry is listed, yet its header, sizes, method or data do not hold up, so the
            // failure must come at open and not at a later read.
            EXPECT_EQ(zfs_fopen(p, name.c_str(), "rb"), nullptr) << name;
        }
        for (const std::string& name : h.absent) EXPECT_EQ(zfs_access(p, name.c_str(), 0), -1);
        zfs_close(p);
    }
}

// Records that share bytes, or that together claim more than 1 GiB, make the whole package
// refused at open; an entry whose stream goes on past its declared size fails alone.
TEST_F(Hostile, InflationBombsAreRefusedAtOpenOrByEntry) {
    constexpr uint32_t kCap = 32u * 1024 * 1024;  // the largest entry one open inflates
    struct bomb {
        const char* label;
        std::string bytes;
        bool opens;
    };
    // The rows separate the two rules. 2000 records of 256 KiB claim about 488 MiB, below the
    // limit, so sharing bytes is what refuses them. 32 entries of 32 MiB make exactly 1 GiB and
    // are accepted; the 33rd goes over. With a 30-byte header and a five-byte name before it, the
    // data of "outer" starts at 35, so a header at 40 lies inside it.
    const bomb bombs[] = {
        {"2000 records on one 32 MiB stream", qf_test::overlapping_records_zip(2000, kCap), false},
        {"2000 records on one 256 KiB stream", qf_test::overlapping_records_zip(2000, 256 * 1024),
         false},
        {"two records on one local header",
         build_zip({{.name = "a", .data = "aaaa"},
                    {.name = "b", .data = "bbbb", .central_local_offset = 0}}),
         false},
        {"a local header inside another entry's data",
         build_zip({{.name = "outer", .data = std::string(200, 'o')},
                    {.name = "inner",
                     .central_compressed_size = 4,
                     .central_size = 4,
                     .central_local_offset = 40,
                     .central_only = true}}),
         false},
        {"33 entries of 32 MiB", qf_test::many_large_entries_zip(33, kCap), false},
        {"32 entries of 32 MiB", qf_test::many_large_entries_zip(32, kCap), true},
    };
    for (const bomb& b : bombs) {
        SCOPED_TRACE(b.label);
        write("sys/h.zip", b.bytes);
        testing::internal::CaptureStdout();
        zfs_package* p = zfs_open("a:\\h.zip");
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_EQ(p != nullptr, b.opens);
        if (!p) {
            // The exact message shows that the package was refused for overlap or total size and
            // not as unreadable for some other reason.
            EXPECT_EQ(said, "zfs entries overlap or claim too much!\n");
            continue;
        }
        // Just the 32-entry package gets this far. Opening one of its entries shows that a size
        // equal to the cap is still allowed, and seeking to the end answers the full 33554432
        // bytes.
        zfs_file* f = zfs_fopen(p, "e31", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zfs_fseek(p, f, 0, SEEK_END), int32_t(kCap));
        zfs_fclose(p, f);
        zfs_close(p);
    }

    write("sys/h.zip", qf_test::understated_entry_zip(1000, 500));
    zfs_package* p = zfs_open("a:\\h.zip");
    ASSERT_NE(p, nullptr);
    // The directory entry looks normal. The excess shows when the stream is inflated, so access
    // succeeds and the open fails.
    EXPECT_EQ(zfs_access(p, "under", 0), 0);
    EXPECT_EQ(zfs_fopen(p, "under", "rb"), nullptr);
    zfs_close(p);
}

TEST_F(Hostile, EntryNamesNeverBecomeHostPaths) {
    // Seen from sys/theme, "../../evil.txt" and "sub/../../../up.txt" would both land in the data
    // root, outside the folder meant for the files.
    write("sys/h.zip", build_zip({{.name = "../../evil.txt", .data = "evil"},
                                  {.name = "/abs.txt", .data = "abs"},
                                  {.name = "sub/../../../up.txt", .data = "up"},
                                  {.name = "ok.txt", .data = "fine"}}));
    std::filesystem::create_directories(root_ / "sys/theme");
    testing::internal::CaptureStdout();
    // Answers 0 although some names lead outside: those entries do not make the whole run fail.
    EXPECT_EQ(zfs_test("a:\\h.zip"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read("sys/theme/ok.txt"), "fine");
    EXPECT_EQ(read("sys/theme/abs.txt"), "abs");  // a leading '/' stays below the folder
    EXPECT_FALSE(exists("evil.txt"));
    EXPECT_FALSE(exists("sys/evil.txt"));
    EXPECT_FALSE(exists("up.txt"));
    // One level above the data root, in case the path were resolved from a folder higher up.
    EXPECT_FALSE(std::filesystem::exists(root_.parent_path() / "evil.txt"));

    // Through drive V the same names are only looked up inside the package.
    ASSERT_NE(qfmount_table_create(), nullptr);
    ASSERT_EQ(qfmount("a:\\h.zip", "v0"), 0);
    // After the drive name the path is matched against entry names, with '\\' standing for '/'.
    // The dots are plain characters of the name "../../evil.txt" and climb nowhere.
    qf_file* f = qfopen("v0:\\..\\..\\evil.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    // Eight bytes are asked for and the entry has four; the zeroed buffer ends the string.
    EXPECT_EQ(qfread(buf, 1, 8, f), 4);
    EXPECT_STREQ(buf, "evil");
    // Undone in reverse order: the file first, then the mount, then the table.
    qfclose(f);
    EXPECT_EQ(qfunmount("v0"), 0);
    qfmount_table_free();
}

}  // namespace
