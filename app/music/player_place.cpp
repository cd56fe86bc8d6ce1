// The player's place in the list it plays, kept by the song it stands at (its path and CUE
// index), never by a row number: rows of that list may leave by a removal from any list (the
// list itself, another list showing the same song with its file deleted, now playing's remove,
// the folder explorer, the link, a removal the database's open replays, two jobs at once). The
// database tells each removal (musicdb/rows_leaving.h); the player then finds its song again
// and steps from there. When its own song went, the song that followed it in the list takes
// its place, noted before the rows go (and moved on by the same rule when that one goes too):
// next plays that song, previous the one before it. A song that was the list's last leaves the
// one before it, which previous plays and next steps on from.
//
//   removal (any thread, database lock held)          player (its lock held)
//     leaving: its song? note the follower               step, reload, open, resume save:
//     left: mark the place stale, post "settle" --->       settle: index and count by the song
//
// Lock order: the player lock before the database lock (the player reads rows under it); the
// place lock is a leaf taken under either and held around no other lock and no database call.
// The hooks run under the database lock and never take the player lock, so no thread holding
// the database can wait for a thread that holds the player lock and waits for the database.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "app/music/music_private.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/system/list.h"

namespace {

using sv = std::u16string_view;

// Rows read at once, and the most a search for a song reads (a list longer than that is found
// by the database's position alone).
constexpr int32_t kPageRows = 64;
constexpr int32_t kSearchRows = 4096;
constexpr int32_t kManagerRowFound = 100;  // SQLite's SQLITE_ROW

struct place_state {
    std::u16string key;  // the list the player plays
    qn_media_record song{};  // the song it stands at (empty path: none known)
    int32_t gap = QN_PLACE_AT_SONG;
    bool stale = false;  // rows of the list left since the index was last found
    uint64_t serial = 0;  // another song or list taken
};

std::mutex g_place_lock;  // the leaf lock
place_state g_place;      // guarded by g_place_lock
std::atomic<bool> g_settle_posted{false};

place_state snapshot() {
    std::lock_guard<std::mutex> hold(g_place_lock);
    return g_place;
}

bool same_song(const qn_media_record& a, const qn_media_record& b) {
    return a.cue_id == b.cue_id && sv(a.path) == sv(b.path);
}

// Whether the removal of `gone` takes the rows of `song` (a folder: every song under it).
bool covers(const qn_media_record& gone, const qn_media_record& song) {
    if (gone.has_child_file == 3) {
        const sv folder(gone.path);
        return !folder.empty() && sv(song.path).starts_with(folder);
    }
    return same_song(gone, song);
}

// Whether rows leaving list `key` (null: every list) may be rows of the player's list.
bool reaches(const char16_t* key, const std::u16string& player_key) {
    return !player_key.empty() && (!key || sv(key) == player_key);
}

bool uses_offsets(sv key) { return key.find(u":\\") != sv::npos; }

// Rows from `from` on, `step` +1 or -1, read a page at a time: the first for which `take`
// answers true (its row, and the record in *out), or -1.
template <typename Take>
int32_t walk_rows(const std::u16string& key, int32_t from, int32_t step, int32_t rows,
                  qn_media_record* out, Take take) {
    qn_list* page = qn_list_create(kPageRows, int32_t(sizeof(qn_media_record)), kPageRows);
    if (!page) return -1;
    int32_t found = -1;
    for (int32_t row = from, read = 0; row >= 0 && row < rows && read < kSearchRows;) {
        const int32_t first = step > 0 ? row : std::max(0, row - kPageRows + 1);
        qn_list_clear(page);
        qn_select_music_db(page, first, kPageRows, QN_SELECT_APPEND, key.c_str());
        const int32_t got = qn_list_get_count(page);
        if (got <= 0) break;
        for (; row >= first && row < first + got; row += step, ++read) {
            const auto* r = static_cast<const qn_media_record*>(qn_list_get(page, row - first));
            if (r && take(*r)) {
                *out = *r;
                found = row;
                break;
            }
        }
        if (found >= 0 || (step > 0 && got < kPageRows)) break;
    }
    qn_list_destroy(page);
    return found;
}

// The row the song stands at in the list as the list shows it, or -1. The database's position
// is checked against the row read there; where they differ (a list ordered otherwise than the
// position counts) the list is searched.
int32_t row_of(const std::u16string& key, const qn_media_record& song) {
    if (key.empty() || song.path[0] == 0) return -1;
    const int32_t rows = qn_music_player_row_count(key.c_str());
    int32_t at = key == u"recent" ? -1 : qn_music_player_row_position(key.c_str(), &song);
    if (at >= 0 && key == u"history") at = rows - 1 - at;  // the newest first
    if (at >= 0) {
        qn_media_record there{};
        qn_music_player_read_row(key.c_str(), at, &there);
        if (there.path[0] == 0 || same_song(there, song)) return at;
    }
    qn_media_record found{};
    return walk_rows(key, 0, 1, rows, &found,
                     [&](const qn_media_record& r) { return same_song(r, song); });
}

// Under the database lock: the player's song is about to leave its list. The song after it that
// stays takes its place, else the song before it that stays.
void note_follower(const place_state& now, const qn_media_record& gone) {
    const int32_t row = row_of(now.key, now.song);
    if (row < 0) return;  // not in its list: nothing of the list moves for it
    const int32_t rows = qn_music_player_row_count(now.key.c_str());
    const auto stays = [&](const qn_media_record& r) { return !covers(gone, r); };
    qn_media_record next{};
    int32_t gap = QN_PLACE_BEFORE_FOLLOWER;
    if (walk_rows(now.key, row + 1, 1, rows, &next, stays) < 0) {
        gap = QN_PLACE_AFTER_LAST;
        if (walk_rows(now.key, row - 1, -1, rows, &next, stays) < 0) next = qn_media_record{};
    }
    std::lock_guard<std::mutex> hold(g_place_lock);
    if (g_place.serial != now.serial) return;  // the player took another song meanwhile
    g_place.song = next;
    g_place.gap = next.path[0] ? gap : QN_PLACE_AT_SONG;
}

void on_leaving(const qn_media_record* gone, const char16_t* key) {
    const place_state now = snapshot();
    if (!gone || !reaches(key, now.key)) return;
    {
        std::lock_guard<std::mutex> hold(g_place_lock);
        g_place.stale = true;
    }
    if (now.song.path[0] && covers(*gone, now.song)) note_follower(now, *gone);
}

void on_left(const qn_media_record*, const char16_t* key) {
    {
        std::lock_guard<std::mutex> hold(g_place_lock);
        if (!reaches(key, g_place.key)) return;
        g_place.stale = true;
    }
    // One settle waits in the player's queue at a time, however many rows a job takes.
    if (!g_settle_posted.exchange(true)) qn_music_player_post(QN_MUSIC_PLAYER_MSG_SETTLE, 0);
}

constexpr qn_rows_leaving_hooks kHooks = {on_leaving, on_left};

}  // namespace

void qn_music_player_place_install(bool on) {
    {
        std::lock_guard<std::mutex> hold(g_place_lock);
        g_place = place_state{};
    }
    g_settle_posted = false;
    qn_rows_leaving_set_hooks(on ? &kHooks : nullptr);
}

void qn_music_player_place_taken_nolock(void) {
    const qn_music_player_state& p = *qn_music_player_get_instance();
    std::lock_guard<std::mutex> hold(g_place_lock);
    const bool other_list = g_place.key != p.list_key;
    const bool other_song = p.record.path[0] && !same_song(g_place.song, p.record);
    if (!other_list && !other_song) {
        // The song the place stood for is taken up: it is the player's song again.
        if (p.record.path[0]) g_place.gap = QN_PLACE_AT_SONG;
        return;
    }
    g_place.key = p.list_key;
    if (p.record.path[0]) g_place.song = p.record;
    g_place.gap = QN_PLACE_AT_SONG;
    ++g_place.serial;
}

int32_t qn_music_player_take_gap_nolock(void) {
    std::lock_guard<std::mutex> hold(g_place_lock);
    const int32_t gap = g_place.gap;
    g_place.gap = QN_PLACE_AT_SONG;
    return gap;
}

bool qn_music_player_settle_nolock(void) {
    place_state now;
    {
        std::lock_guard<std::mutex> hold(g_place_lock);
        if (!g_place.stale) return false;
        g_place.stale = false;
        now = g_place;
    }
    qn_music_player_state& p = *qn_music_player_get_instance();
    if (now.key != p.list_key || qn_music_key_starts(p.list_key, u"net_radio") ||
        qn_music_player_on_recordings_list_nolock())
        return false;
    // A folder list counts its leading folder and playlist-file rows apart; a removal of one
    // of them moves every song's row.
    if (sv(p.list_key).ends_with(u"\\*")) {
        qn_manager_record m{};
        qn_music_copy_text(m.path, p.list_key, 260);
        if (qn_get_manager_record_by_path(&m) == kManagerRowFound) {
            p.first_offset = m.dir_count;
            p.second_offset = m.m3u_count;
        }
    }
    const int32_t count = qn_music_player_recount_nolock();
    const int32_t row = row_of(now.key, now.song);
    const int32_t lead = uses_offsets(now.key) ? p.first_offset + p.second_offset : 0;
    if (row >= 0) p.index = row - lead;
    // Not found (its row went without a word, or it never stood there): the index stays, within
    // the list.
    p.index = std::clamp(p.index, 0, std::max(count - 1, 0));
    return true;
}

void qn_music_player_serve_settle(int32_t, int32_t) {
    g_settle_posted = false;
    qn_music_player_state& p = *qn_music_player_get_instance();
    bool looked;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        looked = qn_music_player_settle_nolock();
    }
    // Now playing's "n/count" reads them again.
    if (looked) qn_gui_post_message(QN_MSG_SONG_COUNT);
}

int32_t qn_music_player_find_row(const char16_t* key, const qn_media_record* song) {
    return key && song ? row_of(key, *song) : -1;
}
