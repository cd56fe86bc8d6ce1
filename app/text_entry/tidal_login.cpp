// The streaming login "vg_tidal_login_orlo" for Tidal or Qobuz: user and password, kept as the
// service's login and sent to the online request thread, whose result the "logining" dialog
// waits for. The saved login fills the fields; the saved password shows only as "*".
#include <cstdio>
#include <cstring>

#include "app/text_entry/text_entry_private.h"
#include "online/msg/msg.h"
#include "quarn/system/utf.h"

namespace {

using namespace qn_text_entry;

// Ties the shared login_screen handlers to this screen's element names and sends a login on.
// Creating the screen opens its layer, fills the fields from the saved login and starts the
// keyboard on the user name. Enter finds the record through the view group and a tap through the
// view's user data; both end in the template's check, which calls log_in once both fields are
// filled. The service name in the record picks the request code, for the login as for the status
// query.
constexpr const char* kGroup = "vg_tidal_login_orlo";

void log_in(qn_tidal_login* s);

// Declared ahead because the two need each other: the template takes kFields as an argument, and
// kFields holds that template's done.
extern const two_field_def kFields;
using screen = login_screen<qn_tidal_login, kFields, log_in, qn_tidal_login_destroy>;

constexpr two_field_def kFields = {
    .group = kGroup,
    .user = "tidal_login_tv_user",
    .password = "tidal_login_tv_password",
    .user_cursor = "tidal_login_iv_cursor_user",
    .password_cursor = "tidal_login_iv_cursor_psk",
    .icon = "tidal_login_iv_code_hide",
    .user_placeholder = "user_input",
    .done = screen::done,
};

// The match is exact: null, "Qobuz" or an unknown name gives false and is treated as Tidal.
bool is_qobuz(const char* service) { return service && std::strcmp(service, "qobuz") == 0; }

int32_t login_code(const char* service) {
    return is_qobuz(service) ? QN_HTTP_MSG_QOBUZ_LOGIN : QN_HTTP_MSG_TIDAL_LOGIN;
}

void log_in(qn_tidal_login* s) {
    const qn_text_entry_services& svc = qn_text_entry_services_get();
    char user[QN_TEXT_ENTRY_UTF8];
    char password[QN_TEXT_ENTRY_UTF8];
    to_utf8(s->user, user);
    to_utf8(s->password, password);
    // Stored before the post, since the posted message carries only the code and 0, not the user
    // or password.
    if (svc.set_login) svc.set_login(s->service, user, password);
    // Clears the local UTF-8 copy only; the record keeps its text while the screen stays open.
    std::memset(password, 0, sizeof password);
    const int32_t code = login_code(s->service);
    // Running before it is posted: the thread may finish it before the post returns.
    if (svc.http_status && svc.http_set_status && svc.http_status(code) != 1) svc.http_set_status(code, 1);
    if (svc.http_post) svc.http_post(code, 0);
    qn_logining_dialog_show(nullptr, s->activity, s->service);
}

constexpr click_binding kClicks[] = {
    {"tidal_login_tv_password", screen::on_password}, {"tidal_login_tv_user", screen::on_user},
    {"tidal_login_tv_yes", screen::on_yes},           {"tidal_login_tv_no", screen::on_no},
    {"tidal_login_iv_code_hide", screen::on_icon},
};
constexpr const char* kElements[] = {"tidal_login_tv_user", "tidal_login_tv_password",
                                     "tidal_login_tv_yes", "tidal_login_tv_no",
                                     "tidal_login_iv_code_hide"};
constexpr screen_def kScreen = {"orlo_tidal_login.view", kGroup, screen::destroy_live, kClicks, 5,
                                 kElements, 5};

void fill_saved_login(qn_tidal_login* s) {
    char user[QN_TEXT_ENTRY_UTF8] = "";
    char password[QN_TEXT_ENTRY_UTF8] = "";
    if (const auto read = qn_text_entry_services_get().read_login) read(s->service, user, password);
    // Ends both strings even if the reader filled its buffer to the last byte.
    user[sizeof user - 1] = password[sizeof password - 1] = 0;
    qn_utf8_to_utf16(user, s->user, QN_TEXT_ENTRY_CHARS);
    qn_utf8_to_utf16(password, s->password, QN_TEXT_ENTRY_CHARS);
    std::memset(password, 0, sizeof password);
    // An empty field is not written, so the view keeps the text it has from the layout.
    if (!is_empty(s->user)) set_text(s->activity, kGroup, kFields.user, s->user);
    if (!is_empty(s->password)) {
        char16_t masked[QN_TEXT_ENTRY_CHARS];
        // Only the view gets the stars. The record holds the real password, so a saved login can
        // be sent without typing it again.
        mask(s->password, masked);
        set_text(s->activity, kGroup, kFields.password, masked);
    }
}

}  // namespace

qn_tidal_login* qn_tidal_login_create(qn_activity* a, const char* layout, const char* service) {
    auto* s = static_cast<qn_tidal_login*>(open_screen(a, layout, kScreen, sizeof(qn_tidal_login)));
    if (!s) return nullptr;
    std::snprintf(s->service, sizeof s->service, "%s", is_qobuz(service) ? "qobuz" : "tidal");
    fill_saved_login(s);
    open_keyboard(a, kGroup, kFields.user, kFields.user_cursor, s->user, screen::done);
    const auto status = qn_text_entry_services_get().http_status;
    // Status 1 means a login for this service is still running, so the waiting dialog comes up
    // over the new screen.
    if (status && status(login_code(s->service)) == 1) qn_logining_dialog_show(nullptr, a, s->service);
    return s;
}

int32_t qn_tidal_login_destroy(qn_tidal_login* s) { return close_screen(s); }
