// List workers: the threads that load list pages off the GUI thread. Each activity owns one
// worker and a list view that the activity's worker does not serve owns another. A list view
// posts a load request; a post replaces whatever was queued, so only the newest request is
// served. The worker runs the request's init function once after each reset (a streaming
// fetch), then its load and after-load functions, raises the owner's canvas-ready signal and
// reports failed inits to the GUI thread. The same thread runs a deferred row action (adding a
// streaming row to, or removing it from, the service's favourites or playlist).
//
// Load functions come from a loader table that the list views install
// (qn_list_thread_set_loaders); this module never reaches the list views otherwise.
//
// Lock order: a worker's queue lock, then a list view's page lock, then the database lock. The
// GUI thread never posts or cancels while it holds a list view's page lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "musicdb/media_record.h"
#include "quarn/host/host.h"

struct qn_activity;
struct qn_canvas;
struct qn_list;
struct qn_listview;
struct qn_touch_listview;
struct qn_list_thread;
struct qn_view;
struct qn_activity_hooks;

enum : int32_t {
    QN_LISTBLOCK_ORDINARY = 0,
    QN_LISTBLOCK_QUIET = 1,  // a failing init posts no notice
    QN_LISTBLOCK_WAITING = 0,
    QN_LISTBLOCK_LOADED = 2,
    QN_LIST_NAME_SIZE = 64,
    QN_LIST_KEY_CHARS = 260,
    QN_LIST_PATH_SIZE = 260,
    QN_LOADER_ROWS = 22,
    QN_FAVOURITE_NONE = 0,
    QN_FAVOURITE_ADD = 1,
    QN_FAVOURITE_REMOVE = 2,
};

struct qn_listblock_req;
typedef int32_t (*qn_listblock_fn)(qn_list_thread* thread, qn_listblock_req* request);

// One load request, copied by value into and out of the queues.
struct qn_listblock_req {
    int32_t type;   // QN_LISTBLOCK_ORDINARY or QN_LISTBLOCK_QUIET
    int32_t state;  // QN_LISTBLOCK_WAITING, QN_LISTBLOCK_LOADED
    char view_name[QN_LIST_NAME_SIZE];
    char list_name[QN_LIST_NAME_SIZE];  // selects the load function and finds the list view
    char16_t key[QN_LIST_KEY_CHARS];    // data key: requests are cancelled and looked up by it
    int32_t start;
    int32_t count;
    int32_t touched_row;
    int32_t page_size;
    int32_t total;
    int32_t keep;       // edge rows of the replaced page kept in the item cache (0: count)
    qn_canvas* canvas;  // the canvas whose refresh asked for the page (null for the first)
    qn_touch_listview* touch;
    qn_listview* listview;
    qn_listblock_fn init;        // run once after a reset
    qn_listblock_fn after_load;  // run after a successful load
    qn_listblock_fn load;        // bound by list name when queued
};

// One row of the loader table; a row without a name ends the table.
struct qn_listblock_loader {
    const char* name;
    qn_listblock_fn load;
};

// One worker. Fields marked "queue lock" are read and written only under it.
struct qn_list_thread {
    qn_module_thread thread;
    qn_mutex queue_lock;
    qn_mutex work_signal;
    char path[QN_LIST_PATH_SIZE];  // queue lock: id of the streaming playlist to fetch
    int32_t action;                // queue lock: pending favourite action
    int32_t param;                 // queue lock: streaming item id to fetch
    int32_t init_state;            // queue lock: -1 never, 0 after a reset, 1 init ran
    int32_t served;                // 1 once a request was taken
    int32_t fresh;                 // queue lock: the queued request is not taken by a turn yet
    qn_list* requests;             // queue lock: at most one request after any post
    qn_list* work;                 // the copy being served (worker thread only)
    qn_activity* owner;
    qn_media_record item;  // queue lock: the row the deferred action works on
    int32_t fetch_status;  // of the last streaming fetch, carried by the load-fail notice
    int32_t fetched;       // items of the current streaming list fetched so far
    int32_t last_page;     // size of the last page that fetch received
    std::atomic<int32_t> posts;  // wakes posted and not yet served: screen work under way
    // A try post that found the queue lock held (a load in progress) leaves its request here;
    // the worker's next turn queues it, unless a later post replaced it first. Lock order: the
    // queue lock, then this one.
    std::mutex aside_lock;
    qn_listblock_req aside;  // aside lock
    int32_t has_aside;       // aside lock
};

// Creates a worker into *out and starts it: 0 once it runs; -1 for a null out or name, or when
// the thread could not start (then *out is null and nothing is left allocated). A first request
// is queued (as ordinary, its loader bound by `list_name`) before the thread starts.
int32_t qn_create_listblock_thread(qn_list_thread** out, qn_activity* owner,
                                   const qn_listblock_req* first, void* reserved,
                                   const char* list_name);
// Stops and frees a worker (waits for a load in progress): 0, -1 for null.
int32_t qn_list_thread_free(qn_list_thread* thread);
void qn_list_thread_post(qn_list_thread* thread, const qn_listblock_req* request);
// Wakes the worker to serve what is queued once more.
void qn_list_thread_wake(qn_list_thread* thread);
// As qn_list_thread_post, but never waits for a load in progress (it holds the queue lock): the
// request then waits aside and the worker queues it at its next turn, so a look ahead asked
// during a load is neither lost nor waited for. 0 posted, -1 for null. Posted during a loop
// turn, the worker is woken at the turn's end (after the frame is flushed), else at once.
int32_t qn_list_thread_try_post(qn_list_thread* thread, const qn_listblock_req* request);
// The next served request runs its init. Clears the ready flag of `root` unless the key names a
// folder list; sets it for "recent" while the folder scanner is idle.
void qn_list_thread_reset(qn_list_thread* thread, qn_view* root, const char16_t* key);
void qn_list_thread_cancel(qn_list_thread* thread, const char16_t* key);
// Type of the first queued request of the key; 0 when none; -1 for a null thread or key.
int32_t qn_list_thread_request_value(qn_list_thread* thread, const char16_t* key);
void qn_list_thread_set_param(qn_list_thread* thread, int32_t value);
void qn_list_thread_set_path(qn_list_thread* thread, const char* text);
// Stores a deferred row action (1 add, 2 remove, with a copy of the item) and wakes the worker;
// it runs at the next turn that finds a request queued. 0, -1 for a null thread.
int32_t qn_list_thread_set_favourite_action(qn_list_thread* thread, int32_t code, void* reserved,
                                            const qn_media_record* item);
// Binds the request's load function by list name (the part before "##"); an unknown name keeps
// the function the request had. 0, -1 for a null request or name.
int32_t qn_list_thread_bind_loader(qn_listblock_req* request, const char* list_name);

// The queue lock, for init functions that write to a list view.
void qn_list_thread_lock(qn_list_thread* thread);
void qn_list_thread_unlock(qn_list_thread* thread);

// The loader table (kept by pointer; at most QN_LOADER_ROWS rows are read).
void qn_list_thread_set_loaders(const qn_listblock_loader* table);

// What the worker asks of the modules above; an absent entry does nothing.
struct qn_list_thread_services {
    // 1 while the folder scanner has a scan requested or running.
    int32_t (*explorer_scan_is_busy)(void);
};
void qn_list_thread_set_services(const qn_list_thread_services* services);
int32_t qn_list_thread_explorer_busy(void);

// 1 when two data keys are the same text (both non-null).
int32_t qn_list_key_equal(const char16_t* a, const char16_t* b);

// The ready flag of a list's root view group: 1 once rows may be used.
void qn_list_set_ready(qn_view* root, int32_t ready);
int32_t qn_list_is_ready(qn_view* root);

// Fills the activity's list-worker hooks (the activity's own worker, list name "").
void qn_list_thread_fill_hooks(qn_activity_hooks* hooks);

// The entries that carry out the deferred row actions (the list views install theirs): each gets
// the data key and list name of the newest request and the copied row. Kept by pointer; absent
// or null entries: the action does nothing.
struct qn_list_thread_actions {
    int32_t (*add)(const char16_t* key, const char* list_name, const qn_media_record* item);
    int32_t (*remove)(const char16_t* key, const char* list_name, const qn_media_record* item);
};
void qn_list_thread_set_actions(const qn_list_thread_actions* actions);
