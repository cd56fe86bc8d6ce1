// The dialog list: window dialogs, each with its own top-level window whose root is a view
// group, an id from 100 upwards, an optional time-out and a close callback. One software timer
// (12) ticks the time-outs of all listed dialogs at the greatest common divisor of their
// time-outs; ended dialogs are destroyed by the clean-up step of a later loop turn. Everything
// runs on the GUI thread. Included through window.h.
#pragma once

#include <cstdint>

struct qn_window;

enum : int32_t {
    QN_DIALOG_TIMER = 12,
    QN_DIALOG_FIRST_ID = 100,
};

// What a dialog's owner must carry: the list (qn_window pointers) its dialogs' windows join.
struct qn_dialog_owner {
    qn_list* windows;
};

struct qn_window_dialog {
    qn_object head;
    qn_dialog_owner* owner;
    qn_window* window;
    qn_view* root;    // a qn_viewgroup whose user data is the dialog
    int32_t timeout;  // ms, 0 for none
    int32_t elapsed;  // ms counted towards the time-out
    int32_t id;
    int32_t ended;      // 1 once the dialog is to be destroyed
    int32_t attention;  // reported once by the clean-up step
    void (*close)(qn_window_dialog* dialog);
};

struct qn_dialog_init_args {
    qn_window_dialog* dialog;
    qn_dialog_owner* owner;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// The dialog class "qn_window_dialog" (kind 5): its objects are the dialogs; destroying one
// through the class registry releases its root and window.
int32_t qn_window_dialog_register(void);
int32_t qn_window_dialog_unregister(void);

int32_t qn_dialog_list_create(void);                      // 0, -1
void qn_dialog_list_destroy(void);                        // frees the list, not the dialogs
int32_t qn_dialog_init(const qn_dialog_init_args* args);  // 0, -1
int32_t qn_dialog_deinit(qn_window_dialog* dialog);       // 0, -1 null, -2 no window
void qn_dialog_set_timeout(qn_window_dialog* dialog, int32_t milliseconds);
void qn_dialog_set_view(qn_window_dialog* dialog, qn_view* view);
int32_t qn_dialog_exists(int32_t id);
int32_t qn_dialog_close(int32_t id);
void qn_dialog_close_all(void);
int32_t qn_dialog_step(void);
// The close callback of every initialised dialog: marks it ended.
void qn_dialog_mark_ended(qn_window_dialog* dialog);
// The root's on_key: closes the dialog on a Back key release. Answers 0.
int32_t qn_dialog_on_key(qn_view* root, const qn_key_event* event);
// One run of timer 12.
void qn_dialog_timer_tick(intptr_t id, void* user_data);
// The clean-up step's second branch: clears the first listed attention flag; 1, or 0 for none.
int32_t qn_dialog_take_attention(void);
