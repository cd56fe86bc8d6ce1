// The online request thread and the streaming services' logins. Screens and start-up code set a
// request's status word to 1 and post (code, value); the thread runs one request at a time and
// writes the final status. The disclaimer check and the version report run in the caller's
// thread. The request thread itself lives in app/http_msg.
#pragma once

#include <cstddef>
#include <cstdint>

struct qn_list;

enum : int32_t {
    QN_HTTP_MSG_TIDAL_LOGIN = 0,
    QN_HTTP_MSG_TIDAL_LOGOUT = 1,
    QN_HTTP_MSG_TRACK_INFO = 2,
    QN_HTTP_MSG_OTA_CHECK = 3,
    QN_HTTP_MSG_OTA_DOWNLOAD = 4,
    QN_HTTP_MSG_QOBUZ_LOGIN = 5,
    QN_HTTP_MSG_QOBUZ_LOGOUT = 6,
    QN_HTTP_MSG_CODES = 7,
};

struct qn_http_msg_req {
    int32_t code;
    int32_t value;
};
static_assert(sizeof(qn_http_msg_req) == 8);

void qn_http_msg_init(void);
void qn_http_msg_deinit(void);
void qn_http_msg_ota_setup(void);
void qn_http_msg_ota_stop(void);
// 0, or -1 when the queue is full; then the code's status word takes its failure value.
int32_t qn_http_msg_post(int32_t code, int32_t value);
void qn_http_msg_set_status(int32_t code, int32_t status);
int32_t qn_http_msg_get_status(int32_t code);  // 0 for a code outside 0..6
int32_t qn_http_msg_is_busy(void);
const char* qn_http_msg_get_version(void);
qn_list* qn_http_msg_get_list(int32_t type);  // 2 the info lines, 3 the update's description
int32_t qn_http_msg_get_eula_flag(void);
double qn_http_msg_get_download_done(void);   // MiB
double qn_http_msg_get_download_total(void);  // MiB
// Reports the firmware version to the update service; fetches its user agreement.
void qn_http_msg_update_device_version(void);
void qn_http_msg_get_disclaimer(void);

// The disclaimer's language key of the language setting ("en", "sc", ...), and its status file
// of "key:flag" lines ('1' fetched and waiting for acceptance, '0' accepted).
void qn_eula_language_code(char* out);
void qn_eula_read_status(const char* path, const char* key, char* out);
void qn_eula_write_status(const char* path, const char* key, char flag);
// Reply scans: the disclaimer reply's md5 (128 bytes) and url (1024 bytes), true when both are
// there; the character after the version reply's "code": (0 when absent).
bool qn_eula_reply_scan(const char* data, size_t length, char* md5, char* url);
char qn_http_msg_version_scan(const char* data, size_t length);

void qn_tidal_drop_list_tables(const char16_t* prefix);
