// The database lock and the nested transactions.
//
// The lock is recursive with an owner: an operation that holds it may call another that takes
// it again, and an unlock by a thread that does not hold it does nothing (the old lock let
// such a release through, and callers may rely on that being harmless). Transaction depth is
// counted per connection under the lock: only the outermost begin and commit reach SQLite.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "musicdb/db_private.h"

using namespace qn_musicdb;

namespace {

struct recursive_lock {
    std::mutex mutex;
    std::condition_variable free;
    std::thread::id owner;  // guarded by mutex
    int32_t depth = 0;
};

recursive_lock& db_lock() {
    static recursive_lock lock;
    return lock;
}

// Open transactions per connection; guarded by the database lock.
std::map<sqlite3*, int32_t>& depths() {
    static std::map<sqlite3*, int32_t> map;
    return map;
}

}  // namespace

void qn_music_db_lock(void) {
    recursive_lock& l = db_lock();
    std::unique_lock<std::mutex> hold(l.mutex);
    const std::thread::id me = std::this_thread::get_id();
    if (l.depth > 0 && l.owner == me) {
        ++l.depth;
        return;
    }
    l.free.wait(hold, [&] { return l.depth == 0; });
    l.owner = me;
    l.depth = 1;
}

void qn_music_db_unlock(void) {
    recursive_lock& l = db_lock();
    std::lock_guard<std::mutex> hold(l.mutex);
    if (l.depth == 0 || l.owner != std::this_thread::get_id()) return;
    if (--l.depth == 0) {
        l.owner = std::thread::id();
        l.free.notify_one();
    }
}

bool qn_musicdb::db_lock_held(void) {
    recursive_lock& l = db_lock();
    std::lock_guard<std::mutex> hold(l.mutex);
    return l.depth > 0 && l.owner == std::this_thread::get_id();
}

int32_t begin_transaction(sqlite3* db) {
    if (!db) return 1;
    db_guard guard;
    int32_t& depth = depths()[db];
    if (depth > 0) {
        ++depth;
        return SQLITE_OK;
    }
    const int32_t result = exec_logged(db, "begin transaction", kFileTag, "begin_transaction",
                                       __LINE__, "error!!! func:%s line = %d error code= %s \n");
    if (result == SQLITE_OK)
        depth = 1;
    else
        depths().erase(db);
    return result;
}

int32_t commit_transaction(sqlite3* db) {
    if (!db) return 1;
    db_guard guard;
    auto it = depths().find(db);
    if (it != depths().end() && it->second > 1) {
        --it->second;
        return SQLITE_OK;
    }
    if (it != depths().end()) depths().erase(it);
    const int32_t result =
        exec_logged(db, "commit transaction", kFileTag, "commit_transaction", __LINE__,
                    "error!!! func:%s line = %d error = %s \n");
    if (result == SQLITE_OK) qn_musicdb::removals_committed();
    return result;
}

void qn_musicdb::forget_transactions(sqlite3* db) {
    db_guard guard;
    depths().erase(db);
}

bool qn_musicdb::transaction_open(sqlite3* db) {
    db_guard guard;
    const auto it = depths().find(db);
    return it != depths().end() && it->second > 0;
}

void qn_music_db_set_option(int32_t slot, int32_t value) {
    if (slot < 0 || slot >= QN_MUSIC_DB_OPTIONS) return;
    db_guard guard;
    if (qn_music_db_handle* h = current_handle()) h->options[slot] = value;
}

void qn_clear_db_corrupt(void) {
    db_guard guard;
    if (qn_music_db_handle* h = current_handle()) h->corrupt = 0;
}

void qn_musicdb::mark_if_corrupt(int32_t step) {
    if ((step & 0xFF) != SQLITE_CORRUPT) return;
    if (qn_music_db_handle* h = current_handle()) h->corrupt = 1;
}

int32_t qn_apply_collect_operate_add(void) {
    db_guard guard;
    if (sqlite3_stmt* s = stmt(88)) {
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    return 1;
}

int32_t qn_apply_collect_operate_remove(void) {
    db_guard guard;
    sqlite3_stmt* list = stmt(145);
    sqlite3_stmt* remove = stmt(117);
    if (!list || !remove) return 1;
    while (sqlite3_step(list) == SQLITE_ROW) {
        const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(list, 1));
        if (!path) continue;
        bind_like(remove, 1, path, 0x7FFFFFFF, "qn_apply_collect_operate_remove");
        sqlite3_bind_int(remove, 2, sqlite3_column_int(list, 12));
        sqlite3_step(remove);
        sqlite3_reset(remove);
    }
    sqlite3_reset(list);
    return 1;
}

std::u16string qn_music_db_like_escape(const char16_t* text, int32_t max_chars) {
    std::u16string out;
    for (int32_t i = 0; text && i < max_chars && text[i]; ++i) {
        const char16_t c = text[i];
        if (c == u'%' || c == u'_' || c == QN_LIKE_ESCAPE) out += QN_LIKE_ESCAPE;
        out += c;
    }
    return out;
}
