// INTERIM: the text-entry calls before the keyboard, the screens and the dialogs exist; each
// call is logged under the tag "interim" and answers null or 0.
#include "app/text_entry/text_entry.h"
#include "quarn/host/host.h"

// Defines the text-entry interface as functions that ignore their arguments: no keyboard, screen
// or dialog comes into being, and a callback passed in is never called. Callers therefore take
// their null paths. Only the service table is real; its setter and getter share one pointer. The
// login and Wi-Fi password functions are also defined in tidal_login.cpp and wifi_password.cpp,
// and a program can link just one definition of each.
qn_keyboard* qn_keyboard_create(qn_activity*, const char*, const qn_keyboard_desc*) {
    qn_log_debug("interim", "qn_keyboard_create\n");
    return nullptr;
}

int32_t qn_keyboard_close(qn_activity*) {
    qn_log_debug("interim", "qn_keyboard_close\n");
    return 0;
}

int32_t qn_keyboard_destroy(qn_keyboard*) {
    qn_log_debug("interim", "qn_keyboard_destroy\n");
    return 0;
}

// Null sends toggle_keyboard_password back at once, before it touches the icon.
qn_keyboard* qn_keyboard_find(qn_activity*) {
    qn_log_debug("interim", "qn_keyboard_find\n");
    return nullptr;
}

// The setter below stores nothing, so this still reads 0 after a set to 1.
int32_t qn_keyboard_get_show_password(const qn_keyboard*) {
    qn_log_debug("interim", "qn_keyboard_get_show_password\n");
    return 0;
}

void qn_keyboard_set_show_password(qn_keyboard*, int32_t) {
    qn_log_debug("interim", "qn_keyboard_set_show_password\n");
}

qn_manual_ssid* qn_manual_ssid_create(qn_activity*, const char*) {
    qn_log_debug("interim", "qn_manual_ssid_create\n");
    return nullptr;
}

int32_t qn_manual_ssid_destroy(qn_manual_ssid*) {
    qn_log_debug("interim", "qn_manual_ssid_destroy\n");
    return 0;
}

qn_wifi_password* qn_wifi_password_create(qn_activity*, const char*, void (*)(qn_wifi_network*), const qn_wifi_network*) {
    qn_log_debug("interim", "qn_wifi_password_create\n");
    return nullptr;
}

int32_t qn_wifi_password_destroy(qn_wifi_password*) {
    qn_log_debug("interim", "qn_wifi_password_destroy\n");
    return 0;
}

qn_tidal_login* qn_tidal_login_create(qn_activity*, const char*, const char*) {
    qn_log_debug("interim", "qn_tidal_login_create\n");
    return nullptr;
}

int32_t qn_tidal_login_destroy(qn_tidal_login*) {
    qn_log_debug("interim", "qn_tidal_login_destroy\n");
    return 0;
}

qn_name_screen* qn_playlist_name_create(qn_activity*, const char*, void (*)(int32_t)) {
    qn_log_debug("interim", "qn_playlist_name_create\n");
    return nullptr;
}

int32_t qn_playlist_name_destroy(qn_name_screen*) {
    qn_log_debug("interim", "qn_playlist_name_destroy\n");
    return 0;
}

qn_name_screen* qn_playlist_name_find(qn_activity*) {
    qn_log_debug("interim", "qn_playlist_name_find\n");
    return nullptr;
}

qn_name_screen* qn_vsef_name_create(qn_activity*, const char*, void (*)(int32_t)) {
    qn_log_debug("interim", "qn_vsef_name_create\n");
    return nullptr;
}

int32_t qn_vsef_name_destroy(qn_name_screen*) {
    qn_log_debug("interim", "qn_vsef_name_destroy\n");
    return 0;
}

qn_name_screen* qn_vsef_name_find(qn_activity*) {
    qn_log_debug("interim", "qn_vsef_name_find\n");
    return nullptr;
}

qn_touch_dialog* qn_logining_dialog_show(qn_view*, qn_activity*, const char*) {
    qn_log_debug("interim", "qn_logining_dialog_show\n");
    return nullptr;
}

qn_touch_dialog* qn_login_outing_dialog_show(qn_view*, qn_activity*, const char*) {
    qn_log_debug("interim", "qn_login_outing_dialog_show\n");
    return nullptr;
}

qn_touch_dialog* qn_login_out_dialog_show(qn_view*, qn_activity*, const char*) {
    qn_log_debug("interim", "qn_login_out_dialog_show\n");
    return nullptr;
}

qn_touch_dialog* qn_wifi_connecting_dialog_show(qn_view*, qn_activity*) {
    qn_log_debug("interim", "qn_wifi_connecting_dialog_show\n");
    return nullptr;
}

void qn_text_entry_install(void) {
    qn_log_debug("interim", "qn_text_entry_install\n");
}

namespace {
// Value-initialised, so its function pointers are null. Callers such as log_in test each pointer
// before the call and skip the service.
const qn_text_entry_services kNone{};
// Never null: it starts at the empty table and the setter puts that back for null, so the getter
// can dereference it unchecked.
const qn_text_entry_services* g_services = &kNone;
}  // namespace

// Keeps the pointer and makes no copy, so the caller's table must outlive its use here. Null
// returns to the empty table.
void qn_text_entry_set_services(const qn_text_entry_services* services) {
    g_services = services ? services : &kNone;
}

// The reference is to the table in force at the time of the call; one held across a later set
// still names the old table.
const qn_text_entry_services& qn_text_entry_services_get(void) { return *g_services; }
