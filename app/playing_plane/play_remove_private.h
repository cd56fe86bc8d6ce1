// The remove dialog's job and its steps, shared by the dialog and its streaming part.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "musicdb/media_record.h"
#include "quarn/host/host.h"

struct qn_touch_dialog;

enum : int32_t {
    QN_PLAY_REMOVE_LIBRARY = 0,  // a library song: the tick box asks to delete the file too
    QN_PLAY_REMOVE_FOLDER = 1,   // a folder list: the file goes
    QN_PLAY_REMOVE_ENTRY = 2,    // an entry of a list: playlist, streaming list, favourite
    // The file could not be deleted (its row stays); -1 stays the answer "no".
    QN_PLAY_REMOVE_DELETE_FAILED = -2,
};

// What the job thread and its "loading" dialog share: the thread says it is done, and the
// dialog closes itself on its own thread. Each holds its own reference, so neither touches the
// other freed, whichever goes first (the dialog goes with its screen, say).
struct qn_play_remove_progress {
    std::atomic<int32_t> done{0};
};

// One per dialog, its first user word; freed by its close callback.
struct qn_play_remove_job {
    int32_t kind = 0;
    int32_t tick = 0;
    int32_t result = 0;  // -1: answered no
    qn_mutex lock = nullptr;  // held by the job thread while it works
    std::shared_ptr<qn_play_remove_progress> progress;
    std::atomic<int32_t> done{0};
};

// The kind from the current list key and record.
int32_t qn_play_remove_kind(const std::u16string& key, const qn_media_record& record);
// The removal itself (the job thread's work between closing and reloading the player): 0 or
// the failing call's answer. The player hears of the rows that went from the database.
int32_t qn_play_remove_run(int32_t kind, int32_t tick, const qn_media_record& record,
                           const std::u16string& key);
// Removes the item from the user's favourites or playlist on the streaming service the key
// names; the outcome is only logged.
void qn_play_remove_on_service(const qn_media_record& record, const std::u16string& key);
