// The whole link seen by a controller on the loopback port 4001: sessions and their keys, the
// service directory, every method's request and reply bytes, the notifications, and what a
// peer without an accepted session can (not) do.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "quarn/orlolink/orlolink.h"
#include "quarn/orlolink/orlolink_private.h"
#include "tests/orlolink/controller.h"
#include "tests/orlolink/link_values.h"
#include "tests/orlolink/stub_services.h"
#include "tests/support/private_loopback.h"
#include "tests/support/wait.h"

namespace {

using link_controller::controller;
using link_values::message;
using link_values::request;
using link_values::wire;
using link_wire::bytes;
using namespace std::chrono_literals;

// Connect callbacks: what they were told, and what on-connect answers.
struct events_seen {
    std::mutex mutex;
    std::vector<std::string> list;
    int32_t connect_answer = 0;
} events;

void note_event(const std::string& e) {
    std::lock_guard<std::mutex> g(events.mutex);
    events.list.push_back(e);
}
std::vector<std::string> taken_events() {
    std::lock_guard<std::mutex> g(events.mutex);
    std::vector<std::string> out;
    out.swap(events.list);
    return out;
}

const ol_event callbacks = {
    .on_connect =
        [](int32_t reason) {
            note_event("connect " + std::to_string(reason));
            std::lock_guard<std::mutex> g(events.mutex);
            return events.connect_answer;
        },
    .on_disconnect =
        [](int32_t reason) {
            note_event("disconnect " + std::to_string(reason));
            return int32_t(0);
        },
};

class LinkSession : public testing::Test {
protected:
    void SetUp() override {
        setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
        stub_services::reset();
        taken_events();
        events.connect_answer = 0;
        ASSERT_EQ(orlolink_init(1), 0);
        orlolink_set_connect_callbacks(&callbacks);
        stub_services::install();
    }
    void TearDown() override {
        orlolink_deinit();
        orlolink_set_session_limit_ms(0);
        orlolink_set_waiting_grace_ms(0);
        stub_services::uninstall();
    }
};

TEST_F(LinkSession, KeysDirectoryAndSessionEnds) {
    controller c;
    EXPECT_EQ(c.open_session(0), 11);
    EXPECT_EQ(c.open_session(11), 11);
    EXPECT_EQ(c.open_session(12), 13) << "the counter's 12 was the key presented";
    EXPECT_EQ(taken_events(), (std::vector<std::string>{"connect 0", "connect -7", "connect 0"}));
    EXPECT_EQ(orlolink_current_session(), 11);
    EXPECT_EQ(orlolink_active_transport(), 1);

    struct service {
        const char* name;
        uint16_t id;
        uint32_t word;
    } const services[] = {{"DeviceInformation", 0xC501, 10}, {"MediaListInfo", 0xC504, 2},
                          {"MediaInformation", 0xC502, 10},  {"MediaControl", 0xC503, 4},
                          {"ScanControl", 0xC506, 14},       {"DeviceConfig", 0xC505, 6}};
    wire directory = wire{}.i(6).array("sqqu", 6, [&](wire& w) {
        for (const service& s : services) w.s(s.name).q(s.id).q(1).u(s.word);
    });
    EXPECT_TRUE(c.call(request(0xC5000005)).equals(directory));

    const char* controls[] = {"setPlayState",       "setPlayMode",    "setVolume",
                              "playUuid",           "playPrevious",   "playNext",
                              "setProgress",        "setFileInit",    "setFileData",
                              "playTrackUuid",      "addToPlaylist",  "removeFromPlaylist",
                              "deleteFromPlaylist", "createPlaylist", "deletePlaylist",
                              "renamePlaylist",     "setCoverSize"};
    wire methods = wire{}.i(17).array("sq", 17, [&](wire& w) {
        for (uint16_t k = 0; k < 17; ++k) w.s(controls[k]).q(uint16_t(0x1201 + k));
    });
    methods.q(0xC503);
    EXPECT_TRUE(c.call(request(0xC5000006).q(0xC503)).equals(methods));
    for (uint16_t unknown : {uint16_t(0xC500), uint16_t(0xBEEF)}) {
        SCOPED_TRACE(unknown);
        EXPECT_TRUE(c.call(request(0xC5000006).q(unknown)).equals(wire{}.i(0).q(unknown)));
    }
    EXPECT_TRUE(c.call(request(0xC5061505)).equals(wire{}.i(-1)));
    EXPECT_TRUE(c.call(request(0xC5000007).au({1, 2})).equals(wire{}.i(-1)));
    EXPECT_TRUE(c.call(request(0xC5000009)).equals(wire{}.i(-1)));
    EXPECT_TRUE(c.call(request(0xBEEF0001)).equals(wire{}.i(-1)));

    // A reply goes out on its request's priority.
    EXPECT_EQ(c.call(request(0xC5000005), 0).flags, 0);

    EXPECT_TRUE(c.call(request(0xC5000004)).equals(wire{}.i(0)));
    EXPECT_EQ(taken_events(), (std::vector<std::string>{"disconnect 0"}));
    EXPECT_EQ(orlolink_notify_volume(3), -1) << "the closed session is no longer current";

    EXPECT_EQ(c.open_session(13), 13);
    EXPECT_EQ(orlolink_notify_volume(3), 0);
    EXPECT_EQ(taken_events(), (std::vector<std::string>{"connect -7"}));
    c.kill();
    auto lost = [] {
        std::vector<std::string> e;
        qn_test::eventually([&] { return !(e = taken_events()).empty(); }, qn_test::kGuard, 10ms);
        return e;
    };
    EXPECT_EQ(lost(), (std::vector<std::string>{"disconnect -4"}));
    EXPECT_EQ(orlolink_notify_volume(3), -1);

    controller again;  // the same listener's link takes the next peer, and the key resumes
    EXPECT_EQ(again.open_session(13), 13);
}

TEST_F(LinkSession, NinthLinkIsRefused) {
    // Eight listeners of their own hold every link.
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(orlolink_on_accept(9000 + k, 9100 + k, nullptr), 0);
    {
        // The Wi-Fi server's peer finds no link: closed at once, its request unanswered.
        controller refused;
        EXPECT_EQ(refused.call(request(0xC5000003).s("c").s("p").i(0)).type, 0);
        EXPECT_TRUE(refused.closed());
    }
    orlolink_close_link(11);
    EXPECT_EQ(orlolink_close_link(11), -1) << "already free";
    controller c;  // and the freed link takes the next peer
    EXPECT_EQ(c.open_session(0), 11);
    EXPECT_EQ(orlolink_current_session(), 11);
}

// One method: the request, the callback call it must produce, and the reply's golden bytes.
struct method_row {
    const char* what;
    wire request;
    const char* calls;
    wire reply;
    int releases = 0;
    int32_t absent = -1;  // the result with an empty callback record
    int32_t remove_answer = 2;
};

wire track_wire(wire w) {
    using stub_services::track;
    return w.array("sssssssuuuuqyyy", 1, [](wire& e) {
        for (const char* t : track.texts) e.s(t);
        for (uint32_t n : track.numbers) e.u(n);
        e.q(track.number16).y(track.bytes[0]).y(track.bytes[1]).y(track.bytes[2]);
    });
}

std::vector<method_row> method_rows() {
    const std::vector<std::string> three = {"a.mp3", "b.mp3", "c.mp3"};
    return {
        {"getManufacturerName", request(0xC5011001), "", wire{}.i(0).s("Maker")},
        {"getModelNumber", request(0xC5011002), "", wire{}.i(0).s("M1")},
        {"getSerialNumber", request(0xC5011003), "", wire{}.i(0).s("SN9")},
        {"getFirmwareRevision", request(0xC5011004), "", wire{}.i(0).s("1.2")},
        {"getHardwareRevision", request(0xC5011005), "", wire{}.i(0).s("B")},
        {"getSoftwareRevision", request(0xC5011006), "", wire{}.i(0).s("3.4")},
        {"getSystemId without text", request(0xC5011007), "", wire{}.i(-1)},
        {"getMaxVolume", request(0xC5011008), "", wire{}.i(100), 0, 0},
        {"getPowrState", request(0xC5011009), "", wire{}.i(-1)},
        {"getPlayState", request(0xC5021101), "", wire{}.i(3)},
        {"getPlayMode", request(0xC5021102), "", wire{}.i(2)},
        {"getProgress", request(0xC5021103), "", wire{}.i(12345)},
        {"getCover", request(0xC5021104), "", wire{}.i(3).ay({0xC0, 0x0F, 0xEE}), 1},
        {"getVolume", request(0xC5021105), "", wire{}.i(30)},
        {"getPlaylistName", request(0xC5021106), "", wire{}.i(0).s("Evening"), 1},
        {"getPlayIndex", request(0xC5021107), "", wire{}.i(0).s("4/9"), 1},
        {"getMetaInfo (player)", request(0xC5021108), "", track_wire(wire{}.i(0)), 1},
        {"resetData", request(0xC5021109), "", wire{}.i(-1)},
        {"getErrorCode", request(0xC502110A), "", wire{}.i(-5)},
        {"setPlayState", request(0xC5031201).y(7), "state 7;", wire{}.i(0)},
        {"setPlayMode", request(0xC5031202).y(1), "mode 1;", wire{}.i(0)},
        {"setVolume", request(0xC5031203).y(25), "volume 25;", wire{}.i(1)},
        {"playUuid", request(0xC5031204).s("k").s("t"), "play k t;", wire{}.i(0)},
        {"playPrevious", request(0xC5031205), "previous;", wire{}.i(0)},
        {"playNext", request(0xC5031206), "next;", wire{}.i(-3)},
        {"setProgress", request(0xC5031207).u(90000), "progress 90000;", wire{}.i(0)},
        {"setFileInit", request(0xC5031208).s("\\a\\x.mp3").u(5000), "file \\a\\x.mp3 5000;",
         wire{}.i(0)},
        {"setFileData", request(0xC5031209).ay(bytes(3000, 9)), "data 3000 9;", wire{}.i(0)},
        {"playTrackUuid", request(0xC503120A).s("a").s("b").s("c"), "track a b c;", wire{}.i(0)},
        {"addToPlaylist", request(0xC503120B).s("l").s("m").texts(three),
         "add l m [a.mp3,b.mp3,c.mp3];", wire{}.i(3)},
        {"removeFromPlaylist answering 2", request(0xC503120C).s("l").texts(three),
         "remove l [a.mp3,b.mp3,c.mp3];", wire{}.i(2).texts({"a.mp3", "b.mp3"})},
        {"removeFromPlaylist answering 0", request(0xC503120C).s("l").texts(three),
         "remove l [a.mp3,b.mp3,c.mp3];", wire{}.i(0), 0, -1, 0},
        {"deleteFromPlaylist answering more than it was given",
         request(0xC503120D).s("d").texts(three), "delete d [a.mp3,b.mp3,c.mp3];",
         wire{}.i(7).texts(three), 0, -1, 7},
        {"createPlaylist", request(0xC503120E).s("new"), "create new;", wire{}.i(0)},
        {"deletePlaylist", request(0xC503120F).texts({"x"}), "drop [x];", wire{}.i(0)},
        {"renamePlaylist", request(0xC5031210).s("a").s("b"), "rename a b;", wire{}.i(0)},
        {"setCoverSize", request(0xC5031211).q(300).q(200), "cover 300x200;", wire{}.i(0)},
        {"getPlaylistSize", request(0xC5041301).s("1#0"), "size 1#0;", wire{}.i(42)},
        {"getPlaylistItems", request(0xC5041302).s("k").u(0).u(1), "items k 0 1;",
         wire{}.i(2).array(
             "sssuuyy", 2,
             [](wire& w) {
                 w.s("Song A").s("Band").s("<path>a:\\a.mp3").u(0).u(44100).y(1).y(16);
                 w.s("Song B").s("").s("<path>a:\\b.mp3").u(1).u(96000).y(2).y(24);
             })},
        {"getPlaylistLists", request(0xC5041303).s("k").u(5).u(5), "lists k 5 5;",
         wire{}.i(30).array("ssuu", 1, [](wire& w) { w.s("Mix").s("2#0@[06]").u(5).u(12); })},
        {"getMetaInfo (list)", request(0xC5041304).s("k").s("t"), "meta k t;",
         track_wire(wire{}.i(0)), 1},
        {"getTrackInfo with an empty list", request(0xC5041305).s("k").s("t"), "rows k t;",
         wire{}.i(0)},
        {"getDeviceConfig", request(0xC5051401).s("eq"), "config eq;", wire{}.i(0).s("on")},
        {"setDeviceConfig", request(0xC5051402).s("eq").s("off"), "configure eq off;", wire{}.i(0)},
        {"setScanMusic", request(0xC5061501).y(1), "scan 1;", wire{}.i(1).s("scan set")},
        {"startScanMusic", request(0xC5061502).s("go"), "start go;", wire{}.i(4)},
        {"stopScanMusic", request(0xC5061503).s("halt"), "stop halt;", wire{}.i(5)},
        {"getScanState", request(0xC5061504), "", wire{}.i(2).u(77).s("scanning"), 1},
        {"arguments at odds with the signature", request(0xC5031201).u(7), "", wire{}.i(-1), 0, -1},
        {"an argument missing", request(0xC5031204).s("k"), "", wire{}.i(-1), 0, -1},
    };
}

TEST_F(LinkSession, EveryMethodAnswersFromOneTable) {
    controller c;
    ASSERT_EQ(c.open_session(0), 11);
    for (const method_row& row : method_rows()) {
        SCOPED_TRACE(row.what);
        stub_services::reset();
        stub_services::remove_answer = row.remove_answer;
        const message reply = c.call(row.request);
        EXPECT_EQ(reply.signature, row.reply.signature);
        EXPECT_EQ(reply.body, row.reply.body);
        EXPECT_EQ(stub_services::taken(), row.calls);
        EXPECT_EQ(stub_services::releases, row.releases);
        // The scan-state text reaches its release function, once, after it was sent.
        if (std::string(row.what) == "getScanState") {
            EXPECT_EQ(stub_services::released, stub_services::scan_text);
        }
    }

    stub_services::uninstall();
    for (const method_row& row : method_rows()) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(c.call(row.request).equals(wire{}.i(row.absent)));
    }
    EXPECT_EQ(stub_services::taken(), "");
}

// One notification: the call and the signal it must send.
struct notify_row {
    const char* what;
    std::function<int32_t()> notify;
    wire signal;
    uint8_t flags = 1;
};

std::vector<notify_row> notify_rows() {
    static const uint8_t data[] = {1, 2, 3, 4};
    return {
        {"play state", [] { return orlolink_notify_play_state(2); }, request(0xC5021101).y(2)},
        {"play mode", [] { return orlolink_notify_play_mode(5); }, request(0xC5021102).y(5)},
        {"progress", [] { return orlolink_notify_progress(70000); }, request(0xC5021103).u(70000)},
        {"cover", [] { return orlolink_notify_cover(data, 4); },
         request(0xC5021104).ay({1, 2, 3, 4}), 2},
        {"volume", [] { return orlolink_notify_volume(9); }, request(0xC5021105).y(9)},
        {"playlist name", [] { return orlolink_notify_playlist_name("Road"); },
         request(0xC5021106).s("Road")},
        {"play index", [] { return orlolink_notify_play_index("2/5"); },
         request(0xC5021107).s("2/5")},
        {"meta info", [] { return orlolink_notify_meta_info(&stub_services::track); },
         track_wire(request(0xC5021108))},
        {"reset data", [] { return orlolink_notify_reset_data("2#0@[06]"); },
         request(0xC5021109).s("2#0@[06]")},
        {"error code", [] { return orlolink_notify_error_code(-12); }, request(0xC502110A).i(-12)},
        {"max volume", [] { return orlolink_notify_max_volume(100); }, request(0xC5011008).y(100)},
        {"scan state", [] { return orlolink_notify_scan_state(1, 250, "Ünïcode"); },
         request(0xC5061504).u(250).s("Ünïcode").y(1)},
        {"power state", [] { return orlolink_notify_power_state(1, 0, 4350, 80); },
         request(0xC5011009).q(0).q(4350).q(80).y(1)},
        {"file init", [] { return orlolink_notify_file_init("\\a\\in.flac", 123); },
         request(0xC5031208).s("\\a\\in.flac").u(123)},
        {"file data", [] { return orlolink_notify_file_data(data, 3); },
         request(0xC5031209).ay({1, 2, 3}), 2},
        {"close", [] { return orlolink_notify_close(); }, request(0xC5000004)},
    };
}

TEST_F(LinkSession, NotificationsReachOnlyAnAcceptedSession) {
    controller c;
    auto all_refused = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const notify_row& row : notify_rows()) EXPECT_EQ(row.notify(), -1) << row.what;
        EXPECT_TRUE(c.quiet());
    };
    all_refused("before a session");
    // Before acceptance no application service runs, however well formed the request.
    EXPECT_TRUE(c.call(request(0xC503120D).s("l").texts({"x"})).equals(wire{}.i(-1)));
    EXPECT_TRUE(c.call(request(0xC5031203).y(1)).equals(wire{}.i(-1)));
    EXPECT_EQ(stub_services::taken(), "");

    // A refused peer hears its answer and is let go.
    events.connect_answer = -1;
    EXPECT_EQ(c.open_session(0), -1);
    EXPECT_TRUE(c.closed());
    all_refused("after a refused session");
    EXPECT_EQ(stub_services::taken(), "");

    events.connect_answer = 0;
    controller d;
    ASSERT_EQ(d.open_session(11), 11);
    EXPECT_EQ(orlolink_current_transport_attribute(), 0xA00000);
    for (const notify_row& row : notify_rows()) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.notify(), 0);
        const message m = d.next(ORLOLINK_SIGNAL);
        EXPECT_EQ(m.signature, row.signal.signature);
        EXPECT_EQ(m.body, row.signal.body);
        EXPECT_EQ(m.flags, row.flags);
    }
    // A link refused later stops being the current session, and its peer is let go.
    events.connect_answer = -1;
    EXPECT_EQ(d.open_session(11), -1);
    EXPECT_EQ(orlolink_notify_volume(1), -1);
    EXPECT_TRUE(d.closed());
}

// Peers that misbehave before a session hold the server only for the session limit each,
// whatever they sent: an unknown request, part of a frame, nothing at all, or a session request
// that was refused (that one is let go at once). A controller that comes meanwhile is answered,
// and every misbehaving peer's connection is closed although none of them leaves by itself.
TEST_F(LinkSession, PeersWithoutASessionAreDroppedWhateverTheySent) {
    orlolink_set_session_limit_ms(500);
    events.connect_answer = -1;
    controller refused;
    EXPECT_EQ(refused.open_session(0), -1);
    EXPECT_TRUE(refused.closed());
    events.connect_answer = 0;

    controller unknown;  // "zzzz" as its message id
    EXPECT_TRUE(unknown.call(request(0x7A7A7A7A)).equals(wire{}.i(-1)));
    controller directory;  // a request a peer may make without a session, then nothing
    EXPECT_EQ(directory.call(request(0xC5000005)).result(), 6);
    controller partial;  // half a frame header
    partial.send_raw(bytes(12, 0x55));
    controller silent;

    controller c;
    EXPECT_GT(c.open_session(0), 0);
    for (controller* peer : {&unknown, &directory, &partial, &silent}) EXPECT_TRUE(peer->closed());
    // The controller keeps its session: it is still answered once the others are gone.
    EXPECT_EQ(c.call(request(0xC5000005)).result(), 6);
    orlolink_set_session_limit_ms(0);
}

// Hundreds of peers connected at once without a word delay no controller: the server keeps a
// few of them waiting, the newest, and lets the oldest go; the controller that comes next is
// answered while the rest are still connected. The session limit is long here: only the cap on
// waiting peers frees the server.
TEST_F(LinkSession, HundredsOfIdlePeersDoNotDelayTheNextController) {
    orlolink_set_session_limit_ms(600000);
    std::vector<std::unique_ptr<controller>> idle;
    for (int k = 0; k < 500; ++k) {
        idle.push_back(std::make_unique<controller>());
        ASSERT_GE(idle.back()->fd, 0) << k;
    }
    controller c;
    EXPECT_EQ(c.open_session(0), 11);
    EXPECT_TRUE(idle.front()->closed()) << "the oldest peer is let go";
    orlolink_set_session_limit_ms(0);
}

// Peers that start to talk and never finish a request hold nothing either: the server reads all
// of them side by side and serves only a whole request, so a controller behind forty of them is
// answered at once, whatever they sent. The session limit is long here: a peer served in the
// controller's place would keep it waiting far beyond the test's guard.
TEST_F(LinkSession, PeersThatNeverFinishARequestDoNotDelayTheNextController) {
    orlolink_set_session_limit_ms(600000);
    auto framed = [](uint8_t type, const wire& w) {
        link_wire::message_spec m;
        m.type = type;
        m.signature = w.signature;
        m.body = w.body;
        return link_wire::frames_of(m, 700);
    };
    const auto session_request = framed(ORLOLINK_REQUEST, request(0xC5000003).s("c").s("p").i(0));
    struct row {
        const char* what;
        bytes sent;
    } const rows[] = {
        {"one byte", bytes(1, 0x55)},
        {"half a frame header", bytes(12, 0x55)},
        {"a session request without its last frame", session_request.front()},
        {"a whole signal", link_wire::joined(framed(ORLOLINK_SIGNAL, request(0xC5021105).y(3)))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::unique_ptr<controller>> peers;
        for (int k = 0; k < 40; ++k) {
            peers.push_back(std::make_unique<controller>());
            peers.back()->send_raw(r.sent);
        }
        controller c;
        EXPECT_GT(c.open_session(0), 0);
    }
    orlolink_set_session_limit_ms(0);
}

// A request in frames, as a peer would write it.
bytes framed(const wire& w, uint32_t id = 900) {
    link_wire::message_spec m;
    m.signature = w.signature;
    m.body = w.body;
    return link_wire::joined(link_wire::frames_of(m, id));
}

// Peers that ask once without a session and then fall silent (with or without the start of
// something more behind) hold nothing once answered: each is answered in its turn and goes back
// to wait behind the others, so a controller that comes after twenty of them gets its session.
// Once it leaves, the peers still waiting behind it have their turns. (The session limit is long
// here: a peer held ahead of the controller would keep it waiting far beyond the test's guard.)
TEST_F(LinkSession, PeersThatAskOnceAndFallSilentHoldNothing) {
    orlolink_set_session_limit_ms(600000);
    const bytes unknown = framed(request(0x7A7A7A7A));
    const wire longer = request(0x7A7A7A7B).ay(bytes(3000, 1));
    link_wire::message_spec two_frames;
    two_frames.signature = longer.signature;
    two_frames.body = longer.body;
    struct row {
        const char* what;
        bytes sent;
        int32_t answer;
    } const rows[] = {
        {"an unknown request", unknown, -1},
        {"a directory request", framed(request(0xC5000005)), 6},
        {"an unknown request and half a frame header",
         link_wire::joined({unknown, bytes(12, 0x55)}), -1},
        {"an unknown request and the first frame of a longer one",
         link_wire::joined({unknown, link_wire::frames_of(two_frames, 901).front()}), -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::unique_ptr<controller>> quiet;
        for (int k = 0; k < 20; ++k) {
            quiet.push_back(std::make_unique<controller>());
            quiet.back()->send_raw(r.sent);
        }
        {
            controller c;
            ASSERT_GT(c.open_session(0), 0);
        }
        // A peer is answered, or closed unanswered when a newcomer found it in the room before
        // its request came (the room's time limit would not let it stay anyway).
        for (auto& q : quiet) {
            const message m = q->next(ORLOLINK_REPLY);
            if (m.type)
                EXPECT_EQ(m.result(), r.answer);
            else
                EXPECT_TRUE(q->closed()) << "neither answered nor let go";
        }
    }
}

// A peer waiting with a whole request keeps its place however many come after it: while the
// link is held (a controller in session) and every place holds a whole request, newcomers wait
// in the kernel's queue. When the holder leaves, the waiting controller is served first.
TEST_F(LinkSession, AWaitingControllerIsNeverPushedOut) {
    orlolink_set_session_limit_ms(600000);
    auto holder = std::make_unique<controller>();
    ASSERT_EQ(holder->open_session(0), 11);
    controller waiting;
    waiting.send_raw(framed(request(0xC5000003).s("c").s("p").i(0)));
    const uint32_t held_back = orlolink_newcomers_held_back();
    std::vector<std::unique_ptr<controller>> flood;
    for (int k = 0; k < 20; ++k) {
        flood.push_back(std::make_unique<controller>());
        flood.back()->send_raw(framed(request(0x7A7A7A7A)));
    }
    ASSERT_TRUE(qn_test::eventually([&] { return orlolink_newcomers_held_back() > held_back; }));
    holder.reset();
    EXPECT_GT(waiting.next(ORLOLINK_REPLY).result(), 0);
}

// A controller whose request is still on its way when the room fills up keeps its place: the
// newcomer that finds every other place holding a whole request waits in the kernel's queue
// instead of pushing it out, and the controller, its request come, is answered when the holder
// leaves; the newcomer has its turn after it. (The grace is long here, so that the request stays
// late however slow the machine.)
TEST_F(LinkSession, AControllerThatJustConnectedIsNotPushedOut) {
    orlolink_set_session_limit_ms(600000);
    orlolink_set_waiting_grace_ms(600000);
    auto holder = std::make_unique<controller>();
    ASSERT_EQ(holder->open_session(0), 11);
    std::vector<std::unique_ptr<controller>> quiet;
    for (int k = 0; k < 7; ++k) {
        quiet.push_back(std::make_unique<controller>());
        quiet.back()->send_raw(framed(request(0x7A7A7A7A)));
    }
    ASSERT_TRUE(qn_test::eventually([] { return orlolink_waiting_whole() == 7; }));
    auto late = std::make_unique<controller>();  // the kernel hands it to the room first
    const uint32_t held_back = orlolink_newcomers_held_back();
    controller newcomer;
    newcomer.send_raw(framed(request(0x7A7A7A7A)));
    // Nothing is sent to it before its request: whatever it can read now is its close.
    const auto closed_now = [&] {
        pollfd p{late->fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    };
    ASSERT_TRUE(qn_test::eventually(
        [&] { return orlolink_newcomers_held_back() > held_back || closed_now(); }));
    ASSERT_FALSE(closed_now()) << "pushed out before its request came";
    late->send_raw(framed(request(0xC5000003).s("c").s("p").i(0)));
    holder.reset();
    EXPECT_GT(late->next(ORLOLINK_REPLY).result(), 0);
    late.reset();
    EXPECT_EQ(newcomer.next(ORLOLINK_REPLY).result(), -1);
}

// A place is kept only for a while by a peer that has not sent a whole request: one that says
// nothing, once its grace has ended, and one that sends part of a request, as soon as that is
// heard, however long the grace. The newcomer that finds every other place holding a whole
// request is then taken in its place (the room wakes for it) and answered when the holder leaves.
TEST_F(LinkSession, APeerWithoutARequestKeepsItsPlaceOnlyForItsGrace) {
    orlolink_set_session_limit_ms(600000);
    link_wire::message_spec open_session;
    const wire w = request(0xC5000003).s("c").s("p").i(0);
    open_session.signature = w.signature;
    open_session.body = w.body;
    struct row {
        const char* what;
        bytes sent;
        int32_t grace_ms;  // 0: the default
    } const rows[] = {
        {"nothing", {}, 0},
        {"half a frame header", bytes(12, 0x55), 600000},
        {"a session request without its last frame",
         link_wire::frames_of(open_session, 920).front(), 600000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        orlolink_set_waiting_grace_ms(r.grace_ms);
        auto holder = std::make_unique<controller>();
        ASSERT_GT(holder->open_session(0), 0);
        std::vector<std::unique_ptr<controller>> quiet;
        for (int k = 0; k < 7; ++k) {
            quiet.push_back(std::make_unique<controller>());
            quiet.back()->send_raw(framed(request(0x7A7A7A7A)));
        }
        ASSERT_TRUE(qn_test::eventually([] { return orlolink_waiting_whole() == 7; }));
        controller stalled;
        if (!r.sent.empty()) stalled.send_raw(r.sent);
        controller newcomer;
        newcomer.send_raw(framed(request(0x7A7A7A7A)));
        EXPECT_TRUE(stalled.closed());
        holder.reset();
        EXPECT_EQ(newcomer.next(ORLOLINK_REPLY).result(), -1);
    }
    orlolink_set_waiting_grace_ms(0);
}

// Silent peers keep at most half the room by their grace: a flood of them holds no newcomer
// back, however long the grace, so the room takes peers as fast as they come and the controller
// behind forty of them is answered while their graces still run.
TEST_F(LinkSession, AFloodOfSilentPeersHoldsNoNewcomerBack) {
    orlolink_set_session_limit_ms(600000);
    orlolink_set_waiting_grace_ms(600000);
    std::vector<std::unique_ptr<controller>> silent;
    for (int k = 0; k < 40; ++k) silent.push_back(std::make_unique<controller>());
    controller c;
    EXPECT_EQ(c.open_session(0), 11);
    EXPECT_TRUE(silent.front()->closed()) << "the oldest silent peer is let go";
}

// A peer given back keeps what it had begun to send: a controller that sends the first frame of
// its session request behind a directory request, and the rest once it has the directory, gets
// its session although another peer was waiting when it had its answer.
TEST_F(LinkSession, APeerGivenBackKeepsWhatItHadBegun) {
    orlolink_set_session_limit_ms(600000);
    auto holder = std::make_unique<controller>();  // lines the others up
    ASSERT_EQ(holder->open_session(0), 11);
    link_wire::message_spec open_session;
    const wire w = request(0xC5000003).s("c").s("p").i(0);
    open_session.signature = w.signature;
    open_session.body = w.body;
    const auto session = link_wire::frames_of(open_session, 910);
    ASSERT_EQ(session.size(), 2u);
    controller c;
    c.send_raw(link_wire::joined({framed(request(0xC5000005)), session[0]}));
    controller other;
    other.send_raw(framed(request(0x7A7A7A7A)));
    ASSERT_TRUE(qn_test::eventually([] { return orlolink_waiting_whole() == 2; }));
    holder.reset();
    EXPECT_EQ(c.next(ORLOLINK_REPLY).result(), 6);
    c.send_raw(session[1]);
    EXPECT_GT(c.next(ORLOLINK_REPLY).result(), 0);
    EXPECT_EQ(other.next(ORLOLINK_REPLY).result(), -1);
}

// Two peers without a session that keep a request ahead of each answer are each whole again
// when given back, so they would take turns for ever: each may come back for its turn only within
// the session limit of its first, and both are closed in the end.
TEST_F(LinkSession, PeersThatKeepAskingWithoutASessionAreClosedInTheEnd) {
    orlolink_set_session_limit_ms(500);
    auto keep_asking = [] {
        controller c;
        const bytes ask = framed(request(0x7A7A7A7A));
        // Sends may fail once the peer is closed: its next read ends the loop.
        auto send_ask = [&] { send(c.fd, ask.data(), ask.size(), MSG_NOSIGNAL); };
        send_ask();
        int answers = 0;
        // A guard in answers: without an end they would go on past it.
        for (; answers < 20000; ++answers) {
            send_ask();
            if (c.next(ORLOLINK_REPLY).type != ORLOLINK_REPLY) break;
        }
        return answers;
    };
    auto other = std::async(std::launch::async, keep_asking);
    EXPECT_LT(keep_asking(), 20000);
    EXPECT_LT(other.get(), 20000);
}

// With no connect callback installed nobody has been let in: a session request is refused and
// the peer let go.
TEST_F(LinkSession, WithoutConnectCallbacksASessionIsRefused) {
    orlolink_clear_connect_callbacks();
    controller c;
    EXPECT_EQ(c.open_session(0), -1);
    EXPECT_TRUE(c.closed());
    EXPECT_EQ(orlolink_current_session(), -1);
    EXPECT_TRUE(taken_events().empty());
}

// The player's threads notify at any moment, a stop among them: a signal being built when the
// engine stops finishes first, and the later ones are turned away (no message pool is used after
// it is gone; the address sanitizer watches).
TEST_F(LinkSession, NotificationsDuringAStopAreSafe) {
    controller c;
    ASSERT_GE(c.open_session(11), 0);
    std::atomic<int> sent{0};
    std::atomic<bool> stop{false};
    std::thread notifier([&] {
        while (!stop) {
            if (orlolink_notify_volume(sent % 30) == 0) ++sent;
        }
    });
    EXPECT_TRUE(qn_test::eventually([&] { return sent.load() >= 100; })) << "no notification went";
    orlolink_deinit();
    const int at_stop = sent.load();
    stop = true;
    notifier.join();
    // The one signal that may have been in flight when the stop came is counted after it.
    EXPECT_LE(sent.load() - at_stop, 1) << "signals went after the stop";
    EXPECT_EQ(orlolink_notify_volume(1), -1) << "stopped";
    ASSERT_EQ(orlolink_init(1), 0);  // for the fixture's own stop
}

}  // namespace
