// The resume file's bytes, its round trip and the files it refuses; a save stopped midway; the
// resume point settings; the track start's history entry; the index after list edits.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/guiservices/sys_data.h"
#include "tests/app/music/music_fixture.h"

namespace {

using music_test::PlayerTest;

// Relative to the fixture's data root. The player reports the same file under its device path,
// Y:\music_list.lst, as the log check in RefusedFiles shows.
constexpr const char* kFile = "res/music_list.lst";

// Copies the word out, since the offset carries no alignment promise. There is no range check: the
// offset plus 4 must lie within the bytes, so check the size before reading a file that may be
// short.
int32_t word_at(const std::string& bytes, size_t offset) {
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Builds a resume file by hand so that a test can spoil one field at a time. The magic is at byte
// 0, the index at 4, the two offsets at 20 and 24 and the UTF-16 key at 32. Bytes not written stay
// zero, which also ends a key shorter than 260 units.
std::string resume_bytes(int32_t magic, int32_t index, int32_t first, int32_t second,
                         const std::u16string& key, bool terminate = true) {
    std::string bytes(QN_RESUME_FILE_BYTES, '\0');
    std::memcpy(&bytes[0], &magic, 4);
    std::memcpy(&bytes[4], &index, 4);
    std::memcpy(&bytes[20], &first, 4);
    std::memcpy(&bytes[24], &second, 4);
    std::u16string k = key;
    // The resize fills with x up to 300 units, or 600 bytes. The copy below stops at 520 bytes, so
    // all 260 units of the key field are taken and no terminator is left in it.
    if (!terminate) k.resize(300, u'x');
    std::memcpy(&bytes[32], k.data(), std::min<size_t>(k.size() * 2, 520));
    return bytes;
}

class ResumeTest : public PlayerTest {
protected:
    // Sets the four values a save writes: the key lands at byte 32, the index at 4 and the offsets
    // at 20 and 24. The key travels as a pointer inside an integer parameter.
    void play_list(const char16_t* key, int32_t index, int32_t first, int32_t second) {
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, intptr_t(key), 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, index, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, first, second);
    }
};

// The list holds 12 rows, so the absolute index 7 + 3 + 1 = 11 is its last valid row. Loading
// returns that sum, while the index and the offsets are stored apart.
TEST_F(ResumeTest, FileBytesAndRoundTrip) {
    music_test::g_counts[u"album\\Blue Train"] = 12;
    play_list(u"album\\Blue Train", 7, 3, 1);
    ASSERT_EQ(qn_music_player_save_list_file(), 0);
    const std::string bytes = tree.read(kFile);
    ASSERT_EQ(bytes.size(), 592u);
    EXPECT_EQ(word_at(bytes, 0), 20180319);
    EXPECT_EQ(word_at(bytes, 4), 7);
    EXPECT_EQ(word_at(bytes, 20), 3);
    EXPECT_EQ(word_at(bytes, 24), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + 32)), u"album\\Blue Train");
    // The save must not leave its side file behind once the real file is in place.
    EXPECT_FALSE(std::filesystem::exists(tree.path("res/music_list.lst.new")));

    // Moves the player to another list first, so the values checked after the load can only have
    // come from the file.
    play_list(u"all", 0, 0, 0);
    EXPECT_EQ(qn_music_player_load_list_file(), 11);
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    EXPECT_EQ(std::u16string(key), u"album\\Blue Train");
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 7);
    EXPECT_EQ(get(QN_PLAYER_PARAM_ABS_INDEX), 11);
}

// The radio list's third value is written at byte 28; with no context the word is 0, and loading
// never takes it back.
TEST_F(ResumeTest, ContextWordWrittenNotRead) {
    music_test::g_counts[u"all"] = 4;
    play_list(u"all", 2, 0, 0);
    ASSERT_EQ(qn_music_player_save_list_file(), 0);
    EXPECT_EQ(word_at(tree.read(kFile), 28), 0);

    // With a context attached, the third number of the radio list, 77, must appear at byte 28
    // while the index at byte 4 stays 2.
    qn_system system{};
    system.context = qn_context_create();
    qn_system_set(&system);
    qn_context_set(QN_CONTEXT_RADIO_LIST, static_cast<qn_list*>(nullptr), 5, 6, 77);
    ASSERT_EQ(qn_music_player_save_list_file(), 0);
    const std::string bytes = tree.read(kFile);
    ASSERT_EQ(bytes.size(), 592u);
    EXPECT_EQ(word_at(bytes, 28), 77);
    EXPECT_EQ(word_at(bytes, 4), 2);

    // Zeroes the context while the file still holds 77. If loading restored the word, c would read
    // 77 instead of 0.
    qn_context_set(QN_CONTEXT_RADIO_LIST, static_cast<qn_list*>(nullptr), 0, 0, 0);
    EXPECT_EQ(qn_music_player_load_list_file(), 2);
    // Starting at -1 tells a value that was really fetched as 0 from one the getter never wrote.
    int32_t a = -1, b = -1, c = -1;
    qn_context_get(QN_CONTEXT_RADIO_LIST, nullptr, &a, &b, &c);
    EXPECT_EQ(c, 0);
    // The system record lives on this test's stack and points at the context, so it is detached
    // before the context is freed and the record goes out of scope.
    qn_system_set(nullptr);
    qn_context_free(system.context);
}

// For these keys a save still reports 0, yet no bytes are kept and the next load gives -1. The
// count of 5 makes sure the refusal does not come from an empty list.
TEST_F(ResumeTest, StreamingAndDlnaListsLeaveTheFileEmpty) {
    for (const char16_t* key : {u"tidal_playlist_42", u"list_qobuz_fav", u"dlna"}) {
        music_test::g_counts[key] = 5;
        play_list(key, 1, 0, 0);
        ASSERT_EQ(qn_music_player_save_list_file(), 0);
        EXPECT_EQ(tree.read(kFile).size(), 0u);
        EXPECT_EQ(qn_music_player_load_list_file(), -1);
    }
}

// Each row departs from a loadable file in one respect, and all must give -1. The good bytes have
// the right magic, index 2 and a list of 10 rows; the last row names a list for which no count is
// set here.
TEST_F(ResumeTest, RefusedFiles) {
    music_test::g_counts[u"all"] = 10;
    const std::string good = resume_bytes(20180319, 2, 0, 0, u"all");
    struct row {
        const char* what;
        std::string bytes;
        bool present;
    } const rows[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"short", good.substr(0, 300), true},
        {"foreign magic", resume_bytes(20180320, 2, 0, 0, u"all"), true},
        {"negative index", resume_bytes(20180319, -5, 0, 0, u"all"), true},
        {"empty list", resume_bytes(20180319, 2, 0, 0, u"collect"), true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears the previous row's file, so the missing row really finds none and no row reads
        // older bytes.
        std::filesystem::remove(tree.path(kFile));
        if (r.present) tree.write(kFile, r.bytes);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_music_player_load_list_file(), -1);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Checked both ways: the open failure is logged for the missing file, and a file that
        // opens but is refused must not log it.
        EXPECT_EQ(log.find("open Y:\\music_list.lst fail") != std::string::npos, !r.present);
    }
    // An unterminated key is cut at unit 259.
    const std::u16string long_key(259, u'x');
    // The count is registered under the cut key of 259 units, which leaves one unit of the 260 for
    // the terminator. Looked up under another length, the list would have no such count.
    music_test::g_counts[long_key] = 3;
    tree.write(kFile, resume_bytes(20180319, 1, 0, 0, u"", false));
    EXPECT_EQ(qn_music_player_load_list_file(), 1);
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    EXPECT_EQ(std::u16string(key), long_key);
}

// A child saves over and over and is killed at some moment: the file is always whole.
TEST_F(ResumeTest, SaveKilledMidwayLeavesAWholeFile) {
    play_list(u"all", 1, 0, 0);
    // One complete save before any fork, so that a child killed before its first save still leaves
    // a whole file, with index 1.
    ASSERT_EQ(qn_music_player_save_list_file(), 0);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run on into the rest of the test;
            // only the kill ends it.
            for (int32_t i = 0;; ++i) {
                // Alternates between 2 and 3, which sets the child's saves apart from the parent's
                // first one.
                qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 2 + i % 2, 0);
                qn_music_player_save_list_file();
            }
        }
        // The waits are 2, 5, 8, 11 and 14 ms, so the kill falls at different points of the save.
        usleep(useconds_t(2000 + attempt * 3000));
        kill(child, SIGKILL);
        // Reaps the child and makes sure it is gone before the file is read.
        waitpid(child, nullptr, 0);
        const std::string bytes = tree.read(kFile);
        ASSERT_EQ(bytes.size(), 592u);
        EXPECT_EQ(word_at(bytes, 0), 20180319);
        const int32_t index = word_at(bytes, 4);
        // 1 means no child has finished a save yet; 2 or 3 is the last one that was finished.
        EXPECT_TRUE(index >= 1 && index <= 3) << index;
    }
}

// Mode 0 stores no place, mode 1 the track with its begin time of 4000, and mode 2 the track with
// the current position of 9000.
TEST_F(ResumeTest, ResumePointSettings) {
    qn_media_record record{};
    // 11 characters and the terminator make 12 units, or 24 bytes. A changed path needs a new byte
    // count here.
    std::memcpy(record.path, u"a:\\m\\x.flac", 24);
    record.begin_time = 4000;
    record.cue_id = -1;
    qn_music_player_set_param(QN_PLAYER_PARAM_RECORD, intptr_t(&record), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_POSITION, 9000, 0);
    play_list(u"all", 0, 0, 0);
    struct row {
        int32_t mode;
        const char16_t* path;
        int32_t time;
    } const rows[] = {{0, u"", -1}, {1, u"a:\\m\\x.flac", 4000}, {2, u"a:\\m\\x.flac", 9000}};
    for (const row& r : rows) {
        sys_data_set(SYS_DATA_BREAKPOINT_PLAY, r.mode);
        // Reset for each row, so that a time left by the row before cannot pass for this row's
        // result.
        sys_data_set(SYS_DATA_BREAKPOINT_PLAY_TIME, -1);
        qn_music_player_save_breakpoint();
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH))),
                  r.path);
        EXPECT_EQ(int32_t(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_TIME)), r.time);
    }
    // Nothing here saves the list file directly: saving the breakpoint has to write it too.
    EXPECT_EQ(word_at(tree.read(kFile), 0), 20180319);
}

// The power-off keeps the place of the track that was open, not the empty one left by closing it.
TEST_F(ResumeTest, ShutdownKeepsTheOpenTracksPlace) {
    qn_media_record record{};
    std::memcpy(record.path, u"a:\\m\\x.flac", 24);
    record.cue_id = -1;
    qn_music_player_set_param(QN_PLAYER_PARAM_RECORD, intptr_t(&record), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_POSITION, 67000, 0);
    play_list(u"all", 2, 0, 0);
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY, 2);
    qn_music_player_get_instance()->instance = 1;  // a track stands open: closing it forgets it
    // Must store the path and the position of 67000 before it closes the track, and write the list
    // file with index 2 as well.
    qn_music_player_done();
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH))),
              u"a:\\m\\x.flac");
    EXPECT_EQ(int32_t(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_TIME)), 67000);
    EXPECT_EQ(word_at(tree.read(kFile), 4), 2);
}

// Only the plain list may add a history entry. The other four keys stand for the history itself
// and for streamed sources, and the log must stay without the update line for them.
TEST_F(ResumeTest, TrackStartAddsToTheHistoryOutsideHistoryAndStreams) {
    qn_media_record record{};
    std::memcpy(record.path, u"a:\\gone.flac", 26);
    record.cue_id = -1;
    record.quality = 2;
    for (const char16_t* key : {u"all", u"history", u"dlna", u"tidal_mix", u"net_radio_1"}) {
        play_list(key, 0, 0, 0);
        ::testing::internal::CaptureStdout();
        qn_music_player_on_track_started(&record);
        const std::string log = ::testing::internal::GetCapturedStdout();
        const bool all = key == std::u16string(u"all");
        EXPECT_EQ(log.find("qn_update_history_table a:\\gone.flac 50") != std::string::npos, all);
    }
}

// A removal before the current row moves the index down by one, and one after it changes nothing.
// Removing the current row keeps the index, so the next row slides into its place, unless it was
// the last: index 9 with 9 rows left becomes 8.
TEST_F(ResumeTest, IndexAfterRowsAreRemoved) {
    struct row {
        const char* what;
        int32_t rows_after, index, removed;
        int32_t expected;
    } const rows[] = {
        {"row 2 removed while 5 plays", 9, 5, 2, 4},
        {"the last row removed while it plays", 9, 9, 9, 8},
        {"a row after the current one", 9, 3, 6, 3},
        {"the current row, not the last", 9, 4, 4, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The count is the one after the removal, as the handler is told about a row that has
        // already gone.
        music_test::g_counts[u"all"] = r.rows_after;
        play_list(u"all", r.index, 0, 0);
        qn_music_player_on_item_removed(r.removed);
        EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), r.expected);
        EXPECT_EQ(get(QN_PLAYER_PARAM_COUNT), r.rows_after);
    }
    // The list became empty: the track is closed.
    music_test::g_counts[u"all"] = 0;
    qn_music_player_get_instance()->instance = 0;
    qn_music_player_on_item_removed(0);
    EXPECT_EQ(qn_music_player_get_state(), 2);
}

// After an edit the player looks up its current track in the list and takes that position as its
// index. This happens only when the edited list is the one being played.
TEST_F(ResumeTest, IndexAfterFavouriteAndHistoryEdits) {
    qn_media_record record{};
    std::memcpy(record.path, u"a:\\s.flac", 20);
    qn_music_player_set_param(QN_PLAYER_PARAM_RECORD, intptr_t(&record), 0);
    music_test::g_counts[u"history"] = 20;
    music_test::g_positions[u"history|a:\\s.flac"] = 0;
    music_test::g_positions[u"collect|a:\\s.flac"] = 6;

    play_list(u"history", 3, 0, 0);
    qn_music_player_list_changed(u"history");
    // The history counts from the other end: position 0 of 20 rows becomes 20 - 1 - 0 = 19. The
    // favourites below take their position 6 unchanged.
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 19);  // newest first

    play_list(u"collect", 0, 0, 0);
    qn_music_player_list_changed(u"history");  // another list: nothing
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 0);
    qn_music_player_list_changed(u"collect");
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 6);

    music_test::g_positions.clear();  // not found: the index stays
    qn_music_player_list_changed(u"collect");
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 6);
}

// The player works with positions in the whole file, but the headphones must see the cue track
// alone. With a begin of 120000, position 150000 is sent as 30000, and the end of 300000 gives a
// length of 180000.
TEST_F(ResumeTest, SinkPositionsOfACueTrackCountFromItsBegin) {
    // Headphones connected, and a device layer that records what reaches them.
    static std::vector<std::string> sent;
    sent.clear();
    bluetooth_list_init();
    bluetooth_device head{};
    std::strcpy(head.mac, "aa:01");
    std::strcpy(head.profiles[0], "AudioSink");
    head.profile_count = 1;
    bluetooth_list_update(&head, "AudioSink");
    bluetooth_hooks hooks{};
    hooks.send_audio_position = [](const bluetooth_device*, int32_t ms) {
        sent.push_back("position " + std::to_string(ms));
        return 0;
    };
    hooks.send_audio_status = [](const bluetooth_device*, const char* state) {
        sent.push_back(state);
        return 0;
    };
    bluetooth_set_hooks(&hooks);
    qn_media_record record{};
    std::memcpy(record.name, u"Track", 12);
    record.has_child_file = 1;
    record.end_time = 300000;
    qn_music_player_set_param(QN_PLAYER_PARAM_BEGIN, 120000, 0);
    ::testing::internal::CaptureStdout();
    qn_music_player_sink_track_opened(&record, 150000);
    // A position of -1 is sent as 0, not as -1 less the begin.
    qn_music_player_sink_track_opened(&record, -1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("qn_bluetooth_set_mediainfo end_time = 180000"), std::string::npos);
    // Each opening sends stopped, the position and then playing, in that order.
    EXPECT_EQ(sent, (std::vector<std::string>{"stopped", "position 30000", "playing", "stopped",
                                              "position 0", "playing"}));
    // Nothing is open: the link sync sends nothing.
    sent.clear();
    ::testing::internal::CaptureStdout();
    qn_music_player_sync_link();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sent.empty());
    // The hooks are a local of this test, so they are taken out before it returns.
    bluetooth_set_hooks(nullptr);
    bluetooth_list_deinit();
}

}  // namespace
