// The DLNA bridge against the stand-in renderer, with a fake player: the command table, the
// setting that gates it, set_uri and set_meta, album art, reports, and stopping.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dlna/dlna.h"
#include "musicdb/media_record.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/system/messager.h"
#include "tests/app/dlna/stand_in.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/http_test_server.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait.h"

namespace {

// The fake player: what the bridge asked of it.
std::mutex g_lock;
// The list key that the fake player reports. The tests and the bridge's calls both reach it, so it
// is touched only with g_lock held.
std::u16string g_key;
// Each call of the fake player as one line of text, oldest first. Tests compare whole lines, so a
// changed format in kFakePlayer also changes the expected texts.
std::vector<std::string> g_calls;
int32_t g_position_ms = 0;
int32_t g_begin_ms = 0;
// Atomic rather than guarded by g_lock, because the album art test polls it while the bridge's
// fetcher may be raising it.
std::atomic<int32_t> g_cover_reloads{0};

void call(const std::string& what) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.push_back(what);
}

// Keeps the low byte of each unit, so it is exact for ASCII texts only. A null pointer gives an
// empty string.
std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
}

const qn_dlna_services kFakePlayer = {
    .list_key =
        [](char16_t* out, size_t units) {
            std::lock_guard<std::mutex> hold(g_lock);
            // `units` counts char16_t including the terminator and must be at least 1. With units
            // 4 and the key "dlna", n is 3: six bytes are copied and out[3] ends the text "dln".
            const size_t n = std::min(units - 1, g_key.size());
            std::memcpy(out, g_key.data(), n * 2);
            out[n] = 0;
        },
    .post =
        [](int32_t code, intptr_t value) {
            // Only records the code and the value. Nothing reaches the real GUI queue from here,
            // so gui_turn never sees these posts.
            call("post " + std::to_string(code) + " " + std::to_string(value));
            return 0;
        },
    .is_open = [] { return 1; },
    .close = [] { call("close"); },
    .set_index = [](int32_t index) { call("index " + std::to_string(index)); },
    .set_list_key =
        [](const char16_t* key) {
            std::lock_guard<std::mutex> hold(g_lock);
            g_key = key;
        },
    .open =
        [](int32_t mode, const qn_media_record* record, int32_t start) {
            call("open " + std::to_string(mode) + " " + narrow(record->path) + " " +
                 std::to_string(start) + " " + std::to_string(record->end_time));
        },
    .position_ms = [] { return g_position_ms; },
    .begin_ms = [] { return g_begin_ms; },
    .reload_cover =
        [] {
            ++g_cover_reloads;
            return true;
        },
};

// Writes the item's word straight into the settings record, so sys_data_init must have run and the
// record must exist.
void set_item(uint32_t item, int32_t value) {
    qn_sys_data::store_word(sys_data_record(), sys_data_item_desc(item)->word, value);
}

// Runs the real bridge between two substitutes: kFakePlayer takes its player calls and StandIn
// plays the renderer on the other side. A test sends a command, compares the reply and the
// recorded calls, and uses gui_turn to act as the GUI thread.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys_data_init();
        ASSERT_NE(sys_data_record(), nullptr);
        set_item(SYS_DATA_DLNA, 1);
        // The number that get_volume has to answer in the command table.
        set_item(SYS_DATA_VOLUME, 37);
        ASSERT_NE(qn_gui_queue_create(), nullptr);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_key = u"all";
            g_calls.clear();
        }
        g_cover_reloads = 0;
        ASSERT_GT(renderer.report_port(), 0);
        qn_dlna_set_services(&kFakePlayer);
        // The command port is given as "0" and read back once the server is up, so no test depends
        // on a fixed number.
        qn_dlna_set_ports("0", std::to_string(renderer.report_port()).c_str());
        qn_dlna_init();
        // The port can still be 0 when qn_dlna_init returns, so it is polled until the server has
        // one.
        qn_test::eventually([&] { return qn_dlna_command_port() != 0; },
                            qn_test::kGuard, std::chrono::milliseconds(10));
        port = qn_dlna_command_port();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // The bridge goes first: its threads are joined here, and only then do the player table,
        // the queue and the settings record go away.
        qn_dlna_done();
        qn_dlna_set_services(nullptr);
        qn_gui_queue_destroy();
        sys_data_deinit();
    }

    std::string send(const std::string& text) { return renderer.send(port, text); }
    // Takes the recorded calls and leaves the list empty, so each check sees only what came since
    // the previous one.
    static std::vector<std::string> calls() {
        std::lock_guard<std::mutex> hold(g_lock);
        std::vector<std::string> out;
        out.swap(g_calls);
        return out;
    }
    static void key(const char16_t* k) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_key = k;
    }
    // Runs what was posted to the GUI thread; answers how many QN_MSG_DLNA_PLAY came.
    static int gui_turn() {
        int plays = 0;
        qn_gui_msg msg{};
        // Reads until the queue has nothing more. Messages with other codes are taken off and
        // dropped.
        while (qn_messager_read(qn_gui_queue(), &msg, sizeof msg) == 0) {
            if (msg.code == QN_MSG_DLNA_PLAY) {
                ++plays;
                // Runs on the test's own thread, so a track starts exactly when the test asks for
                // it.
                deal_dlna_play();
            }
        }
        return plays;
    }
    static std::string title() {
        const qn_dlna_track* t = qn_dlna_get_track(0);
        return t ? narrow(t->title) : "<none>";
    }

    qn_test::temp_data_root tree;
    // Being a member, it is built before SetUp, which needs its report port, and destroyed after
    // TearDown, so it outlives the bridge that reports to it.
    dlna_test::StandIn renderer;
    int port = 0;
};

TEST_F(BridgeTest, CommandTable) {
    struct row {
        const char* what;
        const char16_t* key;  // the player's list key
        int32_t setting;
        const char* text;
        const char* reply;
        // The exact calls in order. An empty list demands that the player was left alone.
        std::vector<std::string> calls;
    } const rows[] = {
        {"play with a number toggles the DLNA list", u"dlna", 1, "play@1", "", {"post 5 1"}},
        {"play@0 does nothing", u"dlna", 1, "play@0", "", {}},
        {"play while another list plays", u"all", 1, "play@1", "", {}},
        {"pause", u"dlna", 1, "pause", "", {"post 6 1"}},
        {"a longer text is taken by its prefix", u"dlna", 1, "pauseplease", "", {"post 6 1"}},
        {"stop closes", u"dlna#2", 1, "stop", "", {"post 4 0"}},
        {"seek in ms", u"dlna", 1, "seek@12", "", {"post 3 12000"}},
        {"seek for another list only stores", u"all", 1, "seek@12", "", {}},
        {"next", u"dlna", 1, "next", "", {"post 2 65538"}},
        {"previous", u"dlna", 1, "previous", "", {"post 1 65538"}},
        {"a character before play matches nothing", u"dlna", 1, "xplay@1", "", {}},
        {"get_mute answers nothing", u"dlna", 1, "get_mute", "", {}},
        {"set_volume leaves the player's volume", u"dlna", 1, "set_volume@3", "", {}},
        {"get_volume answers the settings' volume", u"dlna", 1, "get_volume", "37", {}},
        {"position of another list, whole seconds", u"all", 1, "get_position_info", "63@63", {}},
        {"setting off: no reply to get_volume", u"dlna", 0, "get_volume", "", {}},
        {"setting off: no reply to get_position_info", u"all", 0, "get_position_info", "", {}},
        {"setting off: play does nothing", u"dlna", 0, "play@1", "", {}},
    };
    // Chosen so that the rounding shows. Cutting each value to whole seconds first gives 75 - 12 =
    // 63, the reply in the table. Subtracting first would give 62401 ms, which is 62 whole
    // seconds.
    g_position_ms = 75400;
    g_begin_ms = 12999;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        key(r.key);
        // Stored again for each row while the bridge keeps running, so the setting has to be
        // looked at per command and not just at the start.
        set_item(SYS_DATA_DLNA, r.setting);
        EXPECT_EQ(send(r.text), r.reply);
        EXPECT_EQ(calls(), r.calls);
    }
    // The set_volume@3 row must leave the stored volume alone too, not only the player.
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 37);
    // None of the table's commands may queue the start of a track.
    EXPECT_EQ(gui_turn(), 0);
}

TEST_F(BridgeTest, SetUriStartsTheTrackOnTheGuiThread) {
    // An address cut at a blank, a tab or a line end.
    EXPECT_EQ(send("set_uri:http://127.0.0.1:9/a.flac trailing"), "");
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "nothing starts on the server thread";
    EXPECT_EQ(gui_turn(), 1);
    // The old track is closed and the index set before the new address is opened.
    EXPECT_EQ(calls(), (std::vector<std::string>{"close", "index 0",
                                                 "open 65536 http://127.0.0.1:9/a.flac -1 -1"}));
    EXPECT_EQ(narrow(qn_dlna_get_track(0)->url), "http://127.0.0.1:9/a.flac");
    // The DLNA list holds a single track, so index 1 has none.
    EXPECT_EQ(qn_dlna_get_track(1), nullptr);
    // The text holds a backslash and the letter n, not a line feed. A real one would break the
    // single line in which StandIn hands the command to its script.
    EXPECT_EQ(send("set_uri:https://127.0.0.1:9/b.flac\\nx"), "");
    EXPECT_EQ(send("set_uri:http://127.0.0.1:9/c.flac\\tx"), "");
    // Each accepted address queues its own message. Both are handled in this turn, and the track
    // is the later address.
    EXPECT_EQ(gui_turn(), 2);
    EXPECT_EQ(narrow(qn_dlna_get_track(0)->url), "http://127.0.0.1:9/c.flac");

    // Addresses other than the web's are dropped: no peer makes the player open a local file.
    for (const char* text : {"set_uri:file:///etc/passwd", "set_uri:ftp://127.0.0.1/a.flac",
                             "set_uri:a:\\music\\t.flac", "set_uri:"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(send(text), "");
        EXPECT_EQ(gui_turn(), 0);
        // A refused address leaves the previous track as it was and queues nothing.
        EXPECT_EQ(narrow(qn_dlna_get_track(0)->url), "http://127.0.0.1:9/c.flac");
    }
    calls();
}

TEST_F(BridgeTest, MetadataFillsTheCurrentTrack) {
    send("set_meta:title:Before any track");
    // A title alone must not create a track.
    EXPECT_EQ(qn_dlna_get_track(0), nullptr);

    struct row {
        const char* uri;
        // The source expected from the host name in the address. It also decides how the title is
        // shown.
        int32_t source;
        const char* title;  // as sent
        const char* shown;
    } const rows[] = {
        {"http://m701.music.163.com/x.mp3", QN_DLNA_SOURCE_FIRST_APP, "A - B", "A - B"},
        {"http://dl.stream.qqmusic.qq.com/x.m4a", QN_DLNA_SOURCE_SECOND_APP, "Artist - Song - Live",
         "Song - Live"},
        {"http://dl.stream.qqmusic.qq.com/y.m4a", QN_DLNA_SOURCE_SECOND_APP, "No dash", "No dash"},
        {"http://127.0.0.1:9/a.flac", QN_DLNA_SOURCE_OTHER, "Artist - Song", "Artist - Song"},
    };
    // For the second app the title loses everything up to its first " - ": "Artist - Song - Live"
    // becomes "Song - Live", and "No dash" stays whole. For the other sources the title is kept as
    // sent.
    for (const row& r : rows) {
        SCOPED_TRACE(r.uri);
        send(std::string("set_uri:") + r.uri);
        send(std::string("set_meta:title:") + r.title);
        EXPECT_EQ(qn_dlna_get_track(0)->source, r.source);
        EXPECT_EQ(title(), r.shown);
    }
    send("set_meta:artist:Somebody");
    // The value ends at the '$', so the album becomes "Record".
    send("set_meta:album:Record$ignored");
    // An unknown key and then one of 40 letters. The artist and album checks below show that
    // neither disturbs the stored texts.
    send("set_meta:creator:Nobody");
    send("set_meta:a_key_far_longer_than_thirty_one_letters:x");
    const qn_dlna_track* t = qn_dlna_get_track(0);
    EXPECT_EQ(narrow(t->artist), "Somebody");
    EXPECT_EQ(narrow(t->album), "Record");
    // The GUI thread starts the track later: what arrived meanwhile stays.
    EXPECT_EQ(gui_turn(), int(std::size(rows)));
    EXPECT_EQ(title(), "Artist - Song");
    // A new track starts with empty texts.
    send("set_uri:http://127.0.0.1:9/b.flac");
    // Checked before gui_turn: the texts are emptied when set_uri arrives, not when the track
    // starts. Emptying them at the start would lose metadata sent in between.
    EXPECT_EQ(title(), "");
    EXPECT_EQ(narrow(qn_dlna_get_track(0)->artist), "");
    gui_turn();
    calls();
}

TEST_F(BridgeTest, OnlyTheNewestAlbumArtIsFetched) {
    const std::string root = tree.path("served").string();
    std::filesystem::create_directories(root);
    // Each file carries its own name after four leading bytes, so the saved copy shows which one
    // was fetched.
    for (const char* name : {"c1.jpg", "c2.jpg", "c3.jpg"})
        std::ofstream(root + "/" + name, std::ios::binary) << "\xFF\xD8\xFF\xE0 picture " << name;
    qn_test::HttpTestServer server(root);
    ASSERT_TRUE(server.ok());
    send("set_uri:" + server.url("/a.flac"));
    // Three addresses within one period of the fetcher: only the last is downloaded. A loaded
    // machine may let the fetcher wake between two of them, so a round that straddled a wake-up
    // (an older address was asked for) is run again; a fetcher that downloads every address
    // fails every round.
    bool only_newest = false;
    for (int round = 0; round < 5 && !only_newest; ++round) {
        // Requests of earlier rounds stay in the server's list, so this round looks only at those
        // from this index on.
        const size_t before = server.requests().size();
        g_cover_reloads = 0;
        for (const char* name : {"/c1.jpg", "/c2.jpg", "/c3.jpg"}) {
            const std::string text = "set_meta:albumarturi:" + server.url(name);
            // Called directly instead of through the renderer, to bring the three addresses as
            // close together as possible.
            qn_dlna_run_command(-1, text.c_str(), int32_t(text.size()));
        }
        qn_test::eventually([&] { return g_cover_reloads != 0; },
                            qn_test::kGuard, std::chrono::milliseconds(10));
        ASSERT_EQ(g_cover_reloads.load(), 1) << "the newest address is fetched and shown";
        const std::vector<std::string> asked = server.requests();
        // At least one request must have come. Otherwise the loop below would have nothing to
        // check and the round would count as good.
        only_newest = asked.size() > before;
        for (size_t i = before; i < asked.size(); ++i)
            only_newest = only_newest && asked[i].find("/c3.jpg") != std::string::npos;
    }
    EXPECT_TRUE(only_newest) << "older addresses of one period are dropped unfetched";
    EXPECT_EQ(qn_dlna_get_cover_event(), 2);
    // Skips the four leading bytes and compares the text that names the file.
    EXPECT_EQ(tree.read("res/MIREL/dlna_album.jpg").substr(4), " picture c3.jpg");
    EXPECT_EQ(qn_dlna_get_track(0)->album_art, server.url("/c3.jpg"));

    // Other protocols are never fetched.
    const size_t before = server.requests().size();
    send("set_meta:albumarturi:file:///etc/hostname");
    send("set_meta:albumarturi:ftp://127.0.0.1/c.jpg");
    // No event marks a fetch that does not happen, so the fetcher gets some time in which a wrong
    // request would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests().size(), before);
    // A refused address also leaves the stored one in place, and the reload count stays at the 1
    // of the last round.
    EXPECT_EQ(qn_dlna_get_track(0)->album_art, server.url("/c3.jpg"));
    EXPECT_EQ(g_cover_reloads.load(), 1);
    gui_turn();
    calls();
}

TEST_F(BridgeTest, ReportsFollowTheSettingAndTheRendererState) {
    dmr_notify_set_position(4, 4);  // the renderer state is still 0
    dmr_notify_set_duration(215);
    dmr_notify_play();
    EXPECT_TRUE(renderer.wait_report("play", 5000));
    // Position reports depend on this state. The duration and the first play above went out while
    // it was still 0.
    send("state@1");
    EXPECT_EQ(qn_dlna_get_state(), 1);
    dmr_notify_set_position(5, 5);
    EXPECT_TRUE(renderer.wait_report("set_position@5@5", 5000));
    // With the setting off, play and stop are held back but exit is still sent.
    set_item(SYS_DATA_DLNA, 0);
    dmr_notify_play();
    dmr_notify_stop();
    dmr_notify_exit();
    EXPECT_TRUE(renderer.wait_report("exit", 5000));
    // Compared only after "exit", the last report, has come. The list has no set_position@4@4, no
    // second play and no stop, which proves that those were dropped.
    EXPECT_EQ(renderer.reports(),
              (std::vector<std::string>{"set_duration@215", "play", "set_position@5@5", "exit"}));
}

// Local peers that connect and send nothing: the commands of others are answered at once, and
// each quiet connection is closed by the bridge after a short time.
TEST_F(BridgeTest, IdlePeersNeitherBlockCommandsNorStayOpen) {
    // These connections stay open while the commands below run, so a server that waited for each
    // peer's text in turn would be held up by them.
    std::vector<int> idle;
    for (int i = 0; i < 5; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        idle.push_back(s);
    }
    key(u"dlna");
    EXPECT_EQ(send("get_volume"), "37");
    EXPECT_EQ(send("pause"), "");
    EXPECT_EQ(calls(), std::vector<std::string>{"post 6 1"});
    for (int s : idle) {
        pollfd p{s, POLLIN, 0};
        // Waits up to 20 seconds for each socket. A close by the other side also makes it
        // readable.
        ASSERT_EQ(poll(&p, 1, 20000), 1) << "the bridge closes a quiet connection";
        char byte;
        // 0 means that the peer closed in order. A byte or an error here fails the test.
        EXPECT_EQ(recv(s, &byte, 1, 0), 0);
        close(s);
    }
}

// Does without the fixture, because the test itself starts and stops the bridge, and the thread
// count must be taken with no bridge running.
TEST(BridgeLifecycle, StopsFromAcceptAndLeavesNoThread) {
    qn_test::temp_data_root tree;
    qn_dlna_set_ports("0", "1");
    const qn_test::thread_set before = qn_test::settled_threads();
    // Many short cycles, so that even a thread left behind now and then shows up in the final
    // comparison.
    for (int i = 0; i < 20; ++i) {
        qn_dlna_init();
        qn_test::eventually([&] { return qn_dlna_command_port() != 0; }, qn_test::kGuard,
                            std::chrono::milliseconds(2));
        EXPECT_GT(qn_dlna_command_port(), 0) << "cycle " << i;  // the server waits in accept
        qn_dlna_done();
    }
    // The last stop has joined the bridge's threads when it returns.
    EXPECT_TRUE(qn_test::no_more_threads(before));
}

}  // namespace
