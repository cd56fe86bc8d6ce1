// The online request thread and the streaming services' logins.
#pragma once

#include <cstdint>


void qn_http_msg_init(void);
void qn_http_msg_deinit(void);
void qn_http_msg_ota_setup(void);
void qn_http_msg_ota_stop(void);
void qn_http_msg_set_status(int32_t code, int32_t status);
int32_t qn_http_msg_post(int32_t code, int32_t value);
void qn_tidal_drop_list_tables(const char16_t* prefix);
// Reports the firmware version to the update service; fetches its user agreement.
void qn_http_msg_update_device_version(void);
void qn_http_msg_get_disclaimer(void);
