// The line-out confirmation "output_select": line out is turned on only here. Its warning
// picture is the one drawn for the current language (the layout lists one per language: eight
// pictures and four focus pictures); confirm stores line out, cancel leaves it off.
#include <iterator>

#include "app/play_settings/play_settings_private.h"
#include "app/settings/settings.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"

namespace {

using namespace qn_play_set;

constexpr const char* kBase = "output_select";
constexpr const char* kTag = "qn_output_select_dialog";
// Language numbers in the order of the warning pictures.
constexpr int32_t kLanguages[] = {0, 1, 2, 6, 5, 17, 7, 9, 8, 22, 15, 4};

int32_t picture_of(int32_t language) {
    for (int32_t i = 0; i < int32_t(std::size(kLanguages)); ++i)
        if (kLanguages[i] == language) return i;
    return 0;
}

void show_warning(qn_touch_dialog* d) {
    auto* iv = reinterpret_cast<qn_imageview*>(find(d, "output_select_iv_warning", QN_LAYOUT_KIND_IMAGEVIEW));
    if (!iv) return;
    const int32_t index = picture_of(get(SYS_DATA_LANGUAGE));
    if (index < QN_IMAGEVIEW_PICTURES) {
        iv->select(iv, index);
    } else {
        iv->set_image(iv, iv->focus_pictures[index - QN_IMAGEVIEW_PICTURES]);
        iv->state = index;
    }
    iv->set_focus(iv, 0);
}

void answer(qn_touch_dialog* d, bool confirmed) {
    if (confirmed) sys_data_set(SYS_DATA_LINE_OUT, 1);
    if (d && d->activity) svc().topbar_update(d->activity);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

void log_touch(const char* handler, int32_t line, const wmt_event* e) {
    if (e) qn_log_debug(kTag, "%s %d  on_touch  %d  (%d,%d)\n", handler, line, int32_t(e->type), e->x, e->y);
}

int32_t sure_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    log_touch("sure_on_touch", __LINE__, event);
    if (pressed(view, layer, event)) answer(dialog_of(view), true);
    return 1;
}

int32_t cancel_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    log_touch("cancel_on_touch", __LINE__, event);
    if (pressed(view, layer, event)) answer(dialog_of(view), false);
    return 1;
}

void setup(qn_touch_dialog* d) {
    show_warning(d);
    bind(d, "output_select_vg_sure", QN_LAYOUT_KIND_VIEWGROUP, sure_touch);
    bind(d, "output_select_vg_cancel", QN_LAYOUT_KIND_VIEWGROUP, cancel_touch);
}

}  // namespace

qn_touch_dialog* qn_output_select_dialog_show(void*, qn_activity* a) { return open_dialog(kBase, a, setup); }
