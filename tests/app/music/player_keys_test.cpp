// Keys and taps that come while the player opens a song (held here in the engine's open): a tap
// opens the song tapped whatever keys came before it, the keys after it are served from there,
// and no key is lost however many come during one open.
#include <string>

#include "app/music/music_private.h"
#include "tests/app/music/player_thread_fixture.h"

namespace {

using namespace player_thread_test;

// Row 0 plays in repeat all; row 4 is tapped and held in its open while the user acts, then the
// open goes on (and fails when `fails`). The song tapped last opens, the list's place is its row,
// and the next key goes on from there. Keys: P play/pause (posted as the key does while
// nothing plays), N next, B previous, a digit a tap on that row.
TEST_F(PlayerThreadTest, ATapOpensItsSongWhateverKeysCameBefore) {
    struct row {
        const char* what;
        bool fails;          // the held song cannot be played
        const char* acts;    // what the user does during the open
        const char* opened;  // the rows opened after the held one
    } const rows[] = {
        {"play key, then a tap, on a song that fails", true, "P2", "2"},
        {"play key, then a tap", false, "P2", "2"},
        {"next, then a tap", false, "N2", "2"},
        {"next, then a tap, on a song that fails", true, "N2", "2"},
        {"next, play key, tap row 2", false, "NP2", "2"},
        {"previous, then a tap, on a song that fails", true, "B2", "2"},
        {"next, a tap, next", false, "N2N", "3"},
        {"play key, a tap, next, on a song that fails", true, "P2N", "3"},
        {"a tap, then next", true, "2N", "3"},
        {"two taps", true, "23", "3"},
        {"a key between two taps", false, "1N3", "3"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        list(6, QN_PLAYER_MODE_LOOP);
        tap(0);
        played();
        settle();
        g_refused_row = r.fails ? 4 : -1;
        gate_arm("sa_render(");
        tap(4);
        ASSERT_TRUE(gate_reached());
        const size_t held = renders();
        int32_t last = -1;
        for (const char* a = r.acts; *a; ++a) {
            switch (*a) {
            case 'P':
                qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
                break;
            case 'N':
                qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
                break;
            case 'B':
                qn_music_player_post(QN_MUSIC_PLAYER_MSG_PREV, QN_OPEN_USER);
                break;
            default:
                tap(last = *a - '0');
                break;
            }
        }
        gate_open();
        settle();
        std::string opened;
        for (size_t i = held + 1; i < renders(); ++i) opened += std::to_string(opened_row(i));
        EXPECT_EQ(opened, r.opened);
        // The place in the list is the row that opened: next goes on from it.
        const int32_t at = opened.empty() ? last : opened.back() - '0';
        EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), at);
        const size_t before = renders();
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
        EXPECT_EQ(opened_row(before), (at + 1) % 6);
        settle();
        g_refused_row = -1;
        qn_music_player_close();
    }
}

// More keys during one open than the queue has slots: every one is served, in its order.
TEST_F(PlayerThreadTest, NoKeyIsLostDuringASlowOpen) {
    list(7, QN_PLAYER_MODE_LOOP);
    gate_arm("sa_render(");
    tap(1);
    ASSERT_TRUE(gate_reached());
    constexpr int32_t kKeys = 3 * QN_PLAYER_QUEUE_SLOTS;
    int32_t refused = 0;
    for (int32_t i = 0; i < kKeys; ++i) {
        const int32_t code = i % 3 == 2 ? QN_MUSIC_PLAYER_MSG_PREV : QN_MUSIC_PLAYER_MSG_NEXT;
        if (qn_music_player_post(code, QN_OPEN_USER) != 0) ++refused;
    }
    // The last key of all: where the player ends shows whether it came after all the others.
    if (qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER) != 0) ++refused;
    gate_open();
    settle();
    EXPECT_EQ(refused, 0);
    // Two steps forward and one back, kKeys / 3 times, and one more forward.
    const int32_t expected = (1 + kKeys / 3 + 1) % 7;
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), expected);
    EXPECT_EQ(opened_row(renders() - 1), expected);
}

}  // namespace
