// The manager's life and its commands. Callers queue tasks and send commands on their own
// threads; only the worker thread touches the libcurl handles, so every command that reaches a
// transfer (start now, pause, resume, stop all, progress, md5) is handed to the worker as a job
// and the caller waits for its answer. A posted job wakes the worker through an eventfd.
//
//   create -> worker: { jobs; one-second check: start next / one-shot end; transfer step }*
//          -> quit: jobs drained, transfers stopped, resume files dropped (overwrite)
//          -> one-shot: releases itself      long-lived: qn_download_destroy frees it
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "online/download/download_private.h"
#include "online/http/http.h"

namespace {

std::atomic<int32_t> live_managers{0};
thread_local qn_download_manager* t_worker_of = nullptr;

void copy_text(char* out, size_t room, const char* text) {
    std::snprintf(out, room, "%s", text != nullptr ? text : "");
}

void copy_text16(char16_t* out, size_t room, const char16_t* text) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0 && n + 1 < room) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

constexpr uint32_t kIdleLookMs = 1000;  // the queue is looked at once a second

void wake(qn_download_manager* m) {
    const uint64_t one = 1;
    if (m->wake_fd >= 0) (void)!write(m->wake_fd, &one, sizeof one);
}

void run_jobs(qn_download_manager* m) {
    for (;;) {
        download_job* job;
        {
            std::lock_guard<std::mutex> lock(m->job_lock);
            if (m->jobs.empty()) return;
            job = m->jobs.front();
            m->jobs.pop_front();
        }
        const int32_t answer = job->work();
        {
            std::lock_guard<std::mutex> lock(m->job_lock);
            job->answer = answer;
            job->done = true;
        }
        m->job_done.notify_all();
    }
}

// Runs `work` on the worker and answers its result; -1 once the worker no longer takes jobs.
int32_t on_worker(qn_download_manager* m, std::function<int32_t()> work) {
    if (t_worker_of == m) return work();
    download_job job;
    job.work = std::move(work);
    std::unique_lock<std::mutex> lock(m->job_lock);
    if (!m->accepting) return -1;
    m->jobs.push_back(&job);
    wake(m);
    m->job_done.wait(lock, [&] { return job.done; });
    return job.answer;
}

void release(qn_download_manager* m) {
    if (m->wake_fd >= 0) close(m->wake_fd);
    delete m;
    --live_managers;
}

size_t active_count(qn_download_manager* m) {
    std::lock_guard<std::mutex> lock(m->list_lock);
    return m->active.size();
}

bool nothing_left(qn_download_manager* m) {
    std::lock_guard<std::mutex> lock(m->list_lock);
    return m->active.empty() && m->pending.empty();
}

void log_exit(qn_download_manager* m, int line) {
    qn_log_debug(kDownloadTag, "download_thread_exit,line=%d\n", line);
    m->state = 3;
}

void turn(qn_download_manager* m) {
    run_jobs(m);
    if (m->multi == nullptr) {
        // Stopped: a one-shot manager has nothing more to wait for.
        if (m->one_shot) m->thread.quit = 1;
        else qn_download_wait(m, kIdleLookMs);  // a job or the stop wakes it sooner
        return;
    }
    if (m->thread.quit) return log_exit(m, __LINE__);
    const uint32_t now = qn_get_tick_count();
    if (now - m->last_check > 1000) {
        bool waiting;
        {
            std::lock_guard<std::mutex> lock(m->list_lock);
            waiting = !m->pending.empty() && m->active.size() < size_t(kDownloadSlots);
        }
        if (waiting) qn_download_start_next(m);
        if (m->one_shot && nothing_left(m)) {
            m->thread.quit = 1;
            return;
        }
        m->last_check = now;
    }
    if (m->running == 0) curl_multi_perform(m->multi, &m->running);
    if (active_count(m) > 0) {
        qn_download_transfer_step(m);
        return;
    }
    // Nothing moves: asleep until a job, a queued download or the stop wakes it, or until the
    // next look at the queue (at the latest a second on).
    bool queued;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        queued = !m->pending.empty();
    }
    const uint32_t since = qn_get_tick_count() - m->last_check;
    qn_download_wait(m, queued ? int32_t(since >= kIdleLookMs ? 1 : kIdleLookMs + 1 - since)
                               : int32_t(kIdleLookMs));
}

// The last steps of the worker: no job is taken any more, transfers stop, and with overwrite
// set the resume files of unfinished downloads go.
void wind_up(qn_download_manager* m) {
    {
        std::lock_guard<std::mutex> lock(m->job_lock);
        m->accepting = false;
    }
    run_jobs(m);
    qn_download_stop_all(m);
    std::lock_guard<std::mutex> lock(m->list_lock);
    if (m->overwrite)
        for (const qn_download_entry& e : m->active) qfremove(e.path);
}

void worker(void* arg) {
    auto* m = static_cast<qn_download_manager*>(arg);
    t_worker_of = m;
    qn_mutex_lock(m->thread.done_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(m->thread.start_signal);
    while (!m->thread.quit) turn(m);
    wind_up(m);
    if (m->one_shot) {
        // Nobody waits for a one-shot manager: it frees what the creator made.
        qn_module_thread_let_go(&m->thread);
        qn_mutex_unlock(m->thread.done_signal);
        qn_mutex_destroy(m->thread.done_signal);
        qn_free(m->thread.stack);
        release(m);
        return;
    }
    qn_mutex_unlock(m->thread.done_signal);
}

// Queues a copy of the task: -1 for a missing url or path, a target without extension, or an
// id that an active entry already has.
int32_t add(qn_download_manager* m, const char* url, const char16_t* path, const char* id,
            const char* md5) {
    if (url == nullptr || path == nullptr || qn_download_ext_dot(path) < 0) return -1;
    qn_download_entry e{};
    copy_text(e.id, sizeof e.id, id);
    copy_text(e.url, sizeof e.url, url);
    copy_text16(e.path, 260, path);
    copy_text16(e.target, 260, path);
    copy_text16(e.ext, 8, path + qn_download_ext_dot(path) + 1);
    copy_text(e.md5, sizeof e.md5, md5);
    e.owner = m;
    std::lock_guard<std::mutex> lock(m->list_lock);
    if (e.id[0] != 0)
        for (const qn_download_entry& a : m->active)
            if (std::strcmp(a.id, e.id) == 0) return -1;
    if (m->option) m->pending.clear();
    e.serial = m->next_serial++;
    m->pending.push_back(e);
    wake(m);
    return 0;
}

qn_download_entry* find_active(qn_download_manager* m, const char* url) {
    if (url == nullptr) return nullptr;
    for (qn_download_entry& e : m->active)
        if (std::strcmp(e.url, url) == 0) return &e;
    return nullptr;
}

int32_t pause(qn_download_manager* m, const char* url) {
    qn_download_entry* e = find_active(m, url);
    if (e == nullptr || e->easy == nullptr || e->state == 4) return -1;
    e->state = 4;
    return curl_easy_pause(e->easy, CURLPAUSE_RECV) == CURLE_OK ? 0 : -1;
}

int32_t resume(qn_download_manager* m, const char* url) {
    qn_download_entry* e = find_active(m, url);
    if (e == nullptr || e->easy == nullptr || e->state != 4) return -1;
    e->state = 1;
    return curl_easy_pause(e->easy, CURLPAUSE_CONT) == CURLE_OK ? 0 : -1;
}

int32_t get_progress(qn_download_manager* m, const char* url, double* out) {
    qn_download_entry* e = find_active(m, url);
    if (e == nullptr || out == nullptr) return -1;
    if (!(e->progress > 0 && e->progress <= 100)) e->progress = 0;
    *out = e->progress;
    return 0;
}

int32_t set_md5(qn_download_manager* m, const char* url, const char* md5) {
    qn_download_entry* e = find_active(m, url);
    if (e == nullptr) return -1;
    copy_text(e->md5, sizeof e->md5, md5);
    return 0;
}

// One row per command; the arguments are read from the list as the header describes them.
struct command_row {
    int32_t command;
    int32_t (*run)(qn_download_manager* m, va_list* args);
};

const command_row kCommands[] = {
    {.command = QN_DL_CMD_ADD,
     .run = [](qn_download_manager* m, va_list* a) {
         const char* url = va_arg(*a, const char*);
         const char16_t* path = va_arg(*a, const char16_t*);
         const char* id = va_arg(*a, const char*);
         const char* md5 = va_arg(*a, const char*);
         return add(m, url, path, id, md5);
     }},
    {.command = QN_DL_CMD_PAUSE,
     .run = [](qn_download_manager* m, va_list* a) {
         const char* url = va_arg(*a, const char*);
         return on_worker(m, [=] { return pause(m, url); });
     }},
    {.command = QN_DL_CMD_RESUME,
     .run = [](qn_download_manager* m, va_list* a) {
         const char* url = va_arg(*a, const char*);
         return on_worker(m, [=] { return resume(m, url); });
     }},
    {.command = QN_DL_CMD_STOP_ALL,
     .run = [](qn_download_manager* m, va_list*) {
         return on_worker(m, [=] {
             qn_download_stop_all(m);
             return 0;
         });
     }},
    {.command = QN_DL_CMD_PROGRESS,
     .run = [](qn_download_manager* m, va_list* a) {
         const char* url = va_arg(*a, const char*);
         double* out = va_arg(*a, double*);
         return on_worker(m, [=] { return get_progress(m, url, out); });
     }},
    {.command = QN_DL_CMD_STATE,
     .run = [](qn_download_manager* m, va_list* a) {
         int32_t* out = va_arg(*a, int32_t*);
         if (out == nullptr) return -1;
         *out = m->state;
         return 0;
     }},
    {.command = QN_DL_CMD_CALLBACK,
     .run = [](qn_download_manager* m, va_list* a) {
         auto callback = va_arg(*a, qn_download_callback);
         void* user = va_arg(*a, void*);
         std::lock_guard<std::mutex> lock(m->list_lock);
         m->callback = callback;
         m->user = user;
         return 0;
     }},
    {.command = QN_DL_CMD_SET_MD5,
     .run = [](qn_download_manager* m, va_list* a) {
         const char* url = va_arg(*a, const char*);
         const char* md5 = va_arg(*a, const char*);
         return on_worker(m, [=] { return set_md5(m, url, md5); });
     }},
    {.command = QN_DL_CMD_OPTION,
     .run = [](qn_download_manager* m, va_list* a) {
         const int32_t option = va_arg(*a, int32_t);
         std::lock_guard<std::mutex> lock(m->list_lock);
         m->option = option;
         return 0;
     }},
};

// The storage a task writes to: the root of drives a: and b:, the target's folder otherwise.
bool storage_present(const char16_t* path, const char16_t* folder) {
    const char16_t drive = path[0] | 0x20;
    if (drive == u'a' && path[1] == u':') return qfaccessW(u"a:\\", 0) == 0;
    if (drive == u'b' && path[1] == u':') return qfaccessW(u"b:\\", 0) == 0;
    if (folder[0] == 0) return true;
    std::u16string dir(folder);
    if (dir.back() == u':') dir += u'\\';
    return qfaccessW(dir.c_str(), 0) == 0;
}

}  // namespace

void qn_download_wait(qn_download_manager* m, int32_t ms) {
    pollfd p{m->wake_fd, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
        uint64_t count;
        (void)!read(m->wake_fd, &count, sizeof count);
    }
}

void qn_download_event(qn_download_manager* m, int32_t event, intptr_t value, void* pointer) {
    qn_download_callback callback;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        callback = m->callback;
    }
    if (callback != nullptr) callback(event, value, pointer);
}

void qn_download_error(qn_download_manager* m, int32_t code, const char* url) {
    qn_download_event(m, DL_NC_ERROR, code, const_cast<char*>(url));
}

void qn_download_drop(qn_download_manager* m, const qn_download_entry* entry) {
    std::lock_guard<std::mutex> lock(m->list_lock);
    m->active.remove_if([&](const qn_download_entry& e) { return &e == entry; });
}

// No lock here: libcurl may report progress while a handle is removed, and only the worker
// changes the active list, so its own walk needs none.
void qn_download_stop_all(qn_download_manager* m) {
    for (qn_download_entry& e : m->active) {
        if (e.easy != nullptr) {
            if (m->multi != nullptr) curl_multi_remove_handle(m->multi, e.easy);
            curl_easy_cleanup(e.easy);
            e.easy = nullptr;
        }
        if (e.file != nullptr) {
            qfclose(e.file);
            e.file = nullptr;
        }
    }
    if (m->multi != nullptr) curl_multi_cleanup(m->multi);
    m->multi = nullptr;
    m->running = 0;
}

qn_download_manager* qn_download_create(void) {
    http_global_init();
    auto* m = new (std::nothrow) qn_download_manager;
    if (m == nullptr) return nullptr;
    ++live_managers;
    m->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m->multi = curl_multi_init();
    m->last_check = qn_get_tick_count();
    if (m->wake_fd < 0 || m->multi == nullptr) {
        if (m->multi == nullptr) qn_log_error(kDownloadTag, "error! line:%d\t create thiz->list[%d] fail\n", __LINE__, 0);
        qn_download_stop_all(m);
        release(m);
        return nullptr;
    }
    if (qn_module_thread_start(&m->thread, kDownloadTag, worker, m, 136) != 0) {
        qn_download_stop_all(m);
        release(m);
        return nullptr;
    }
    return m;
}

int32_t qn_download_start(qn_download_manager* m, const qn_download_task* task) {
    if (m == nullptr || task == nullptr || task->url == nullptr || task->url[0] == 0 ||
        task->path == nullptr || task->path[0] == 0)
        return -1;
    // A target without extension can't get a resume file; refused here, it never blocks the
    // tasks queued after it.
    if (qn_download_ext_dot(task->path) < 0) return -1;
    char16_t folder[264];
    qn_download_folder(task->path, folder);
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        copy_text(m->result_id, sizeof m->result_id, task->id);
        copy_text(m->result_url, sizeof m->result_url, task->url);
        copy_text16(m->result_path, 260, task->path);
        copy_text(m->result_md5, sizeof m->result_md5, task->md5);
        m->overwrite = task->overwrite;
        m->storage_check = task->storage_check;
        m->rate_limit = task->rate_limit;
        copy_text16(m->folder, 264, folder);
    }
    if (!storage_present(task->path, folder)) {
        bool told;
        {
            std::lock_guard<std::mutex> lock(m->list_lock);
            told = m->callback != nullptr;
        }
        if (told) {
            qn_log_debug(kDownloadTag, "\ntf no card\n");
            qn_download_error(m, DL_ERR_STORAGE, task->url);
        }
        m->thread.quit = 1;
        return 1;
    }
    if (qn_download_control(m, QN_DL_CMD_ADD, task->url, task->path, task->id, task->md5) != 0)
        return -1;
    m->state = 1;
    if (task->start_now)
        on_worker(m, [m] {
            bool waiting;
            {
                std::lock_guard<std::mutex> lock(m->list_lock);
                waiting = !m->pending.empty() && m->active.size() < size_t(kDownloadSlots);
            }
            return waiting ? qn_download_start_next(m) : 0;
        });
    return 0;
}

qn_download_manager* qn_download_run_once(const qn_download_task* task, int32_t mode,
                                          qn_download_callback callback, void* user) {
    qn_download_manager* m = qn_download_create();
    if (m == nullptr) return nullptr;
    m->one_shot = mode;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        m->callback = callback;
        m->user = user;
    }
    // A refused start leaves the manager without work: it ends by itself.
    if (qn_download_start(m, task) != 0) return nullptr;
    return m;
}

void qn_download_destroy(qn_download_manager* m) {
    if (m == nullptr || m->one_shot || t_worker_of == m) return;
    {
        // Waits for a command in flight; commands after a destroy are the caller's fault.
        std::lock_guard<std::mutex> lock(m->command_lock);
        m->thread.quit = 1;
        wake(m);  // the count stays until read: the worker cannot sleep through it
        qn_module_thread_stop(&m->thread);
    }
    release(m);
}

int32_t qn_download_control(qn_download_manager* m, int32_t command, ...) {
    if (m == nullptr) return -1;
    for (const command_row& row : kCommands) {
        if (row.command != command) continue;
        // A command from an event callback runs on the worker itself: no lock to wait for.
        std::unique_lock<std::mutex> lock(m->command_lock, std::defer_lock);
        if (t_worker_of != m) lock.lock();
        va_list args;
        va_start(args, command);
        const int32_t answer = row.run(m, &args);
        va_end(args);
        return answer;
    }
    return -1;
}

int32_t qn_download_live_count(void) { return live_managers; }
