// The "online_module" dialog: the user picks which streaming service the online tab stands for.
// A choice marks itself and closes the dialog 100 ms later; when the choice differs from the
// service in force when the dialog opened and the online module is shown, it reopens with the
// newly chosen service.
#include <cstring>

#include "app/tabbar/tabbar.h"
#include "app/tabbar/tabbar_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr const char* kTidal = "online_module_vg_tidal";
constexpr const char* kQobuz = "online_module_vg_qobuz";
constexpr const char* kBack = "online_module_vg_back";
constexpr const char* kTidalMark = "online_module_iv_tidal_select";
constexpr const char* kQobuzMark = "online_module_iv_qobuz_select";
constexpr int32_t kCloseAfterMs = 100;

// The service in force when the dialog last opened (one value for the whole program).
intptr_t g_opened_with = 0;

qn_imageview* mark_of(qn_activity* a, const char* name) {
    return reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
}

// Focuses the mark whose value equals the stored setting and unfocuses the other: with 1 stored,
// the Qobuz mark gets 1 and the Tidal mark 0. Any other stored value leaves both unfocused. A mark
// missing from the layout is skipped. on_create passes redraw as false; a click passes true so the
// change is drawn.
void show_marks(qn_touch_dialog* d, bool redraw) {
    const intptr_t service = sys_data_get(SYS_DATA_ONLINE_MODULE);
    const struct {
        const char* name;
        intptr_t value;
    } marks[] = {{kTidalMark, 0}, {kQobuzMark, 1}};
    for (const auto& m : marks) {
        qn_imageview* iv = mark_of(d->activity, m.name);
        if (!iv) continue;
        iv->set_focus(iv, service == m.value ? 1 : 0);
        if (redraw) qn_view_invalidate(d->scene_view, &iv->base);
    }
}

void highlight(qn_view* view, wmt_view* layer, uint8_t on) {
    view->highlight = on;
    qn_view_mark_dirty(view);
    qn_view_invalidate(layer, view);
}

// Shared by the two service rows and the back row, told apart by view name. It returns 1 on every
// path, even when the dialog or event is missing.
int32_t on_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    auto* d = view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
    if (!d || !event) return 1;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN:
        highlight(view, layer, 1);
        break;
    case WMT_EV_ACTION_UP:
    case WMT_EV_ACTION_MOVE:
        // The first move after a press already drops the highlight; later moves find it 0 and
        // cause no redraw.
        if (view->highlight) highlight(view, layer, 0);
        break;
    case WMT_EV_GESTURE_CLICK:
        if (std::strcmp(view->name, kBack) == 0) {
            qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE, 0);
            break;
        }
        // The back row has left the switch above, so a name other than the Qobuz row's means
        // Tidal. The setting is stored before show_marks, which reads it back to place the marks.
        sys_data_set(SYS_DATA_ONLINE_MODULE, std::strcmp(view->name, kQobuz) == 0 ? 1 : 0);
        show_marks(d, true);
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, kCloseAfterMs);
        break;
    default:
        break;
    }
    return 1;
}

void on_create(qn_touch_dialog* d, void*) {
    if (!d || !d->activity || !d->activity->layout) return;
    show_marks(d, false);
    for (const char* name : {kTidal, kQobuz, kBack}) {
        qn_view* v = qn_layout_find_view(d->activity->layout, name, QN_LAYOUT_KIND_VIEWGROUP);
        if (!v) continue;
        // on_touch gets its dialog from here; without it every touch on the row would be ignored.
        v->user_data = d;
        qn_view_handler h{};
        // The handler starts zeroed and the copy stops one byte short, so the name stays
        // terminated even if cut.
        std::strncpy(h.name, name, sizeof h.name - 1);
        h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = on_touch;
        qn_activity_bind_view(v, &h);
    }
}

// Compares the stored setting with the one at opening, so back without a choice, or picking the
// same service again, changes nothing. From 0 to 1, the icon is updated and Qobuz opens if either
// service's module is showing; another module stays in place.
void on_close(qn_touch_dialog* d, void*) {
    const intptr_t service = sys_data_get(SYS_DATA_ONLINE_MODULE);
    if (!d || service == g_opened_with) return;
    qn_module_label* bar = qn_module_label_shown(d->activity);
    if (!bar) return;
    qn_module_label_update_online_icon(d->activity, bar->view);
    if (bar->module == QN_MODULE_TIDAL || bar->module == QN_MODULE_QOBUZ)
        qn_module_label_open(nullptr, bar->view, nullptr,
                             service == 1 ? QN_MODULE_QOBUZ : QN_MODULE_TIDAL);
}

}  // namespace

qn_touch_dialog* qn_online_module_open(qn_activity* a) {
    if (!a) return nullptr;
    // Taken before the dialog is shown, since a click overwrites the setting and on_close needs
    // the earlier value.
    g_opened_with = sys_data_get(SYS_DATA_ONLINE_MODULE);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    return qn_touch_dialog_show_ex("online_module", 0, a, 0, &callbacks);
}
