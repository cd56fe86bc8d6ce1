// The pull-up menu's pieces shared by its two files: the controls (bars, quick and transport
// buttons) and the menu itself (movement, sync, life). GUI thread only.
#pragma once

#include "app/pull_menu/pull_menu_private.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"

namespace qn_pull_up_impl {

inline qn_pull_up_menu* menu_of_view(qn_view* v) {
    return v ? static_cast<qn_pull_up_menu*>(v->user_data) : nullptr;
}
inline qn_imageview* image(qn_pull_up_menu* m, int32_t slot) {
    return reinterpret_cast<qn_imageview*>(m->views[slot]);
}
inline qn_textview* text(qn_pull_up_menu* m, int32_t slot) {
    return reinterpret_cast<qn_textview*>(m->views[slot]);
}
inline qn_progress_bar* bar(qn_pull_up_menu* m, int32_t slot) {
    return reinterpret_cast<qn_progress_bar*>(m->views[slot]);
}
inline int32_t setting(uint32_t item) { return static_cast<int32_t>(sys_data_get(item)); }

// Marks the view changed and invalidates it through the menu's scene view.
void redraw(qn_pull_up_menu* m, qn_view* v);
// The player's current list is a DLNA renderer's.
bool dlna_list();
void set_button_state(qn_pull_up_menu* m, int32_t slot, int32_t state);
void show_brightness(qn_pull_up_menu* m);
void show_volume(qn_pull_up_menu* m);
// Finds the 17 control views, gives them the record and their touch handlers, sets up the
// bars and shows the quick buttons.
void bind_controls(qn_pull_up_menu* m);
// Binds the handler records of the next, play and previous buttons.
void bind_transport(qn_activity* activity);

}  // namespace qn_pull_up_impl
