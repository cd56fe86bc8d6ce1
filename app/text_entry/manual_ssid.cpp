// The manual network entry "vg_manual_ssid_orlo": the name and the pass phrase of a network
// that the scan list does not show. Enter on the name moves on to the pass phrase; the yes
// text connects, also to an open network without a pass phrase.
#include "app/text_entry/text_entry_private.h"

namespace {

using namespace qn_text_entry;

constexpr const char* kGroup = "vg_manual_ssid_orlo";

// Declared ahead because kFields stores its address, while its body in turn needs kFields.
void done(int32_t value);

constexpr two_field_def kFields = {
    .group = kGroup,
    .user = "manual_ssid_tv_user",
    .password = "manual_ssid_tv_password",
    .user_cursor = "manual_ssid_iv_cursor_user",
    .password_cursor = "manual_ssid_iv_cursor_psk",
    .icon = "manual_ssid_iv_code_hide",
    .user_placeholder = "ssid_input",
    .done = done,
};

// Hands the two-field helpers pointers into the record, so what they change lands in the screen
// itself. The result is good only as long as the record lives, so build it anew for each call.
two_field_state state_of(qn_manual_ssid* s) {
    return {s->ssid, s->password, &s->keyboard_on_password, &s->show_password};
}

qn_manual_ssid* record_of(qn_view* view) {
    return static_cast<qn_manual_ssid*>(view ? view->user_data : nullptr);
}

void connect(qn_manual_ssid* s) {
    char ssid[QN_TEXT_ENTRY_UTF8];
    char pass_phrase[QN_TEXT_ENTRY_UTF8];
    to_utf8(s->ssid, ssid);
    to_utf8(s->password, pass_phrase);
    system_if_wifi_connect_ssid(ssid, pass_phrase);
    qn_wifi_connecting_dialog_show(nullptr, s->activity);
}

// Enter on either field. It receives only a number, so it finds the record through the activity of
// the keyboard whose click is running. The name is checked first; with both texts filled it
// connects from either field. With "Home" and no pass phrase, Enter on the name moves the keyboard
// on, and Enter on the pass phrase gives "password_empty", so an open network needs the yes text.
void done(int32_t) {
    qn_activity* a = current_activity();
    auto* s = static_cast<qn_manual_ssid*>(group_record(a, kGroup));
    if (!s) return;
    if (is_empty(s->ssid)) {
        notice(a, "ssid_empty", kNoticeMs);
    } else if (!is_empty(s->password)) {
        connect(s);
    } else if (s->keyboard_on_password) {
        notice(a, "password_empty", kNoticeMs);
    } else {
        keyboard_on_password(a, kFields, state_of(s));
    }
}

int32_t on_user(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_manual_ssid* s = record_of(view)) keyboard_on_user(s->activity, kFields, state_of(s));
    return 1;
}

int32_t on_password(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_manual_ssid* s = record_of(view)) keyboard_on_password(s->activity, kFields, state_of(s));
    return 1;
}

int32_t on_yes(qn_view* view, wmt_view*, wmt_event*) {
    qn_manual_ssid* s = record_of(view);
    if (!s) return 1;
    if (is_empty(s->ssid))
        notice(s->activity, "ssid_empty", kNoticeMs);
    else
        connect(s);
    return 1;
}

// The record is gone after the destroy, so nothing may read it afterwards.
int32_t on_no(qn_view* view, wmt_view*, wmt_event*) {
    qn_manual_ssid_destroy(record_of(view));
    return 1;
}

int32_t on_icon(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_manual_ssid* s = record_of(view)) toggle_password(s->activity, kFields, state_of(s));
    return 1;
}

void destroy_live(void* record) { qn_manual_ssid_destroy(static_cast<qn_manual_ssid*>(record)); }

constexpr click_binding kClicks[] = {
    {"manual_ssid_tv_password", on_password}, {"manual_ssid_tv_user", on_user},
    {"manual_ssid_tv_yes", on_yes},           {"manual_ssid_tv_no", on_no},
    {"manual_ssid_iv_code_hide", on_icon},
};
constexpr const char* kElements[] = {"manual_ssid_tv_user", "manual_ssid_tv_password",
                                     "manual_ssid_tv_yes", "manual_ssid_tv_no",
                                     "manual_ssid_iv_code_hide"};
// Each 5 is the length of the array before it and must change with that array.
constexpr screen_def kScreen = {"orlo_manual_ssid.view", kGroup, destroy_live, kClicks, 5, kElements, 5};

}  // namespace

qn_manual_ssid* qn_manual_ssid_create(qn_activity* a, const char* layout) {
    auto* s = static_cast<qn_manual_ssid*>(open_screen(a, layout, kScreen, sizeof(qn_manual_ssid)));
    if (!s) return nullptr;
    // Must come before the keyboard opens: its cursor starts at the length of the text the field
    // shows, so an emptied field starts it at 0. The keyboard then writes into s->ssid, which
    // therefore has to outlive it.
    set_text(a, kGroup, kFields.user, u"");
    open_keyboard(a, kGroup, kFields.user, kFields.user_cursor, s->ssid, done);
    return s;
}

int32_t qn_manual_ssid_destroy(qn_manual_ssid* s) { return close_screen(s); }
