// Shared by the update flow's dialogs, pages and licence bar.
#pragma once

#include <cstdint>

#include "app/update/update.h"
#include "quarn/activity/view_walks.h"
#include "quarn/dialog/dialog.h"

namespace qn_update {

constexpr int32_t kTickMs = 200;
constexpr int32_t kShortNoticeMs = 1000;
constexpr int32_t kLongNoticeMs = 2000;

const qn_update_services& services();

// The pull-down and pull-up menus stay shut while a page or dialog of the flow is open.
void pull_menus(qn_activity* activity, int32_t enabled);
void notice(qn_activity* activity, const char* name, int32_t ms);

// A button's pressed look: touch down marks it only while no scroll or fling of the scene runs
// (else the touch is not taken: 0), move and up clear it (move passes on: 0). 1 for a click
// the button acts on; every other event answers what the road expects.
struct press {
    bool clicked;
    int32_t answer;
};
press button_press(wmt_view* layer, qn_view* view, wmt_event* event);

// Opens a dialog with no time-out whose buttons each get the dialog as user data and `touch`
// as handler; `hold` sets the keep-open flag. Null when it cannot be opened.
struct button {
    const char* view;
    qn_view_touch_fn touch;
};
qn_touch_dialog* open_dialog(const char* name, qn_activity* activity, bool hold,
                             const button* buttons, int32_t count,
                             const qn_touch_dialog_callbacks* extra = nullptr);
qn_view* find(qn_touch_dialog* d, const char* name, const char* kind);
// The next frame of an animated image (its pictures up to the first missing one).
void animate(qn_touch_dialog* d, const char* image, int32_t* frame);
void close(qn_touch_dialog* d);

// A page of the flow (the offer pages, the licence bar): its root view group, its layer (a live
// view whose destroy function frees the page), its screen descriptor and the activity.
struct page {
    qn_view* root;
    wmt_view* view;
    qn_screen_desc screen;
    qn_activity* activity;
    bool menu_switch;       // the op and title pages keep the pull menus shut
    int32_t scroll_height;  // the info page's scrollable height
};

struct page_def {
    const char* file;
    const char* root;
    bool menu_switch;
};

// Adds the page's layout when `name` is a prefix of its file, makes its layer with the page's
// destroy function and binds the root's gestures and the buttons' handlers (the page as every
// named view's user data); the op and title pages and the licence bar shut the pull menus while
// they are open. Null, with nothing left behind, on failure.
page* open_page(qn_activity* activity, const char* name, const page_def& def,
                const qn_view_gestures& root, const qn_view_handler* buttons, int32_t count);
// The button gestures of the op page and the licence bar: pressed look only while no scroll runs.
int32_t page_button_touch(qn_view* view, wmt_view* layer, wmt_event* event);
// Fills `out` with a handler per named button: its click, and the pressed look above.
void press_buttons(qn_view_handler* out, const char* const* names, const qn_view_gesture_fn* clicks,
                   int32_t count);

// A fresh check (the user's or the licence's yes) forgets earlier licence retries.
void* start_check(qn_activity* activity, int32_t mode);
void licence_shown(void);

// Writes "0" for the device language into the licence status file.
void accept_licence(void);

}  // namespace qn_update
