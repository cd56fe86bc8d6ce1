// The factory reset question. It moves once from asking (yes, no and the remove-data mark) to
// resetting (only the reboot text over the whole card); from then on yes and no are ignored
// until the device restarts or a tap outside closes the card. The reset itself belongs to the
// device layer.
#include <atomic>

#include "app/settings_dialogs/frame.h"
#include "app/settings_dialogs/services.h"
#include "quarn/guiservices/text_res.h"

namespace {

using namespace qn_set_dialog;

constexpr int32_t kTextChars = 260;
constexpr uint32_t kCentredText = QN_TEXT_ROLL | QN_TEXT_CENTER | QN_TEXT_VCENTER;  // 146

// Cleared by every opening, set once the reset was asked for.
std::atomic<int32_t> g_restoring{0};

int32_t on_mark(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    if (qn_imageview* mark = image(d, "restore_iv_select"))
        select(d, "restore_iv_select", mark->get_state(mark) == 1 ? 0 : 1);
    return 1;
}

int32_t on_no(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (button_clicked(layer, view, event) && g_restoring.load() == 0) close(dialog_of(view));
    return 1;
}

void show_reboot_text(qn_touch_dialog* d) {
    qn_textview* title = text(d, "restore_tv_title");
    if (!title) return;
    char16_t words[kTextChars + 1] = {};
    qn_get_text_from_ini("restore.ini", "reboot", words, kTextChars);
    title->set_text(title, words);
    title->set_type(title, kCentredText);
    if (qn_view* root = d->root) qn_view_set_rect_xywh(&title->base, 0, 0, root->rect.w, root->rect.h);
}

int32_t on_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event) || g_restoring.load() != 0) return 1;
    qn_touch_dialog* d = dialog_of(view);
    qn_imageview* mark = image(d, "restore_iv_select");
    const int32_t remove_data = mark && mark->get_state(mark) == 1 ? 1 : 0;
    for (const char* name : {"restore_tv_yes", "restore_tv_no", "restore_tv_rm_data"})
        qn_view_set_hidden(find(d, name, QN_LAYOUT_KIND_TEXTVIEW), 1);
    qn_view_set_hidden(find(d, "restore_iv_select", QN_LAYOUT_KIND_IMAGEVIEW), 1);
    show_reboot_text(d);
    redraw_all(d);
    qn_settings_dialogs_svc().restore(remove_data);
    g_restoring = 1;
    return 1;
}

void on_create(qn_touch_dialog* d, void*) {
    bind(d, "restore_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, on_yes);
    bind(d, "restore_tv_no", QN_LAYOUT_KIND_TEXTVIEW, on_no);
    bind(d, "restore_iv_select", QN_LAYOUT_KIND_IMAGEVIEW, on_mark);
}

}  // namespace

qn_touch_dialog* qn_restore_dialog_show(void*, qn_activity* activity) {
    g_restoring = 0;
    return open("restore", activity, nullptr, nullptr, on_create, nullptr);
}
