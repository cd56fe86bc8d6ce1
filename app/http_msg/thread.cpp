// The request thread: a queue of (code, value) requests run one at a time, each request's status
// word, and the lists and values the screens read after a request ended.
#include <atomic>
#include <cstring>

#include "app/http_msg/http_msg_private.h"
#include "app/tidal_search/tidal_search.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/list.h"
#include "quarn/system/messager.h"

namespace {

constexpr const char* kTag = "qn_http_msg";
constexpr int32_t kQueueSize = 50;
constexpr int32_t kListerBusy = 20;
constexpr int32_t kLoginBytes = 264;  // what the accounts copy out

struct context {
    qn_messager* queue = nullptr;
    qn_module_thread thread;
    std::atomic<int32_t> status[QN_HTTP_MSG_CODES] = {};
    qn_list* info_list = nullptr;
    qn_list* version_list = nullptr;
    std::atomic<bool> running{false};
};

context g;

// The value a request's status takes when it can't run.
int32_t failure_status(int32_t code) {
    switch (code) {
        case QN_HTTP_MSG_TIDAL_LOGIN:
        case QN_HTTP_MSG_QOBUZ_LOGIN: return -2;
        case QN_HTTP_MSG_OTA_CHECK: return 6;
        case QN_HTTP_MSG_OTA_DOWNLOAD: return 2;
        default: return -1;
    }
}

// GUI thread: a failed login's answer shows over the login screen only. The screens belong to
// the GUI thread, so the request thread hands the answer over instead of looking itself.
void login_failed_call(intptr_t out) {
    qn_activity* activity = qn_activity_mng_current();
    if (activity != nullptr && qn_activity_find_view(activity, "vg_tidal_login_orlo") != nullptr)
        qn_gui_post_message_ex(QN_MSG_LOAD_FAIL, 0, out);
}

void run_login(int32_t code) {
    const bool tidal = code == QN_HTTP_MSG_TIDAL_LOGIN;
    char user[kLoginBytes] = {};
    char password[kLoginBytes] = {};
    (tidal ? qn_tidal_get_login_info : qn_qobuz_get_login_info)(user, password);
    user[kLoginBytes - 1] = password[kLoginBytes - 1] = 0;
    qn_http_msg_set_status(code, 1);
    int32_t out = 200;
    const int32_t result = (tidal ? qn_tidal_login : qn_qobuz_login)(user, password, &out);
    // The credentials are on file before the status says so: whoever watches the status may
    // read them at once.
    if (out != 3001 && result == 0)
        (tidal ? qn_tidal_write_login_info : qn_qobuz_write_login_info)(user, password);
    qn_http_msg_set_status(code, result);
    if (out == 3001) {
        qn_gui_post_message(QN_MSG_USER_PWD_ERR);
    } else {
        if (out != 200)
            qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&login_failed_call), out);
        qn_log_debug(kTag, "tidal_login_status = %d\n", result);
    }
    std::memset(password, 0, sizeof password);
}

void run(const qn_http_msg_req& req) {
    switch (req.code) {
        case QN_HTTP_MSG_TIDAL_LOGIN:
        case QN_HTTP_MSG_QOBUZ_LOGIN: run_login(req.code); break;
        case QN_HTTP_MSG_TIDAL_LOGOUT:
            qn_http_msg_set_status(req.code, 1);
            qn_http_msg_set_status(req.code, qn_tidal_logout());
            break;
        case QN_HTTP_MSG_QOBUZ_LOGOUT:
            qn_http_msg_set_status(req.code, 1);
            qn_http_msg_set_status(req.code, qn_qobuz_logout());
            break;
        case QN_HTTP_MSG_TRACK_INFO:
            qn_http_msg_set_status(req.code, 1);
            qn_list_clear(g.info_list);
            qn_http_msg_set_status(req.code, qn_tidal_get_track_info(req.value, g.info_list));
            break;
        case QN_HTTP_MSG_OTA_CHECK: qn_http_msg_run_check(req.value); break;
        case QN_HTTP_MSG_OTA_DOWNLOAD: qn_http_msg_run_download(); break;
        default: break;
    }
}

void thread_main(void*) {
    qn_module_thread_enter(&g.thread, "qn_http_msg");
    // Sleeps until a request is posted or a stop wakes it.
    while (g.thread.quit.load() == 0) {
        qn_http_msg_req req{};
        if (qn_messager_read(g.queue, &req, sizeof req) == 0) {
            system_lister_set(kListerBusy, 1);
            run(req);
            system_lister_set(kListerBusy, 0);
            continue;
        }
        qn_messager_wait_unless(g.queue, &g.thread.quit, QN_WAIT_FOREVER);
    }
    qn_module_thread_leave(&g.thread);
}

void free_lists() {
    qn_list_destroy(g.info_list);
    qn_list_destroy(g.version_list);
    g.info_list = g.version_list = nullptr;
}

}  // namespace

qn_list* qn_http_msg_version_list() { return g.version_list; }

void qn_http_msg_init(void) {
    if (g.running.load()) return;
    for (auto& s : g.status) s.store(0);
    g.queue = qn_messager_open(kQueueSize);
    if (g.queue == nullptr) {
        qn_log_error(kTag, "create messager error.\n");
        return;
    }
    g.info_list = qn_list_create(32, int32_t(sizeof(qn_info_line)), 10);
    if (g.info_list == nullptr) qn_log_error(kTag, "info_list error.\n");
    g.version_list = qn_list_create(64, 1040, 10);
    if (g.version_list == nullptr) qn_log_error(kTag, "version_decr_list error.\n");
    if (qn_module_thread_start(&g.thread, kTag, thread_main, nullptr, 83) != 0) {
        free_lists();
        qn_messager_close(g.queue);
        g.queue = nullptr;
        return;
    }
    g.running.store(true);
}

void qn_http_msg_deinit(void) {
    if (!g.running.exchange(false)) return;
    g.thread.quit = 1;
    qn_messager_wake(g.queue);
    qn_module_thread_stop(&g.thread);
    free_lists();
    qn_messager_close(g.queue);
    g.queue = nullptr;
}

int32_t qn_http_msg_post(int32_t code, int32_t value) {
    const qn_http_msg_req req{code, value};
    const int32_t answer =
        g.queue != nullptr ? qn_messager_write(g.queue, &req, sizeof req) : -1;
    // A dropped request must not leave its status "running": the busy answer would hold off
    // power saving and the waiting dialog for ever.
    if (answer != 0 && code >= 0 && code < QN_HTTP_MSG_CODES && g.status[code].load() == 1)
        g.status[code].store(failure_status(code));
    return answer;
}

void qn_http_msg_set_status(int32_t code, int32_t status) {
    if (code >= 0 && code < QN_HTTP_MSG_CODES) g.status[code].store(status);
}

int32_t qn_http_msg_get_status(int32_t code) {
    return code >= 0 && code < QN_HTTP_MSG_CODES ? g.status[code].load() : 0;
}

int32_t qn_http_msg_is_busy(void) {
    for (const auto& s : g.status)
        if (s.load() == 1) return 1;
    return 0;
}

qn_list* qn_http_msg_get_list(int32_t type) {
    if (type == 2) return g.info_list;
    if (type == 3) return g.version_list;
    return nullptr;
}
