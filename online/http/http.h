// The one HTTP transport of the online services and their log. `http_client` is a value-object
// class around one libcurl easy handle: it collects the reply's header lines and body in byte
// buffers, parses the status line and a fixed set of headers, follows one redirect by hand and
// parses a JSON body with cJSON. The GT log ("(GT:D)" ... "(GT:E)") is separate from the
// system's log; every line it writes has its secrets masked.
//
// Every transfer is kept safe whatever its caller asks: TLS peers are verified, libcurl stays
// quiet, only http and https are spoken (redirects included), a redirect to another origin
// loses the secret header lines, connects and stalls are bounded, and a reply body is refused
// past the settings' bound. Under the tests (QN_LOOPBACK_ONLY=1) no socket opens to a peer
// outside the loopback network.
#pragma once

#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>

#include "online/value/value.h"

// ---------------------------------------------------------------------------------------------
// Online-services log. The level counts how many kinds are on, in the order D, I, W, E: 0 writes
// nothing, 1 (the start value) debug records only, 4 all. Texts are cut to 4094 characters; no
// line end is added.

void gt_log_set_level(int32_t level);
int32_t gt_log_get_level();
void gt_log_debug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void gt_log_info(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void gt_log_warn(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void gt_log_error(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Sends the records to `sink` instead of standard output (tests); null restores standard output.
void gt_log_set_sink(void (*sink)(const char* record, void* user), void* user);

// A bound on the whole of every transfer that this thread sets up from now on, in seconds (0:
// none). Shutdown's last requests use it, so a dead network can't hold the power-off.
void http_set_thread_time_limit(int32_t seconds);

// Power-off: every transfer that runs ends at its next progress call (about once a second
// whatever its peer sends, or withholds) with CURLE_ABORTED_BY_CALLBACK, and every later one at
// its first. Transfers set up on a thread with a time limit (shutdown's own last requests) are
// bounded by it instead and go on. 0 lifts the cancel again (tests).
void http_cancel_all(int32_t on);
bool http_cancelled();

// Puts an easy handle that another module drives itself (the download manager's transfers) to
// the client's safe options: verified TLS, quiet, http and https only (redirects included), the
// settings' connect time-out, low-speed limit and CA file, under the tests loopback-only
// sockets, and a progress function that honours http_cancel_all (a caller that sets its own
// progress function checks http_cancelled() in it).
void http_easy_apply_safe_options(CURL* handle);
// libcurl's global set-up, once per process; every maker of easy or multi handles calls it first.
void http_global_init();

// ---------------------------------------------------------------------------------------------
// The parsed status line and headers of one reply. Texts are own copies, null until a line
// sets them; a second line of one name replaces the first.

struct http_response_header {
    const obj_class* cls;
    char* version;  // status line, first word (at most 8 characters)
    int32_t code;   // status line, second word
    char* reason;   // status line, third word (at most 32 characters)
    char* accept_ranges;
    int32_t age;
    char* connection;
    char* content_encoding;
    char* content_type;
    int32_t content_length;
    char* date;
    char* last_modified;
    char* etag;
    char* server;
    // Reads `size` bytes of header text: 0, or -1 for null data. Only the first ten recognised
    // lines count; names are compared case-sensitively.
    int32_t (*parse)(http_response_header* self, const char* data, size_t size);
};

extern const obj_class http_response_header_class;

// ---------------------------------------------------------------------------------------------

struct http_client {
    const obj_class* cls;
    CURL* handle;
    obj_bytes* header_sink;  // owned; every header line of the current transfer
    obj_bytes* body_sink;    // owned; the body of the current transfer
    int32_t status;          // code of the last reply's status line; 0 before one arrives
    http_response_header* response_header;  // owned; null until a reply's header arrived
    cJSON* json;                            // owned; the parsed body of a JSON reply, or null

    // Sets one libcurl option. A null write or header function brings back the built-in sink,
    // empty. Verification, verbosity, protocols and redirect following stay at their safe values;
    // progress calls always run, a caller's progress function behind the cancel check.
    int32_t (*setopt)(http_client* self, CURLoption option, ...);
    // Runs the transfer: the reply's HTTP status when it arrived whole, else libcurl's code.
    int32_t (*perform)(http_client* self);
    void (*cleanup)(http_client* self);
    int32_t (*getinfo)(http_client* self, CURLINFO info, void* result);
    void (*reset)(http_client* self);
    int32_t (*recv)(http_client* self, void* buffer, size_t length, size_t* received);
    int32_t (*send)(http_client* self, const void* buffer, size_t length, size_t* sent);

    // Private to the client.
    int32_t redirects;
    bool own_body_sink;          // false while a caller's write function collects the body
    bool own_header_sink;        // false while a caller's header function collects the headers
    curl_slist* caller_headers;  // the caller's header lines (borrowed)
    curl_slist* kept_headers;    // owned: the caller's lines without secrets, after a redirect
                                 // to another origin
    curl_xferinfo_callback caller_progress;  // the caller's progress function, or null
    void* caller_progress_data;
    bool cancellable;  // set up on a thread without a time limit: http_cancel_all ends it
};

extern const obj_class http_client_class;

// libcurl's write and header callback over an obj_bytes sink: appends, or answers 0 (so libcurl
// ends the transfer) without a sink, when the append fails or the sink would pass the bound.
size_t http_client_sink(char* data, size_t size, size_t count, void* sink);
