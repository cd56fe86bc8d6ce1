// Text on the real screens: an artist name in a script none of the built-in faces has (and
// ideographs beside it) shows its own letters on the song list, not boxes; the empty library's
// help text wraps between words; and the sound-effect preset's name field takes no more
// characters than a preset keeps, saying so with "max_count".
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

// The pixels of a rectangle of a picture, opaque.
std::vector<uint32_t> area(const qn_test::image& img, const int (&r)[4]) {
    std::vector<uint32_t> out;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
        for (int x = r[0]; x < r[0] + r[2]; ++x)
            out.push_back(img.pixels[size_t(y * img.width + x)] | 0xFF000000u);
    return out;
}

constexpr int kRowArea[] = {0, 120, 300, 64};  // the song list's first row, left of the time
// The empty library's help text, two lines under the card picture.
constexpr int kHelpText[] = {0, 276, 360, 52};

// The side menu's end and its Sound effects entry, then the tuning's settings icon, the save
// button of its dialog and the save list's first row ("add").
constexpr int kSettingsTab[] = {30, 56};
constexpr const char* kSlowUp = "drag 150 420 150 120 600 12";
constexpr int kSoundEffects[] = {150, 268};
constexpr int kTuneSwitch[] = {328, 48};
constexpr int kTuneSet[] = {268, 48};
constexpr int kSetSave[] = {108, 376};
constexpr int kAddRow[] = {150, 100};
// Two letter keys of the keyboard ("abc", "def"), one after the other so that no tap repeats.
constexpr int kKeys[2][2] = {{180, 288}, {252, 288}};
constexpr int kPresetChars = 63;
constexpr int kNameOk[] = {264, 189};
// The preset file: a 4-byte count, then presets of ten values, a range and 64 UTF-16 units.
constexpr size_t kPresetNameAt = 4 + 44;

}  // namespace

TEST(Journey, ArtistInAScriptTheBuiltInFacesLackShowsItsLetters) {
    qn_journey::tree tree("text_fallback");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    // "Anchor Song", the first row by title, gets an artist in Armenian signs and Chinese.
    qn_test::media_tags tags;
    tags.title = "Anchor Song";
    tags.artist = "Brass \u058E Harbour \u6E2F\u7063";
    tags.album = "Low Tide";
    tags.genre = "Folk";
    tags.year = 2021;
    ASSERT_TRUE(qn_test::write_tags(
        tree.data("sys/Music/Brass Harbour/Low Tide/01 Anchor Song.flac").string(), "flac", tags));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    const qn_test::image list = p.shot("song_list");
    ASSERT_EQ(list.width, 360);
    const std::vector<uint32_t> row = area(list, kRowArea);
    EXPECT_TRUE(qn_test::matches_reference("journey_text_fallback_artist", row.data(),
                                           kRowArea[2], kRowArea[3], kRowArea[2], 2, 40));
    EXPECT_EQ(p.quit(), 0);
}

TEST(Journey, PresetNameFieldRefusesMoreThanAPresetKeeps) {
    qn_journey::tree tree("text_keyboard");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    // The empty library's help text wraps at a space, its "(drive A:)," kept whole.
    const qn_test::image empty = p.shot("empty_library");
    ASSERT_EQ(empty.width, 360);
    const std::vector<uint32_t> help = area(empty, kHelpText);
    EXPECT_TRUE(qn_test::matches_reference("journey_text_wrapped_help", help.data(), kHelpText[2],
                                           kHelpText[3], kHelpText[2], 2, 40));
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu");
    p.send(kSlowUp);
    p.send(kSlowUp);
    p.shot("menu_end");
    p.mark();
    p.tap(kSoundEffects[0], kSoundEffects[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_tune_orlo"));
    p.tap(kTuneSwitch[0], kTuneSwitch[1]);  // the settings icon asks for the switch on first
    p.shot("tuning");
    p.tap(kTuneSet[0], kTuneSet[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_tune_set"));
    p.shot("tune_set");
    p.tap(kSetSave[0], kSetSave[1]);
    ASSERT_TRUE(p.wait_log("vg_listview_tune_save"));
    p.shot("save_list");
    p.tap(kAddRow[0], kAddRow[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_keyboard_orlo"));
    p.shot("name_entry");

    // A preset keeps 63 characters: all of them are taken, and the next is refused.
    const size_t typing = p.log().size();
    for (int i = 0; i < kPresetChars; ++i) p.tap(kKeys[i % 2][0], kKeys[i % 2][1]);
    p.shot("name_full");
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(typing), "max_count"), 0);
    p.tap(kKeys[1][0], kKeys[1][1]);
    EXPECT_TRUE(p.wait_log("max_count"));
    p.shot("name_refused");

    // Saved, the preset holds the 63 characters typed: "adad...a".
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_max_count"));
    p.tap(kNameOk[0], kNameOk[1]);
    ASSERT_TRUE(p.wait_log("save_success"));
    std::ifstream in(tree.data("res/MIREL/vsef_list"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), size_t(kPresetNameAt + 128));
    std::u16string name;
    for (size_t i = kPresetNameAt; i + 1 < bytes.size() && (bytes[i] || bytes[i + 1]); i += 2)
        name.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    std::u16string typed;
    for (int i = 0; i < kPresetChars; ++i) typed.push_back(i % 2 ? u'd' : u'a');
    EXPECT_TRUE(name == typed) << name.size();
    EXPECT_EQ(p.quit(), 0);
}
