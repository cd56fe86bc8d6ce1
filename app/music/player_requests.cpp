// The request list: the songs asked for by a tap, a screen, a step or a station's new try, each
// with the number its open message carries, opened in their turn by the player thread.
//
// An open gives way only to a choice queued right behind it: the open asked for next takes its
// place, and a step or a row to play passes over it, so rapid taps and keys open one song, the
// last one chosen. A song the user chose stays in the list from the tap until its open is
// served: a step asked for before the tap and served after it finds it there and gives way,
// and the list stands at the chosen row again when the song is served (a step served meanwhile
// may have moved it).
#include <climits>
#include <cstring>
#include <mutex>

#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "quarn/guiservices/context.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

constexpr const char* kTag = "qn_music_player";

// Numbers the requests of the request list; guarded by the request list's lock.
int32_t g_request_serial = 0;

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

// Whether a step asked for next would go anywhere (the list the renderer plays does not step).
bool step_goes(int32_t code) {
    if (code == QN_MUSIC_PLAYER_MSG_PLAY_INDEX) return true;
    if (code != QN_MUSIC_PLAYER_MSG_PREV && code != QN_MUSIC_PLAYER_MSG_NEXT) return false;
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(*p.lock);
    return p.list_key[0] != 0 && !qn_music_key_starts(p.list_key, u"dlna");
}

// Takes the request numbered `serial` (0: the newest) out of the list with every older one;
// false when it is not there (a try stopped meanwhile). The stored open mode comes with it, and
// the list stands at a chosen song's row.
bool take_request(int32_t serial, qn_play_request* out, int32_t* open_mode) {
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(*p.lock);
    *open_mode = p.open_mode;
    std::lock_guard<std::mutex> list_hold(*p.request_lock);
    bool found = false;
    for (int32_t i = qn_list_get_count(p.requests) - 1; i >= 0; --i) {
        const auto* r = static_cast<const qn_play_request*>(qn_list_get(p.requests, i));
        if (!found && (serial == 0 || r->serial == serial)) {
            std::memcpy(out, r, sizeof *out);
            found = true;
        }
        // Older requests go unserved: their own open messages came before this one.
        if (found || serial == 0 || r->serial <= serial) qn_list_remove(p.requests, i);
    }
    if (found && out->chosen) p.index = out->index;
    return found;
}

void request(int32_t open_mode, const qn_media_record* record, int32_t start_ms, bool chosen,
             const int32_t* index) {
    qn_music_player_state& p = P();
    if (!p.lock || !record) return;
    if (qn_music_player_refuse_open("open")) return;
    int32_t serial;
    {
        // The request list's lock is the inner one.
        std::lock_guard<std::mutex> hold(*p.lock);
        std::lock_guard<std::mutex> list_hold(*p.request_lock);
        p.open_mode = open_mode;
        serial = qn_music_player_append_request_locked(record, start_ms, chosen,
                                                       index ? *index : p.index);
        if (qn_music_key_starts(p.list_key, u"net_radio")) {
            qn_list* list = nullptr;
            int32_t a = 0, b = 0, c = 0;
            if (qn_context_get(QN_CONTEXT_RADIO_LIST, &list, &a, &b, &c) == 0 && list)
                p.list_object = reinterpret_cast<intptr_t>(list);
        }
    }
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_OPEN, serial);
}

}  // namespace

int32_t qn_music_player_append_request_locked(const qn_media_record* record, int32_t start_ms,
                                              bool chosen, int32_t index) {
    qn_play_request r{};
    r.record = *record;
    r.start_ms = start_ms;
    r.chosen = chosen ? 1 : 0;
    r.index = index;
    // Numbers grow from 1 and never wrap in a run: one request a millisecond lasts 24 days.
    if (g_request_serial < INT32_MAX) ++g_request_serial;
    r.serial = g_request_serial;
    qn_list_append(P().requests, &r);
    return r.serial;
}

bool qn_music_player_choice_waits(void) {
    qn_music_player_state& p = P();
    std::lock_guard<std::mutex> hold(*p.lock);
    std::lock_guard<std::mutex> list_hold(*p.request_lock);
    for (int32_t i = 0; i < qn_list_get_count(p.requests); ++i)
        if (static_cast<const qn_play_request*>(qn_list_get(p.requests, i))->chosen) return true;
    return false;
}

void qn_music_player_open_request(int32_t serial) {
    qn_player_msg next;
    while (qn_music_player_peek(&next) && next.track == 0) {
        if (next.code == QN_MUSIC_PLAYER_MSG_OPEN) {
            qn_music_player_peeked_taken();
            qn_log_debug(kTag, "QN_MUSIC_PLAYER_MSG_OPEN\n");
            serial = next.value;
            continue;
        }
        if (step_goes(next.code)) {
            qn_play_request passed;
            int32_t unused;
            take_request(serial, &passed, &unused);
            P().busy = 0;  // the step that follows marks it again when it opens a stream
            qn_log_debug(kTag, "open passed over: a step follows\n");
            return;
        }
        break;
    }
    qn_play_request r;
    int32_t open_mode;
    if (take_request(serial, &r, &open_mode))
        qn_music_player_open_track(open_mode, &r.record, r.start_ms);
}

void qn_music_player_request_open(int32_t open_mode, const qn_media_record* record,
                                  int32_t start_ms) {
    request(open_mode, record, start_ms, false, nullptr);
}

void qn_music_player_open(int32_t open_mode, const qn_media_record* record, int32_t start_ms) {
    qn_music_player_allow_tries();
    // Chosen at the row the list stands at now.
    request(open_mode, record, start_ms, true, nullptr);
}

void qn_music_player_open_row(int32_t open_mode, const qn_media_record* record, int32_t start_ms,
                              int32_t index) {
    qn_music_player_allow_tries();
    request(open_mode, record, start_ms, true, &index);
}
