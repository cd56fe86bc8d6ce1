// The manager's records and the steps its files share. Lock order: command lock, then list
// lock; the job lock is taken alone. The worker never takes the command lock, and no lock is
// held while an event callback runs.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "online/download/download.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"

inline constexpr const char* kDownloadTag = "qn_download_thread";
inline constexpr int32_t kDownloadSlots = 5;

// One download inside the manager. The pending queue and the active list hold copies.
struct qn_download_entry {
    char id[128];
    char url[1040];
    char16_t path[264];    // the target; the resume file's path once the transfer starts
    char16_t target[264];  // the target as queued
    char16_t ext[8];
    char md5[128];
    CURL* easy;
    qf_file* file;
    double progress;  // received / total, 0..1
    int32_t state;    // 1 downloading, 2 done, 3 failed, 4 paused
    int32_t kind;     // 1 for a transfer entry
    qn_download_manager* owner;
    uint64_t serial;  // tells copies of one task from another
    // The reply's check against the resume offset (worker only).
    int64_t offset;
    int64_t range_start;  // start of the reply's Content-Range, -1 when it has none
    bool answer_checked;
    char redirect[264];
};

// Work a caller hands to the worker and waits for.
struct download_job {
    std::function<int32_t()> work;
    int32_t answer = -1;
    bool done = false;
};

struct qn_download_manager {
    qn_module_thread thread;  // its quit flag stops the worker
    std::atomic<int32_t> state{0};
    std::atomic<int32_t> one_shot{0};
    int32_t last_error = 0;

    // Guarded by list_lock: the queue, the active list's shape, the task values, the callback,
    // the option and the result buffers. Entry fields of the active list belong to the worker.
    std::mutex list_lock;
    std::deque<qn_download_entry> pending;
    std::list<qn_download_entry> active;  // newest last; stable addresses for libcurl's data
    int32_t overwrite = 0;
    int32_t storage_check = 0;
    int64_t rate_limit = 0;
    char16_t folder[264] = {};
    qn_download_callback callback = nullptr;
    void* user = nullptr;
    int32_t option = 0;
    uint64_t next_serial = 1;
    char result_id[128] = {};
    char result_url[1040] = {};
    char16_t result_path[260] = {};
    char result_md5[128] = {};
    qn_download_result result{result_id, result_url, result_path, result_md5};

    // Worker only.
    CURLM* multi = nullptr;
    int32_t running = 0;
    uint32_t last_check = 0;
    int32_t completed = 0;

    std::mutex command_lock;

    std::mutex job_lock;  // guards jobs and accepting
    std::condition_variable job_done;
    std::deque<download_job*> jobs;
    bool accepting = true;
    int wake_fd = -1;  // eventfd: a posted job ends the worker's wait
};

// Events, sent without any lock held. A DL_NC_ERROR names the url.
void qn_download_event(qn_download_manager* m, int32_t event, intptr_t value, void* pointer);
void qn_download_error(qn_download_manager* m, int32_t code, const char* url);

// Worker steps.
int32_t qn_download_start_next(qn_download_manager* m);
int64_t qn_download_probe(qn_download_manager* m, qn_download_entry* entry);
void qn_download_transfer_step(qn_download_manager* m);
void qn_download_finish(qn_download_manager* m, qn_download_entry* entry);
void qn_download_fail(qn_download_manager* m, qn_download_entry* entry, int32_t result);
int32_t qn_download_verify_md5(const qn_download_entry* entry);
void qn_download_stop_all(qn_download_manager* m);
// Takes the active entry out of the list (under the list lock).
void qn_download_drop(qn_download_manager* m, const qn_download_entry* entry);
// Ends the worker's wait for at most `ms` early when a job is posted.
void qn_download_wait(qn_download_manager* m, int32_t ms);

// Paths. The resume path of a target ("radio.txt" -> "radio_txt.fdl"): false without a '.' in
// the file name or when it does not fit.
bool qn_download_resume_path(const char16_t* target, char16_t out[264]);
// Index of the '.' that starts the file name's extension, or -1.
int32_t qn_download_ext_dot(const char16_t* path);
// The name "(n)" inserted before the extension; n = 0 gives the target itself.
void qn_download_numbered(const char16_t* target, int32_t n, char16_t out[264]);
// The folder part of a path (up to its last '\'), empty when it has none.
void qn_download_folder(const char16_t* path, char16_t out[264]);
// Host path (UTF-8) of a drive path, for libraries that open files themselves.
bool qn_download_host_path(const char16_t* path, char* out, int32_t size);
// A url for a log line: secrets masked, credentials dropped.
std::string qn_download_log_url(const char* url);
