// The size probe: a GET whose body is not read, answering the size the server announces. One
// redirect is followed by hand, and the transfer then uses the address it named.
#include <cstring>
#include <memory>

#include "online/download/download_private.h"
#include "online/http/http.h"

namespace {

// Learns a file's size before the download worker sets up the transfer. The request runs on its
// own easy handle, freed on every return, so the entry's transfer handle stays untouched. A
// redirect target is left in the entry, where the transfer set-up prefers it to the original
// address.
struct easy_deleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

int64_t content_length(CURL* h) {
    // Stays -1 when no length is announced; the caller's `size <= 0` check then treats it like a
    // failed probe.
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return int64_t(length);
}

long response_code(CURL* h) {
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

}  // namespace

int64_t qn_download_probe(qn_download_manager* m, qn_download_entry* e) {
    http_global_init();
    std::unique_ptr<CURL, easy_deleter> probe(curl_easy_init());
    if (!probe) return 0;
    CURL* h = probe.get();
    http_easy_apply_safe_options(h);
    curl_easy_setopt(h, CURLOPT_URL, e->url);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(h, CURLOPT_HEADER, 0L);
    // On its own this would send HEAD; the custom method keeps GET on the request line while
    // libcurl still stops after the headers.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (curl_easy_perform(h) != CURLE_OK) return 0;
    int64_t length = content_length(h);
    const long code = response_code(h);
    if (code == 200 || code == 206) return length;
    if (code >= 300 && code < 400) {
        char* target = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target);
        // A target that doesn't fit is refused, because a truncated address would name something
        // else.
        if (target == nullptr || std::strlen(target) >= sizeof e->redirect) return 0;
        std::snprintf(e->redirect, sizeof e->redirect, "%s", target);
        curl_easy_setopt(h, CURLOPT_URL, e->redirect);
        if (curl_easy_perform(h) != CURLE_OK) return 0;
        const long second = response_code(h);
        length = (second == 200 || second == 206) ? content_length(h) : 0;
        qn_log_debug(kDownloadTag, "Redirected to: %s\n", qn_download_log_url(e->redirect).c_str());
        return length;
    }
    // Other codes, such as 404, are reported here, and the 0 makes the caller report
    // DL_ERR_NO_SIZE as well.
    qn_download_error(m, DL_ERR_LINK, e->url);
    qn_log_debug(kDownloadTag, "error link: %s\n", qn_download_log_url(e->url).c_str());
    return 0;
}
