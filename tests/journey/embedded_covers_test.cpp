// Covers kept inside WMA and DSF songs show on now playing: a card of three songs (a WMA and a
// DSF file carrying the same picture, a WMA file with none), each played in turn with the next
// key; the two pictured songs show their cover, the third the default one.
#include <fstream>
#include <iterator>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kCover[] = {0, 44, 360, 246};

int in(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, kCover[0], kCover[1], kCover[2], kCover[3]);
}

// A picture of two colour bands, as PNG bytes.
std::vector<uint8_t> banded_png(const qn_journey::fs::path& at) {
    qn_test::image img;
    img.width = img.height = 200;
    img.pixels.resize(200 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) img.pixels[size_t(y * 200 + x)] = y < 100 ? 0xFF30B050u : 0xFFB03090u;
    if (!qn_test::write_png(at.string(), img)) return {};
    std::ifstream in(at, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Journey, EmbeddedCovers) {
    qn_journey::tree tree("embedded_covers");
    ASSERT_TRUE(tree.staged());
    const qn_journey::fs::path folder = tree.data("sys/Music/Covers");
    qn_journey::fs::create_directories(folder);
    qn_test::media_tags tags;
    tags.artist = "Grove";
    tags.album = "Woods";
    tags.cover = banded_png(tree.root() / "cover.png");
    ASSERT_FALSE(tags.cover.empty());
    qn_test::tone_spec tone;
    tone.seconds = 40.0;
    tone.amplitude = 0.2;
    tags.title = "Alder";
    ASSERT_TRUE(qn_test::write_tone((folder / "alder.wma").string(), "wma", tone));
    ASSERT_TRUE(qn_test::write_tags((folder / "alder.wma").string(), "wma", tags));
    tags.title = "Birch";
    ASSERT_TRUE(qn_test::write_dsf((folder / "birch.dsf").string(), 40.0, 2, 2822400, &tags));
    tags.title = "Cedar";
    tags.cover.clear();
    ASSERT_TRUE(qn_test::write_tone((folder / "cedar.wma").string(), "wma", tone));
    ASSERT_TRUE(qn_test::write_tags((folder / "cedar.wma").string(), "wma", tags));

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    // Each song's history line (the player's thread) and its cover (the GUI's) come in either
    // order.
    p.mark();
    p.tap(120, qn_journey::kSongRowY[0]);  // Alder
    ASSERT_TRUE(p.wait_log_all(
        {"qn_update_history_table a:\\Music\\Covers\\alder.wma", qn_journey::kCoverShown}));
    p.send(qn_journey::kToNowPlaying);
    const qn_test::image alder = p.shot("wma_cover");

    p.mark();
    p.tap(260, 450);  // next: Birch
    ASSERT_TRUE(p.wait_log_all(
        {"qn_update_history_table a:\\Music\\Covers\\birch.dsf", qn_journey::kCoverShown}));
    const qn_test::image birch = p.shot("dsf_cover");

    p.mark();
    p.tap(260, 450);  // next: Cedar, without a picture
    ASSERT_TRUE(p.wait_log_all(
        {"qn_update_history_table a:\\Music\\Covers\\cedar.wma", qn_journey::kCoverShown}));
    const qn_test::image cedar = p.shot("no_cover");

    EXPECT_GT(in(alder, cedar), 5000) << "the WMA song's cover is not shown";
    EXPECT_GT(in(birch, cedar), 5000) << "the DSF song's cover is not shown";
    EXPECT_LT(in(alder, birch), 2000) << "the same picture shows differently";
    EXPECT_EQ(p.quit(), 0);
}
