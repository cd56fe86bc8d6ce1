// Text entry: the on-screen keyboard element "vg_keyboard_orlo" that every screen asking for
// text opens below its own fields, the five entry screens built on it (manual network entry,
// Wi-Fi password, streaming login, playlist name, sound-effect preset name) and the small
// progress and question dialogs that follow a login, a logout or a Wi-Fi connection.
// Everything here runs on the GUI thread unless a comment says otherwise.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/widgets/keyboard.h"

enum : int32_t {
    QN_TEXT_ENTRY_CHARS = 260,  // every field buffer: 259 characters and a 0
    QN_TEXT_ENTRY_UTF8 = 260,   // a field converted to UTF-8 for the device or an account
};

// ---------------------------------------------------------------------------------------------
// The keyboard element. At most one is shown; a screen that moves it to another field closes
// it and creates it anew.

struct qn_keyboard_layout {
    char path[260];  // the layout file
    qn_view_handler root;
};

struct qn_keyboard {
    wmt_view* view;
    qn_keyboard_layout* layout;
    qn_activity* activity;
    qn_keyboardview* widget;  // null when the widget could not be made
    char text_view[QN_KEYBOARD_NAME_SIZE];
    char view_group[QN_KEYBOARD_NAME_SIZE];
    char cursor[QN_KEYBOARD_NAME_SIZE];
    char16_t* text;
    void (*done)(int32_t value);
};

// Shows a keyboard for the described field (layout name "orlo_keyboard"); the descriptor is
// read during the call only. Pages are the widget's: 0 lower-case letters, 1 upper-case, 2
// digits, 3 symbols. Enter calls done(0), or closes the keyboard when there is no done
// function. Null when memory is missing.
qn_keyboard* qn_keyboard_create(qn_activity* activity, const char* layout,
                                const qn_keyboard_desc* desc);
// Closes the shown keyboard: 0, also when there is none. Safe from inside a done function.
int32_t qn_keyboard_close(qn_activity* activity);
// The keyboard's live-view destroy: 0, or -1 for null.
int32_t qn_keyboard_destroy(qn_keyboard* keyboard);
// The shown keyboard of the activity, or null.
qn_keyboard* qn_keyboard_find(qn_activity* activity);
// The widget's show-plainly flag of a password field (0 masks): read, and set with a redraw.
int32_t qn_keyboard_get_show_password(const qn_keyboard* keyboard);
void qn_keyboard_set_show_password(qn_keyboard* keyboard, int32_t value);

// ---------------------------------------------------------------------------------------------
// The entry screens. Each create returns the screen's record (also the user data of its view
// group), or null; each destroy closes the keyboard with the screen and returns 0, -1 for null.

struct qn_entry_layout {
    char path[260];
    qn_view_handler root;
};

struct qn_manual_ssid {
    wmt_view* view;
    qn_entry_layout* layout;
    qn_activity* activity;
    char16_t password[QN_TEXT_ENTRY_CHARS];
    char16_t ssid[QN_TEXT_ENTRY_CHARS];
    int32_t keyboard_on_password;
    int32_t show_password;
};

struct qn_tidal_login {
    wmt_view* view;
    qn_entry_layout* layout;
    qn_activity* activity;
    char16_t password[QN_TEXT_ENTRY_CHARS];
    char16_t user[QN_TEXT_ENTRY_CHARS];
    int32_t keyboard_on_password;
    int32_t show_password;
    char service[64];  // "tidal" or "qobuz"
};

struct qn_wifi_password {
    wmt_view* view;
    qn_entry_layout* layout;
    qn_activity* activity;
    void (*connect)(qn_wifi_network* network);
    qn_wifi_network network;  // the caller's row, copied
    char16_t password[QN_TEXT_ENTRY_CHARS];
};

// The playlist and the preset name screens share one record.
struct qn_name_screen {
    wmt_view* view;
    qn_entry_layout* layout;
    qn_activity* activity;
    void (*done)(int32_t value);  // called with 0; reads `name` of this record
    char16_t name[QN_TEXT_ENTRY_CHARS];
};

// "orlo_manual_ssid": the name and pass phrase of a network that is not in the scan list.
qn_manual_ssid* qn_manual_ssid_create(qn_activity* activity, const char* layout);
int32_t qn_manual_ssid_destroy(qn_manual_ssid* screen);

// "orlo_wifi_password": the pass phrase of a listed network (8 UTF-8 bytes at least); on
// success asks the device to connect, calls `connect` with the screen's copy of the row and
// closes itself.
qn_wifi_password* qn_wifi_password_create(qn_activity* activity, const char* layout,
                                          void (*connect)(qn_wifi_network* network),
                                          const qn_wifi_network* network);
int32_t qn_wifi_password_destroy(qn_wifi_password* screen);

// "orlo_tidal_login" for the service "tidal" or "qobuz" (any other name counts as Tidal).
qn_tidal_login* qn_tidal_login_create(qn_activity* activity, const char* layout,
                                      const char* service);
int32_t qn_tidal_login_destroy(qn_tidal_login* screen);

// "orlo_playlist_name" and "orlo_vsef_name": a name for the caller's done function, which is
// called with 0 and reads the name from the screen found with the matching find function.
qn_name_screen* qn_playlist_name_create(qn_activity* activity, const char* layout,
                                        void (*done)(int32_t value));
int32_t qn_playlist_name_destroy(qn_name_screen* screen);
qn_name_screen* qn_playlist_name_find(qn_activity* activity);  // of "vg_playlist_name_orlo"
qn_name_screen* qn_vsef_name_create(qn_activity* activity, const char* layout,
                                    void (*done)(int32_t value));
int32_t qn_vsef_name_destroy(qn_name_screen* screen);
qn_name_screen* qn_vsef_name_find(qn_activity* activity);  // of "vg_vsef_name_orlo"

// ---------------------------------------------------------------------------------------------
// Dialogs. Each returns the dialog (its user data is a small record freed at close), or null.

// "logining": waits for the service's login request, shows "login_fail" for 2000 ms or closes
// after 100 ms together with the keyboard and the login screen.
qn_touch_dialog* qn_logining_dialog_show(qn_view* tapped, qn_activity* activity,
                                         const char* service);
// "login_outing": waits for the logout; on success stops a list of that service and reopens
// its login screen.
qn_touch_dialog* qn_login_outing_dialog_show(qn_view* tapped, qn_activity* activity,
                                             const char* service);
// "login_out": asks whether to log out of the service.
qn_touch_dialog* qn_login_out_dialog_show(qn_view* tapped, qn_activity* activity,
                                          const char* service);
// "wifi_connecting": waits for the device's connect request (message thread slot 9); on
// success closes the manual entry and its keyboard and starts a scan.
qn_touch_dialog* qn_wifi_connecting_dialog_show(qn_view* tapped, qn_activity* activity);

// ---------------------------------------------------------------------------------------------
// What this module asks of the modules above it; filled at start-up, tests put in fakes. An
// absent entry does nothing (reads leave the buffers empty).

struct qn_text_entry_services {
    // The saved login of "tidal" or "qobuz" as UTF-8, 260 bytes each.
    void (*read_login)(const char* service, char* user, char* password);
    void (*set_login)(const char* service, const char* user, const char* password);
    // The player's current list key (260 characters) and its stop that forgets the list.
    void (*player_list_key)(char16_t* key);
    void (*player_stop_and_clear)(void);
    // Reloads the Wi-Fi list when it is shown.
    void (*wifi_list_refresh)(qn_activity* activity);
};
void qn_text_entry_set_services(const qn_text_entry_services* services);
const qn_text_entry_services& qn_text_entry_services_get(void);

// Registers the dialogs' elements and fills the hooks of the lower modules (start-up).
void qn_text_entry_install(void);
