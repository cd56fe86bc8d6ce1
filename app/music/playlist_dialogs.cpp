// The two playlist dialogs: "m3u_save_type" (save as playlist files or as the private backup)
// starts a save job, "repeat_name_op" answers a load job's name conflict (ignore, cover,
// reserve, optionally for all further conflicts of that load).
#include <algorithm>
#include <memory>
#include <string>

#include "app/music/music.h"
#include "app/music/playlists.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Each row is bound by name to a touch handler, and the dialog itself travels in the view's user
// data, so that a click finds the dialog it belongs to. The save dialog carries its path in
// d->user as an owned copy, handed over once the dialog is shown and deleted in its close
// callback. The conflict dialog keeps no data of its own: the name, the answer and the
// apply-to-all flag pass through the qn_m3ulist hand-off functions.
constexpr int32_t kNoCardMs = 2000;
constexpr int32_t kIniChars = 128;
constexpr size_t kTitleChars = 259;

// A dialog with a scene view is searched in the layout of that view's activity, any other in
// d->activity. Null also stands for a missing activity or layout, so callers treat both like an
// absent view.
qn_view* find_view(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = d->scene_view ? qn_activity_of(d->scene_view) : d->activity;
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

using row_action = void (*)(qn_touch_dialog* d);

// Rows with a pressed look act on a click; every event is taken.
template <row_action Act>
int32_t row_on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view->user_data);
    // The press call comes first in the condition so that it sees every event, even when no dialog
    // is attached; only the action depends on d.
    if (qn_touch_dialog_row_press(layer, view, event) && d) Act(d);
    return 1;
}

void bind(qn_touch_dialog* d, const char* name, const char* kind,
          int32_t (*on_touch)(wmt_view*, qn_view*, wmt_event*)) {
    qn_view* view = find_view(d, name, kind);
    if (!view) return;  // a layout without the row simply lacks it
    // Set before the handler, which reads the dialog from here.
    qn_view_set_user_data(view, d);
    qn_view_set_on_touch(view, on_touch);
}

// ---- "m3u_save_type" -----------------------------------------------------------------------

const char16_t* path_of(qn_touch_dialog* d) { return reinterpret_cast<const char16_t*>(d->user); }

// Kind is a template parameter because row_action has no room for an argument: each value makes a
// function of its own that row_on_touch can take.
template <int32_t Kind>
void start_save(qn_touch_dialog* d) {
    // When this check fails the save dialog stays open with its path still held, so the row can be
    // tapped again after the notice.
    if (qfaccessW(u"a:\\", 0) != 0) {
        qn_touch_dialog_show("no_tf", d->activity, kNoCardMs, nullptr);
        return;
    }
    const char16_t* path = path_of(d);
    if (!path) return;  // a save never starts without its path
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    qn_loading_dialog_show(nullptr, d->activity, Kind, path);
}

void close_dialog(qn_touch_dialog* d) { qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE); }

void on_save_type_create(qn_touch_dialog* d, void*) {
    bind(d, "m3u_save_type_vg_public", QN_LAYOUT_KIND_VIEWGROUP, row_on_touch<start_save<0>>);
    bind(d, "m3u_save_type_vg_private", QN_LAYOUT_KIND_VIEWGROUP, row_on_touch<start_save<1>>);
    bind(d, "m3u_save_type_vg_back", QN_LAYOUT_KIND_VIEWGROUP, row_on_touch<close_dialog>);
}

void on_save_type_close(qn_touch_dialog* d, void*) {
    // Pairs with the array released into d->user by qn_m3u_save_type_dialog_show. With the field
    // zeroed, a repeated call deletes null, which does nothing.
    delete[] reinterpret_cast<char16_t*>(d->user);
    d->user = 0;
}

// ---- "repeat_name_op" ----------------------------------------------------------------------

template <int32_t Answer>
void answer(qn_touch_dialog* d) {
    // Closed before answering, because the answer lets the waiting load go on, and it may meet
    // another conflict.
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    qn_m3ulist_answer_name_conflict(Answer);
}

int32_t select_on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (event->type != WMT_EV_GESTURE_CLICK) return 1;
    auto* box = reinterpret_cast<qn_imageview*>(view);
    const int32_t selected = box->focus ? 0 : 1;
    box->set_focus(box, selected);
    // The flag is handed over at each click, ahead of any answer; ticking and then unticking
    // leaves it at 0. The dialog stays open and the load keeps waiting.
    qn_m3ulist_set_apply_all(selected);
    qn_view_invalidate(layer, view);
    return 1;
}

void set_title(qn_touch_dialog* d) {
    auto* tv = reinterpret_cast<qn_textview*>(
        find_view(d, "repeat_name_op_tv_title", QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv) return;
    char16_t text[kIniChars] = {};
    qn_get_text_from_ini("m3u.ini", "name_conflict", text, kIniChars);
    // Without a mark the name has no place to go, so the layout's own title stays. The buffer
    // starts zeroed, so a lookup that writes nothing ends here too.
    if (std::u16string(text).find(u"xxx") == std::u16string::npos) return;
    tv->set_text(tv, qn_repeat_name_title(text, qn_m3ulist_conflict_name()).c_str());
}

void on_repeat_name_create(qn_touch_dialog* d, void*) {
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    set_title(d);
    bind(d, "repeat_name_op_tv_ignore", QN_LAYOUT_KIND_TEXTVIEW, row_on_touch<answer<1>>);
    bind(d, "repeat_name_op_tv_cover", QN_LAYOUT_KIND_TEXTVIEW, row_on_touch<answer<2>>);
    bind(d, "repeat_name_op_tv_reserve", QN_LAYOUT_KIND_TEXTVIEW, row_on_touch<answer<3>>);
    bind(d, "repeat_name_op_iv_select", QN_LAYOUT_KIND_IMAGEVIEW, select_on_touch);
}

}  // namespace

std::u16string qn_repeat_name_title(const std::u16string& text, const std::u16string& name) {
    const size_t mark = text.find(u"xxx");
    if (mark == std::u16string::npos) return text;
    // With "xxx exists" and "Rock", mark is 0 and the result is "Rock exists". The name is
    // inserted after the search, so an "xxx" inside it is left alone.
    std::u16string title = text.substr(0, mark) + name + text.substr(mark + 3);
    // The cut falls at the end: a 255-character name in "xxx exists" makes 262 characters, and the
    // last three are dropped.
    if (title.size() > kTitleChars) title.resize(kTitleChars);
    return title;
}

qn_touch_dialog* qn_m3u_save_type_dialog_show(void*, qn_activity* activity, const char16_t* path) {
    auto copy = std::unique_ptr<char16_t[]>(new (std::nothrow) char16_t[260]());
    if (!copy) return nullptr;
    if (path) {
        const std::u16string_view p(path);
        // At most 259 of the 260 zeroed characters are filled, so the copy stays terminated; a
        // longer path is cut.
        std::copy_n(p.data(), std::min<size_t>(p.size(), 259), copy.get());
    }
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_save_type_create;
    callbacks.on_close = on_save_type_close;
    qn_touch_dialog* d = qn_touch_dialog_show("m3u_save_type", activity, 0, &callbacks);
    if (!d) return nullptr;
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    // Ownership passes to the dialog only here. If the dialog failed to open, or its user field is
    // already taken, the unique_ptr still holds the copy and frees it on return.
    if (!d->user) d->user = reinterpret_cast<intptr_t>(copy.release());
    qn_mutex_unlock(d->lock);
    return d;
}

// The load job waits for this dialog's answer: when it cannot open, the load stops.
qn_touch_dialog* qn_repeat_name_op_dialog_show(void*, qn_activity* activity) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_repeat_name_create;
    qn_touch_dialog* d = qn_touch_dialog_show("repeat_name_op", activity, 0, &callbacks);
    // 4 is the stop answer, which none of the three rows gives. Without it the job would wait for
    // a dialog that never appeared.
    if (!d) qn_m3ulist_answer_name_conflict(4);
    return d;
}
