// The controller app deletes the song the player plays, with its file: the player lets go of
// it, the file leaves the card, and now playing goes on with the song now in its place in the
// list it played, as after the player's own removal; it never plays on a file the card no longer
// holds. The journey is the controller itself, on the link's port of the player's loopback.
#include <string>

#include "quarn/guiservices/sys_data.h"
#include "tests/journey/journey.h"
#include "tests/orlolink/controller.h"

namespace {

constexpr int kTitleLine[] = {20, 338, 200, 24};  // now playing: the song's title
constexpr uint32_t kDelete = 0xC503120D;          // deleteFromPlaylist, with the files

}  // namespace

TEST(Journey, TheControllerDeletesThePlayingSong) {
    qn_journey::tree tree("link_delete_playing");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends by itself while the journey lasts
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_ORLOLINK, 1}}));  // the link on
    qn_journey::player p(tree, "link");
    ASSERT_TRUE(qn_journey::open_now_playing(p));
    ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView));
    const qn_test::image before = p.shot("now_playing_before");

    // The song's path as the library holds it, from the player's own open.
    const std::string opened = "av_open file ";
    const std::string log = p.log();
    const size_t at = log.find(opened + "a:");
    ASSERT_NE(at, std::string::npos);
    const std::string path =
        log.substr(at + opened.size(), log.find('\n', at) - at - opened.size());
    const std::string folder = path.substr(0, path.find("Aria Vale"));
    ASSERT_EQ(path, folder + "Aria Vale\\First Light\\01 Morning Road.flac");
    const std::string id = "<path>" + path + "<cue_id>-1<name>Morning Road";

    link_controller::controller c;
    ASSERT_GE(c.open_session(0), 0);
    p.mark();
    const link_values::message reply =
        c.call(link_values::request(kDelete).s("1#1@[01]").texts({id}));
    EXPECT_TRUE(reply.equals(link_values::wire{}.i(1).texts({id})));
    // The song after it in the list plays, from its start.
    ASSERT_TRUE(p.wait_log(opened + folder + "Brass Harbour\\Low Tide\\03 Night Ferry.flac"));
    EXPECT_FALSE(
        qn_journey::fs::exists(tree.data("sys/Music/Aria Vale/First Light/01 Morning Road.flac")));
    // Now playing reads the new song's facts on its own thread, after the player's broadcast.
    ASSERT_TRUE(p.wait_log("qn_playing_plane: showing " + folder +
                           "Brass Harbour\\Low Tide\\03 Night Ferry.flac"));
    const qn_test::image after = p.shot("now_playing_after");
    EXPECT_GT(qn_journey::changed_pixels(before, after, kTitleLine[0], kTitleLine[1], kTitleLine[2],
                                         kTitleLine[3]),
              50)
        << "now playing still shows the deleted song";
    // Nothing opened the deleted file again.
    EXPECT_EQ(qn_journey::occurrences(p.log(), opened + path), 1);
    EXPECT_EQ(p.quit(), 0);
}
