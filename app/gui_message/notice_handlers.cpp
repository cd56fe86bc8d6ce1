// Notices and results worker threads report through the GUI queue: list loading failures and
// empty lists, the busy dialog of a removal with its result, add results, playback failures,
// the streaming subscription notice, and the small notices of names, logins and counts.
//
// The busy dialog "data_dealing" owns the removal request from QN_MSG_DATA_DEALING to its
// close; a result message sets its user word (1: delete the row) and closes it.
#include <cstdio>
#include <cstring>

#include "app/gui_message/gui_message.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/unicode/unicode.h"

namespace {

constexpr const char* kTag = "qn_gui_message_instance";
constexpr const char* kSongNotice = "song_nosupport";
constexpr int32_t kUtf8 = 3;  // the code page of UTF-8 texts
constexpr int32_t kListNameChars = 64;
constexpr char16_t kNoBreakSpace = 0x00A0;

enum : int32_t {
    kLoadFailMs = 5000,
    kNoSongMs = 1000,
    kBusyMs = 15000,
    kResultMs = 1000,
    kPlayFailMs = 2000,
    kShortNoticeMs = 2000,
    kCodeWithoutText = -1,
    kSbcHintCode = -13,
    kBtConnectSlot = 14,
};

const qn_gui_message_services& services() { return qn_gui_message_services_get(); }

qn_textview* text_view(qn_activity* activity, const char* name) {
    if (!activity || !activity->layout) return nullptr;
    return reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
}

void set_utf8(qn_textview* view, const char* text) {
    char16_t wide[QN_ERROR_TEXT_CHARS] = {};
    qn_mbcs_to_ucs2(kUtf8, text, wide, QN_ERROR_TEXT_CHARS - 1);
    view->set_text(view, wide);
}

// The error code travels as the create data itself: no block to lose when the notice is
// already open and its on_create does not run again.
void* code_as_data(intptr_t code) { return reinterpret_cast<void*>(code); }

void fill_error_texts(qn_touch_dialog* d, const char* code_view, const char* text_view_name,
                      int32_t code) {
    qn_activity* activity = d->activity;
    qn_textview* first = text_view(activity, code_view);
    qn_textview* second = text_view(activity, text_view_name);
    if (!first || !second) return;
    char text[QN_ERROR_TEXT_CHARS] = {};
    char line[64];
    const auto& hooks = qn_gui_message_list_hooks();
    if (!hooks.tidal_error_text || hooks.tidal_error_text(code, text) == kCodeWithoutText) {
        std::snprintf(line, sizeof line, "error code:%d", code);
        set_utf8(first, line);
        return;
    }
    text[QN_ERROR_TEXT_CHARS - 1] = 0;
    std::snprintf(line, sizeof line, code > 998 ? "TIDAL error code:%d" : "HTTP error code:%d",
                  code);
    set_utf8(first, line);
    set_utf8(second, text);
}

void load_fail_on_create(qn_touch_dialog* d, void* data) {
    fill_error_texts(d, "tv_load_fail_err_code", "tv_load_fail", int32_t(intptr_t(data)));
}

void subscription_on_create(qn_touch_dialog* d, void* data) {
    fill_error_texts(d, "tv_tidal_subs_1", "tv_tidal_subs_2", int32_t(intptr_t(data)));
}

// The list's screen closes with the notice that names it.
void close_named_list(qn_touch_dialog* d, void* data) {
    auto* name = static_cast<char*>(data);
    if (name && name[0] && d->activity) qn_activity_schedule_close(d->activity, name);
    delete[] name;
    d->close_data = nullptr;
}

char* copy_name(const char* name) {
    auto* copy = new char[kListNameChars + 1]();
    if (name) std::strncpy(copy, name, kListNameChars);
    return copy;
}

// Opens a notice whose close closes the named list; a copy not taken by the dialog (it was
// already open with its own) is freed here.
qn_touch_dialog* show_with_list(qn_activity* activity, const char* notice, int32_t ms,
                                const char* name, qn_touch_dialog_fn on_create, void* data) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.create_data = data;
    char* copy = nullptr;
    if (name) {
        copy = copy_name(name);
        callbacks.on_close = close_named_list;
        callbacks.close_data = copy;
    }
    qn_touch_dialog* d = qn_touch_dialog_show_ex(notice, 0, activity, ms, &callbacks);
    if (!d || d->close_data != copy) delete[] copy;
    return d;
}

void busy_closed(qn_touch_dialog* d, void* data) {
    auto* request = static_cast<qn_list_remove_request*>(data);
    if (!request) return;
    if (d->user != 0 && qn_gui_message_list_hooks().delete_item) {
        qn_listview* top = nullptr;
        qn_activity_current_listview(d->activity, &top);
        if (top) qn_gui_message_list_hooks().delete_item(top, request->item, request->option);
    }
    qn_free(request);
    d->close_data = nullptr;
}

qn_touch_dialog* open_busy_dialog() {
    qn_touch_dialog* d = nullptr;
    return qn_touch_dialog_find("data_dealing", &d) ? d : nullptr;
}

}  // namespace

void qn_gui_message_append_code(qn_activity* activity, const char* view, const char* format,
                                intptr_t code) {
    qn_textview* tv = text_view(activity, view);
    if (!tv) return;
    char narrow[QN_ERROR_CODE_CHARS + 1];
    std::snprintf(narrow, sizeof narrow, format, int32_t(code));
    char16_t suffix[QN_ERROR_CODE_CHARS + 1] = {};
    qn_mbcs_to_ucs2(kUtf8, narrow, suffix, QN_ERROR_CODE_CHARS);
    // The code is one piece ("Http Error:-1"): a wrapped notice breaks before it, never inside.
    for (int32_t i = 1; suffix[i]; ++i)
        if (suffix[i] == u' ') suffix[i] = kNoBreakSpace;
    char16_t text[QN_APPENDED_TEXT_CHARS + 1] = {};
    int32_t n = 0;
    if (const char16_t* current = tv->get_text ? tv->get_text(tv) : nullptr)
        for (; current[n] && n < QN_APPENDED_TEXT_CHARS; ++n) text[n] = current[n];
    for (int32_t i = 0; suffix[i] && n < QN_APPENDED_TEXT_CHARS; ++i) text[n++] = suffix[i];
    tv->set_text(tv, text);
}

int32_t qn_gui_msg_load_fail(qn_activity* activity, const qn_gui_msg* message) {
    show_with_list(activity, "load_fail", kLoadFailMs, qn_gui_msg_name(message),
                   load_fail_on_create, code_as_data(message->second));
    return 0;
}

int32_t qn_gui_msg_no_song(qn_activity* activity, const qn_gui_msg* message) {
    const char* name = message->second == -1 ? qn_gui_msg_name(message) : nullptr;
    if (name) {
        show_with_list(activity, "no_song", kNoSongMs, name, nullptr, nullptr);
    } else {
        qn_touch_dialog_show("no_song", activity, kNoSongMs, nullptr);
    }
    return 0;
}

int32_t qn_gui_msg_data_dealing(qn_activity* activity, const qn_gui_msg* message) {
    auto* request = reinterpret_cast<qn_list_remove_request*>(message->first);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = busy_closed;
    callbacks.close_data = request;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("data_dealing", 0, activity, kBusyMs, &callbacks);
    if (!d) {
        qn_free(request);
        return 0;
    }
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    if (d->close_data != request) {
        // The busy dialog was already open: the new request replaces the one it held.
        qn_free(d->close_data);
        d->close_data = request;
    }
    qn_mutex_unlock(d->lock);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    return 0;
}

int32_t qn_gui_msg_rm_result(qn_activity* activity, const qn_gui_msg* message) {
    const bool success = message->code == QN_MSG_RM_SUCCESS;
    if (qn_touch_dialog* busy = open_busy_dialog()) {
        busy->user = success ? 1 : 0;
        qn_touch_dialog_close_wait(busy);
    }
    qn_touch_dialog_show(success ? "rm_success" : "rm_fail", activity, kResultMs, nullptr);
    return 0;
}

int32_t qn_gui_msg_add_result(qn_activity* activity, const qn_gui_msg* message) {
    if (qn_touch_dialog* busy = open_busy_dialog()) qn_touch_dialog_close_wait(busy);
    const bool success = message->code == QN_MSG_ADD_SUCCESS;
    qn_touch_dialog_show(success ? "add_success" : "add_fail", activity, kResultMs, nullptr);
    return 0;
}

namespace {

// A station given up after its tries: its own line heads the notice (with the code, an HTTP
// one when the tries met one), and the line that announces the next song goes blank, as none
// follows.
void station_gave_up_texts(qn_activity* activity, bool shown, intptr_t code, bool http) {
    if (shown) {
        if (qn_textview* head = text_view(activity, "tv_song_nosupport")) {
            char16_t line[QN_ERROR_TEXT_CHARS] = {};
            qn_get_text_from_ini("radio.ini", "station_gave_up", line, QN_ERROR_TEXT_CHARS);
            head->set_text(head, line);
        }
        qn_gui_message_append_code(activity, "tv_song_nosupport",
                                   http ? " Http Error:%d" : " Error:%d", code);
    }
    if (qn_textview* hint = text_view(activity, "tv_song_try_to")) hint->set_text(hint, u"");
}

// The player stopped on the failed song: the notice, while it still shows, stops announcing the
// next song; it is not opened again.
void song_stopped_on(qn_activity* activity) {
    qn_touch_dialog* notice = nullptr;
    if (qn_touch_dialog_find(kSongNotice, &notice) != 1 || !notice) return;
    qn_textview* hint = text_view(activity, "tv_song_try_to");
    if (!hint) return;
    hint->set_text(hint, u"");
    if (notice->scene_view) qn_view_invalidate(notice->scene_view, &hint->base);
    qn_log_debug(kTag, "song_nosupport: stopped on the song, no next song announced\n");
}

}  // namespace

int32_t qn_gui_msg_song_nosupport(qn_activity* activity, const qn_gui_msg* message) {
    if (message->second == QN_SONG_NOSUPPORT_STOPPED) {
        song_stopped_on(activity);
        return 0;
    }
    const qn_gui_message_services& s = services();
    void* notice =
        s.song_nosupport_dialog_show ? s.song_nosupport_dialog_show(nullptr, activity) : nullptr;
    if (message->second == QN_SONG_NOSUPPORT_STATION ||
        message->second == QN_SONG_NOSUPPORT_STATION_HTTP) {
        station_gave_up_texts(activity, notice != nullptr, message->first,
                              message->second == QN_SONG_NOSUPPORT_STATION_HTTP);
        return 0;
    }
    if (notice)
        qn_gui_message_append_code(activity, "tv_song_nosupport", " Error:%d", message->first);
    qn_textview* hint = text_view(activity, "tv_song_try_to");
    if (hint && s.bt_connect_done && s.bt_connect_done() && s.bt_codec && s.bt_codec() != 0 &&
        s.bt_sink_connected && s.bt_sink_connected() && message->first == kSbcHintCode)
        hint->set_text(hint, u"Pls set bluetooth codec to SBC try again!");
    else if (hint && message->second == QN_SONG_NOSUPPORT_LAST)
        hint->set_text(hint, u"");  // the player stops: no next song follows
    return 0;
}

int32_t qn_gui_msg_playfail(qn_activity* activity, const qn_gui_msg* message) {
    if (!qn_touch_dialog_show("playfail", activity, kPlayFailMs, nullptr)) return 0;
    // A stream that does not answer says so in words before its code.
    if (message->second == 1)
        if (qn_textview* tv = text_view(activity, "tv_playfail")) {
            char16_t words[QN_ERROR_TEXT_CHARS] = {};
            if (qn_get_text_from_ini("exception.ini", "dlg_playfail_http", words,
                                     QN_ERROR_TEXT_CHARS) == 0)
                tv->set_text(tv, words);
        }
    qn_gui_message_append_code(activity, "tv_playfail",
                               message->second == 1 ? " Http Error:%d" : " Error:%d",
                               message->first);
    return 0;
}

int32_t qn_gui_msg_song_count(qn_activity* activity, const qn_gui_msg*) {
    qn_textview* count = text_view(activity, "playing_plane_tv_song_count");
    if (count && count->base.user_data && services().playing_plane_post)
        services().playing_plane_post(count->base.user_data, 12, 0);
    return 0;
}

int32_t qn_gui_msg_tidal_subscription(qn_activity* activity, const qn_gui_msg* message) {
    const intptr_t language = sys_data_get(SYS_DATA_LANGUAGE);
    if (language == 0 || language == 1) {
        qn_touch_dialog_show("tidal_subscription_china", activity, 0, nullptr);
        return 0;
    }
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = subscription_on_create;
    callbacks.create_data = code_as_data(message->second);
    qn_touch_dialog_show_ex("tidal_subscription", 0, activity, 0, &callbacks);
    return 0;
}

int32_t qn_gui_msg_user_pwd_err(qn_activity* activity, const qn_gui_msg*) {
    if (qn_activity_find_view(activity, "vg_tidal_login_orlo"))
        qn_touch_dialog_show("user_pwd_err", activity, kShortNoticeMs, nullptr);
    return 0;
}

int32_t qn_gui_msg_repeat_name(qn_activity* activity, const qn_gui_msg*) {
    const qn_gui_message_services& s = services();
    if (s.backlight_status && s.backlight_status() && s.repeat_name_op_dialog_show)
        s.repeat_name_op_dialog_show(nullptr, activity);
    return 0;
}

int32_t qn_gui_msg_max_count(qn_activity* activity, const qn_gui_msg*) {
    qn_touch_dialog_show("max_count", activity, kShortNoticeMs, nullptr);
    return 0;
}

int32_t qn_gui_msg_eula(qn_activity* activity, const qn_gui_msg*) {
    if (!activity) return 0;
    if (qn_listview_create(activity, "vg_listview_eula", u"eula")) {
        if (services().eula_op_create) services().eula_op_create(activity, "orlo_eula_op");
    } else if (services().check_upgrade_dialog_show) {
        services().check_upgrade_dialog_show(nullptr, activity, 1);
    }
    return 0;
}

int32_t qn_gui_msg_player_reset_flag(qn_activity*, const qn_gui_msg*) {
    if (services().player_clear_busy) services().player_clear_busy();
    return 0;
}
