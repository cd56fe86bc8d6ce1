// The memory card pulled out while the favourites are being removed. On a card of 120 songs, all
// of them favourites: the first favourite played from the favourites and paused, then every
// favourite removed; its row goes first, which closes the song. The card goes a few rows later:
// the removal stops, and its notice of the rows done stays to be read for its two seconds (the
// favourites made anew do not close it). The player, asked to reload the favourites it played
// from, opens nothing from the card that went.
#include <regex>

#include "tests/journey/scrolled_lists.h"

namespace {

constexpr int kSongs = 120;
constexpr int kYes[] = {252, 306};  // "Remove" of the remove confirmation
constexpr int kFirstRowY = 152;     // the favourites' first row
constexpr int kCardOut = 117;       // F6
constexpr const char* kFavouriteGone = "reset_data 1#1@[08]";

}  // namespace

TEST(Journey, RemovalCardGone) {
    qn_journey::tree tree("removal_card_gone");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_bulk_music(kSongs, 600.0, 0.0));
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));

    // The first favourite played from the favourites, paused.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    p.send("settle 300");
    const std::string played = scrolled_lists::played_at(p, kFirstRowY);
    ASSERT_NE(played.find("Track 0001"), std::string::npos) << played;
    scrolled_lists::pause(p);

    // Every favourite removed; a few rows go, the first closing the song.
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    p.mark();
    p.tap(scrolled_lists::kDeleteX, scrolled_lists::kMultiBarY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_remove_song"));
    p.send("settle 300");
    p.mark();
    p.tap(kYes[0], kYes[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_loading"));
    for (int row = 0; row < 5; ++row) ASSERT_TRUE(p.wait_log(kFavouriteGone));

    // The card goes.
    const size_t out = p.log().size();
    p.mark();
    p.press(kCardOut);
    ASSERT_TRUE(p.wait_log("removal on vg_listview_collect ended: "));
    p.shot("notice", 100);
    // The notice ends by its own time-out, two seconds after it opened.
    EXPECT_TRUE(p.wait_log("dialog notice timed out after "))
        << "the notice of the rows done was closed before it could be read";
    p.shot("after_notice");
    const std::string log = p.log();
    static const std::regex done(R"(drive a: went: (\d+) of 120 rows done)");
    std::smatch m;
    const std::string since = log.substr(out);
    ASSERT_TRUE(std::regex_search(since, m, done));
    EXPECT_GT(std::stoi(m[1]), 0);
    // Nothing opened from the card that went, though the player was asked to reload.
    EXPECT_EQ(since.find("av_open"), std::string::npos) << "a song opened from the card";
    EXPECT_NE(since.find("open refused: drive a: has gone"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}
