// Reading ahead of a library scan's walk. Opening a file for its metadata is most of a scan,
// and the walk that writes the rows must keep its order (ids are walk positions); so other
// threads list the folders and open the files the walk will reach, and the walk takes what they
// made, in its own order, on its own thread:
//
//   lister ──listings (folder order)──────────────────────────────> walk (writes the rows)
//      └──jobs (the files the walk opens, in walk order)──> readers ──handles──^   │
//                                               readers <──handles to end─────────┘
//
// The lister walks the roots by the walk's own rules (qn_scan_walk_step) and leaves a folder's
// listing for the walk to take, then a job for each file the walk will open. A file whose stamp
// says the update keeps its rows is not read. Readers open the jobs in order, at most `window`
// past the walk. The walk takes a job by its number (its ticket) and checks the path: anything
// unexpected ends the read-ahead and the walk reads for itself from there on, as it does
// without one. The walk passes the jobs it does not open (kept files); what was read for them,
// and whatever lies ahead of a walk that stops, is thrown away. Readers also end the handles
// the walk is done with.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "musicdb/library_scan.h"
#include "quarn/system/list.h"

namespace {

std::atomic<int32_t> g_threads{-1};
// Jobs the lister may give ahead of the walk.
constexpr int32_t kListedAhead = 1024;
// Files read ahead of the walk at most: enough to carry the readers through the walk's slower
// stretches (a burst of page writes), each an open file and its demuxer and tag reader.
constexpr int32_t kReadAhead = 64;

enum class job_state { queued, reading, ready, taken, dropped };

struct job {
    std::u16string path;
    uint32_t flags = 0;
    job_state state = job_state::queued;
    bool kept = false;    // the update keeps its rows: not read ahead
    bool passed = false;  // the walk went past it; a read that finishes is ended
    intptr_t meta = 0;
};

struct listing {
    std::u16string folder;
    bool found = false;
    std::vector<qn_scan_entry> entries;
    int32_t jobs_before = 0;  // the jobs of the folders listed before it
};

struct stamp {
    int64_t size, mtime;
};

int32_t reader_count() {
    const int32_t asked = g_threads.load();
    if (asked >= 0) return asked;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    const int32_t cores = CPU_COUNT(&set);
    // One core has nothing to overlap with.
    return cores <= 1 ? 0 : cores > 8 ? 8 : cores;
}

}  // namespace

struct qn_scan_ahead {
    const qn_scan_engine* engine = nullptr;
    int32_t mode_bits = 0;
    uint32_t audio_flags = 0;
    std::vector<std::u16string> roots;
    std::unordered_map<std::u16string, stamp> kept;  // the update's stamps, by path

    // Each side sleeps on a condition of its own and is woken only when it sleeps and what it
    // waits for came; readers and the lister are woken in batches (half a window, half the
    // lister's lead), so a file costs few context switches.
    std::mutex lock;  // guards everything below but the walk's own fields
    std::condition_variable walk_cv, readers_cv, lister_cv;
    std::deque<std::shared_ptr<const listing>> listings;  // listed, not yet taken by the walk
    std::deque<job> jobs;                                 // from job number `first_job` on
    int32_t first_job = 0;
    int32_t next_read = 0;  // the next job a reader looks at
    int32_t passed = 0;     // jobs before this one the walk is done with
    int32_t window = 0;
    bool listed = false;      // the lister is through
    bool walk_waits = false;  // the walk sleeps on walk_cv
    bool lister_waits = false;
    int32_t readers_waiting = 0;
    std::atomic<bool> stopping{false};  // the walk is done or stopped: everything ends
    std::atomic<bool> broken{false};    // the walk met what the lister did not give
    std::vector<intptr_t> to_end;

    // The walk's own.
    int32_t next_ticket = 0;       // files it met that the lister gives jobs for
    std::vector<intptr_t> ending;  // handles it is done with, handed over in batches

    std::thread lister;
    std::vector<std::thread> readers;

    int32_t pushed() const { return first_job + int32_t(jobs.size()); }
    job* job_at(int32_t n) {
        return n >= first_job && n - first_job < int32_t(jobs.size()) ? &jobs[size_t(n - first_job)]
                                                                      : nullptr;
    }
    // Jobs the walk is done with and nothing refers to any more leave the queue.
    void trim() {
        while (!jobs.empty() && first_job < passed && (jobs.front().state != job_state::reading)) {
            jobs.pop_front();
            ++first_job;
        }
    }
    void wake_walk() {
        if (walk_waits) walk_cv.notify_one();
    }
    void end_everything() {
        stopping = true;
        walk_cv.notify_all();
        readers_cv.notify_all();
        lister_cv.notify_all();
    }
    void list_tree(const std::u16string& folder, int32_t depth);
    void read_jobs();
};

void qn_scan_ahead::list_tree(const std::u16string& folder, int32_t depth) {
    if (depth >= QN_SCAN_MAX_DEPTH) return;
    char16_t pattern[QN_SCAN_PATH_CHARS];
    if (!qn_scan_join_path(pattern, folder.c_str(), u"*")) return;
    auto l = std::make_shared<listing>();
    l->folder = folder;
    l->found = qn_scan_list_folder(pattern, &l->entries);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (stopping || broken) return;
        l->jobs_before = pushed();
        listings.push_back(l);
        wake_walk();
    }
    char16_t path[QN_SCAN_PATH_CHARS];
    for (const qn_scan_entry& e : l->entries) {
        if (stopping || broken) return;
        const int32_t step = qn_scan_walk_step(mode_bits, folder.c_str(), e, path);
        if (step == QN_SCAN_STEP_FOLDER) {
            list_tree(path, depth + 1);
        } else if (step == QN_SCAN_STEP_READ) {
            job j;
            j.path = path;
            j.flags = qn_scan_kind_of(e.name.c_str()) == QN_SCAN_KIND_AUDIO ? audio_flags : 0;
            const auto found = kept.find(j.path);
            j.kept = found != kept.end() && found->second.size == e.size &&
                     found->second.mtime == int64_t(uint32_t(e.time_write));
            std::unique_lock<std::mutex> hold(lock);
            // The lister stays within reach of the walk: a stopped walk leaves little listed.
            while (!stopping && !broken && pushed() >= passed + kListedAhead) {
                lister_waits = true;
                lister_cv.wait(hold);
                lister_waits = false;
            }
            if (stopping || broken) return;
            const int32_t number = pushed();
            jobs.push_back(std::move(j));
            if (readers_waiting > 0 && number < passed + window) readers_cv.notify_one();
            wake_walk();
        }
    }
}

void qn_scan_ahead::read_jobs() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        if (!to_end.empty()) {
            std::vector<intptr_t> handles;
            handles.swap(to_end);
            hold.unlock();
            for (intptr_t meta : handles) engine->meta_end(meta);
            hold.lock();
            continue;
        }
        if (stopping) return;
        if (next_read < passed) next_read = passed;
        job* j = job_at(next_read);
        if (j && (j->kept || j->state != job_state::queued)) {
            ++next_read;  // the update keeps it, or the walk read it itself
            continue;
        }
        if (!j || next_read >= passed + window) {
            ++readers_waiting;
            readers_cv.wait(hold);
            --readers_waiting;
            continue;
        }
        const int32_t number = next_read++;
        j->state = job_state::reading;
        const std::u16string path = j->path;
        const uint32_t flags = j->flags;
        hold.unlock();
        const intptr_t meta = engine->meta_start("file", path.c_str(), flags);
        hold.lock();
        j = job_at(number);  // the queue may have moved, never past a job being read
        if (j->passed || stopping) {
            j->state = job_state::dropped;
            if (meta) to_end.push_back(meta);
            wake_walk();
        } else {
            j->state = job_state::ready;
            j->meta = meta;
            wake_walk();
        }
    }
}

void qn_scan_set_read_ahead(int32_t threads) { g_threads = threads < 0 ? -1 : threads; }

qn_scan_ahead* qn_scan_ahead_start(qn_scan_state* s, const qn_scan_engine* engine) {
    if (!s || !engine || !s->roots) return nullptr;
    const int32_t threads = reader_count();
    if (threads <= 0) return nullptr;
    auto a = std::make_unique<qn_scan_ahead>();
    a->engine = engine;
    a->mode_bits = s->mode_bits;
    a->audio_flags = s->deep_metadata ? QN_SCAN_DEEP_FLAG : 0;
    a->window = kReadAhead;
    const int32_t n = qn_list_get_count(s->roots);
    for (int32_t i = 0; i < n; ++i) {
        const auto* root = static_cast<const char16_t*>(qn_list_get(s->roots, i));
        a->roots.emplace_back(root ? root : u"");
    }
    qn_scan_keep_each_stamp(s, [&](const char16_t* path, int64_t size, int64_t mtime) {
        a->kept[path] = stamp{size, mtime};
    });
    qn_scan_ahead* raw = a.get();
    try {
        raw->lister = std::thread([raw] {
            for (const std::u16string& root : raw->roots)
                if (!root.empty()) raw->list_tree(root, 1);
            std::lock_guard<std::mutex> hold(raw->lock);
            raw->listed = true;
            raw->wake_walk();
        });
        for (int32_t i = 0; i < threads; ++i)
            raw->readers.emplace_back([raw] { raw->read_jobs(); });
    } catch (const std::system_error&) {
        // No thread to be had: the walk reads for itself, or with the readers that started.
        if (raw->readers.empty()) {
            qn_scan_ahead_destroy(a.release());
            return nullptr;
        }
    }
    return a.release();
}

void qn_scan_ahead_stop(qn_scan_ahead* a) {
    if (!a) return;
    std::lock_guard<std::mutex> hold(a->lock);
    a->end_everything();
}

void qn_scan_ahead_destroy(qn_scan_ahead* a) {
    if (!a) return;
    qn_scan_ahead_stop(a);
    if (a->lister.joinable()) a->lister.join();
    for (std::thread& t : a->readers) t.join();
    // What was read ahead and not taken, and what the walk left to end.
    for (const job& j : a->jobs)
        if (j.state == job_state::ready && j.meta) a->engine->meta_end(j.meta);
    for (intptr_t meta : a->to_end) a->engine->meta_end(meta);
    for (intptr_t meta : a->ending) a->engine->meta_end(meta);
    delete a;
}

bool qn_scan_ahead_listing(qn_scan_ahead* a, const char16_t* folder,
                           std::vector<qn_scan_entry>* entries, bool* found) {
    if (!a || !folder) return false;
    std::unique_lock<std::mutex> hold(a->lock);
    // The walk needs a folder the lister has not listed yet: every job before it is behind the
    // walk, so a lister held back by the jobs ahead of the walk has given jobs the walk did not.
    while (!a->stopping && !a->broken && a->listings.empty() && !a->listed &&
           a->pushed() < a->passed + kListedAhead) {
        a->walk_waits = true;
        a->walk_cv.wait(hold);
        a->walk_waits = false;
    }
    if (a->stopping || a->broken) return false;
    const std::shared_ptr<const listing> next = a->listings.empty() ? nullptr : a->listings.front();
    if (!next || next->folder != folder || next->jobs_before != a->next_ticket) {
        a->broken = true;
        a->lister_cv.notify_all();
        return false;
    }
    a->listings.pop_front();
    *entries = next->entries;
    *found = next->found;
    return true;
}

int32_t qn_scan_ahead_ticket(qn_scan_ahead* a) {
    if (!a || a->broken || a->stopping) return 0;
    return ++a->next_ticket;
}

namespace {

// The walk is done with every job before `number` + 1. Called with the lock held.
void pass_up_to(qn_scan_ahead* a, int32_t number) {
    for (int32_t n = a->passed; n <= number; ++n) {
        job* j = a->job_at(n);
        if (!j) continue;
        j->passed = true;
        if (j->state == job_state::ready) {
            if (j->meta) a->to_end.push_back(j->meta);
            j->meta = 0;
            j->state = job_state::dropped;
        }
    }
    if (a->passed < number + 1) a->passed = number + 1;
    a->trim();
    if (a->ending.size() >= 8) {
        a->to_end.insert(a->to_end.end(), a->ending.begin(), a->ending.end());
        a->ending.clear();
    }
    if (a->readers_waiting > 0) {
        const int32_t next = std::max(a->next_read, a->passed);
        if (!a->to_end.empty() || (next - a->passed <= a->window / 2 && next < a->pushed()))
            a->readers_cv.notify_all();
    }
    if (a->lister_waits && a->pushed() < a->passed + kListedAhead / 2) a->lister_cv.notify_one();
}

}  // namespace

bool qn_scan_ahead_take(qn_scan_ahead* a, int32_t ticket, const char16_t* path, intptr_t* meta) {
    if (!a || ticket <= 0 || !path) return false;
    const int32_t number = ticket - 1;
    std::unique_lock<std::mutex> hold(a->lock);
    while (!a->stopping && !a->broken && !a->job_at(number) && !a->listed &&
           number >= a->first_job) {
        a->walk_waits = true;
        a->walk_cv.wait(hold);
        a->walk_waits = false;
    }
    job* j = a->job_at(number);
    if (a->stopping || a->broken || !j || j->path != path) {
        if (!a->stopping) {
            a->broken = true;
            a->lister_cv.notify_all();
        }
        return false;
    }
    if (j->state == job_state::queued) {
        // No reader has come to it (the update was to keep it, or they are behind): the walk
        // reads it itself, as soon as it can.
        j->state = job_state::taken;
        pass_up_to(a, number);
        return false;
    }
    while (j->state == job_state::reading) {
        a->walk_waits = true;
        a->walk_cv.wait(hold);
        a->walk_waits = false;
    }
    *meta = j->meta;
    j->meta = 0;
    j->state = job_state::taken;
    pass_up_to(a, number);
    return true;
}

void qn_scan_ahead_pass(qn_scan_ahead* a, int32_t ticket) {
    if (!a || ticket <= 0) return;
    std::lock_guard<std::mutex> hold(a->lock);
    pass_up_to(a, ticket - 1);
}

void qn_scan_ahead_end(qn_scan_ahead* a, intptr_t meta) {
    if (a && meta) a->ending.push_back(meta);
}
