// Two runs in a row on the same tree, staged again between them as `make run` does: the
// language chosen in the first run is not asked again, and the settings record is the player's.
#include <fstream>
#include <iterator>

#include "tests/journey/journey.h"
#include "tests/support/stage.h"

namespace {

std::string bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Journey, SettingsSurviveARestageAndARestart) {
    qn_journey::tree tree("settings_survive");
    ASSERT_TRUE(tree.staged());
    const auto settings = tree.data("res/MIREL/user.ini");
    // A machine's very first start: no settings file at all, the player makes its own.
    std::filesystem::remove(settings);
    {
        qn_journey::player first(tree, "first");
        ASSERT_TRUE(first.wait_log("create wmtview=vg_listview_language"));
        first.tap(180, 245);  // English
        ASSERT_TRUE(first.wait_log("qn_listview_create vg_listview_all all"));
        EXPECT_EQ(first.quit(), 0);
    }
    const std::string saved = bytes_of(settings);
    ASSERT_EQ(saved.size(), 1780u);
    ASSERT_TRUE(qn_test::stage_data(tree.data("").string()));
    EXPECT_EQ(bytes_of(settings).substr(0, 64), saved.substr(0, 64)) << "staging rewrote it";

    qn_journey::player second(tree, "second");
    ASSERT_TRUE(second.wait_log("qn_listview_create vg_listview_all all"));
    second.shot("songs_tab");
    EXPECT_EQ(second.log().find("vg_listview_language"), std::string::npos)
        << "the language question came back";
    EXPECT_EQ(second.quit(), 0);
}
