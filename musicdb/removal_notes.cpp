// Deletions of files with their rows, noted beside the database so that a crash between the two
// steps leaves no row without its file.
//
//   note (appended, synced) ─> delete the file ─> take its rows out ─> done ─> commit: settled
//                                                  (done: out of every playlist too)
//   settled notes ─> (the database's log synced) ─> compaction drops them from the journal
//
// The rows go after the file, so that a library update never writes back a file still there
// (library_remove.cpp); but the file cannot come back if the rows are not taken out. The note
// is kept in a small journal file ("<database>-removals", removal_journal.cpp), not in the
// database: a removal that runs while a library update holds its transaction open writes its
// rows into that transaction, and a crash before the update commits takes them back out of the
// database. A commit is on the disk only once the database's log is synced (synchronous =
// NORMAL syncs it at checkpoints), so a settled note stays in the journal until a compaction
// has synced that log: at the open, at the close, and once a run has settled kCompactAfter
// notes. Every open of the database first finishes what the journal names: a file that has
// gone loses its rows (the library, the favourites, the history, the recently added songs, the
// list it was deleted from, every playlist), again harmlessly when they went already; a file
// still there keeps them (the crash came before its deletion); a file on a drive that is not
// there, or cannot be read, keeps them and its note until an open finds the drive back. A note
// damaged in the journal is reported, and its song keeps its rows: nothing there says which
// song it was. The playlists are emptied of a deleted song at the settling, not by each road
// that deletes a file: every such road notes and settles, so none can leave a playlist behind,
// and a removal without the file (no note) leaves the playlists as they are.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/playlists.h"
#include "musicdb/removal_journal.h"
#include "musicdb/system_lists.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kTag = "qn_music_db_remove";
constexpr int32_t kUnits = 260;
// A compaction costs two syncs (the database's log, the journal's folder): a bulk removal pays
// them once every this many rows, and a crash leaves at most this many notes to go through again.
constexpr int32_t kCompactAfter = 64;

struct pending_note {
    journal::note note;
    bool written;  // the rows are out, in a transaction not yet committed
};

// Lock order: the database lock, g_file, g_lock. g_file is held across the journal's writes
// and syncs; only the open and the close take it inside the database lock. g_lock guards the
// notes in memory and is held briefly: a commit takes it inside the database lock.
std::mutex g_file;
bool g_unreadable = false;  // the journal could not be read at the open: it is never replaced
std::mutex g_lock;
std::map<int64_t, pending_note> g_pending;  // this run's notes not yet settled
std::vector<journal::note> g_waiting;       // notes whose drive was away at the open
int32_t g_settled = 0;                      // settled notes still in the journal
int64_t g_last_note = 0;

std::string narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string host_database() {
    char host[1024];
    if (qf_map_host_path(host, qn_music_db_path(), sizeof host) != 0) return {};
    return host;
}

std::string journal_path() {
    const std::string db = host_database();
    return db.empty() ? db : db + "-removals";
}

// Whether the file or folder is still there: on a drive that is not there, or that answers an
// error, a deletion cannot be told from a file out of reach.
enum class presence { there, gone, unknown };

presence presence_of(const std::u16string& path) {
    if (system_if_storage_mounted(path.c_str()) != 1) return presence::unknown;
    const int32_t found = qfprobeW(path.c_str());
    return found == 1 ? presence::there : found == 0 ? presence::gone : presence::unknown;
}

// A folder row's folder: its path cut at the first "*", without the "\" before it.
std::u16string folder_of(const std::u16string& path) {
    std::u16string folder(path);
    if (const size_t star = folder.find(u'*'); star != folder.npos) folder.resize(star);
    if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    return folder;
}

void copy_text(char16_t* to, const std::u16string& from) {
    const size_t n = std::min<size_t>(from.size(), kUnits - 1);
    std::memcpy(to, from.data(), n * 2);
    to[n] = 0;
}

// The songs of a note whose files are gone, as the playlists hold them: the song, or the
// songs below the folder (every one when the folder went; else each whose file went). Only
// paths that are ever deleted: a note of another never lost a file.
std::vector<qn_playlist_song> gone_songs(const journal::note& n) {
    const bool folder = n.has_child_file == 3;
    const std::u16string target = folder ? folder_of(n.path) : n.path;
    if (!qf_is_deletable_path(target.c_str())) return {};
    const presence p = presence_of(target);
    if (!folder) {
        if (p != presence::gone) return {};
        return {{n.path, n.cue_id}};
    }
    if (p == presence::unknown) return {};
    std::vector<qn_playlist_song> songs = qn_playlist_songs_below(target.c_str());
    if (p == presence::there)
        std::erase_if(
            songs, [](const qn_playlist_song& s) { return presence_of(s.path) != presence::gone; });
    return songs;
}

// The song leaves the library, the lists it was deleted from and, by gone_songs, every
// playlist.
void take_song_out(const journal::note& n) {
    auto r = std::make_unique<qn_media_record>();
    copy_text(r->path, n.path);
    r->cue_id = n.cue_id;
    r->id = n.id;
    qn_music_db_remove_song(r.get(), nullptr, u"all");
    if (!n.key.empty() && n.key != u"all" && !qn_is_playlist_key(n.key.c_str()))
        qn_delete_from_list_by_path(n.key.c_str(), r.get());
}

// The songs of a folder still there that went before the crash: false while one of them
// cannot be checked.
bool take_gone_songs_out(const std::u16string& folder) {
    std::vector<std::unique_ptr<qn_media_record>> songs;
    {
        stmt_ptr q = prepare_statement(
            qn_get_music_db_connection(),
            "SELECT path, cue_id, id FROM MEDIA_TABLE WHERE path like ? ESCAPE '^'");
        if (!q) return true;
        const std::u16string like = qn_music_db_like_escape((folder + u"\\").c_str()) + u"%";
        bind_text16_copy(q.get(), 1, like, kTag, "path");
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            auto r = std::make_unique<qn_media_record>();
            column_text(q.get(), 0, r->path);
            r->cue_id = sqlite3_column_int(q.get(), 1);
            r->id = sqlite3_column_int(q.get(), 2);
            songs.push_back(std::move(r));
        }
    }
    bool all_checked = true;
    for (const auto& r : songs) {
        const presence p = presence_of(r->path);
        if (p == presence::gone) qn_music_db_remove_song(r.get(), nullptr, u"all");
        all_checked = all_checked && p != presence::unknown;
    }
    return all_checked;
}

// Finishes one note of the journal: false when it must wait for its drive.
bool finish(const journal::note& n) {
    const bool folder = n.has_child_file == 3;
    const std::u16string target = folder ? folder_of(n.path) : n.path;
    // Only such paths are ever deleted: a note of another never lost a file.
    if (!qf_is_deletable_path(target.c_str())) return true;
    const presence p = presence_of(target);
    if (p == presence::unknown) {
        qn_log_info(kTag, "the removal of %s waits: its drive cannot be read\n",
                    narrow(n.path).c_str());
        return false;
    }
    if (!folder && p == presence::there) return true;  // the crash came before the deletion
    qn_log_info(kTag, "finishing the removal of %s\n", narrow(n.path).c_str());
    qn_playlists_remove_songs(gone_songs(n));
    if (!folder) {
        take_song_out(n);
        return true;
    }
    if (p == presence::gone) {
        qn_music_db_remove_path((target + u"\\%").c_str(), nullptr, n.key.c_str());
        return true;
    }
    return take_gone_songs_out(target);
}

// The journal keeps only the notes still to finish (g_file held). Those that settled before
// this look go; their commits reach the disk first.
bool compact(const std::string& path) {
    std::vector<journal::note> keep;
    int32_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        keep = g_waiting;
        for (const auto& [number, p] : g_pending) keep.push_back(p.note);
        dropped = g_settled;
    }
    int error = journal::sync_other(host_database() + "-wal");
    if (error == 0) error = journal::replace(path, keep);
    if (error != 0) {
        qn_log_error(kTag, "the removal journal kept its settled notes: errno %d (%s)\n", error,
                     std::strerror(error));
        return false;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_settled = std::max(0, g_settled - dropped);
    return true;
}

void compact_when_due(void) {
    const std::string path = journal_path();
    std::lock_guard<std::mutex> file(g_file);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_settled < kCompactAfter) return;
    }
    if (!g_unreadable && !path.empty()) compact(path);
}

// A note damaged in the journal cannot say which song it named, nor whether its file went: the
// song keeps its rows, as one whose file was deleted on a computer does (a library update takes
// it out of the library). The journal's bytes are kept beside it before a compaction drops
// them; when they cannot be, the journal is kept whole, as an unreadable one is (g_file held).
void report_damage(const std::string& path, const journal::contents& c) {
    for (const journal::span& d : c.damaged)
        qn_log_error(kTag,
                     "the removal journal %s cannot be read: a damaged note of %llu bytes at "
                     "byte %llu; the deletion it notes stays unfinished, its song's rows kept "
                     "until a library update\n",
                     path.c_str(), static_cast<unsigned long long>(d.bytes),
                     static_cast<unsigned long long>(d.at));
    const std::string copy = path + ".damaged";
    const int error = journal::keep_copy(path, copy);
    if (error == 0) {
        qn_log_info(kTag, "the damaged removal journal is kept in %s\n", copy.c_str());
        return;
    }
    g_unreadable = true;
    qn_log_error(kTag, "the damaged removal journal %s is kept whole: errno %d (%s)\n",
                 path.c_str(), error, std::strerror(error));
}

// The journal as the open finds it (g_file held): its whole notes, a torn end cut off.
std::vector<journal::note> read_at_open(const std::string& path, bool* exists) {
    const journal::contents c = journal::read(path);
    *exists = c.error != 0 || c.bytes > 0 || access(path.c_str(), F_OK) == 0;
    g_unreadable = c.error != 0;
    if (g_unreadable) {
        qn_log_error(kTag,
                     "the removal journal %s cannot be read: errno %d (%s); the deletions it "
                     "notes stay unfinished\n",
                     path.c_str(), c.error, std::strerror(c.error));
        return c.notes;
    }
    if (!c.damaged.empty()) report_damage(path, c);
    const bool damaged_end = !c.damaged.empty() && c.damaged.back().at == c.whole_end;
    if (!g_unreadable && c.bytes > c.whole_end) {
        // Nothing may follow what lies behind the last whole note: torn by a crash mid-append,
        // nothing was deleted after it; damaged, its bytes are kept aside.
        const int error = journal::cut(path, c.whole_end);
        if (!damaged_end)
            qn_log_info(kTag, "a torn note of %llu bytes cut off the removal journal (%d)\n",
                        static_cast<unsigned long long>(c.bytes - c.whole_end), error);
    }
    return c.notes;
}

}  // namespace

int64_t qn_music_db_note_file_removal(const qn_media_record* record, const char16_t* key) {
    if (!record || !record->path[0]) return 0;
    journal::note n;
    n.cue_id = record->cue_id;
    n.id = record->id;
    n.has_child_file = record->has_child_file;
    n.path.assign(record->path, size_t(text_length(record->path, kUnits)));
    if (key) n.key.assign(key, size_t(text_length(key, kUnits)));
    const std::string path = journal_path();
    std::lock_guard<std::mutex> file(g_file);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        n.number = ++g_last_note;
    }
    const int error = path.empty() ? ENOENT : journal::append(path, n);
    if (error != 0) {
        qn_log_error(kTag, "the removal of %s goes ahead not noted: errno %d (%s)\n",
                     narrow(n.path).c_str(), error, std::strerror(error));
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_pending.emplace(n.number, pending_note{n, false});
    return n.number;
}

void qn_music_db_file_removal_done(int64_t note) {
    if (note == 0) return;
    journal::note noted;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const auto it = g_pending.find(note);
        if (it == g_pending.end()) return;
        noted = it->second.note;
    }
    // Whichever list the song was deleted from, with its file it leaves every playlist; the
    // drive is looked at before the lock is taken.
    const std::vector<qn_playlist_song> gone = gone_songs(noted);
    std::vector<qn_playlist_loss> lost;
    bool settled = false;
    {
        // Rows written while another transaction of the connection is open (a library
        // update's) are committed with it: the note waits for that commit.
        db_guard guard;
        lost = qn_playlists_remove_songs(gone);
        const bool open_transaction = transaction_open(qn_get_music_db_connection());
        std::lock_guard<std::mutex> hold(g_lock);
        const auto it = g_pending.find(note);
        if (it != g_pending.end()) {
            if (open_transaction) {
                it->second.written = true;
            } else {
                g_pending.erase(it);
                ++g_settled;
                settled = true;
            }
        }
    }
    qn_playlists_tell_rows_gone(lost);
    if (settled) compact_when_due();
}

void qn_musicdb::removals_committed(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_settled += int32_t(std::erase_if(g_pending, [](const auto& e) { return e.second.written; }));
}

void qn_musicdb::finish_noted_removals(void) {
    const std::string path = journal_path();
    if (path.empty()) return;
    std::lock_guard<std::mutex> file(g_file);
    bool exists = false;
    std::vector<journal::note> notes = read_at_open(path, &exists);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const journal::note& n : notes) g_last_note = std::max(g_last_note, n.number);
        // A removal of this run still under way finishes it itself.
        std::erase_if(notes, [](const journal::note& n) {
            const auto it = g_pending.find(n.number);
            return it != g_pending.end() && !it->second.written &&
                   it->second.note.cue_id == n.cue_id && it->second.note.path == n.path;
        });
    }
    // Not under g_lock: the removals commit, and a commit looks at the notes.
    std::vector<journal::note> waiting;
    for (const journal::note& n : notes)
        if (!finish(n)) waiting.push_back(n);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // What was written and then lost with a closed connection has just been taken out again.
        std::erase_if(g_pending, [](const auto& e) { return e.second.written; });
        g_settled = int32_t(notes.size() - waiting.size());
        g_waiting = std::move(waiting);
    }
    if (exists && !g_unreadable) compact(path);
}

void qn_musicdb::removals_closed(void) {
    const std::string path = journal_path();
    std::lock_guard<std::mutex> file(g_file);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_settled == 0) return;
    }
    if (!g_unreadable && !path.empty()) compact(path);
}

void qn_music_db_removal_syncs(qn_removal_sync_counts* out) {
    if (!out) return;
    const journal::sync_counts counts = journal::syncs();
    *out = {counts.all, counts.under_db_lock, counts.folders};
}
