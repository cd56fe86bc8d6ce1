// The link cover loader with a stand-in controller: empty covers until the controller sets a
// size, a JPEG of the asked size at quality 50 (the host's network level is 1), only the
// second of two quick song changes sent, nothing for a song no longer playing.
#include <mutex>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music.h"
#include "quarn/graphics/image_load.h"
#include "tests/app/music/cover_fixture.h"
#include "tests/app/music/music_fixture.h"

namespace {

using namespace cover_test;

// Runs the link cover loader against a fake controller and checks the bytes it sends. The fixture
// installs hooks whose send_cover is sink(), creates the link context, reports a connection and
// only then creates the loader. A test sets the player's source path, asks for that song's cover
// and polls received() until the loader's thread has delivered. The static cover list is the state
// shared between the two threads, so sink() and received() take the mutex, and SetUp empties the
// list for the next test.
struct controller {
    static inline std::mutex m;
    static inline std::vector<std::vector<uint8_t>> covers;
    static void sink(const void* data, uint32_t size) {
        std::lock_guard<std::mutex> hold(m);
        const auto* p = static_cast<const uint8_t*>(data);
        // A cover of size 0 is stored as an empty vector, so it still counts as one delivery.
        covers.emplace_back(p, p + size);
    }
    // Returns a copy, so a test can index the covers while sink() appends and the original vector
    // moves its storage.
    static std::vector<std::vector<uint8_t>> received() {
        std::lock_guard<std::mutex> hold(m);
        return covers;
    }
};

class LinkCoverTest : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A cover left from an earlier test would satisfy the wait for one received cover at once.
        controller::covers.clear();
        // Static storage keeps the table valid until TearDown installs nullptr in its place.
        static const bluetooth_orlo_hooks hooks = {
            .player_state = nullptr,
            .record_begin_ms = nullptr,
            .send_track_change = nullptr,
            .sleep_ms = nullptr,
            .link_setting = [] { return int32_t(1); },
            .send_cover = controller::sink,
            .disconnected = nullptr,
        };
        bluetooth_orlo_set_hooks(&hooks);
        ASSERT_EQ(bluetooth_orlo_context_create(), 0);
        bluetooth_orlo_connect_callbacks()->on_connect(0);
        // Clears a size asked for by an earlier test; the empty-cover test depends on 0 x 0.
        qn_orlolink_cover_set_size(0, 0);
        loader = qn_orlolink_cover_init();
        ASSERT_NE(loader, nullptr);
        // One plain colour per folder: red in a decoded cover means folder a, blue means folder b.
        write_picture(tree.path("sys/a/front.bmp"), 48, 48, solid(0xFF0000));
        write_picture(tree.path("sys/b/front.bmp"), 48, 48, solid(0x0000FF));
    }
    void TearDown() override {
        EXPECT_EQ(qn_orlolink_cover_free(nullptr), 0);
        // The second free finds no loader left and must answer -1.
        EXPECT_EQ(qn_orlolink_cover_free(nullptr), -1);
        bluetooth_orlo_context_release();
        bluetooth_orlo_set_hooks(nullptr);
        PlayerTest::TearDown();
    }
    static void playing(const char16_t* path) {
        qn_music_player_set_param(QN_PLAYER_PARAM_SOURCE, reinterpret_cast<intptr_t>(path), 0);
    }
    bool settled() { return qn_orlolink_cover_state(nullptr) == 3; }

    qn_orlolink_cover* loader = nullptr;
};

TEST_F(LinkCoverTest, EmptyCoverUntilTheControllerSetsASize) {
    playing(u"a:\\a\\s.flac");
    ASSERT_EQ(qn_orlolink_cover_set_param(nullptr, "", u"a:\\a\\s.flac", 0), 0);
    // Waits for the delivery first and the settled state second, because the cover is sent from
    // another thread.
    ASSERT_TRUE(eventually([] { return controller::received().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return settled(); }));
    EXPECT_TRUE(controller::received()[0].empty());
}

TEST_F(LinkCoverTest, JpegOfTheAskedSizeAtQuality50) {
    qn_orlolink_cover_set_size(40, 30);
    playing(u"a:\\a\\s.flac");
    ASSERT_EQ(qn_orlolink_cover_set_param(nullptr, "", u"a:\\a\\s.flac", 0), 0);
    // The same song asked for again straight away is refused with -3.
    EXPECT_EQ(qn_orlolink_cover_set_param(nullptr, "", u"a:\\a\\s.flac", 0), -3);
    ASSERT_TRUE(eventually([] { return controller::received().size() == 1; }));
    const std::vector<uint8_t> jpeg = controller::received()[0];
    // The delivered bytes are decoded again, so the width and height checked are those inside the
    // JPEG.
    qn_bitmap* got = qn_bitmap_load(jpeg.data(), static_cast<int32_t>(jpeg.size()), QN_FORMAT_RGB565);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->width, 40);
    EXPECT_EQ(got->height, 30);
    // The centre of 40 x 30; the margin below 255 allows for JPEG loss and RGB565 rounding.
    EXPECT_GT(at(got, 20, 15).r, 200u);
    qn_bitmap_free(got);
    // The same cover encoded at quality 50 gives the same bytes.
    qn_bitmap* cover = qn_cover_decode_file(u"a:\\a\\front.bmp", 40, 30, nullptr, nullptr);
    uint32_t size = 0;
    uint8_t* expected = qn_bitmap_encode_jpeg(cover, 50, &size);
    EXPECT_EQ(jpeg, std::vector<uint8_t>(expected, expected + size));
    // The encoded buffer belongs to the caller and is released with free(), unlike the bitmap.
    free(expected);
    qn_bitmap_free(cover);
}

TEST_F(LinkCoverTest, OnlyThePlayingSongIsSent) {
    qn_orlolink_cover_set_size(16, 16);
    // Two quick changes: the player has moved on to the second song already.
    playing(u"a:\\b\\s.flac");
    // The player is already on folder b, so this request must not lead to a red cover being sent.
    qn_orlolink_cover_set_param(nullptr, "", u"a:\\a\\s.flac", 0);
    qn_orlolink_cover_set_param(nullptr, "", u"a:\\b\\s.flac", 0);
    ASSERT_TRUE(eventually([] { return controller::received().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return settled(); }));
    // One received cover does not rule out a late second one, so the count is taken again after a
    // pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto covers = controller::received();
    ASSERT_EQ(covers.size(), 1u);
    qn_bitmap* got = qn_bitmap_load(covers[0].data(), static_cast<int32_t>(covers[0].size()), QN_FORMAT_RGB565);
    ASSERT_NE(got, nullptr);
    EXPECT_GT(at(got, 8, 8).b, 200u);
    EXPECT_LT(at(got, 8, 8).r, 64u);
    qn_bitmap_free(got);
    // No controller: refused, nothing looked up.
    bluetooth_orlo_connect_callbacks()->on_disconnect(0);
    EXPECT_EQ(qn_orlolink_cover_set_param(nullptr, "", u"a:\\a\\t.flac", 0), -1);
}

}  // namespace
