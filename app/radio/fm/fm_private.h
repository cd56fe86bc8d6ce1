// What the FM radio's files share: the screen record and small view helpers.
#pragma once

#include <cstdint>

#include "app/radio/fm/fm_radio.h"
#include "quarn/dialog/dialog.h"
#include "quarn/widgets/view_base.h"

struct qn_topbar;
struct qn_textview;
struct qn_imageview;

struct qn_fm_radio {
    qn_activity* activity;
    wmt_view* view;         // the screen's layer "vg_radio_orlo"
    qn_screen_desc screen;  // layout path and root handler
    qn_topbar* topbar;
    int32_t frequency;        // kHz, what the screen shows
    int32_t last_receiver;    // the receiver's frequency at the last look
    qn_textview* frequency_view;  // "radio_tv_frequency"
    qn_textview* label_view;      // "radio_tv_scale": draws the dial's labels
    wmt_rect label_rect;          // its place in the layout
    qn_imageview* dial;           // "radio_iv_scale"
    int32_t down_x;               // where the finger went down on the dial
    qn_list* found;               // fm_station: what the running search found
};

namespace qn_fm {

constexpr const char* kRoot = "vg_radio_orlo";
constexpr const char* kList = "vg_listview_fm";
constexpr const char* kException = "vg_exception_orlo";
constexpr const char* kTexts = "radio.ini";
constexpr int32_t kNoticeMs = 2000;

qn_view* find(qn_activity* activity, const char* name, const char* kind);
// The record a page's root view group `root` carries, found from any view under it.
void* owner_of(qn_view* view, const char* root);
// Asks for the redraw of a view of the screen.
void redraw(qn_fm_radio* screen, qn_view* view);
// Redraws the frequency text and the dial.
void show_frequency(qn_fm_radio* screen);
// Binds the dial's drawing and touches.
void bind_dial(qn_fm_radio* screen);
// The headset dialog: opens it (the open one is answered as it is).
qn_touch_dialog* headset_dialog_open(qn_activity* activity);
// Closes the open list view and opens it again.
void list_recreate(qn_activity* activity);
// The list view, or null.
qn_listview* list_view(qn_activity* activity);

}  // namespace qn_fm
