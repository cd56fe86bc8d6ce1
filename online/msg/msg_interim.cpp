// INTERIM: the least the start-up needs of the online services: the request thread's start and
// stop and its requests, each logged under the tag "interim". The request thread replaces this
// file.
#include <cstring>
#include <string>

#include "online/msg/msg.h"
#include "quarn/host/host.h"

namespace {

void note(const char* what) { qn_log_debug("interim", "%s\n", what); }

}  // namespace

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
void qn_tidal_drop_list_tables(const char16_t* prefix) {
    qn_log_debug("interim", "qn_tidal_drop_list_tables %s\n",
                 prefix && prefix[0] == u'q' ? "qobuz" : "tidal");
}

void qn_http_msg_update_device_version(void) { note("qn_http_msg_update_device_version"); }

void qn_http_msg_get_disclaimer(void) { note("qn_http_msg_get_disclaimer"); }
