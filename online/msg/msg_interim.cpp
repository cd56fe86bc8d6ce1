// INTERIM: the least the start-up needs of the online services: the request thread's start and
// stop, the saved streaming logins (set by tests through online_interim_set_saved_login) and the
// login requests, each logged under the tag "interim" (never the user or the password). The
// online services replace this file.
#include <cstring>
#include <string>

#include "online/msg/msg.h"
#include "online/msg/msg_interim.h"
#include "quarn/host/host.h"

namespace {

struct saved_login {
    std::string user, password;
    bool present = false;
};
saved_login g_saved[2];  // 0 Tidal, 1 Qobuz

void note(const char* what) { qn_log_debug("interim", "%s\n", what); }

void read_login(int service, char* user, char* password) {
    const saved_login& s = g_saved[service];
    if (!s.present) return;  // without the file the buffers stay as they were
    std::strncpy(user, s.user.c_str(), 259);
    std::strncpy(password, s.password.c_str(), 259);
}

}  // namespace

void online_interim_set_saved_login(int32_t service, const char* user, const char* password) {
    g_saved[service & 1] = {user ? user : "", password ? password : "", user || password};
}

void qn_http_msg_init(void) { note("qn_http_msg_init"); }
void qn_http_msg_deinit(void) { note("qn_http_msg_deinit"); }
void qn_http_msg_ota_setup(void) { note("qn_http_msg_ota_setup"); }
void qn_http_msg_ota_stop(void) { note("qn_http_msg_ota_stop"); }
void qn_http_msg_set_status(int32_t code, int32_t status) {
    qn_log_debug("interim", "qn_http_msg_set_status %d %d\n", code, status);
}
int32_t qn_http_msg_post(int32_t code, int32_t value) {
    qn_log_debug("interim", "qn_http_msg_post %d %d\n", code, value);
    return 0;
}
void qn_tidal_read_login_info(char* user, char* password) { read_login(0, user, password); }
void qn_qobuz_read_login_info(char* user, char* password) { read_login(1, user, password); }
void qn_tidal_set_login_info(const char*, const char*) { note("qn_tidal_set_login_info"); }
void qn_qobuz_set_login_info(const char*, const char*) { note("qn_qobuz_set_login_info"); }
void qn_tidal_drop_list_tables(const char16_t* prefix) {
    qn_log_debug("interim", "qn_tidal_drop_list_tables %s\n",
                 prefix && prefix[0] == u'q' ? "qobuz" : "tidal");
}
void qn_tidal_logout(void) { note("qn_tidal_logout"); }
void qn_qobuz_logout(void) { note("qn_qobuz_logout"); }

void qn_http_msg_update_device_version(void) { note("qn_http_msg_update_device_version"); }

void qn_http_msg_get_disclaimer(void) { note("qn_http_msg_get_disclaimer"); }
