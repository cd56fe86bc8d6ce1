// The update client's process-wide state and its calls: set-up, the check, the package download
// and the answers of the last check.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/md5/md5.h"
#include "online/ota/ota.h"
#include "quarn/fs/fs.h"

namespace {

// One state for the whole process, with no lock around it. Set-up and deinit therefore must not
// overlap a check or a download that is using the request.
struct ota_state {
    ota_request* request = nullptr;
    void* info = nullptr;  // the last reply's result: an ota_version_info, a list, or null
    int32_t initialised = 0;
    // The service address used by ota_check; a package's own address comes from the reply.
    char* url = nullptr;
    char* local_version = nullptr;
};

ota_state g;

// Needs a non-null text. Copies the terminator too, so "abc" takes 4 bytes; the caller owns the
// result, which is null when memory runs out.
char* copy_text(const char* text) {
    const size_t n = std::strlen(text);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (out != nullptr) std::memcpy(out, text, n + 1);
    return out;
}

// Answers of the transfer other than 200 reach the caller raised by 100 when below 100.
int32_t raised(int32_t answer) { return answer >= 100 ? answer : answer + 100; }

// The last result may also be a list or null, so the class is tested before the cast. Null here
// means there is no version info to use.
ota_version_info* last_info() {
    return obj_is_a(g.info, &ota_version_info_class) ? static_cast<ota_version_info*>(g.info)
                                                     : nullptr;
}

int32_t put(const char* key, const char* text) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    return g.request->put_string(g.request, key, text);
}

}  // namespace

int32_t ota_init() {
    std::printf("OTA_SERVICE: version(%s)\n", "1.0");
    // A repeated call keeps the existing state. The flag is set only once the request exists,
    // which lets the other calls use g.request after testing the flag alone.
    if (g.initialised) return 0;
    g.request = static_cast<ota_request*>(obj_new(&ota_request_class));
    if (g.request == nullptr) return OTA_ERR_MEMORY;
    g.initialised = 1;
    return 0;
}

void ota_deinit() {
    g.initialised = 0;
    obj_delete(g.request);
    obj_delete(g.info);
    std::free(g.url);
    std::free(g.local_version);
    // Resets every pointer, so a later ota_init starts clean and no freed memory is reachable.
    g = ota_state{};
}

int32_t ota_set_url(const char* url) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    // Copying before freeing keeps the old address when memory runs out. A null url also ends in
    // OTA_ERR_MEMORY.
    char* copy = url != nullptr ? copy_text(url) : nullptr;
    if (copy == nullptr) return OTA_ERR_MEMORY;
    std::free(g.url);
    g.url = copy;
    return 0;
}

int32_t ota_set_product_name(const char* text) { return put("productName", text); }
int32_t ota_set_device_number(const char* text) { return put("deviceNumber", text); }
int32_t ota_set_language_code(const char* text) { return put("languageCode", text); }

// The version is kept locally for the comparison in ota_check and also sent to the service as
// "versionNumber".
int32_t ota_set_version_number(const char* text) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    char* copy = text != nullptr ? copy_text(text) : nullptr;
    if (copy == nullptr) return OTA_ERR_MEMORY;
    std::free(g.local_version);
    g.local_version = copy;
    return put("versionNumber", text);
}

int32_t ota_set_path(const char* path) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    // The program's own "..\..\data\..." paths land in the data tree; others are host paths.
    char host[1024];
    // A null path, or one the mapping does not accept, goes to set_path unchanged.
    const char* use = path;
    if (path != nullptr && qf_map_host_path(host, path, sizeof host) == 0) use = host;
    return g.request->set_path(g.request, use);
}

int32_t ota_set_option(int32_t flags) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    g.request->set_option(g.request, flags);
    return 0;
}

int32_t ota_set_timeout(int32_t seconds) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    g.request->set_timeout(g.request, seconds);
    return 0;
}

// Compares bytes, not numbers, so it follows the version order when the parts have equal widths:
// "1.02" against "1.10" gives 1. Equal versions and nulls give 0.
int32_t ota_compare_default(const char* local, const char* server, int32_t) {
    return local != nullptr && server != nullptr && std::strcmp(local, server) < 0;
}

int32_t ota_check_package(const char* path, const char* md5) {
    if (path == nullptr || md5 == nullptr) return OTA_ERR_ARGUMENT;
    char hex[33];
    if (md5_file_hex(path, hex) != 0) return OTA_ERR_MD5;
    // The comparison is exact, so md5 must use the same letter case as md5_file_hex. An unreadable
    // file and a mismatch give the same code, so callers treat both as a package that is not there
    // yet.
    return std::strcmp(hex, md5) == 0 ? 0 : OTA_ERR_MD5;
}

// Returns 1 when a newer package is to be fetched, 2 when the file at the request's path already
// matches it, and 0 when no check was run for want of set-up or a url.
int32_t ota_check(ota_compare_fn compare) {
    if (!g.initialised || g.url == nullptr) return 0;
    ota_request* r = g.request;
    int32_t answer = r->put_string(r, "url", g.url);
    if (answer != 0) return answer;
    answer = r->post(r);
    // A transfer answer of 28 comes back as 128, while 404 stays 404, which keeps them apart from
    // the small results 1 and 2.
    if (answer != 200) return raised(answer);
    // The previous info is dropped only after a 200 answer, so a failed transfer leaves it
    // available to ota_get_info.
    obj_delete(g.info);
    g.info = r->result(r);
    ota_version_info* info = last_info();
    if (info == nullptr) return obj_is_a(g.info, &obj_list_class) ? OTA_ERR_KIND : r->error;
    if (compare == nullptr) compare = ota_compare_default;
    // Only the exact text "yes" counts. The default comparison ignores this value; a caller's own
    // function can act on it.
    const int32_t is_down = info->isDownVersion != nullptr && std::strcmp(info->isDownVersion, "yes") == 0;
    if (!compare(g.local_version, info->versionNumber, is_down)) return OTA_ERR_NOT_NEWER;
    return ota_check_package(r->path, info->md5Code) == 0 ? 2 : 1;
}

// Works from the info of the last ota_check, which must have returned a version record. Returns 0
// once the file is fetched and its md5 matches, or 2 without any transfer when it already does.
int32_t ota_download(void* user, ota_progress_fn progress) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    ota_version_info* info = last_info();
    if (info == nullptr) return OTA_ERR_KIND;
    if (info->downUrl == nullptr) return OTA_ERR_NO_DOWN_URL;
    ota_request* r = g.request;
    if (ota_check_package(r->path, info->md5Code) == 0) return 2;
    // Keep an abort asked for before the first block; start the file anew.
    std::atomic_ref<int32_t>(r->option).fetch_or(OTA_OPTION_RESTART);
    // Replaces the service address under the same "url" key; ota_check puts its own back before
    // each post.
    int32_t answer = r->put_string(r, "url", info->downUrl);
    if (answer != 0) return answer;
    r->set_progress(r, user, progress);
    answer = r->download(r);
    // A transfer the writer ended (abort, no file, a failed write) says why, not libcurl's
    // write error.
    if (answer != 200 && r->error != 0) return r->error;
    if (answer != 200) return raised(answer);
    if (r->error != 0) return r->error;
    // A reply without an md5 also ends in OTA_ERR_MD5, since ota_check_package refuses a null one.
    return ota_check_package(r->path, info->md5Code) == 0 ? 0 : OTA_ERR_MD5;
}

int32_t ota_get_info(int32_t field, char* buffer, int32_t size) {
    if (!g.initialised) return OTA_ERR_NOT_INIT;
    if (buffer == nullptr) return OTA_ERR_ARGUMENT;
    ota_version_info* info = last_info();
    if (info == nullptr) return OTA_ERR_NO_INFO;
    const char* text = nullptr;
    switch (field) {
        case OTA_INFO_MD5: text = info->md5Code; break;
        case OTA_INFO_DESCRIBES: text = info->describes; break;
        case OTA_INFO_LANGUAGE: text = info->languageCode; break;
        case OTA_INFO_FILE_NAME: text = info->fileName; break;
        case OTA_INFO_DOWN_URL: text = info->downUrl; break;
        case OTA_INFO_PRODUCT: text = info->productName; break;
        case OTA_INFO_VERSION: text = info->versionNumber; break;
        case OTA_INFO_IS_DOWN: text = info->isDownVersion; break;
        default: return OTA_ERR_KIND;
    }
    // The record exists but the reply lacked this member.
    if (text == nullptr) return OTA_ERR_NO_INFO;
    // Cuts the text to fit: size 4 turns "1.25" into "1.2" and still returns 0. A size of zero or
    // less writes nothing.
    std::snprintf(buffer, size_t(size > 0 ? size : 0), "%s", text);
    return 0;
}
