// Deletions of files with their rows, noted beside the database so that a crash between the two
// steps leaves no row without its file.
//
//   note (journal, synced) ─> delete the file ─> take its rows out ─> done ─> commit ─> note goes
//
// The rows go after the file, so that a library update never writes back a file still there
// (library_remove.cpp); but the file cannot come back if the rows are not taken out. The note
// is kept in a small journal file ("<database>-removals"), not in the database: a removal that
// runs while a library update holds its transaction open writes its rows into that transaction,
// and a crash before the update commits takes them back out of the database. So a note goes
// only once what the removal wrote has been committed, and every open of the database first
// finishes what the journal still names: a file that has gone loses its rows (the library, the
// favourites, the history, the recently added songs, the list it was deleted from); a file
// still there keeps them (the crash came before its deletion).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "musicdb/system_lists.h"
#include "quarn/fs/fs.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kTag = "qn_music_db_remove";
constexpr uint32_t kMagic = 0x4D52'4E51;  // "QNRM"
constexpr int32_t kUnits = 260;

// One note as the journal keeps it (this machine's byte order: the file never leaves it).
struct journal_record {
    uint32_t magic;
    int32_t cue_id;
    int64_t note;
    int32_t id;
    int32_t has_child_file;
    char16_t path[kUnits];
    char16_t key[kUnits];
};

struct pending_note {
    journal_record record;
    bool written;  // the rows are out, in a transaction not yet committed
};

// The notes of this run. The lock is taken inside the database lock, never around it.
std::mutex g_lock;
std::map<int64_t, pending_note> g_pending;  // guarded by g_lock
int64_t g_last_note = 0;                    // guarded by g_lock

void copy_text(char16_t* to, const char16_t* from) {
    int32_t i = 0;
    for (; from && i < kUnits - 1 && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}

std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 0x80 ? char(*text) : '?';
    return out;
}

std::string journal_path() {
    char host[1024];
    if (qf_map_host_path(host, qn_music_db_path(), sizeof host) != 0) return {};
    return std::string(host) + "-removals";
}

bool write_all(int fd, const void* bytes, size_t size) {
    const auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Appends one note and syncs it: on the disk before the file it names is deleted.
bool append_note(const journal_record& r) {
    const std::string path = journal_path();
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write_all(fd, &r, sizeof r) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The journal holds exactly the notes still pending (g_lock held): gone when none is.
void rewrite_journal() {
    const std::string path = journal_path();
    if (path.empty()) return;
    if (g_pending.empty()) {
        ::unlink(path.c_str());
        return;
    }
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = true;
    for (const auto& [note, p] : g_pending) ok = ok && write_all(fd, &p.record, sizeof p.record);
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

std::vector<journal_record> read_journal() {
    std::vector<journal_record> notes;
    const std::string path = journal_path();
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return notes;
    journal_record r;
    // A note cut short by a crash while it was written names nothing that was deleted.
    while (::read(fd, &r, sizeof r) == ssize_t(sizeof r)) {
        if (r.magic != kMagic) break;
        r.path[kUnits - 1] = r.key[kUnits - 1] = 0;
        notes.push_back(r);
    }
    ::close(fd);
    return notes;
}

bool gone(const std::u16string& path) { return qfaccessW(path.c_str(), 0) != 0; }

// A folder row's folder: its path cut at the first "*", without the "\" before it.
std::u16string folder_of(const char16_t* path) {
    std::u16string folder(path);
    if (const size_t star = folder.find(u'*'); star != folder.npos) folder.resize(star);
    if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    return folder;
}

void take_song_out(const journal_record& n) {
    auto r = std::make_unique<qn_media_record>();
    copy_text(r->path, n.path);
    r->cue_id = n.cue_id;
    r->id = n.id;
    qn_music_db_remove_song(r.get(), nullptr, u"all");
    if (qn_is_playlist_key(n.key))
        qn_remove_record_from_m3u_table(r.get(), n.key);
    else if (n.key[0] && std::u16string_view(n.key) != u"all")
        qn_delete_from_list_by_path(n.key, r.get());
}

// The songs of a folder that went, or of the part of it that went before the crash.
void take_folder_out(const journal_record& n) {
    const std::u16string folder = folder_of(n.path);
    if (folder.empty()) return;
    if (gone(folder)) {
        qn_music_db_remove_path((folder + u"\\%").c_str(), nullptr, n.key);
        return;
    }
    std::vector<std::unique_ptr<qn_media_record>> songs;
    {
        stmt_ptr q = prepare_statement(
            qn_get_music_db_connection(),
            "SELECT path, cue_id, id FROM MEDIA_TABLE WHERE path like ? ESCAPE '^'");
        if (!q) return;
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
    for (const auto& r : songs)
        if (gone(r->path)) qn_music_db_remove_song(r.get(), nullptr, u"all");
}

}  // namespace

int64_t qn_music_db_note_file_removal(const qn_media_record* record, const char16_t* key) {
    if (!record || !record->path[0]) return 0;
    pending_note p{};
    p.record.magic = kMagic;
    p.record.cue_id = record->cue_id;
    p.record.id = record->id;
    p.record.has_child_file = record->has_child_file;
    copy_text(p.record.path, record->path);
    copy_text(p.record.key, key);
    std::lock_guard<std::mutex> hold(g_lock);
    p.record.note = ++g_last_note;
    if (!append_note(p.record)) {
        qn_log_error(kTag, "removal of %s not noted: errno %d\n", narrow(record->path).c_str(),
                     errno);
        return 0;
    }
    g_pending.emplace(p.record.note, p);
    return p.record.note;
}

void qn_music_db_file_removal_done(int64_t note) {
    if (note == 0) return;
    // Rows written while another transaction of the connection is open (a library update's)
    // are committed with it: the note waits for that commit.
    db_guard guard;
    const bool open_transaction = transaction_open(qn_get_music_db_connection());
    std::lock_guard<std::mutex> hold(g_lock);
    const auto it = g_pending.find(note);
    if (it == g_pending.end()) return;
    if (open_transaction) {
        it->second.written = true;
        return;
    }
    g_pending.erase(it);
    rewrite_journal();
}

void qn_musicdb::removals_committed(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    bool changed = false;
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (it->second.written) {
            it = g_pending.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) rewrite_journal();
}

void qn_musicdb::finish_noted_removals(void) {
    std::vector<journal_record> notes = read_journal();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (notes.empty() && g_pending.empty()) return;
        // A removal of this run still under way finishes it itself.
        std::erase_if(notes, [](const journal_record& n) {
            const auto it = g_pending.find(n.note);
            return it != g_pending.end() && !it->second.written &&
                   it->second.record.cue_id == n.cue_id &&
                   std::u16string_view(it->second.record.path) == n.path;
        });
    }
    // Not under the notes' lock: the removals commit, and a commit looks at the notes.
    for (const journal_record& n : notes) {
        const bool folder = n.has_child_file == 3;
        if (!folder && !gone(n.path)) continue;  // the crash came before the file's deletion
        qn_log_info(kTag, "finishing the removal of %s\n", narrow(n.path).c_str());
        if (folder)
            take_folder_out(n);
        else
            take_song_out(n);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // What was written and then lost with a closed connection has just been taken out again.
    std::erase_if(g_pending, [](const auto& entry) { return entry.second.written; });
    rewrite_journal();
}
