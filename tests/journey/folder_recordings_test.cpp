// Folder play and the recorder's folder: a recording made with the recorder lies in
// "record_operation", after the card's last folder of songs. The last song of that folder tapped:
// folder play goes on into the recordings folder and plays the recording; under repeat all it goes
// on from there to the card's first folder, in order it ends quietly after the recording. Now
// playing counts the recording in its own folder ("1/1", as the first folder's only song), never
// in the folder before it ("1/3").
#include <filesystem>

#include "tests/journey/folder_songs.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolderRowY[] = {120, 184, 248};  // rows of a folder list
constexpr int kBackKey = 27;
constexpr int kPlayKey = 13;
constexpr int kRecordButton[] = {180, 188};
constexpr int kCount[] = {256, 296, 80, 18};  // now playing: the song's place in its list

// "first" holds one song, "last" three: a, b, c.
bool write_card(const qn_journey::tree& tree) {
    qn_test::tone_spec tone;
    tone.seconds = 2.0;
    auto song = [&](const std::string& relative, const char* title, double frequency) {
        const fs::path p = tree.data("sys/" + relative);
        fs::create_directories(p.parent_path());
        tone.frequency = frequency;
        qn_test::media_tags tags;
        tags.title = title;
        tags.artist = "Card";
        return qn_test::write_tone(p.string(), "mp3", tone) &&
               qn_test::write_tags(p.string(), "mp3", tags);
    };
    return song("first/one.mp3", "one", 330.0) && song("last/a.mp3", "a", 392.0) &&
           song("last/b.mp3", "b", 440.0) && song("last/c.mp3", "c", 494.0);
}

// The launcher's recorder records until it reports its fourth second; the recording is committed.
bool make_recording(qn_journey::player& p) {
    if (!qn_journey::open_recorder(p)) return false;
    p.send("settle 300");
    p.tap(kRecordButton[0], kRecordButton[1]);
    if (!p.wait_log("recorded 4 s")) return false;
    p.tap(kRecordButton[0], kRecordButton[1]);
    return p.wait_log("new record qn_path =");
}

// From the song list: Folders, the memory card, "last" and its last song "c" tapped; Back to the
// storage list and now playing brought in.
bool play_last_song(qn_journey::player& p) {
    if (!qn_journey::open_storage_choice(p) || !qn_journey::open_drive(p)) return false;
    p.shot("card");
    p.tap(180, kFolderRowY[1]);
    if (!p.wait_log("qn_listview_create vg_listview_explorer##1 a:\\last\\*")) return false;
    p.send("settle 300");
    p.tap(180, kFolderRowY[2]);
    if (!p.wait_log("qn_update_history_table a:\\last\\c.mp3")) return false;
    // Back to the storage list, then now playing beside it.
    p.press(kBackKey);
    if (!p.wait_log("remove wmtview=vg_listview_explorer##1")) return false;
    p.press(kBackKey);
    if (!p.wait_log("remove wmtview=vg_listview_explorer\n")) return false;
    p.send("settle 300");
    p.send(qn_journey::kToNowPlaying);
    return true;
}

}  // namespace

TEST(Journey, FolderPlayGoesOnThroughTheRecordings) {
    qn_journey::tree tree("folder_recordings");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_card(tree));
    {
        SCOPED_TRACE("recording");
        qn_journey::player p(tree, "record");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(qn_journey::choose_english(p));
        ASSERT_TRUE(make_recording(p));
        p.shot("recorded");
        EXPECT_EQ(p.quit(), 0);
    }
    std::string recording;
    for (const auto& e : fs::directory_iterator(tree.data("sys/record_operation")))
        if (e.path().stem() != "record_temp_file") recording = e.path().filename().string();
    ASSERT_FALSE(recording.empty());
    const std::string recording_played =
        "qn_update_history_table a:\\record_operation\\" + recording;
    {
        SCOPED_TRACE("in order");
        qn_journey::player p(tree, "in_order");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
        p.send("settle 300");
        ASSERT_TRUE(play_last_song(p));
        ASSERT_TRUE(p.wait_log(recording_played)) << "the recordings folder was not played";
        ASSERT_TRUE(p.wait_log("av player stop."));
        const size_t stopped = p.log().size();
        // The play key shows play and the status bar no play mode: nothing plays.
        p.shot("ended");
        const std::string log = p.log();
        EXPECT_EQ(qn_journey::occurrences(log.substr(stopped), "qn_update_history_table"), 0)
            << "it went on after the end";
        EXPECT_EQ(log.find("file_function"), std::string::npos) << "the end was logged as an error";
        EXPECT_EQ(log.find("song_nosupport"), std::string::npos) << "a song was refused";
        EXPECT_EQ(p.quit(), 0);
    }
    {
        SCOPED_TRACE("repeat all");
        qn_journey::player p(tree, "repeat_all");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
        p.send("settle 300");
        ASSERT_TRUE(qn_journey::choose_play_mode(p, 297));  // Repeat all, the fourth choice
        ASSERT_TRUE(play_last_song(p));
        // Its cover comes after its opening, in either order with its history line.
        ASSERT_TRUE(p.wait_log("av_open file a:\\record_operation\\" + recording))
            << "the recordings folder was not played";
        ASSERT_TRUE(p.wait_log_all({recording_played, qn_journey::kCoverShown}));
        // Paused for its picture (Enter is the play key): the recording lasts only a few seconds,
        // and a paused now playing comes to rest.
        p.press(kPlayKey);
        const qn_test::image on_recording = p.shot("recording");
        p.press(kPlayKey);
        // Past the card's last folder: the first one again, and on through it.
        ASSERT_TRUE(p.wait_log("av_open file a:\\first\\one.mp3"))
            << "folder play stopped at the recordings folder";
        ASSERT_TRUE(p.wait_log_all(
            {"qn_update_history_table a:\\first\\one.mp3", qn_journey::kCoverShown}));
        p.press(kPlayKey);
        const qn_test::image wrapped = p.shot("wrapped");
        p.press(kPlayKey);
        ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\last\\a.mp3"));
        // The recording is the only song of its folder, as "one" is of "first": both count 1/1.
        EXPECT_EQ(qn_journey::changed_pixels(on_recording, wrapped, kCount[0], kCount[1], kCount[2],
                                             kCount[3]),
                  0)
            << "the recording is not counted in its own folder";
        EXPECT_GT(qn_journey::drawn_pixels(wrapped, kCount[0], kCount[1], kCount[2], kCount[3]),
                  10);
        const std::string log = p.log();
        EXPECT_LT(log.find("repeat_all_recording.png"), log.find("a:\\first\\one.mp3"))
            << "the recording's picture came after it";
        EXPECT_EQ(log.find("file_function"), std::string::npos);
        EXPECT_EQ(log.find("song_nosupport"), std::string::npos) << "a song was refused";
        EXPECT_EQ(p.quit(), 0);
    }
}
