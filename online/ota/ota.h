// The firmware update client. One process-wide request object asks the update service whether a
// newer firmware exists (a form POST answered by JSON {"code", "result"}) and downloads the
// package named by the answer into one file, checked against the digest the answer carries.
// Nothing here runs the package: the client verifies it and reports.
//
// Every call answers 0 on success or one of the codes below; before `ota_init` the calls answer
// OTA_ERR_NOT_INIT (`ota_check` answers 0). Answers of the transfer other than 200 reach the
// caller unchanged when 100 or more and raised by 100 below that (libcurl's 6 becomes 106).
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>

#include "online/http/http.h"
#include "online/value/value.h"

enum : int32_t {
    OTA_ERR_NO_PRODUCT = -1,
    OTA_ERR_NO_LANGUAGE = -3,
    OTA_ERR_NO_DEVICE = -7,
    OTA_ERR_NO_DOWN_URL = -33,
    OTA_ERR_MD5 = -34,
    OTA_ERR_NOT_NEWER = -35,
    OTA_ERR_KIND = -36,  // an array result, or another info field number
    OTA_ERR_NOT_INIT = -37,
    OTA_ERR_ABORTED = -40,
    OTA_ERR_WRITE = -41,
    OTA_ERR_ARGUMENT = -50,
    OTA_ERR_MEMORY = -51,
    OTA_ERR_NO_URL = -52,  // also: writing without a package path
    OTA_ERR_NO_INFO = -53,
    OTA_ERR_OPEN = -54,
    OTA_ERR_REPLY = -55,  // no "code", or code 0 without "result"
};

// Option flags of the request.
enum : int32_t {
    OTA_OPTION_RESTART = 2,  // the next received bytes start the package file anew
    OTA_OPTION_ABORT = 4,    // the next received bytes end the transfer
};

// Fields of `ota_get_info`.
enum : int32_t {
    OTA_INFO_MD5 = 17,
    OTA_INFO_DESCRIBES = 18,
    OTA_INFO_LANGUAGE = 19,
    OTA_INFO_FILE_NAME = 20,
    OTA_INFO_DOWN_URL = 21,
    OTA_INFO_PRODUCT = 22,
    OTA_INFO_VERSION = 23,
    OTA_INFO_IS_DOWN = 24,
};

// (user data, bytes received, bytes total): non-zero aborts the transfer.
typedef int32_t (*ota_progress_fn)(void* user, double done, double total);
// (local version, server version, 1 when the server marks a down version): non-zero offers the
// server's version.
typedef int32_t (*ota_compare_fn)(const char* local, const char* server, int32_t is_down);

struct ota_request {
    const obj_class* cls;
    obj_map* params;  // of obj_string
    http_client* client;
    char* path;  // owned host path of the package file
    void* progress_user;
    ota_progress_fn progress;
    int32_t error;    // of the last transfer
    int32_t option;   // OTA_OPTION_*; written by any thread, read at each received block
    int32_t timeout;  // connect time-out in seconds, 0: libcurl's default

    int32_t (*put_string)(ota_request* self, const char* key, const char* text);
    int32_t (*put_int)(ota_request* self, const char* key, int32_t value);
    void (*set_timeout)(ota_request* self, int32_t seconds);
    int32_t (*set_path)(ota_request* self, const char* path);
    void (*set_progress)(ota_request* self, void* user, ota_progress_fn progress);
    void (*set_option)(ota_request* self, int32_t option);
    int32_t (*post)(ota_request* self);
    int32_t (*download)(ota_request* self);
    void* (*result)(ota_request* self);
};

struct ota_version_info {
    const obj_class* cls;
    char* md5Code;
    char* describes;
    char* languageCode;
    char* fileName;
    char* downUrl;  // percent-escaped
    char* productName;
    char* versionNumber;
    char* isDownVersion;
    int32_t packageSize;
    int32_t (*from_json)(ota_version_info* self, const cJSON* object);
};

extern const obj_class ota_request_class;
extern const obj_class ota_version_info_class;

int32_t ota_init();
void ota_deinit();
int32_t ota_set_url(const char* url);
int32_t ota_set_product_name(const char* text);
int32_t ota_set_device_number(const char* text);
int32_t ota_set_language_code(const char* text);
int32_t ota_set_version_number(const char* text);
// A host path, or one of the program's own "..\..\data\..." paths, which maps into the data tree.
int32_t ota_set_path(const char* path);
int32_t ota_set_option(int32_t flags);
int32_t ota_set_timeout(int32_t seconds);
// 1: a newer version whose package is not present yet; 2: newer, and the package file already
// matches; otherwise a code. A null compare is `ota_compare_default`.
int32_t ota_check(ota_compare_fn compare);
// 0: downloaded and verified; 2: the file matched already (no transfer); otherwise a code.
int32_t ota_download(void* user, ota_progress_fn progress);
int32_t ota_get_info(int32_t field, char* buffer, int32_t size);

// Both texts present and the local one sorting before the server's byte-wise.
int32_t ota_compare_default(const char* local, const char* server, int32_t is_down);
// 0 when the file at `path` has digest `md5` (lower-case hex); -50 for a null argument; -34.
int32_t ota_check_package(const char* path, const char* md5);
// Escapes every byte but letters, digits and "-./_:%?=&~" as '%' and two lower-case hex digits,
// so an address with a query or escapes of its own survives. `out` holds `size` bytes; writing
// stops before its last four.
void ota_escape_url(const char* in, char* out, int32_t size);
// Reads one reply body (JSON text) the way a check does: the info object, or null with *error
// set. For the fuzz target and tests.
ota_version_info* ota_read_reply(const char* text, size_t length, int32_t* error);
