// The download manager: fetches files over http or https into drive paths on a worker thread of
// its own, with libcurl's multi interface. Bytes first go to a resume file beside the target
// ("radio.txt" downloads into "radio_txt.fdl"); an interrupted download continues from the
// resume file's size the next time the same target is fetched, and a finished one is checked
// against its MD5 (when given), moved to its final name and reported through the event callback.
// Managers are long-lived (created and destroyed by their owner) or one-shot (they run one task
// and release themselves).
#pragma once

#include <cstdint>

struct qn_download_manager;

// One download as the caller describes it; the manager copies what it keeps.
struct qn_download_task {
    const char* id;          // null or at most 127 characters; refused while an active entry has it
    const char* url;         // http or https, required
    const char16_t* path;    // the target's drive path, required; its file name holds a '.'
    const char* md5;         // expected lower-case hex MD5 of the file; null or "" for no check
    int32_t start_now;       // start during the call when a transfer slot is free
    int32_t overwrite;       // 1: replace an existing target (and drop resume files at the end)
    int32_t storage_check;   // 1: report a missing target folder when a transfer starts
    int64_t rate_limit;      // receive limit in bytes per second; 0 for none
};

// The manager's result buffers: filled from the queued task by qn_download_start and by every
// finished download.
struct qn_download_result {
    char* id;        // 128 bytes
    char* url;       // 1040 bytes
    char16_t* path;  // 260 units: the final path
    char* md5;       // 128 bytes
};

enum : int32_t {
    DL_NC_PROGRESS = 1,   // value: bytes received so far; pointer: the url
    DL_NC_FINISHED = 2,   // the last active download finished
    DL_NC_FILE_DONE = 3,  // a download finished while others are active
    DL_NC_ERROR = 8,      // value: the error code; pointer: the url
};
// Error codes of DL_NC_ERROR. A failed transfer reports 100 plus libcurl's result code.
enum : int32_t {
    DL_ERR_STORAGE = 1,   // the target storage is missing
    DL_ERR_LINK = 3,      // the size probe got another status than 200, 206 or 3xx
    DL_ERR_MD5 = 7,       // the received file's MD5 differs from the task's
    DL_ERR_NO_SIZE = 8,   // the size probe found no positive size
    DL_ERR_TRANSFER = 100,
};

// Events of DL_NC_FINISHED and DL_NC_FILE_DONE carry, without user data, the completed count (or
// 1) as value and the url as pointer; with user data, the qn_download_result as value and the
// user data as pointer. Called on the worker thread; the answer is ignored.
typedef int32_t (*qn_download_callback)(int32_t event, intptr_t value, void* pointer);

enum : int32_t {
    QN_DL_CMD_ADD = 1,       // url, const char16_t* path, id, md5
    QN_DL_CMD_PAUSE = 2,     // url
    QN_DL_CMD_RESUME = 3,    // url
    QN_DL_CMD_STOP_ALL = 4,  // none: the manager runs no further transfers
    QN_DL_CMD_PROGRESS = 5,  // url, double* (fraction 0..1)
    QN_DL_CMD_STATE = 6,     // int32_t* (0 new, 1 downloading, 2 finished, 3 stopped)
    QN_DL_CMD_CALLBACK = 7,  // qn_download_callback, void* user data
    QN_DL_CMD_SET_MD5 = 8,   // url, md5
    QN_DL_CMD_OPTION = 9,    // int32_t: 1 = a new task first empties the pending queue
};

// A manager with its worker running, or null (what failed is logged).
qn_download_manager* qn_download_create(void);
// Queues a task: 0; -1 for a missing manager, task, url or path, or a target file name without
// '.'; 1 when the target storage is missing (the manager then stops).
int32_t qn_download_start(qn_download_manager* manager, const qn_download_task* task);
// A one-shot manager that runs `task` and then releases itself; `callback` and `user` are set
// before the task is queued, so no event can come before them. Null when the create failed or
// the start was refused (the manager then ends by itself within about a second). The caller
// never destroys a one-shot manager and does not use it once its last event came.
qn_download_manager* qn_download_run_once(const qn_download_task* task, int32_t mode,
                                          qn_download_callback callback = nullptr,
                                          void* user = nullptr);
// Stops the worker and frees a long-lived manager; nothing for null or one-shot managers.
void qn_download_destroy(qn_download_manager* manager);
// One command (QN_DL_CMD_*) under the command lock. Commands that reach a transfer run on the
// worker thread; the call waits for them. -1 for a refused command, 0 otherwise.
int32_t qn_download_control(qn_download_manager* manager, int32_t command, ...);

// Managers alive in this process, one-shot ones included (for checks that they ended).
int32_t qn_download_live_count(void);
