// Touch dialogs: notices, confirmations, pickers and small menus laid over the current screen.
// Each is a "<name>.dlg" layout in the dialog folder of the current layout theme, opened by its
// base name; its root view group "vg_dialog_<name>" becomes a layer with the z-order 1000 + the
// number of dialogs open at opening. Every open dialog has a thread ("qn_dialog_create") that
// calls its period callback and ends it when its time-out expires; the activity loop frees
// ended dialogs, one per turn, on the GUI thread.
//
// Start-up: qn_touch_dialog_list_create() once the settings are applied, qn_dialog_fill_hooks()
// on the activity's hook table before qn_activity_set_hooks(); shutdown:
// qn_touch_dialog_list_destroy(). The volume overlay registers its handlers for the "volume"
// row with qn_dialog_table_register_handlers().
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

enum : int32_t {
    QN_DIALOG_TABLE_ROWS = 172,
    QN_DIALOG_PATH_SIZE = 260,
    QN_DIALOG_ID_BASE = 1000,
    QN_DIALOG_PERIOD_MS = 400,
    QN_DIALOG_TURN_MS = 10,
};

// Control ops of qn_touch_dialog_control.
enum : int32_t {
    QN_DIALOG_CTRL_CLOSE = 1,
    QN_DIALOG_CTRL_PERIOD = 2,     // period := argument (ms)
    QN_DIALOG_CTRL_TIMEOUT = 3,    // the time-out restarts now with the argument (ms)
    QN_DIALOG_CTRL_KEEP_OPEN = 4,  // a tap outside no longer closes it
    // Its period callback's work outlives its layer: when the screen it is on is rebuilt (the
    // activity restarts or ends, not at power-off), the layer goes but the record and the
    // thread stay until the work is done; the close callback then runs without a layer.
    QN_DIALOG_CTRL_OUTLIVE_LAYER = 5,
};

// One row of the dialog table: the layout path and the root view group's handlers.
struct qn_screen_desc {
    char path[QN_DIALOG_PATH_SIZE];
    qn_view_handler handler;
};

struct qn_touch_dialog;
typedef void (*qn_touch_dialog_fn)(qn_touch_dialog* dialog, void* data);

struct qn_touch_dialog_callbacks {
    qn_touch_dialog_fn on_create;  // on the opener's thread, after the layer is shown
    qn_touch_dialog_fn on_close;   // on the GUI thread, under the dialog's lock
    qn_touch_dialog_fn on_period;  // on the dialog's thread
    void* create_data;
    void* period_data;
    void* close_data;
};

struct qn_touch_dialog {
    // The thread: its quit word is the close flag (guarded by `lock`, read by the thread).
    qn_module_thread thread;
    qn_mutex lock;                     // guards the close flag, period, time-out and keep-open flag
    std::atomic<uint8_t> finished{0};  // the thread has ended; the loop frees the dialog
    std::atomic<uint8_t> redraw{0};    // asked off the GUI thread; the loop redraws the layer
    qn_canvas* canvas = nullptr;
    const char* name = nullptr;  // the base name as the opener got it; not copied
    int32_t id = 0;
    uint32_t last_period_tick = 0;
    int32_t timeout = 0;  // ms; 0 = never
    int32_t period = QN_DIALOG_PERIOD_MS;
    uint32_t start_tick = 0;
    wmt_view* scene_view = nullptr;
    qn_view* root = nullptr;
    qn_touch_dialog* self = nullptr;
    qn_activity* activity = nullptr;
    void* create_data = nullptr;
    void* close_data = nullptr;
    void* period_data = nullptr;
    intptr_t user = 0;  // free for the dialog's owner
    int32_t keep_open = 0;
    int32_t close_on_move = 0;
    int32_t outlive_layer = 0;           // guarded by `lock`
    std::atomic<uint8_t> layer_gone{0};  // set under `lock` (GUI thread) when the layer went
    int32_t (*close)(qn_touch_dialog* dialog) = nullptr;
    qn_touch_dialog_fn on_create = nullptr;
    qn_touch_dialog_fn on_close = nullptr;
    qn_touch_dialog_fn on_period = nullptr;
};

// Asks for a redraw of the whole dialog from any thread (a period callback): views belong to the
// GUI thread, so the activity loop does it on its next turn.
void qn_touch_dialog_request_redraw(qn_touch_dialog* dialog);

// The openers answer the dialog, the one already on screen under that name (unchanged), or null
// (also without the dialog list). A dialog whose layer went while its work goes on is nobody's:
// its name opens a new dialog, and qn_touch_dialog_find and qn_touch_dialog_remove pass it by.
qn_touch_dialog* qn_touch_dialog_show(const char* name, qn_activity* activity, int32_t timeout_ms,
                                      const qn_touch_dialog_callbacks* callbacks);
qn_touch_dialog* qn_touch_dialog_show_ex(const char* name, int32_t unused, qn_activity* activity,
                                         int32_t timeout_ms,
                                         const qn_touch_dialog_callbacks* callbacks);
// Sets the text of the root view group's first child when that child is a text view.
qn_touch_dialog* qn_touch_dialog_show_text(const char* name, qn_activity* activity,
                                           const char16_t* text, int32_t timeout_ms,
                                           const qn_touch_dialog_callbacks* callbacks);
// An id below `minimum_id` becomes minimum_id + 1.
qn_touch_dialog* qn_touch_dialog_show_above(const char* name, int32_t unused, qn_activity* activity,
                                            int32_t timeout_ms,
                                            const qn_touch_dialog_callbacks* callbacks,
                                            int32_t minimum_id);

int32_t qn_touch_dialog_find(const char* name, qn_touch_dialog** out);  // 1 found, 0 not
int32_t qn_touch_dialog_control(qn_touch_dialog* dialog, int32_t op, int32_t argument = 0);
void qn_touch_dialog_close_wait(qn_touch_dialog* dialog);
// Power-off: the long work of every dialog's period callback (a bulk removal or addition)
// stops at its next step. Only power-off and the shutdown of the dialog list ask it; a close
// alone, or the rebuild of a screen, does not stop work that outlives its layer.
void qn_touch_dialog_stop_work(void);
// 1 once the work is to stop (power-off); for long work to look at between its steps.
int32_t qn_touch_dialog_work_stopped(void);
// Waits `ms`, or less when the work is asked to stop meanwhile: 1 then, else 0.
int32_t qn_touch_dialog_work_pause(uint32_t ms);
// 1 when the dialog's layer has gone while its work goes on (QN_DIALOG_CTRL_OUTLIVE_LAYER): its
// views are gone with it. Read under the dialog's lock to touch a view of it meanwhile.
int32_t qn_touch_dialog_layer_gone(const qn_touch_dialog* dialog);
int32_t qn_touch_dialog_close_all(void);  // the number of dialogs looked at
int32_t qn_touch_dialog_reap(void);       // 0 when one was freed, else the number open
int32_t qn_touch_dialog_count(int32_t* out);
// Closes the first open dialog of that name at once (waiting for its thread): 0, -1 none.
int32_t qn_touch_dialog_remove(const char* name);
int32_t qn_touch_dialog_close(qn_touch_dialog* dialog);  // the close routine
void qn_touch_dialog_destroy_view(void* dialog);         // a dialog layer's destroy function
int32_t qn_touch_dialog_tap_close(qn_view* view, wmt_view* layer, wmt_event* event);
// The pressed look of a dialog row: touch down marks the row, up or move unmarks it (each
// redrawn). Answers 1 for a click, which the row then acts on, else 0.
int32_t qn_touch_dialog_row_press(wmt_view* layer, qn_view* view, const wmt_event* event);
// Binds a view of the open dialog's layout (by name and layout kind) as a button with the dialog
// button pattern; a click runs `action` with the dialog. The view, or null when the layout lacks
// it.
typedef void (*qn_touch_dialog_action)(qn_touch_dialog* dialog);
qn_view* qn_touch_dialog_bind_button(qn_touch_dialog* dialog, const char* name, const char* kind,
                                     qn_touch_dialog_action action);

int32_t qn_touch_dialog_list_create(void);
// The end of the screens (power-off), on the GUI thread: every dialog still listed, also one
// whose work outlived its layer and that no loop turn will reap, has its work stopped at its
// next step, its thread waited for and its close run, and is freed. The list stays.
void qn_touch_dialog_end_all(void);
// qn_touch_dialog_end_all, then the list is freed.
void qn_touch_dialog_list_destroy(void);
qn_list* qn_touch_dialog_list_get(void);

int32_t qn_dialog_table_lookup(const char* name, qn_screen_desc* out);  // 0 found, -1 not
const char* qn_dialog_table_name(int32_t row);  // the base name of a row, null past the end
// The owner of a dialog whose root handlers live above (the volume overlay) registers them:
// 0, -1 for a name no row has.
int32_t qn_dialog_table_register_handlers(const char* name, const qn_view_gestures* handlers);

// Fills the dialog slots of the activity's hook table (reap, close-all, modal facts, close,
// stop the work at power-off).
void qn_dialog_fill_hooks(qn_activity_hooks* hooks);
