// The station-list update: one POST to the update service on the system message thread, the
// reply gathered (up to a bound) and scanned once for the server's digest and the list's
// address, then a one-shot download of the list when its digest differs from the local one. The
// download carries that digest, so only a list that matches it replaces the old one, and only
// then is the catalogue rebuilt (on the download manager's worker thread).
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/radio/radio_private.h"
#include "online/config/config.h"
#include "online/download/download.h"
#include "online/http/http.h"
#include "online/md5/md5.h"
#include "quarn/host/host.h"

namespace {

using qn_radio::kTag;

constexpr const char* kUpdatePath = "/orlo_ota/app/radio/getRadioInfo";
constexpr const char* kForm = "name=zorv_cn";
constexpr const char* kListFile = "z:\\radio.txt";
constexpr const char16_t* kListTarget = u"z:\\radio.txt";
constexpr const char* kDb = "..\\..\\data\\res\\radio.db";
constexpr size_t kReplyBound = 64 * 1024;  // the service's reply is a small JSON object
constexpr long kRequestTimeoutS = 30;      // the message thread waits no longer than this

struct client_deleter {
    void operator()(http_client* c) const { obj_delete(c); }
};

// The local list's digest, or false when it can't be read.
bool local_digest(char out[33]) {
    char host[1024];
    if (qf_map_host_path(host, kListFile, sizeof host) != 0) return false;
    if (md5_file_hex(host, out) == 0) return true;
    qn_log_error(kTag, "open fail %s\n", host);
    return false;
}

void act_on_reply(std::string_view reply) {
    char md5[128];
    char url[512];
    if (!qn_radio_update_scan(reply.data(), reply.size(), md5, url)) return;
    if (qn_radio_md5_matches(md5) || url[0] == 0) return;
    const qn_download_task task{.id = nullptr,
                                .url = url,
                                .path = kListTarget,
                                .md5 = md5,
                                .start_now = 1,
                                .overwrite = 1,
                                .storage_check = 0,
                                .rate_limit = 0};
    qn_download_run_once(&task, 1, qn_radio_update_done, nullptr);
}

}  // namespace

size_t qn_radio_update_reply(char* data, size_t size, size_t count, void* user) {
    const size_t total = size * count;
    auto* reply = static_cast<std::string*>(user);
    if (reply != nullptr && reply->size() < kReplyBound)
        reply->append(data, std::min(total, kReplyBound - reply->size()));
    return total;
}

int32_t qn_radio_http_post(const char* url, const char* form) {
    if (url == nullptr || form == nullptr) return -1;
    http_global_init();
    std::unique_ptr<http_client, client_deleter> client(
        static_cast<http_client*>(obj_new(&http_client_class)));
    if (!client) return 0;
    std::string reply;
    http_client* c = client.get();
    c->setopt(c, CURLOPT_URL, url);
    c->setopt(c, CURLOPT_POSTFIELDS, form);
    c->setopt(c, CURLOPT_POSTFIELDSIZE, long(std::strlen(form)));
    c->setopt(c, CURLOPT_WRITEFUNCTION, qn_radio_update_reply);
    c->setopt(c, CURLOPT_WRITEDATA, &reply);
    c->setopt(c, CURLOPT_TIMEOUT, kRequestTimeoutS);
    const int32_t answer = c->perform(c);
    if (answer < 100)
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n",
                     curl_easy_strerror(static_cast<CURLcode>(answer)));
    // An error status is not told apart: its body lacks the keys and changes nothing.
    act_on_reply(reply);
    return 0;
}

int32_t qn_radio_update_request(void) {
    std::string base = online_settings_get().update_base;
    if (base.empty()) {
        qn_log_debug(kTag, "radio list update: no update service set\n");
        return 0;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    qn_log_debug(kTag, "radio list update: %s\n",
                 online_mask_secrets(base + kUpdatePath).c_str());
    qn_radio_http_post((base + kUpdatePath).c_str(), kForm);
    return 0;
}

int32_t qn_radio_md5_matches(const char* server_md5) {
    char local[33] = {};
    local_digest(local);
    const char* server = server_md5 != nullptr ? server_md5 : "";
    qn_log_debug(kTag, "radio md5 = %s, server md5 =%s\n", local, server);
    // Hexadecimal digits: a server that writes its digest in capitals names the same file.
    return local[0] != 0 && strcasecmp(local, server) == 0 ? 1 : 0;
}

int32_t qn_radio_update_done(int32_t event, intptr_t, void*) {
    if (event != DL_NC_FINISHED && event != DL_NC_FILE_DONE) return event;
    char digest[33] = {};
    local_digest(digest);
    qn_log_debug(kTag, "radio.txt %s\n", digest);
    qn_radio_rebuild(kDb, kListFile);
    return event;
}
