// Shared between the request thread and its update and disclaimer parts.
#pragma once

#include <cstdint>
#include <string>

#include "online/msg/msg.h"

// The update service's base ("scheme://host:port") from the online settings; empty: none set.
std::string qn_http_msg_service_base();
// One synchronous request to `url` (a POST of `form` when not null), bounded in time; the reply
// body (at most 64 KiB) or empty. `error` gets libcurl's text of a failed transfer.
std::string qn_http_msg_fetch(const std::string& url, const char* form);
// "zh-cn" on the Chinese product, else "en-us"; the firmware version; the device number.
void qn_http_msg_identity(char language[8], char version[64], char device[32]);
// Runs the check of a code-3 request and writes its status.
void qn_http_msg_run_check(int32_t value);
void qn_http_msg_run_download(void);
// Fills the description list from the last check's text.
void qn_http_msg_read_versions(void);
int32_t qn_http_msg_check_status(int32_t answer);  // the status of an ota_check answer
