// A controller storing lyrics and covers on the loopback (see the fixture): where a file goes,
// which are refused with nothing written, the part file that keeps the old file until the last
// byte, and the now-playing screen told to load the lyrics or the cover again.
#include <filesystem>
#include <vector>

#include "quarn/guiservices/gui_msg_codes.h"
#include "tests/app/link/link_fixture.h"

namespace {

using namespace link_test;
using link_wire::bytes;

constexpr uint32_t kInit = 0xC5031208;
constexpr uint32_t kData = 0xC5031209;

std::string header(const std::string& url, const std::string& extra = "") {
    return "<protocol>lrc" + extra + "<name>song<url>" + url + "<";
}

class LinkTransfer : public LinkWithQueue {
protected:
    // The requests handed to the now-playing screen since the last look.
    static std::vector<intptr_t> plane_requests() {
        std::vector<intptr_t> out;
        for (const qn_gui_msg& m : posted())
            if (m.code == QN_MSG_GUI_CALL) out.push_back(m.second);
        return out;
    }
    int32_t init(const std::string& text, uint32_t size) {
        return c().call(request(kInit).s(text).u(size)).result();
    }
    int32_t data(const std::string& text) {
        return c().call(request(kData).ay(bytes(text.begin(), text.end()))).result();
    }
    bool on_disk(const std::string& relative) { return std::filesystem::exists(tree.path(relative)); }
    // The files of a folder of drive a.
    std::vector<std::string> files(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tree.path("sys/" + folder)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LinkTransfer, LyricsArriveInTwoHalves) {
    tree.write("sys/music/song.jpg", "picture");
    const std::string text(1200, 'l');
    EXPECT_EQ(init(header("\\a\\music\\song.lrc"), 1200), 0);
    EXPECT_FALSE(on_disk("sys/music/song.jpg"));
    EXPECT_EQ(data(text.substr(0, 600)), 0);
    EXPECT_FALSE(on_disk("sys/music/song.lrc")) << "the target appears only when complete";
    EXPECT_TRUE(plane_requests().empty());
    EXPECT_EQ(data(text.substr(600)), 0);
    EXPECT_EQ(tree.read("sys/music/song.lrc"), text);
    EXPECT_FALSE(on_disk("sys/music/song.lrc.part"));
    EXPECT_EQ(plane_requests(), std::vector<intptr_t>{13});
    // Nothing under way any more: more bytes change nothing.
    EXPECT_EQ(data("more"), 0);
    EXPECT_EQ(tree.read("sys/music/song.lrc"), text);

    // A cover: the now-playing screen loads its cover again.
    EXPECT_EQ(init("<url>\\a\\music\\Song.PNG<", 3), 0);
    EXPECT_EQ(data("png"), 0);
    EXPECT_EQ(tree.read("sys/music/Song.PNG"), "png");
    EXPECT_EQ(plane_requests(), std::vector<intptr_t>{14});
}

TEST_F(LinkTransfer, TargetsOfSheetsAndHeadersWithoutEnd) {
    // Without the closing "<" the url is never stored: nothing opens.
    const std::vector<std::string> before = files("music");
    EXPECT_EQ(init("<protocol>lrc<name>song<url>\\a\\music\\song.lrc", 10), 0);
    EXPECT_EQ(data("0123456789"), 0);
    EXPECT_EQ(files("music"), before);
    EXPECT_EQ(init("no header", 10), 0);

    // A track of a CUE sheet: lyrics named after the song, beside the sheet.
    EXPECT_EQ(init("<protocol>lrc<type>cue<index>2<name>Track 2<url>\\a\\music\\album.lrc<", 4), 0);
    EXPECT_EQ(data("cue!"), 0);
    EXPECT_EQ(tree.read("sys/music/Track 2.lrc"), "cue!");
}

TEST_F(LinkTransfer, RefusedTargetsWriteNothing) {
    tree.write("sys/music/old.lrc", "old");
    tree.write("sys/online.cfg", "cfg");
    struct row {
        const char* what;
        std::string header;
        uint32_t size;
    };
    const row rows[] = {
        {"an audio file", header("\\a\\music\\song.flac"), 10},
        {"auto keeps an existing file", header("\\a\\music\\old.lrc", "<auto>1"), 10},
        {"more than the free space", header("\\a\\music\\big.lrc"), 1024u * 1024 * 1024},
        {"settings of the player", header("\\a\\online.cfg"), 10},
        {"a theme", header("\\a\\theme\\x.t"), 10},
        {"a playlist", header("\\a\\playlist\\x.m3u"), 10},
        {"the resource drive", header("\\z\\user.ini"), 10},
        {"lyrics on the resource drive", header("\\z\\x.lrc"), 10},
        {"climbing out", header("\\a\\..\\..\\x"), 10},
        {"climbing out to lyrics", header("\\a\\..\\..\\x.lrc"), 10},
        {"a sheet track climbing out",
         "<protocol>lrc<type>cue<name>..\\..\\x<url>\\a\\music\\album.lrc<", 10},
        {"no link path", header("a:\\music\\x.lrc"), 10},
    };
    const std::vector<std::string> music = files("music");
    const std::vector<std::string> root = files("");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(init(r.header, r.size), -1);
        EXPECT_EQ(data("0123456789"), 0);
    }
    EXPECT_EQ(files("music"), music);
    EXPECT_EQ(files(""), root);
    EXPECT_EQ(tree.read("sys/music/old.lrc"), "old");
    EXPECT_EQ(tree.read("sys/online.cfg"), "cfg");
    EXPECT_FALSE(on_disk("x")) << "nothing above the drive";

    // Just below the free space passes; auto 0 replaces the existing file.
    EXPECT_EQ(init(header("\\a\\music\\big.lrc"), 1022u * 1024 * 1024), 0);
    EXPECT_EQ(init(header("\\a\\music\\old.lrc", "<auto>0"), 3), 0);
    EXPECT_FALSE(on_disk("sys/music/big.lrc.part")) << "replaced transfers leave nothing";
    EXPECT_EQ(data("new"), 0);
    EXPECT_EQ(tree.read("sys/music/old.lrc"), "new");
}

// Symbolic links never carry a controller's file off the drive: a folder that is a link refuses
// the target, and a link where the part file goes is replaced, not written through.
TEST_F(LinkTransfer, SymbolicLinksAreNotFollowed) {
    tree.write("outside/keep.txt", "outside");
    std::filesystem::create_directory_symlink(tree.path("outside"), tree.path("sys/music/linked"));
    EXPECT_EQ(init(header("\\a\\music\\linked\\song.lrc"), 5), -1);
    EXPECT_EQ(data("lyric"), 0);
    EXPECT_EQ(init(header("\\a\\music\\linked\\deeper\\song.lrc"), 5), -1);
    std::filesystem::create_directory_symlink(tree.path("outside"), tree.path("sys/linked_top"));
    EXPECT_EQ(init(header("\\a\\linked_top\\song.lrc"), 5), -1);
    EXPECT_EQ(data("lyric"), 0);
    std::vector<std::string> outside;
    for (const auto& e : std::filesystem::directory_iterator(tree.path("outside")))
        outside.push_back(e.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"keep.txt"});

    std::filesystem::create_symlink(tree.path("outside/keep.txt"), tree.path("sys/music/s.lrc.part"));
    EXPECT_EQ(init(header("\\a\\music\\s.lrc"), 5), 0);
    EXPECT_EQ(data("lyric"), 0);
    EXPECT_EQ(tree.read("sys/music/s.lrc"), "lyric");
    EXPECT_EQ(tree.read("outside/keep.txt"), "outside");
}

TEST_F(LinkTransfer, PartFilesKeepTheOldFile) {
    tree.write("sys/music/song.lrc", "old lyrics");
    // The same target again keeps the bytes received so far.
    EXPECT_EQ(init(header("\\a\\music\\song.lrc"), 8), 0);
    EXPECT_EQ(data("abcd"), 0);
    EXPECT_EQ(init(header("\\a\\music\\song.lrc"), 8), 0);
    EXPECT_EQ(data("efgh"), 0);
    EXPECT_EQ(tree.read("sys/music/song.lrc"), "abcdefgh");

    // An overrun: logged, and neither the part nor a target is left; the old file stays.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(init(header("\\a\\music\\song.lrc"), 4), 0);
    EXPECT_EQ(data("123456"), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("rev file fail\n"), std::string::npos) << log;
    EXPECT_EQ(tree.read("sys/music/song.lrc"), "abcdefgh");
    EXPECT_FALSE(on_disk("sys/music/song.lrc.part"));
    EXPECT_FALSE(on_disk("sys/music/new.lrc"));

    // Size 0 completes at once and leaves an existing file as it is.
    EXPECT_EQ(init(header("\\a\\music\\song.lrc"), 0), 0);
    EXPECT_EQ(tree.read("sys/music/song.lrc"), "abcdefgh");
    EXPECT_FALSE(on_disk("sys/music/song.lrc.part"));

    // The controller leaves mid-transfer: the part goes, the old lyrics stay.
    EXPECT_EQ(init(header("\\a\\music\\song.lrc"), 100), 0);
    EXPECT_EQ(data("partial"), 0);
    EXPECT_TRUE(on_disk("sys/music/song.lrc.part"));
    c().kill();
    EXPECT_TRUE(qn_test::eventually([this] { return !on_disk("sys/music/song.lrc.part"); }));
    EXPECT_EQ(tree.read("sys/music/song.lrc"), "abcdefgh");
}

}  // namespace
