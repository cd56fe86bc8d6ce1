// The player's queue: posts from every thread (keys, screens, the engine's events), the track
// number that leaves an old track's events unserved, and the player thread's reads, with the
// one message it reads ahead.
//
// The queue is a ring of QN_PLAYER_QUEUE_SLOTS. A post that finds it full waits in an overflow
// behind it, and so does every post after it until the overflow is served: the ring's messages
// are always older than the overflow's, and no key is lost however many come during one slow
// open.
#include <atomic>
#include <deque>
#include <mutex>

#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "quarn/host/host.h"
#include "quarn/system/messager.h"

namespace {

constexpr const char* kTag = "qn_music_player";

// Messages written to the queue, and how many of them had all been served when the thread last
// found its queue empty. Both change under the queue lock; tests wait for the second to catch up.
std::atomic<uint64_t> g_posted{0};
std::atomic<uint64_t> g_served{0};
// The posts that found the ring full (or every post since), oldest first; guarded by the queue
// lock.
std::deque<qn_player_msg> g_overflow;

// The track whose engine events are still served: a new number when a track is closed or let
// go, and at every request that chooses another song.
std::atomic<int32_t> g_track{1};

// The message the player thread read ahead of the one it serves, to see whether a choice
// follows an open; it is served next. Only the player thread touches these.
qn_player_msg g_ahead{};
bool g_have_ahead = false;

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

// The messages of a request that takes the player to another song.
bool chooses_a_song(int32_t code) {
    switch (code) {
    case QN_MUSIC_PLAYER_MSG_OPEN:
    case QN_MUSIC_PLAYER_MSG_PREV:
    case QN_MUSIC_PLAYER_MSG_NEXT:
    case QN_MUSIC_PLAYER_MSG_PLAY_INDEX:
    case QN_MUSIC_PLAYER_MSG_RELOAD:
    case QN_MUSIC_PLAYER_MSG_CLOSE:
        return true;
    default:
        return false;
    }
}

int32_t write_message(int32_t code, intptr_t value, int32_t track) {
    qn_music_player_state& p = P();
    // Engine events post from the engine's own thread: the queue is closed under the same lock,
    // so a late event finds it gone rather than freed.
    std::lock_guard<std::mutex> hold(qn_music_player_queue_lock());
    if (!p.queue) return -1;
    const qn_player_msg message{code, int32_t(value), track};
    if (!g_overflow.empty() || qn_messager_write(p.queue, &message, sizeof message) != 0) {
        if (g_overflow.empty()) qn_log_debug(kTag, "queue full: posts wait behind it\n");
        g_overflow.push_back(message);
    }
    ++g_posted;
    return 0;
}

// The oldest message waiting, the ring's before the overflow's: false when none does. With
// `count_served`, a queue found empty counts every post so far as served.
bool read_oldest(qn_player_msg* message, bool count_served) {
    qn_messager* queue = P().queue;
    if (qn_messager_read(queue, message, sizeof *message) == 0) return true;
    // Posts write and count under this lock: a queue found empty under it holds no counted post,
    // and every post that left it was served before this read (or dropped by an open it made).
    std::lock_guard<std::mutex> hold(qn_music_player_queue_lock());
    if (qn_messager_read(queue, message, sizeof *message) == 0) return true;
    if (!g_overflow.empty()) {
        *message = g_overflow.front();
        g_overflow.pop_front();
        return true;
    }
    if (count_served) g_served = g_posted.load();
    return false;
}

}  // namespace

std::mutex& qn_music_player_queue_lock(void) {
    static std::mutex lock;
    return lock;
}

int32_t qn_music_player_post(int32_t code, intptr_t value) {
    qn_log_debug(kTag, "qn_music_player_post %d 0x%lx\n", code, long(value));
    if (chooses_a_song(code)) {
        qn_music_player_choice_made();
        // What the engine posted about the song the player has now is not served after this:
        // the song it leaves for does not step on when the old one's end comes in late.
        qn_music_player_leave_track();
    } else if (code == QN_MUSIC_PLAYER_MSG_TOGGLE || code == QN_MUSIC_PLAYER_MSG_PAUSE) {
        // While a song's failure is under way the player is stopped on it: the play/pause key
        // (or a pause) keeps it stopped there, and the step past it is not taken.
        if (qn_music_player_pause_asked()) {
            code = QN_MUSIC_PLAYER_MSG_PAUSE;
            value = QN_PAUSE_ON_FAILURE;
        }
    }
    return write_message(code, value, 0);
}

int32_t qn_music_player_post_event(int32_t code, intptr_t value, int32_t track) {
    qn_log_debug(kTag, "qn_music_player_post %d 0x%lx\n", code, long(value));
    return write_message(code, value, track);
}

int32_t qn_music_player_track_serial(void) { return g_track.load(); }

void qn_music_player_leave_track(void) { ++g_track; }

bool qn_music_player_is_stale(const qn_player_msg& message) {
    return message.track != 0 && message.track != g_track.load();
}

int32_t qn_music_player_take(qn_player_msg* message) {
    if (g_have_ahead) {
        *message = g_ahead;
        g_have_ahead = false;
        return 0;
    }
    return read_oldest(message, true) ? 0 : -1;
}

bool qn_music_player_peek(qn_player_msg* next) {
    for (;;) {
        if (!g_have_ahead) {
            if (!read_oldest(&g_ahead, false)) return false;
            g_have_ahead = true;
        }
        if (!qn_music_player_is_stale(g_ahead)) break;
        g_have_ahead = false;
        qn_log_debug(kTag, "message %d of a track left behind passed over\n", g_ahead.code);
    }
    *next = g_ahead;
    return true;
}

void qn_music_player_peeked_taken(void) { g_have_ahead = false; }

void qn_music_player_close_queue(void) {
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(qn_music_player_queue_lock());
    if (p.queue) qn_messager_close(p.queue);
    p.queue = nullptr;
    g_overflow.clear();
}

uint64_t qn_music_player_posted_count(void) { return g_posted.load(); }

uint64_t qn_music_player_served_count(void) { return g_served.load(); }
