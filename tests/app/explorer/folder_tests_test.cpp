// The folder tests over small folders: what makes a folder worth showing, a playlist holder,
// a music or audio holder, a folder with sub-folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/explorer/explorer.h"
#include "tests/guiservices/data_root.h"

namespace {

// Widens byte by byte, so it holds for ASCII names alone; a UTF-8 name would come out as one wrong
// unit per byte.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct folder_case {
    const char* what;
    std::vector<const char*> entries;  // a trailing "/" makes a folder
    // Exact return values expected from the five calls. Mind the polarity: the three no_ columns
    // are 1 when the folder lacks the thing, while playlist is 1 when it has one.
    int32_t empty, playlist, no_music, no_audio, no_subfolder;
};

// The columns are independent. A book or a playlist keeps a folder from being empty although it
// has neither music nor audio. A sub-folder clears no_music but not no_audio, so those two tests
// differ exactly there. Dot entries and System Volume Information count for nothing, not even as
// sub-folders.
const folder_case kCases[] = {
    {"a book alone", {"notes.txt"}, 0, 0, 1, 1, 1},
    {"a playlist alone", {"mix.m3u"}, 0, 1, 1, 1, 1},
    {"a song", {"song.mp3"}, 0, 0, 0, 0, 1},
    {"only System Volume Information", {"System Volume Information/"}, 1, 0, 1, 1, 1},
    {"hidden entries only", {".song.mp3", ".list.m3u", ".dir/"}, 1, 0, 1, 1, 1},
    {"a sub-folder", {"inner/", "readme"}, 0, 0, 0, 1, 0},
    {"nothing of use", {"readme", "cover.jpg"}, 1, 0, 1, 1, 1},
};

TEST(FolderTests, TableOfFolders) {
    qn_test::temp_data_root tree;
    int n = 0;
    for (const folder_case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A separate folder per row (f0, f1, ...) keeps one row's entries out of the next row's
        // answers, since the tree is shared.
        const std::string dir = "f" + std::to_string(n++);
        std::filesystem::create_directories(tree.path("sys/" + dir));
        for (const std::string e : c.entries) {
            if (e.back() == '/')
                std::filesystem::create_directories(tree.path("sys/" + dir + "/" + e));
            else
                tree.write("sys/" + dir + "/" + e, "x");
        }
        const std::u16string pattern = u16("a:\\" + dir + "\\*");
        EXPECT_EQ(qn_explorer_folder_is_empty(pattern.c_str()), c.empty);
        EXPECT_EQ(qn_explorer_folder_has_playlist(pattern.c_str()), c.playlist);
        EXPECT_EQ(qn_explorer_folder_has_no_music(pattern.c_str()), c.no_music);
        EXPECT_EQ(qn_explorer_folder_has_no_audio(pattern.c_str()), c.no_audio);
        EXPECT_EQ(qn_explorer_folder_has_no_subfolder(pattern.c_str()), c.no_subfolder);
    }
}

// Android\data really holds a song and a playlist here, so its answers must come from the path and
// not from the contents. A missing folder answers like one with nothing in it, not with an error
// code.
TEST(FolderTests, AndroidDataAndMissingFolders) {
    qn_test::temp_data_root tree;
    tree.write("sys/Android/data/song.mp3", "x");
    tree.write("sys/Android/data/mix.m3u", "x");
    EXPECT_EQ(qn_explorer_folder_is_empty(u"a:\\Android\\data\\*"), 1);
    EXPECT_EQ(qn_explorer_folder_has_playlist(u"a:\\Android\\data\\*"), 0);
    EXPECT_EQ(qn_explorer_folder_has_no_audio(u"a:\\Android\\data\\*"), 1);
    EXPECT_EQ(qn_explorer_folder_is_empty(u"a:\\missing\\*"), 1);
    EXPECT_EQ(qn_explorer_folder_has_playlist(u"a:\\missing\\*"), 0);
    EXPECT_EQ(qn_explorer_folder_has_no_subfolder(u"a:\\missing\\*"), 1);
}

// The last extension decides, in either case of letters: notes.txt.mp3 is no book. A null path
// gives 0.
TEST(FolderTests, BookFiles) {
    EXPECT_EQ(qn_explorer_is_book_file(u"a:\\b\\notes.txt"), 1);
    EXPECT_EQ(qn_explorer_is_book_file(u"a:\\b\\NOTES.TxT"), 1);
    EXPECT_EQ(qn_explorer_is_book_file(u"a:\\b\\notes.txt.mp3"), 0);
    EXPECT_EQ(qn_explorer_is_book_file(u"a:\\b\\notes"), 0);
    EXPECT_EQ(qn_explorer_is_book_file(nullptr), 0);
}

}  // namespace
