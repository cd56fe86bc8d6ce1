// The fixture of the link's controller tests: a controller on the loopback over a real music
// database on a throw-away data tree: 45 songs (one of them a CUE track, one MQA), two
// playlists, a folder with two subfolders, a playlist file and songs; the player on the
// recording engine.
#pragma once

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/link/link.h"
#include "app/music/music_private.h"
#include "app/music/playlists.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sys_data_hooks.h"
#include "quarn/system/messager.h"
#include "tests/app/music/library_db.h"
#include "tests/app/music/music_fixture.h"
#include "tests/musicdb/music_library_fixture.h"
#include "tests/orlolink/controller.h"
#include "tests/support/private_loopback.h"
#include "tests/support/wait.h"

namespace link_test {

using link_controller::controller;
using link_values::message;
using link_values::request;
using link_values::wire;
using namespace std::chrono_literals;

constexpr int32_t kSongs = 45;

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

inline void put(char16_t* out, const std::u16string& text) {
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
}

inline std::string two(int32_t i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Song i: "Song ii" in a:\music\, artist Band A or Band B, album One or Tides; song 7 is the
// second track of a CUE sheet (from 3:00 of its file), song 9 an MQA record.
inline qn_media_record song(int32_t i) {
    qn_media_record r{};
    r.id = i + 1;
    put(r.name, wide("Song " + two(i)));
    put(r.path, wide("a:\\music\\song" + two(i) + ".flac"));
    put(r.artist, i % 2 ? u"Band B" : u"Band A");
    put(r.album, i % 3 ? u"One" : u"Tides");
    put(r.genre, i % 2 ? u"Jazz" : u"Rock");
    r.cue_id = -1;
    r.end_time = -1;
    r.sample_rate = 44100;
    r.bit = 16;
    r.quality = 1;
    if (i == 7) {
        put(r.path, u"a:\\music\\album.flac");
        r.has_child_file = 1;
        r.cue_id = 2;
        r.begin_time = 180000;
        r.end_time = 420000;
    }
    if (i == 9) {
        r.mqa = 1;
        r.sample_rate = 96000;
        r.bit = 24;
    }
    return r;
}

inline std::string uuid(const qn_media_record& r) {
    return "<path>" + narrow(r.path) + "<cue_id>" + std::to_string(r.cue_id) + "<name>" +
           narrow(r.name);
}

class LinkLists : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        qn_music_player_set_db_lookups(nullptr, nullptr);  // the real database
        setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
        music_test::open_library_db();
        build_library();
        qn_app_cmn_init();
        sys_data_hooks hooks{};
        hooks.bluetooth_orlo_volume_changed = bluetooth_orlo_volume_changed;
        hooks.qn_music_player_set_param = [](int32_t id, intptr_t value) {
            qn_music_player_set_param(id, value, 0);
        };
        sys_data_install_hooks(&hooks);
        ASSERT_EQ(bluetooth_orlo_init(), 0);
        qn_sys_data::store_word(sys_data_record(), 237, 1);  // the link setting on
        link = std::make_unique<controller>();
        ASSERT_GE(c().open_session(0), 0);
    }
    void TearDown() override {
        link.reset();
        bluetooth_orlo_deinit();
        sys_data_clear_hooks();
        qn_music_update_set_done(1);
        qn_app_cmn_done();
        qn_list_table_set_hooks(nullptr);
        qn_system_list_set_hooks(nullptr);
        qn_music_db_close();
        PlayerTest::TearDown();
    }
    void build_library() {
        sqlite3* db = qn_get_music_db_connection();
        begin_transaction(db);
        for (int32_t i = 0; i < kSongs; ++i)
            musicdb_test::write_song(db, "MEDIA_TABLE", song(i), 1000 + i, 1000 + i);
        insert_count_into_count_table(kSongs);
        commit_transaction(db);
        // Two playlists: "road" with songs 1 and 2, "calm" with song 3.
        ASSERT_EQ(qn_m3ulist_create(u"a:\\playlist\\", u"road"), 0);
        ASSERT_EQ(qn_m3ulist_create(u"a:\\playlist\\", u"calm"), 0);
        for (int32_t i : {1, 2}) {
            qn_media_record r = song(i);
            qn_m3ulist_add_song_quiet(&r, u"a:\\playlist\\road.m3u");
        }
        qn_media_record r = song(3);
        qn_m3ulist_add_song_quiet(&r, u"a:\\playlist\\calm.m3u");
        // A folder: two subfolders, a playlist file naming songs 4 and 5, one song.
        tree.write("sys/box/x/keep.txt", "");
        tree.write("sys/box/y/keep.txt", "");
        tree.write("sys/box/a.m3u", "..\\music\\song04.flac\r\n..\\music\\song05.flac\r\n");
        tree.write("sys/music/song04.flac", "x");
        tree.write("sys/music/song05.flac", "x");
        tree.write("sys/box/tune.flac", "x");
    }
    std::u16string player_path() {
        qn_media_record r{};
        qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
        return r.path;
    }
    std::u16string player_key() {
        char16_t key[260] = {};
        qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
        return key;
    }
    // The player's record once it names `path`.
    bool plays(const std::u16string& path) {
        return qn_test::eventually([&] { return player_path() == path; });
    }
    // Returns once the player's thread has served every message handed to it so far, and those
    // they handed on in turn.
    void served() {
        const uint64_t posted = qn_music_player_posted_count();
        ASSERT_TRUE(
            qn_test::eventually([posted] { return qn_music_player_served_count() >= posted; }));
    }
    // The next signal `id`, past other signals and past `stale` (an earlier change of the same
    // kind still on its way); an empty message when none comes.
    message next_signal(uint32_t id, const wire& stale) {
        for (;;) {
            message m = c().next(ORLOLINK_SIGNAL);
            if (m.type == 0) return m;
            if (uint32_t(m.result()) == id && !m.equals(stale)) return m;
        }
    }
    // The error code a request or an open reports.
    message next_error() { return next_signal(0xC502110A, wire{}); }
    // Lets the player's thread finish the one open it was handed: the open reports success,
    // then whatever it queued is served.
    void settle() {
        EXPECT_TRUE(next_error().equals(request(0xC502110A).i(0)));
        served();
    }
    message lists(const char* key, uint32_t first, uint32_t last) {
        return c().call(request(0xC5041303).s(key).u(first).u(last));
    }
    message items(const char* key, uint32_t first, uint32_t last) {
        return c().call(request(0xC5041302).s(key).u(first).u(last));
    }
    int32_t size(const char* key) { return c().call(request(0xC5041301).s(key)).result(); }
    // The rows of a database list, at most 64.
    static std::vector<qn_media_record> rows_of(const char16_t* key) {
        qn_list* rows = qn_list_create_default(64, sizeof(qn_media_record));
        qn_select_music_db(rows, 0, 64, 0, key);
        std::vector<qn_media_record> out;
        for (int32_t k = 0; k < qn_list_get_count(rows); ++k)
            out.push_back(*static_cast<qn_media_record*>(qn_list_get(rows, k)));
        qn_list_destroy(rows);
        return out;
    }

    controller& c() { return *link; }
    std::unique_ptr<controller> link;
};

// The same with the GUI queue open, for requests that post GUI messages.
class LinkWithQueue : public LinkLists {
protected:
    void SetUp() override {
        qn_gui_queue_create();
        LinkLists::SetUp();
        posted();
    }
    void TearDown() override {
        LinkLists::TearDown();
        qn_gui_queue_destroy();
    }
    // The GUI messages posted since the last look.
    static std::vector<qn_gui_msg> posted() {
        std::vector<qn_gui_msg> out;
        qn_gui_msg m{};
        while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) out.push_back(m);
        return out;
    }
};

}  // namespace link_test
