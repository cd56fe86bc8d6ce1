// The buttons of the song operation dialogs ("yes", "no" and the "also delete the file" box)
// and the small notices they and the playlist lists show.
#include <cstring>
#include <string>

#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Connects the parts of a song dialog to the job kept in the dialog's user word, and opens the
// small notices. Binding stores the dialog in each button's user data, and the touch handlers get
// it back from there. A click on yes or no writes the answer into the job and closes the dialog,
// whose close callback then acts on it; the box only flips the job's delete choice and leaves the
// dialog open. The job is read and changed under the dialog's lock, and may be absent.
qn_song_op_job* job_of(qn_touch_dialog* d) {
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    auto* job = reinterpret_cast<qn_song_op_job*>(d->user);
    qn_mutex_unlock(d->lock);
    return job;
}

void press(wmt_view* layer, qn_view* view, int32_t on) {
    // Move events call this again and again, so a view that is not highlighted is not redrawn.
    if (!on && !view->highlight) return;
    view->highlight = on ? 1 : 0;
    qn_view_mark_dirty(view);
    if (layer) qn_view_invalidate(layer, view);
}

// Answer is fixed at compile time, 1 for yes and 0 for no, which gives each button a plain
// function pointer without data of its own.
template <int32_t Answer>
int32_t answer_on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view->user_data);
    if (!d || !event) return 1;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN:
        press(layer, view, 1);
        break;
    case WMT_EV_ACTION_UP:
    case WMT_EV_ACTION_MOVE:
        press(layer, view, 0);
        break;
    case WMT_EV_GESTURE_CLICK: {
        qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
        // The answer has to be in the job before the dialog closes, because the close callback
        // reads confirmed and then frees the job.
        if (auto* job = reinterpret_cast<qn_song_op_job*>(d->user)) job->confirmed = Answer;
        // Released before the close is requested, as the close callbacks run under this same lock.
        qn_mutex_unlock(d->lock);
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        break;
    }
    default:
        break;
    }
    return 1;
}

// The box and its words flip what the removal does to the files; a hidden box takes no tap.
int32_t box_on_touch(wmt_view*, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view->user_data);
    if (!d || !event || event->type != WMT_EV_GESTURE_CLICK || view->hidden) return 1;
    qn_song_op_job* job = job_of(d);
    // The confirmations attach the job only after the dialog is shown, so a very early tap can
    // find none and changes nothing.
    if (!job) return 1;
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    job->delete_file = job->delete_file ? 0 : 1;
    // The new state is copied while locked, so the picture can be updated after the lock is
    // released.
    const int32_t checked = job->delete_file;
    qn_mutex_unlock(d->lock);
    qn_song_dialog_check_box(d, checked);
    return 1;
}

void bind(qn_touch_dialog* d, const char* part, const char* kind,
          int32_t (*on_touch)(wmt_view*, qn_view*, wmt_event*)) {
    char name[96];
    // View names start with the dialog's name: "remove_song" and "tv_yes" give
    // "remove_song_tv_yes". A part the layout does not have is skipped.
    std::snprintf(name, sizeof name, "%s_%s", d->name ? d->name : "", part);
    qn_view* view = qn_song_dialog_view(d, name, kind);
    if (!view) return;
    qn_view_set_user_data(view, d);
    qn_view_set_on_touch(view, on_touch);
}

struct text_request {
    const char* view;
    const char* file;
    const char* key;
};

// An empty or missing text leaves the view with what its layout gave it.
void put_text(qn_touch_dialog* d, void* data) {
    const auto* r = static_cast<const text_request*>(data);
    if (!r) return;
    auto* tv =
        reinterpret_cast<qn_textview*>(qn_song_dialog_view(d, r->view, QN_LAYOUT_KIND_TEXTVIEW));
    const std::u16string text = qn_song_ini_text(r->file, r->key, 128);
    if (tv && tv->set_text && !text.empty()) tv->set_text(tv, text.c_str());
}

}  // namespace

qn_view* qn_song_dialog_view(qn_touch_dialog* d, const char* name, const char* kind) {
    if (!d || !name) return nullptr;
    // The scene view's activity comes first; the dialog's own activity serves only while there is
    // no scene view.
    qn_activity* a = d->scene_view ? qn_activity_of(d->scene_view) : d->activity;
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

void qn_song_dialog_bind_buttons(qn_touch_dialog* d, void*) {
    if (!d) return;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    bind(d, "tv_yes", QN_LAYOUT_KIND_TEXTVIEW, answer_on_touch<1>);
    bind(d, "tv_no", QN_LAYOUT_KIND_TEXTVIEW, answer_on_touch<0>);
    bind(d, "iv_select", QN_LAYOUT_KIND_IMAGEVIEW, box_on_touch);
    bind(d, "tv_file", QN_LAYOUT_KIND_TEXTVIEW, box_on_touch);
}

// Changes only the picture, so callers keep the job's delete_file in step themselves. The view
// name is fixed to the "remove_song" dialog, whichever dialog is passed.
void qn_song_dialog_check_box(qn_touch_dialog* d, int32_t checked) {
    auto* box = reinterpret_cast<qn_imageview*>(
        qn_song_dialog_view(d, "remove_song_iv_select", QN_LAYOUT_KIND_IMAGEVIEW));
    if (!box || !box->select) return;
    box->select(box, checked ? 1 : 0);
    if (d->scene_view) qn_view_invalidate(d->scene_view, &box->base);
}

std::u16string qn_song_ini_text(const char* file, const char* key, int32_t units) {
    // One unit more than the reader may fill, all zeros, so the text always ends in a NUL and can
    // then be cut to its real length.
    std::u16string text(size_t(units) + 1, u'\0');
    if (qn_get_text_from_ini(file, key, text.data(), units) != 0) return {};
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

qn_touch_dialog* qn_song_notice_text(const char* name, qn_activity* a, int32_t ms, const char* view,
                                     const char* file, const char* key) {
    // One request per notice kind: the dialog reads it while it opens.
    static const text_request rm_fail{"tv_rm_fail", "exception.ini", "remove_fail"};
    static const text_request no_radio{"tv_no_song", "exception.ini", "noradio"};
    const text_request* r = nullptr;
    // View, key and file must all match a known request. Otherwise r stays null and the notice
    // opens with its layout's own text.
    for (const text_request* known : {&rm_fail, &no_radio})
        if (std::strcmp(known->view, view) == 0 && std::strcmp(known->key, key) == 0 &&
            std::strcmp(known->file, file) == 0)
            r = known;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = put_text;
    // The cast only fits the callback's type; put_text reads the request and does not write to it.
    callbacks.create_data = const_cast<text_request*>(r);
    return qn_touch_dialog_show(name, a, ms, &callbacks);
}

// Shows a notice without replacing its text, and lets the caller act when it closes.
qn_touch_dialog* qn_song_notice(const char* name, qn_activity* a, int32_t ms,
                                qn_touch_dialog_fn on_close, void* close_data) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = on_close;
    callbacks.close_data = close_data;
    return qn_touch_dialog_show(name, a, ms, &callbacks);
}
