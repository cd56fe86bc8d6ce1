// What the tuning's screen files share: the instance and title records, the slider table and
// the helpers that open the dialogs and lists.
#pragma once

#include <cstdint>

#include "app/tuning/tuning.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/widgets/progress_bar.h"

struct qn_topbar;
struct qn_listview;

namespace qn_tune {

inline constexpr const char* kRoot = "vg_tune_orlo";
inline constexpr const char* kTitleRoot = "vg_tune_title_orlo";
inline constexpr const char* kSaveList = "vg_listview_tune_save";
inline constexpr const char* kLoadList = "vg_listview_tune_load";

struct slider_names {
    const char* bar;
    const char* value;
};
extern const slider_names kSliders[QN_TUNE_SLIDERS];

// A refusal or short notice (1000 ms).
void notice(qn_activity* activity, const char* name);
// The sliders and value texts of the open screen redrawn from the settings.
void refresh(qn_activity* activity);

void open_set_dialog(qn_activity* activity);
void open_reset_dialog(qn_activity* activity);
void open_preset_dialog(qn_activity* activity);
void open_save_list(qn_activity* activity);
void open_load_list(qn_activity* activity);
// The cover and remove questions for a preset name.
void open_cover_dialog(qn_activity* activity, const char16_t* name);
void open_remove_dialog(qn_activity* activity, const char16_t* name);
// The open save or load list (null when none).
qn_listview* find_list(qn_activity* activity, const char* name);
// Closes the save or load list together with its title bar.
void close_list(qn_activity* activity, const char* name);

}  // namespace qn_tune

struct qn_tune_slider {
    qn_progress_bar* bar;
    int32_t index;
    int32_t dragged;
    int32_t down_x;      // the knob's place along the travel at touch down
    int32_t drag_dx;     // movement since touch down
    qn_tune_tap tap;
};

struct qn_tune_title {
    wmt_view* view;
    char layout_path[260];
    qn_activity* activity;
    qn_topbar* topbar;
    qn_tune_switch sw;
};

struct qn_tune_instance {
    wmt_view* view;
    char layout_path[260];
    qn_activity* activity;
    qn_tune_title* title;
    qn_textview* values[QN_TUNE_SLIDERS];
    qn_tune_slider sliders[QN_TUNE_SLIDERS];
};

// "save_success" for 2000 ms with its close callback.
void qn_tune_saved_notice(qn_activity* activity, void (*after)(qn_touch_dialog*, void*));

qn_tune_title* qn_tune_title_create(qn_activity* activity, const char* name);
int32_t qn_tune_title_destroy(qn_tune_title* title);
