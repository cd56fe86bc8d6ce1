// The picker wheel for dialogs of other modules (the step history's month picker).
#include "app/settings_dialogs/settings_dialogs.h"
#include "app/settings_dialogs/wheel.h"

namespace {

qn_set_dialog::wheel_ref ref_of(const qn_wheel* w) {
    return {w->offset, w->down_offset, w->count, w->clip_tail != 0};
}

}  // namespace

int32_t qn_wheel_touch(wmt_view* layer, qn_view* view, wmt_event* event, const qn_wheel* wheel) {
    return wheel ? qn_set_dialog::wheel_touch(layer, view, event, ref_of(wheel)) : 1;
}

void qn_wheel_draw(qn_view* view, qn_canvas* canvas, const qn_wheel* wheel) {
    if (wheel) qn_set_dialog::wheel_draw(view, canvas, ref_of(wheel));
}
