// The dialogs around a login, a logout and a Wi-Fi connection.
//
//   "logining" / "login_outing"        dialog thread, every 400 ms: the request's status word;
//                                      once it is final the state is set, the time-out follows
//                                      (2000 ms failed, 100 ms succeeded) and a tap outside may
//                                      close; the failure text is written on the GUI thread
//   "wifi_connecting"                  system message thread: connect_ssid_callback stores the
//                                      result; the GUI thread writes the text and the time-out
//   close (GUI thread)                 acts on state 2 (succeeded): closes or opens screens
//
// Views are written on the GUI thread only: the other threads arm a one-shot GUI timer whose id
// is the dialog's record, and the close kills that timer before the record goes.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "app/text_entry/text_entry_private.h"
#include "online/msg/msg.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/system/timer.h"

namespace {

using namespace qn_text_entry;

constexpr int32_t kFailMs = 2000;
constexpr int32_t kSuccessMs = 100;
constexpr uint32_t kSoonMs = 10;
constexpr int32_t kConnectRow = 19;
constexpr int32_t kConnectSlot = 9;
constexpr int32_t kTextChars = 64;

enum : int32_t { kWaiting = 0, kFailed = 1, kSucceeded = 2 };

struct progress {
    std::atomic<int32_t> state{kWaiting};
    char service[64] = "";
    qn_touch_dialog* dialog = nullptr;
    qn_activity* activity = nullptr;
};

bool is_qobuz(const char* service) { return std::strcmp(service, "qobuz") == 0; }

intptr_t timer_id(progress* p) { return reinterpret_cast<intptr_t>(p); }

int32_t status_of(int32_t code) {
    const auto status = qn_text_entry_services_get().http_status;
    return status ? status(code) : -1;
}

// GUI thread: the dialog's text, from "wifi.ini".
void show_text(qn_touch_dialog* d, const char* view, const char* key) {
    if (!d || !d->activity) return;
    qn_textview* tv = text_view(d->activity, view);
    if (!tv) return;
    char16_t text[kTextChars] = {};
    qn_get_text_from_ini(kWifiTexts, key, text, kTextChars);
    tv->set_text(tv, text);
    if (d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
}

qn_touch_dialog* open(const char* name, qn_activity* a, progress* p, qn_touch_dialog_fn on_create,
                      qn_touch_dialog_fn on_period, qn_touch_dialog_fn on_close) {
    qn_touch_dialog* open_one = nullptr;
    if (qn_touch_dialog_find(name, &open_one) == 1) {
        delete p;
        return open_one;
    }
    qn_touch_dialog_callbacks c{};
    c.on_create = on_create;
    c.on_period = on_period;
    c.on_close = on_close;
    c.create_data = c.period_data = c.close_data = p;
    qn_touch_dialog* d = qn_touch_dialog_show_ex(name, 0, a, 0, &c);
    if (!d) {
        delete p;
        return nullptr;
    }
    d->user = reinterpret_cast<intptr_t>(p);
    return d;
}

progress* make_progress(qn_activity* a, const char* service) {
    auto* p = new (std::nothrow) progress;
    if (!p) return nullptr;
    p->activity = a;
    std::snprintf(p->service, sizeof p->service, "%s", service && is_qobuz(service) ? "qobuz" : "tidal");
    return p;
}

void hold(qn_touch_dialog* d, void* data) {
    if (auto* p = static_cast<progress*>(data)) p->dialog = d;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
}

// A tap outside closes the dialog again (the control operation only sets the hold).
void release_hold(qn_touch_dialog* d) {
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    std::atomic_ref<int32_t>(d->keep_open).store(0);
    qn_mutex_unlock(d->lock);
}

// ---------------------------------------------------------------------------------------------
// Login and logout progress.

struct request_dialog {
    const char* name;
    const char* text_view;
    int32_t tidal_code;
    int32_t qobuz_code;
};
constexpr request_dialog kLogin = {"logining", "tv_logining", QN_HTTP_MSG_TIDAL_LOGIN, QN_HTTP_MSG_QOBUZ_LOGIN};
constexpr request_dialog kLogout = {"login_outing", "tv_login_outing", QN_HTTP_MSG_TIDAL_LOGOUT,
                                    QN_HTTP_MSG_QOBUZ_LOGOUT};

template <const request_dialog& R>
void show_failure(intptr_t id, void* data) {
    qn_timer_kill(id);
    auto* p = static_cast<progress*>(data);
    show_text(p->dialog, R.text_view, "login_fail");
}

// The dialog's thread.
template <const request_dialog& R>
void watch_request(qn_touch_dialog* d, void* data) {
    auto* p = static_cast<progress*>(data);
    if (!p || p->state.load() != kWaiting) return;
    const int32_t status = status_of(is_qobuz(p->service) ? R.qobuz_code : R.tidal_code);
    if (status == 1) return;
    const bool failed = status != 0;
    p->state = failed ? kFailed : kSucceeded;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, failed ? kFailMs : kSuccessMs);
    release_hold(d);
    if (failed) qn_timer_set(timer_id(p), kSoonMs, show_failure<R>, p);
}

void login_closed(qn_touch_dialog* d, void* data) {
    auto* p = static_cast<progress*>(data);
    if (!p) return;
    qn_timer_kill(timer_id(p));
    if (p->state.load() == kSucceeded) {
        qn_activity_close_view(p->activity, kKeyboardGroup);
        qn_activity_close_view(p->activity, "vg_tidal_login_orlo");
    }
    d->user = 0;
    delete p;
}

// A list of the service that was left stops; its login opens again.
void logout_closed(qn_touch_dialog* d, void* data) {
    auto* p = static_cast<progress*>(data);
    if (!p) return;
    qn_timer_kill(timer_id(p));
    if (p->state.load() == kSucceeded) {
        const qn_text_entry_services& svc = qn_text_entry_services_get();
        char16_t key[QN_TEXT_ENTRY_CHARS] = {};
        if (svc.player_list_key) svc.player_list_key(key);
        key[QN_TEXT_ENTRY_CHARS - 1] = 0;
        char narrow[QN_TEXT_ENTRY_UTF8];
        to_utf8(key, narrow);
        if (std::strstr(narrow, p->service) && svc.player_stop_and_clear) svc.player_stop_and_clear();
        qn_tidal_login_create(p->activity, "orlo_tidal_login", p->service);
    }
    d->user = 0;
    delete p;
}

// ---------------------------------------------------------------------------------------------
// The logout question.

constexpr const char* kYes = "login_out_tv_yes";
constexpr const char* kNo = "login_out_tv_no";

qn_touch_dialog* dialog_of(qn_view* view) {
    return static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
}

// Down marks, move and up unmark; a click is answered with 1.
bool pressed_click(wmt_view* layer, qn_view* view, wmt_event* e) {
    switch (e->type) {
    case WMT_EV_ACTION_DOWN:
        view->highlight = 1;
        qn_view_invalidate(layer, view);
        return false;
    case WMT_EV_ACTION_UP:
    case WMT_EV_ACTION_MOVE:
        if (view->highlight) {
            view->highlight = 0;
            qn_view_invalidate(layer, view);
        }
        return false;
    default:
        return e->type == WMT_EV_GESTURE_CLICK;
    }
}

int32_t on_no(wmt_view* layer, qn_view* view, wmt_event* e) {
    if (view && e && pressed_click(layer, view, e)) qn_touch_dialog_control(dialog_of(view), QN_DIALOG_CTRL_CLOSE);
    return 1;
}

int32_t on_yes(wmt_view* layer, qn_view* view, wmt_event* e) {
    if (!view || !e || !pressed_click(layer, view, e)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    auto* p = d ? reinterpret_cast<progress*>(d->user) : nullptr;
    if (!p) return 1;
    const qn_text_entry_services& svc = qn_text_entry_services_get();
    const int32_t code = is_qobuz(p->service) ? QN_HTTP_MSG_QOBUZ_LOGOUT : QN_HTTP_MSG_TIDAL_LOGOUT;
    // Running before it is posted: the thread may finish it before the post returns.
    if (svc.http_set_status && status_of(code) != 1) svc.http_set_status(code, 1);
    if (svc.http_post) svc.http_post(code, 0);
    qn_login_outing_dialog_show(nullptr, p->activity, p->service);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void bind_question(qn_touch_dialog* d, void* data) {
    if (auto* p = static_cast<progress*>(data)) p->dialog = d;
    struct button {
        const char* name;
        qn_view_touch_fn handler;
    };
    for (const button& b : {button{kYes, on_yes}, button{kNo, on_no}}) {
        qn_textview* tv = d && d->activity ? text_view(d->activity, b.name) : nullptr;
        if (!tv) continue;
        tv->base.user_data = d;
        tv->base.on_touch = b.handler;
    }
}

void question_closed(qn_touch_dialog* d, void* data) {
    d->user = 0;
    delete static_cast<progress*>(data);
}

// ---------------------------------------------------------------------------------------------
// Wi-Fi connection progress. The record of the open dialog is guarded: the system message
// thread's callback may come while the GUI thread closes the dialog.

std::mutex g_connect_lock;
progress* g_connecting = nullptr;

void show_connect_result(intptr_t id, void* data) {
    qn_timer_kill(id);
    auto* p = static_cast<progress*>(data);
    show_text(p->dialog, "tv_wifi_connecting", p->state.load() == kSucceeded ? "connect_ok" : "connect_fail");
    qn_touch_dialog_control(p->dialog, QN_DIALOG_CTRL_TIMEOUT, kFailMs);
}

// The system message thread, when the device answered the connect request.
int32_t connect_ssid_callback(void* data, void*) {
    qn_log_debug("connect_ssid_callback", "%s\n", "connect_ssid_callback");
    std::lock_guard<std::mutex> guard(g_connect_lock);
    auto* p = static_cast<progress*>(data);
    if (!p || p != g_connecting || p->state.load() != kWaiting) return 0;
    p->state = qn_message_thread_req_state(1, kConnectSlot) ? kSucceeded : kFailed;
    qn_timer_set(timer_id(p), kSoonMs, show_connect_result, p);
    return 0;
}

void connecting_closed(qn_touch_dialog* d, void* data) {
    auto* p = static_cast<progress*>(data);
    if (!p) return;
    {
        std::lock_guard<std::mutex> guard(g_connect_lock);
        qn_message_thread_clear_callback(kConnectRow);
        if (g_connecting == p) g_connecting = nullptr;
    }
    qn_timer_kill(timer_id(p));
    if (p->state.load() == kSucceeded) {
        qn_activity_close_view(p->activity, kKeyboardGroup);
        qn_activity_close_view(p->activity, "vg_manual_ssid_orlo");
        system_if_wifi_scan();
        if (const auto refresh = qn_text_entry_services_get().wifi_list_refresh) refresh(p->activity);
    }
    d->user = 0;
    delete p;
}

}  // namespace

qn_touch_dialog* qn_logining_dialog_show(qn_view*, qn_activity* a, const char* service) {
    return open(kLogin.name, a, make_progress(a, service), hold, watch_request<kLogin>, login_closed);
}

qn_touch_dialog* qn_login_outing_dialog_show(qn_view*, qn_activity* a, const char* service) {
    return open(kLogout.name, a, make_progress(a, service), hold, watch_request<kLogout>, logout_closed);
}

qn_touch_dialog* qn_login_out_dialog_show(qn_view*, qn_activity* a, const char* service) {
    return open("login_out", a, make_progress(a, service), bind_question, nullptr, question_closed);
}

qn_touch_dialog* qn_wifi_connecting_dialog_show(qn_view*, qn_activity* a) {
    qn_touch_dialog* open_one = nullptr;
    if (qn_touch_dialog_find("wifi_connecting", &open_one) == 1) return open_one;
    progress* p = make_progress(a, nullptr);
    if (p) {
        std::lock_guard<std::mutex> guard(g_connect_lock);
        g_connecting = p;
        qn_message_thread_set_callback(connect_ssid_callback, p, nullptr, kConnectRow);
    }
    qn_touch_dialog* d = open("wifi_connecting", a, p, hold, nullptr, connecting_closed);
    if (!d && p) {
        std::lock_guard<std::mutex> guard(g_connect_lock);
        qn_message_thread_clear_callback(kConnectRow);
        g_connecting = nullptr;
        qn_timer_kill(timer_id(p));  // armed by a result that came in between; only the id is read
    }
    return d;
}
