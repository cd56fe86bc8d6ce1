// What the client's operations share with its safety rules.
#pragma once

#include <string>

#include "online/http/http.h"

// Puts the handle's options to the client's safe defaults: the built-in sinks, verified TLS,
// quiet, http and https only, the settings' connect time-out, low-speed limit and CA file, and
// under the tests the loopback-only socket hook. Also refreshes the sinks' bound.
void http_apply_safe_defaults(http_client* client);
// True for options whose safe value a caller may not change.
bool http_option_is_pinned(CURLoption option);
// True when `url` is an absolute http or https address.
bool http_url_is_web(const char* url);
// True when the two addresses differ in scheme, host or port.
bool http_other_origin(const char* from, const char* to);
// Installs the caller's header lines minus every line whose name carries a secret.
void http_drop_secret_headers(http_client* client);
// The progress function of a transfer that http_cancel_all ends: non-zero once it is cancelled.
int http_cancel_progress(void* unused, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
// Whether transfers set up on this thread now are ended by http_cancel_all.
bool http_thread_cancellable();
