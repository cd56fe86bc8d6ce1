// The player's parameters: what each one stores and answers, the skipped null and zero writes,
// the recount, the fixed-size text fields, and the state queries after start-up; the recorder's
// recordings list told apart from the recordings folder played as a folder.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/music/music_private.h"
#include "tests/app/music/music_fixture.h"

namespace {

using music_test::PlayerTest;

// Each row writes a parameter through set_param and reads it back through get_param. All rows run
// on one player, so a value set by an earlier row is still there for the later ones.
TEST_F(PlayerTest, NumberParametersStoreAndAnswer) {
    struct row {
        int32_t number;
        intptr_t v1, v2;
        int32_t read1, read2;  // -1: the slot is not read back
    } const rows[] = {
        {QN_PLAYER_PARAM_TIMES, 1500, 90000, 1500, 90000},
        {QN_PLAYER_PARAM_POSITION, 777, 0, 777, -1},
        {QN_PLAYER_PARAM_COUNT, 42, 0, 42, -1},
        {QN_PLAYER_PARAM_PLAY_MODE, QN_PLAYER_MODE_LOOP, 0, QN_PLAYER_MODE_LOOP, -1},
        {QN_PLAYER_PARAM_INDEX, 6, 0, 6, -1},
        {QN_PLAYER_PARAM_SPARE_12, 9, 0, 9, -1},
        {QN_PLAYER_PARAM_END, 180000, 0, 180000, -1},
        {QN_PLAYER_PARAM_PREV_INDEX, 5, 0, 5, -1},
        {QN_PLAYER_PARAM_CUE_TRACK, 3, 0, 3, -1},
        {QN_PLAYER_PARAM_USER_PAUSE, 1, 0, 1, -1},
        {QN_PLAYER_PARAM_PLAY_RESULT, 2, 0, 2, -1},
        {QN_PLAYER_PARAM_OFFSETS, 3, 2, 3, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.number);
        qn_music_player_set_param(r.number, r.v1, r.v2);
        // No row stores -7, so a read that answers nothing cannot pass by chance.
        int32_t out1 = -7, out2 = -7;
        // The second pointer is passed only where the row expects an answer there. It is not
        // neutral: for the count, a second pointer asks for a recount, which would replace the
        // stored 42.
        qn_music_player_get_param(r.number, &out1, r.read2 >= 0 ? &out2 : nullptr);
        EXPECT_EQ(out1, r.read1);
        if (r.read2 >= 0) {
            EXPECT_EQ(out2, r.read2);
        }
    }
    // Parameter 13 writes the begin offset but reads the record's begin time.
    qn_music_player_set_param(QN_PLAYER_PARAM_BEGIN, 4000, 0);
    EXPECT_EQ(qn_music_player_get_instance()->begin_offset, 4000);
    // The record is still empty, so its begin time is 0 whatever the offset was set to.
    EXPECT_EQ(get(QN_PLAYER_PARAM_BEGIN), 0);
    // Parameter 7 sets the list object and index and clears both error counters.
    qn_music_player_get_instance()->error_count = 4;
    qn_music_player_get_instance()->errors_in_row = 2;
    // The object is only stored and handed back, so a made-up address will do.
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_OBJECT, 0x1234, 8);
    // The list object is answered at pointer width, so the variable has to be an intptr_t; an
    // int32_t would be too small for it.
    intptr_t object = 0;
    int32_t index = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_OBJECT, &object, &index);
    EXPECT_EQ(object, 0x1234);
    EXPECT_EQ(index, 8);
    EXPECT_EQ(qn_music_player_get_instance()->error_count.load(), 0);
    EXPECT_EQ(qn_music_player_get_instance()->errors_in_row.load(), 0);
    // Parameter 26 clears them too.
    qn_music_player_get_instance()->error_count = 3;
    qn_music_player_set_param(QN_PLAYER_PARAM_RESET_ERRORS, 0, 0);
    EXPECT_EQ(qn_music_player_get_instance()->error_count.load(), 0);
}

TEST_F(PlayerTest, SkippedWritesAndReads) {
    // Writes 5 and then 0: the zero is skipped, so this parameter cannot be set back to 0 through
    // set_param.
    qn_music_player_set_param(QN_PLAYER_PARAM_SPARE_12, 5, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_SPARE_12, 0, 0);
    EXPECT_EQ(get(QN_PLAYER_PARAM_SPARE_12), 5);
    // A direction of 0 is skipped in the same way and the -1 stays. The field is read from the
    // instance because get_param does not answer this number, as shown at the end of this test.
    qn_music_player_set_param(QN_PLAYER_PARAM_DIRECTION, -1, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_DIRECTION, 0, 0);
    EXPECT_EQ(qn_music_player_get_instance()->step_direction, -1);
    int32_t table[3] = {2, 0, 1};
    qn_music_player_set_param(QN_PLAYER_PARAM_SHUFFLE_TABLE, intptr_t(table), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_SHUFFLE_TABLE, 0, 0);
    int32_t* kept = nullptr;
    qn_music_player_get_param(QN_PLAYER_PARAM_SHUFFLE_TABLE, &kept, nullptr);
    // The addresses are compared: the player keeps the caller's pointer to the table and makes no
    // copy.
    EXPECT_EQ(kept, table);
    qn_music_player_get_instance()->shuffle = nullptr;  // not ours to free at shutdown
    // Null texts keep the old ones; null out-pointers and numbers outside 1..29 do nothing.
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, intptr_t(u"all"), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, 0, 0);
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    EXPECT_EQ(std::u16string(key), u"all");
    // Runs over all valid numbers and one on either side of them; with null out-pointers each call
    // must simply return.
    for (int32_t number = 0; number <= 30; ++number) qn_music_player_get_param(number, nullptr, nullptr);
    qn_music_player_set_param(0, 1, 1);
    qn_music_player_set_param(30, 1, 1);
    // These three numbers have no answer to read, so the variable keeps its 77 through all three
    // calls.
    int32_t untouched = 77;
    qn_music_player_get_param(QN_PLAYER_PARAM_SPARE_9, &untouched, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_DIRECTION, &untouched, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_RESET_ERRORS, &untouched, nullptr);
    EXPECT_EQ(untouched, 77);
}

TEST_F(PlayerTest, TextFieldsAreCutInsideTheirSize) {
    // Longer than the field, which has 260 units: 259 characters are kept and the last unit holds
    // the terminator.
    const std::u16string long_key(300, u'k');
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, intptr_t(long_key.c_str()), 0);
    char16_t key[300];
    // Filled with a mark that is not in the key, so that any unit written beyond the field shows
    // up.
    std::fill(std::begin(key), std::end(key), u'#');
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    EXPECT_EQ(std::u16string(key), std::u16string(259, u'k'));
    EXPECT_EQ(key[260], u'#');  // the read never runs past the field

    // Both parameters take a text of the same kind and give it back unchanged when it fits.
    for (int32_t number : {QN_PLAYER_PARAM_TRACK_NAME, QN_PLAYER_PARAM_COVER_PATH}) {
        qn_music_player_set_param(number, intptr_t(u"a:\\music\\x.flac"), 0);
        char16_t out[260] = {};
        qn_music_player_get_param(number, out, nullptr);
        EXPECT_EQ(std::u16string(out), u"a:\\music\\x.flac") << number;
    }
    // Reading the source fills two buffers: the source itself and, through the second pointer, the
    // track name stored by the loop above. Setting the source leaves that name alone.
    qn_music_player_set_param(QN_PLAYER_PARAM_SOURCE, intptr_t(u"a:\\cache\\1.flac"), 0);
    char16_t source[260] = {}, name[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, source, name);
    EXPECT_EQ(std::u16string(source), u"a:\\cache\\1.flac");
    EXPECT_EQ(std::u16string(name), u"a:\\music\\x.flac");

    // The online list id keeps 63 bytes and the stream URL 1023, each terminated inside.
    const std::string id(100, 'i'), url(2000, 'u');
    qn_music_player_set_param(QN_PLAYER_PARAM_ONLINE_LIST_ID, intptr_t(id.c_str()), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_STREAM_URL, intptr_t(url.c_str()), 0);
    // Exactly the size of the field: 63 characters and the terminator.
    char id_out[64];
    qn_music_player_get_param(QN_PLAYER_PARAM_ONLINE_LIST_ID, id_out, nullptr);
    EXPECT_EQ(std::string(id_out), std::string(63, 'i'));
    std::string url_out(3000, '#');
    // For the stream URL the second argument is a byte count carried in a pointer, not an address
    // to write to. Here 3000 is held at 1024, so the byte at index 1024 keeps its mark.
    qn_music_player_get_param(QN_PLAYER_PARAM_STREAM_URL, url_out.data(), reinterpret_cast<void*>(3000));
    EXPECT_EQ(std::string(url_out.c_str()), std::string(1023, 'u'));
    EXPECT_EQ(url_out[1024], '#');  // a larger count is held at the field's size
    // Seven marks and a terminator fill the 8 bytes. A count of 4 copies four letters and adds no
    // terminator, so the text ends only at the one already in the buffer.
    char small[8] = "#######";
    qn_music_player_get_param(QN_PLAYER_PARAM_STREAM_URL, small, reinterpret_cast<void*>(4));
    EXPECT_EQ(std::string(small), "uuuu###");
}

TEST_F(PlayerTest, RecordsAndTrackInformationAreCopiedWhole) {
    qn_media_record record{};
    record.id = 12;
    record.begin_time = 3000;
    record.cue_id = 2;
    // Four characters and the terminator, two bytes each, make 10.
    std::memcpy(record.name, u"Song", 10);
    qn_music_player_set_param(QN_PLAYER_PARAM_RECORD, intptr_t(&record), 0);
    qn_media_record copy{};
    qn_media_record* address = nullptr;
    // The first pointer receives a copy of the record, the second the address of the player's own
    // one, which changes when the player's record does.
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &copy, &address);
    EXPECT_EQ(copy.id, 12);
    EXPECT_EQ(address, &qn_music_player_get_instance()->record);
    // Storing a record also moves what other parameters answer: the begin time is read from it,
    // and the cue track follows its cue_id.
    EXPECT_EQ(get(QN_PLAYER_PARAM_BEGIN), 3000);
    EXPECT_EQ(get(QN_PLAYER_PARAM_CUE_TRACK), 2);

    // Track information is copied whole both ways: the lyric bytes and texts a reader got stay
    // its own when the player moves on to the next track and frees its copy.
    qn_track_info info{};
    info.sample_rate = 96000;
    // Allocated with malloc because qn_track_info_free releases the fields later. The size of the
    // literal includes its terminator.
    info.title = static_cast<char16_t*>(std::malloc(sizeof u"Song"));
    std::memcpy(info.title, u"Song", sizeof u"Song");
    // Raw bytes without a terminator, so the size has to travel with them.
    const uint8_t lyric[] = {'[', '0', '0', ':', '0', '1', ']', 'x'};
    info.embedded = static_cast<uint8_t*>(std::malloc(sizeof lyric));
    std::memcpy(info.embedded, lyric, sizeof lyric);
    info.embedded_size = sizeof lyric;
    qn_music_player_set_param(QN_PLAYER_PARAM_TRACK_INFO, intptr_t(&info), 0);
    // The caller's copy is freed straight after the call. The read below works only because the
    // player has copied the text and the bytes, not just their pointers.
    qn_track_info_free(&info);
    qn_track_info out{};
    qn_music_player_get_param(QN_PLAYER_PARAM_TRACK_INFO, &out, nullptr);
    const qn_track_info next{};
    // Storing empty information makes the player drop its own copy while the reader still holds
    // its result. Had they shared memory, the checks below would read freed bytes.
    qn_music_player_set_param(QN_PLAYER_PARAM_TRACK_INFO, intptr_t(&next), 0);
    EXPECT_EQ(out.sample_rate, 96000);
    // Stops the test before a null text or lyric is dereferenced.
    ASSERT_TRUE(out.title && out.embedded);
    EXPECT_EQ(std::u16string(out.title), u"Song");
    ASSERT_EQ(out.embedded_size, sizeof lyric);
    EXPECT_EQ(std::memcmp(out.embedded, lyric, sizeof lyric), 0);
    // The reader owns what it got and has to free it.
    qn_track_info_free(&out);
    // Unlike the track information, this is answered as a pointer into the player's instance, so
    // it is not freed here.
    qn_mqa_info* mqa = nullptr;
    qn_music_player_get_param(QN_PLAYER_PARAM_MQA_INFO, &mqa, nullptr);
    EXPECT_EQ(mqa, &qn_music_player_get_instance()->mqa);
}

TEST_F(PlayerTest, RecountAndAbsoluteIndex) {
    // These are the rows that the lookup installed by the fixture reports; a key not listed here
    // counts as 0.
    music_test::g_counts[u"all"] = 120;
    music_test::g_counts[u"collect"] = 1;
    music_test::g_counts[u"a:\\record_operation\\*"] = 2;
    // A recount takes the lookup's rows minus both offsets: 120 - 3 - 2 = 115. The radio key is
    // not in the table, yet its stored 33 comes back, so it is not looked up at all. For collect
    // the sum is 1 - 3 - 0 = -2, which becomes 0.
    struct row {
        const char16_t* key;
        intptr_t list;  // the list key's second value
        int32_t stored, first, second;
        int32_t expected;
    } const rows[] = {
        {u"all", 0, 0, 3, 2, 115},
        {u"net_radio_province", 0, 33, 3, 2, 33},
        // The recorder's own list keeps the count it gave; the same folder played as a folder
        // is counted like any other.
        {u"a:\\record_operation\\*", QN_PLAYER_LIST_RECORDINGS, 8, 0, 0, 8},
        {u"a:\\record_operation\\*", 0, 8, 0, 0, 2},
        {u"", 0, 50, 0, 0, 0},
        {u"collect", 0, 9, 3, 0, 0},  // negative: logged and held at 0
    };
    for (const row& r : rows) {
        // Narrows the key character by character for the trace, which is enough as the keys are
        // ASCII.
        SCOPED_TRACE(std::string(r.key, r.key + std::char_traits<char16_t>::length(r.key)) +
                     (r.list ? " (recorder)" : ""));
        // Key, offsets and stored count all have to be set before the read, because the recount is
        // worked out from them at that moment.
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, intptr_t(r.key), r.list);
        qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, r.first, r.second);
        qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, r.stored, 0);
        // The second variable only asks for the recount; its value is not looked at.
        int32_t count = -1, ignored = 0;
        ::testing::internal::CaptureStdout();
        qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, &ignored);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(count, r.expected);
        // The message must appear for the negative row and for no other. Wrapping one side in a
        // string compares the texts and not the pointers.
        EXPECT_EQ(log.find("play count is err") != std::string::npos, r.key == std::u16string(u"collect"));
    }
    qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, 7, 0);
    EXPECT_EQ(get(QN_PLAYER_PARAM_COUNT), 7);  // without a second out-pointer: no recount

    qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 4, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, 3, 2);
    // The absolute index is the index plus both offsets: 4 + 3 + 2 = 9.
    EXPECT_EQ(get(QN_PLAYER_PARAM_ABS_INDEX), 9);
}

namespace folder_steps {
int32_t g_calls = 0;
int32_t g_answer = 0;
// Counts the call and gives the answer set by the row. It moves nothing itself, which is why the
// index stays at 1 when the folder steps.
int32_t next_dir(const char16_t*, int32_t, int32_t) {
    ++g_calls;
    return g_answer;
}
}  // namespace folder_steps

TEST_F(PlayerTest, TheRecordingsFolderStepsOnUnlessTheRecorderPlaysIt) {
    // Static, so the table outlives any use the player makes of its address. No album step is
    // given, as only folders are tried here.
    static const qn_player_list_steps steps = {.next_album = nullptr,
                                               .next_dir = folder_steps::next_dir};
    qn_music_player_set_list_steps(&steps);
    // Stepping from folder to folder is a setting, so it is switched on for the rows that expect a
    // step.
    sys_data_set(SYS_DATA_FILE_SKIP, 1);
    // All rows start on the last of two songs. The recorder's list never calls the step: it wraps
    // to 0 in loop mode and ends in order mode. The plain folder calls it once, and the answer
    // decides: 0 means there is a next song, 2 means there is none.
    struct row {
        const char* what;
        intptr_t list;
        int32_t mode, answer;  // the play mode; what the folder step answers
        int32_t steps, possible, index;  // the index is the step's own: a folder stub keeps it
    } const rows[] = {
        {"the recorder's list goes round", QN_PLAYER_LIST_RECORDINGS, QN_PLAYER_MODE_LOOP, 0, 0, 1,
         0},
        {"the recorder's list ends", QN_PLAYER_LIST_RECORDINGS, QN_PLAYER_MODE_ORDER, 0, 0, 0, 1},
        {"the folder steps on", 0, QN_PLAYER_MODE_LOOP, 0, 1, 1, 1},
        {"the folder is the card's last", 0, QN_PLAYER_MODE_ORDER, 2, 1, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The counter is global, so it starts from 0 for each row.
        folder_steps::g_calls = 0;
        folder_steps::g_answer = r.answer;
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, intptr_t(u"a:\\record_operation\\*"),
                                  r.list);
        // The source lies in the same folder in every row, so only the list value tells the
        // recorder's list from the folder.
        qn_music_player_set_param(QN_PLAYER_PARAM_SOURCE, intptr_t(u"a:\\record_operation\\x.mp3"),
                                  0);
        qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, r.mode, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, 0, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, 2, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 1, 0);  // the last row
        // Neither 0 nor 1, so a call that leaves the answer unset is noticed.
        int32_t possible = -1;
        {
            // The function takes no lock itself and expects the caller to hold it. The inner block
            // lets the lock go before the parameters are read below.
            std::lock_guard<std::mutex> hold(*qn_music_player_get_instance()->lock);
            qn_music_player_choose_index_nolock(QN_OPEN_AUTO_NEXT, 1, &possible);
        }
        EXPECT_EQ(folder_steps::g_calls, r.steps);
        EXPECT_EQ(possible, r.possible);
        EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), r.index);
    }
    // The step table is taken off again so that later tests do not call this stub.
    qn_music_player_set_list_steps(nullptr);
}

TEST_F(PlayerTest, StateQueriesAfterStartUp) {
    // With no song opened yet, the state is the same 2 that follows the end of a stream.
    EXPECT_EQ(qn_music_player_get_state(), 2);
    EXPECT_EQ(qn_music_player_is_open(), 0);
    EXPECT_EQ(qn_music_player_is_mqa(), 0);
    EXPECT_EQ(qn_music_player_get_instance()->shuffle_position, -1);
    EXPECT_EQ(qn_music_player_get_instance()->engine_stopped.load(), 2);
    // An open instance reporting positions plays; MQA then counts.
    qn_music_player_state* p = qn_music_player_get_instance();
    p->instance = 1;
    p->engine_stopped = 0;
    p->mqa.state = 2;
    EXPECT_EQ(qn_music_player_get_state(), 0);
    EXPECT_EQ(qn_music_player_is_open(), 1);
    EXPECT_EQ(qn_music_player_is_mqa(), 1);
    // Only the end of the stream is signalled here. The MQA state is still 2, yet the query
    // answers 0, because MQA counts only while the song plays.
    p->engine_stopped = 2;  // end of stream
    EXPECT_EQ(qn_music_player_get_state(), 2);
    EXPECT_EQ(qn_music_player_is_mqa(), 0);
    // The made-up instance is cleared before TearDown, so the shutdown does not find one that was
    // never opened.
    p->instance = 0;

    qn_music_player_set_busy(1);
    EXPECT_EQ(qn_music_player_is_busy(), 1);
    qn_music_player_clear_busy();
    EXPECT_EQ(qn_music_player_is_busy(), 0);
}

// Does without the fixture because it starts and stops the player itself, and does so twice.
TEST(PlayerLifecycle, ReadsAfterShutdownDoNothingAndRestartWorks) {
    qn_test::temp_data_root tree;
    sys_data_init();
    // The second round shows that a player that was shut down can be started again and takes
    // parameters as before.
    for (int round = 0; round < 2; ++round) {
        qn_music_player_init();
        qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 3, 0);
        qn_music_player_done();
        int32_t out = -1;
        qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &out, nullptr);
        // The -1 set beforehand is still there, so the read after shutdown wrote nothing, although
        // the index had been set to 3.
        EXPECT_EQ(out, -1);
        // The state can be asked after shutdown too and gives the same 2 as a player with no song.
        EXPECT_EQ(qn_music_player_get_state(), 2);
    }
    sys_data_deinit();
}

}  // namespace
