// What the equalizer's files share inside the module: the log tags, the table as raw bytes for
// the file, and the records of the two pages of the screen.
#pragma once

#include <cstdint>

#include "app/equalizer/equalizer.h"
#include "quarn/activity/activity.h"

namespace qn_eq {

inline constexpr const char* kTag = "qn_helper_equalizer";
inline constexpr const char* kScreenTag = "qn_equalizer_instance";
inline constexpr int32_t kPathBytes = 260;
inline constexpr int32_t kNoticeMs = 1000;

// The table's 400 bytes as the file holds them (the lock is taken inside).
void table_bytes(uint8_t* out);
void set_table_bytes(const uint8_t* bytes);

// A screen's layout file and its view group's binding.
struct screen_layout {
    char path[kPathBytes];
    qn_view_handler handler;
};
// Adds the layout file `file` of the theme when it begins with `name`, with a binding named
// `group` without handlers: the group's root view when the file brought it, else null.
qn_view* add_layout(qn_activity* activity, const char* file, const char* name, const char* group,
                    screen_layout* out);
// Takes a page's layer down by its name (copied first: the layer owns it).
void take_down(qn_activity* activity, wmt_view* layer);

// Redraws the whole band page, or the strip of a band move.
void redraw_band_page(qn_eq_band_page* page);
void redraw_band_strip(qn_eq_band_page* page, int32_t band);
// Reloads the values and level of the current preset into the band state.
void reload_band_state(qn_eq_band_state* state);
// Opens the notice "turn_on_switch" for a second.
void ask_turn_on(qn_activity* activity);
// Refreshes an element of the title page by name; the layer given is invalidated afterwards.
void title_refresh(qn_activity* activity, const char* name, wmt_view* layer);

}  // namespace qn_eq

struct qn_eq_band_page {
    wmt_view* view;
    qn_eq::screen_layout layout;
    qn_activity* activity;
    qn_eq_title_page* title;
    qn_eq_band_state* state;
    uint32_t* pixels;  // the graph, view width x height, drawn whole at each redraw
};

struct qn_eq_title_page {
    wmt_view* view;
    qn_eq::screen_layout layout;
    qn_activity* activity;
    qn_eq_band_page* band;
    qn_topbar* topbar;
    int32_t switch_state;
    int32_t (*band_destroy)(void* record);
    qn_bitmap* extra_preset;  // the picture of a preset past the layout's eight, or null
};
