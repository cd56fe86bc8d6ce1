// The "music_update" dialog: it starts the update when it opens, turns its icon and shows the
// running count every 200 ms on its own thread, shows the end texts once the scan has
// returned and closes two seconds later; its close finishes the update and restarts the main
// activity in player mode unless the update was stopped or was a book update.
#include <cstdio>
#include <cstring>

#include "app/music/music.h"
#include "app/music_update/music_update.h"
#include "app/music_update/music_update_private.h"
#include "quarn/dialog/dialog.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr const char* kDialog = "music_update";
constexpr int32_t kTextChars = 64;

qn_music_update_dialog_state* state_of(qn_touch_dialog* d) {
    return reinterpret_cast<qn_music_update_dialog_state*>(d->user);
}

qn_view* find(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = d->scene_view ? qn_activity_of(d->scene_view) : d->activity;
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

void set_text(qn_touch_dialog* d, const char* name, const char16_t* text) {
    auto* tv = reinterpret_cast<qn_textview*>(find(d, name, QN_LAYOUT_KIND_TEXTVIEW));
    if (tv) tv->set_text(tv, text);
}

void set_ini_text(qn_touch_dialog* d, const char* name, const char* key) {
    char16_t text[kTextChars] = {};
    qn_get_text_from_ini("update.ini", key, text, kTextChars);
    set_text(d, name, text);
}

// "1 book added", "2 books added": a count of one has a text of its own.
void show_count(qn_touch_dialog* d, int32_t mode, int32_t count) {
    char16_t text[kTextChars] = {};
    char16_t out[QN_MUSIC_UPDATE_COUNT_CHARS + 1] = {};
    const bool books = mode == QN_MUSIC_UPDATE_BOOKS;
    const char* key = count == 1 ? (books ? "update_done_file_one" : "update_done_msg_one")
                                 : (books ? "update_done_file" : "update_done_msg");
    qn_get_text_from_ini("update.ini", key, text, kTextChars);
    qn_music_update_fill_count(text, out, count);
    set_text(d, "tv_music_update_count", out);
}

void show_icon(qn_touch_dialog* d, int32_t picture) {
    auto* icon =
        reinterpret_cast<qn_imageview*>(find(d, "iv_update_icon", QN_LAYOUT_KIND_IMAGEVIEW));
    if (icon) icon->select(icon, picture);
}

// The spinner gives way to the finished mark.
void show_done_mark(qn_touch_dialog* d) {
    qn_view* done = find(d, "iv_update_done", QN_LAYOUT_KIND_IMAGEVIEW);
    if (!done) return;  // a layout without the mark keeps the spinner's last frame
    if (qn_view* icon = find(d, "iv_update_icon", QN_LAYOUT_KIND_IMAGEVIEW))
        qn_view_set_hidden(icon, 1);
    qn_view_set_hidden(done, 0);
}

void next_icon(qn_touch_dialog* d, qn_music_update_dialog_state* s) {
    s->frame = (s->frame + 1) % QN_MUSIC_UPDATE_ICON_FRAMES;
    show_icon(d, s->frame);
}

int32_t cancel_on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view->user_data);
    if (qn_touch_dialog_row_press(layer, view, event)) {
        if (qn_music_update_is_done() && d) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        qn_music_update_set_break(1);
    }
    return 1;
}

void on_create(qn_touch_dialog* d, void* data) {
    auto* s = static_cast<qn_music_update_dialog_state*>(data);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    if (qn_view* cancel = find(d, "vg_update_cancel", QN_LAYOUT_KIND_VIEWGROUP)) {
        qn_view_set_user_data(cancel, d);
        qn_view_set_on_touch(cancel, cancel_on_touch);
    }
    const int32_t mode = s ? s->mode : QN_MUSIC_UPDATE_MUSIC;
    if (mode == QN_MUSIC_UPDATE_BOOKS) set_ini_text(d, "tv_music_update", "updating_file");
    qn_app_reset_scan_roots();
    qn_music_update_start(mode);
}

void on_period(qn_touch_dialog* d, void*) {
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    qn_music_update_dialog_state* s = state_of(d);
    const int32_t mode = s ? s->mode : QN_MUSIC_UPDATE_MUSIC;
    const int32_t timeout = d->timeout;
    qn_mutex_unlock(d->lock);
    if (!qn_music_update_is_done()) {
        if (s) next_icon(d, s);
        if (qn_music_update_scan_is_storing()) {
            set_ini_text(d, "tv_music_update_count", "update_handle");
        } else {
            char digits[16];
            char16_t text[16] = {};
            std::snprintf(digits, sizeof digits, "%d", qn_music_update_progress());
            for (int32_t i = 0; digits[i]; ++i) text[i] = char16_t(digits[i]);
            set_text(d, "tv_music_update_count", text);
        }
    } else if (timeout == 0) {
        set_ini_text(d, "tv_music_update", "update_finish");
        show_count(d, mode, qn_music_update_progress());
        // Nothing is left to cancel: the button now only closes the dialog.
        set_ini_text(d, "update_tv_cancel", "update_close");
        show_done_mark(d);
        qn_log_debug("qn_music_update", "update finished shown: %d\n", qn_music_update_progress());
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, QN_MUSIC_UPDATE_DONE_MS);
    } else {
        return;  // finished and shown: nothing changes until the dialog closes
    }
    qn_touch_dialog_request_redraw(d);
}

// Runs on the GUI thread under the dialog's lock, after the dialog's thread has ended.
void on_close(qn_touch_dialog* d, void*) {
    if (d->activity) d->activity->pull.enabled = 1;
    qn_music_update_finish();
    qn_music_update_dialog_state* s = state_of(d);
    const int32_t mode = s ? s->mode : QN_MUSIC_UPDATE_MUSIC;
    if (!qn_music_update_get_stop() && mode != QN_MUSIC_UPDATE_BOOKS) {
        qn_context_set(QN_CONTEXT_START_MODE, "player");
        qn_activity_mng_start("qn_activity_main", "qn_activity_main");
    }
    delete s;
    d->user = 0;
}

}  // namespace

qn_touch_dialog* qn_music_update_dialog_show(void*, qn_activity* activity, int32_t mode) {
    auto* s = new (std::nothrow) qn_music_update_dialog_state{0, mode};
    if (!s) return nullptr;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    callbacks.on_period = on_period;
    callbacks.create_data = s;
    qn_touch_dialog* d = qn_touch_dialog_show_ex(kDialog, 0, activity, 0, &callbacks);
    if (!d) {
        delete s;
        return nullptr;
    }
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    if (qn_music_update_dialog_state* open = state_of(d); open && open != s) {
        // The dialog was already open: it takes the new request's mode. Its thread keeps the
        // block it has (and alone turns its frame), so the new block is the one to free.
        open->mode = s->mode;
        delete s;
    } else {
        d->user = reinterpret_cast<intptr_t>(s);
    }
    qn_mutex_unlock(d->lock);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_PERIOD, QN_MUSIC_UPDATE_PERIOD_MS);
    if (d->activity) d->activity->pull.enabled = 0;
    return d;
}

void qn_music_update_fill_count(const char16_t* text, char16_t* out, int32_t number) {
    char digits[16];
    const int32_t n = std::snprintf(digits, sizeof digits, "%d", number);
    int32_t at = 0;
    auto put = [&](char16_t c) {
        if (at < QN_MUSIC_UPDATE_COUNT_CHARS) out[at++] = c;
    };
    const char16_t* zero = text;
    while (zero && *zero && *zero != u'0') ++zero;
    if (zero && *zero == u'0') {
        for (const char16_t* p = text; p < zero; ++p) put(*p);
        for (int32_t i = 0; i < n; ++i) put(char16_t(digits[i]));
        for (const char16_t* p = zero + 1; *p; ++p) put(*p);
    } else {
        for (int32_t i = 0; i < n; ++i) put(char16_t(digits[i]));
    }
    out[at] = 0;
}
