// The one system record: what every module reaches of the running system (the scene, the
// current activity, the shared context, the GUI queue, the streaming sessions, the folder
// scanner). It is declared here, below every module that reads it; the activity manager writes
// the current activity, and the system start-up allocates and fills the rest.
#pragma once

#include <cstdint>

struct wmt_scene;
struct qn_activity;
struct qn_context;
struct qn_messager;

struct qn_system {
    wmt_scene* scene;              // "main_scene"
    int32_t power_off_kind;        // 0 before an ordinary shutdown; nothing reads it
    qn_activity* current_activity;  // written by the activity manager before each run
    qn_context* context;           // the shared context
    intptr_t reserved;
    qn_messager* gui_queue;
    void* tidal_session;
    void* tidal_subscription;
    void* qobuz_session;
    int32_t cover_switch;   // 1 when "a:\get_cover_switch" existed at start-up
    void* folder_scanner;   // the folder scanner of drive "a:"
    void* online_cache[2];  // never set
};

// The system record, or null before start-up made one and after shutdown freed it.
qn_system* qn_system_get(void);
// Start-up stores the record it made (and shutdown null) here.
void qn_system_set(qn_system* system);
