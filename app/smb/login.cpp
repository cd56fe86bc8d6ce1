// The login screen "vg_smb_login_orlo": user name and password of the server under context key
// 15, typed with the keyboard, then a share request under the "logining" wait. The wait's
// report comes on the system message thread; it only stores the result and arms timer 27, and
// the timer's callback writes the dialog and opens the share list on the GUI thread. The login
// itself is saved by the system message thread when the platform reports the success.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "app/smb/smb.h"
#include "app/smb/smb_private.h"
#include "app/text_entry/text_entry_private.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/system/timer.h"

// Sends the typed user name and password as a share request for one server and follows the answer
// to the share list or to a failure text. The login_screen template supplies the keyboard and
// button handlers and is given log_in. log_in sends the request and opens the wait dialog, whose
// create callback publishes a wait_record in g_wait and registers login_callback. From there two
// threads touch the record, so g_wait_lock guards both it and g_wait. The record belongs to the
// dialog, not to the screen, and goes when the dialog closes.
struct qn_smb_login {
    wmt_view* view;
    qn_entry_layout* layout;
    qn_activity* activity;
    int32_t value;
    char16_t password[QN_TEXT_ENTRY_CHARS];
    char16_t user[QN_TEXT_ENTRY_CHARS];
    int32_t keyboard_on_password;
    int32_t show_password;
};

namespace {

using namespace qn_text_entry;
using qn_smb::kShareReport;
using qn_smb::kShareSlot;

constexpr const char* kTag = "qn_smb_login";
constexpr const char* kGroup = "vg_smb_login_orlo";
constexpr uint32_t kSoonMs = 50;
constexpr int32_t kFailMs = 2000;
constexpr int32_t kFailChars = 64;

void log_in(qn_smb_login* s);

// Declared ahead of its value because the two need each other: screen takes kFields as a template
// argument, and the initializer of kFields names screen::done.
extern const two_field_def kFields;
using screen = login_screen<qn_smb_login, kFields, log_in, qn_smb_login_destroy>;

constexpr two_field_def kFields = {
    .group = kGroup,
    .user = "smb_login_tv_user",
    .password = "smb_login_tv_password",
    .user_cursor = "smb_login_iv_cursor_user",
    .password_cursor = "smb_login_iv_cursor_psk",
    .icon = "smb_login_iv_code_hide",
    .user_placeholder = "user_input",
    .done = screen::done,
};

// ---- The "logining" wait --------------------------------------------------------------------

enum : int32_t { kWaiting = 0, kFailed = 1, kSucceeded = 2 };

struct wait_record {
    qn_activity* activity = nullptr;
    qn_touch_dialog* dialog = nullptr;
    int32_t state = kWaiting;
};

// The open wait; the report's callback and the dialog's close meet here.
std::mutex g_wait_lock;
wait_record* g_wait = nullptr;

void show_result(intptr_t, void*) {
    qn_timer_kill(SMB_TIMER);
    qn_touch_dialog* d = nullptr;
    qn_activity* a = nullptr;
    int32_t state = kWaiting;
    {
        // Only the GUI thread closes the dialog, so it outlives the lock.
        std::lock_guard<std::mutex> guard(g_wait_lock);
        // The wait can be closed in the 50 ms between the report and this call; wait_closed has
        // then reset g_wait and freed the record.
        if (!g_wait || !g_wait->dialog) return;
        d = g_wait->dialog;
        a = g_wait->activity;
        state = g_wait->state;
    }
    // The lock is released by now because closing the dialog leads to wait_closed, which takes the
    // same non-recursive mutex and deletes the record; hence the copies of dialog, activity and
    // state.
    if (state == kSucceeded) {
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        qn_activity_close_view(a, kGroup);
        smb_open_share_list(a);
        return;
    }
    if (qn_textview* tv = text_view(a, "tv_logining")) {
        char16_t text[kFailChars + 1] = {};
        qn_get_text_from_ini(kWifiTexts, "login_fail", text, kFailChars);
        tv->set_text(tv, text);
        if (d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
    }
    // A failure leaves the login screen open with both texts still in its fields; only the dialog
    // gets a time limit, 2000 ms.
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, kFailMs);
}

// The system message thread, when the platform answered the share request.
int32_t login_callback(void* data, void*) {
    qn_log_debug(kTag, "smb_get_share_callback\n");
    qn_message_thread_clear_callback(kShareReport);
    std::lock_guard<std::mutex> guard(g_wait_lock);
    auto* w = static_cast<wait_record*>(data);
    // The comparison with g_wait must come before w->state is read: data may be the address of a
    // record that wait_closed has deleted, and only a match under the lock shows that it still
    // exists.
    if (!w || w != g_wait || w->state != kWaiting) return 0;
    w->state = qn_message_thread_req_state(1, kShareSlot) ? kSucceeded : kFailed;
    qn_timer_set(SMB_TIMER, kSoonMs, show_result, nullptr);
    return 0;
}

void wait_created(qn_touch_dialog* d, void* data) {
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    std::lock_guard<std::mutex> guard(g_wait_lock);
    auto* w = static_cast<wait_record*>(data);
    w->dialog = d;
    g_wait = w;
    // Registered while the lock is held, so a report that comes at once blocks in login_callback
    // until the record is complete and published.
    qn_message_thread_set_callback(login_callback, w, nullptr, kShareReport);
}

void wait_closed(qn_touch_dialog*, void* data) {
    auto* w = static_cast<wait_record*>(data);
    std::lock_guard<std::mutex> guard(g_wait_lock);
    qn_message_callback_entry e{};
    // The row is cleared only if it still carries this record: login_callback may have emptied it
    // already, or another request may have put its own callback there.
    if (qn_message_thread_get_callback(kShareReport, &e) && e.data == w)
        qn_message_thread_clear_callback(kShareReport);
    if (g_wait == w) g_wait = nullptr;
    delete w;
}

void show_wait(qn_activity* a) {
    qn_touch_dialog* open_one = nullptr;
    if (qn_touch_dialog_find("logining", &open_one) == 1) return;
    auto* w = new (std::nothrow) wait_record;
    if (!w) return;
    w->activity = a;
    qn_touch_dialog_callbacks c{};
    c.on_create = wait_created;
    c.on_close = wait_closed;
    c.create_data = c.close_data = w;
    if (!qn_touch_dialog_show_ex("logining", 0, a, 0, &c)) {
        std::lock_guard<std::mutex> guard(g_wait_lock);
        if (g_wait == w) g_wait = nullptr;
        delete w;
    }
}

// ---- The screen -----------------------------------------------------------------------------

void log_in(qn_smb_login* s) {
    smb_login server{};
    qn_context_get(SMB_CONTEXT_KEY, &server);
    // Only the ip of the context row is used, as a C string, so its terminator is forced first;
    // user and password come from the screen's own fields.
    qn_smb::terminate(server);
    char user[QN_TEXT_ENTRY_UTF8];
    char password[QN_TEXT_ENTRY_UTF8];
    to_utf8(s->user, user);
    to_utf8(s->password, password);
    system_if_smb_get_share(server.ip, user, password);
    std::memset(password, 0, sizeof password);
    std::memset(&server, 0, sizeof server);
    show_wait(s->activity);
}

constexpr click_binding kClicks[] = {
    {"smb_login_tv_password", screen::on_password}, {"smb_login_tv_user", screen::on_user},
    {"smb_login_tv_yes", screen::on_yes},           {"smb_login_tv_no", screen::on_no},
    {"smb_login_iv_code_hide", screen::on_icon},
};
constexpr const char* kElements[] = {"smb_login_tv_user", "smb_login_tv_password", "smb_login_tv_yes",
                                     "smb_login_tv_no", "smb_login_iv_code_hide"};
// The two 5s are the lengths of kClicks and kElements and have to change with them.
constexpr screen_def kScreen = {"orlo_smb_login.view", kGroup, screen::destroy_live, kClicks, 5,
                                 kElements, 5};

}  // namespace

qn_smb_login* qn_smb_login_create(qn_activity* a, const char* layout, int32_t value) {
    auto* s = static_cast<qn_smb_login*>(open_screen(a, layout, kScreen, sizeof(qn_smb_login)));
    if (!s) return nullptr;
    s->value = value;
    open_keyboard(a, kGroup, kFields.user, kFields.user_cursor, s->user, screen::done);
    return s;
}

int32_t qn_smb_login_destroy(qn_smb_login* s) {
    if (!s) return -1;
    // The wipe has to come before close_screen, after which s is not touched again.
    std::memset(s->password, 0, sizeof s->password);
    return close_screen(s);
}
