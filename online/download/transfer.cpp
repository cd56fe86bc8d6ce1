// The running transfers: one wait on libcurl's sockets (or a posted job), then the finished
// transfers. A finished download is checked against its MD5 while it is still the resume file,
// so a bad download never replaces a good target; only then does it take its final name.
#include <unistd.h>

#include <cstring>

#include "online/download/download_private.h"
#include "online/md5/md5.h"
#include "quarn/device/device.h"

namespace {

void end_transfer(qn_download_manager* m, qn_download_entry* e) {
    if (e->easy != nullptr) {
        if (m->multi != nullptr) curl_multi_remove_handle(m->multi, e->easy);
        curl_easy_cleanup(e->easy);
        e->easy = nullptr;
    }
    if (e->file != nullptr) {
        qfclose(e->file);
        e->file = nullptr;
    }
}

bool exists(const char16_t* path) { return qfaccessW(path, 0) == 0; }

// Moves the resume file to the target or, without overwrite, to the first free numbered name;
// the final path goes to `out` (the resume path when every name is taken).
void take_final_name(const qn_download_entry* e, int32_t overwrite, char16_t out[264]) {
    if (overwrite) {
        std::memcpy(out, e->target, sizeof e->target);
        if (exists(out)) qfremove(out);
        if (qfrename(e->path, out) != 0) std::memcpy(out, e->path, sizeof e->path);
        return;
    }
    for (int32_t n = 0; n < 100; ++n) {
        qn_download_numbered(e->target, n, out);
        const int32_t taken = qfaccessW(out, 0);
        qn_log_debug(kDownloadTag, "access = %d\n", taken);
        if (taken != 0 && qfrename(e->path, out) == 0) return;
    }
    std::memcpy(out, e->path, sizeof e->path);
}

}  // namespace

int32_t qn_download_verify_md5(const qn_download_entry* e) {
    char host[1024];
    char digest[33] = {};
    if (!qn_download_host_path(e->path, host, sizeof host) || md5_file_hex(host, digest) != 0)
        digest[0] = 0;
    qn_log_debug(kDownloadTag, "\nmd5sum = %s\n", digest);
    qn_log_debug(kDownloadTag, "\nnode->md5 = %s\n", e->md5);
    const bool ok = digest[0] != 0 && std::strcmp(digest, e->md5) == 0;
    qn_log_debug(kDownloadTag, ok ? "\ncheck download file md5sum ok!\n"
                                  : "\ncheck download file md5sum fail!\n");
    return ok ? 0 : -1;
}

void qn_download_fail(qn_download_manager* m, qn_download_entry* e, int32_t result) {
    char url[sizeof e->url];
    std::memcpy(url, e->url, sizeof url);
    end_transfer(m, e);  // the resume file keeps its bytes for a later resume
    qn_download_drop(m, e);
    qn_log_error(kDownloadTag, "m->data.result =%d\n", result);
    qn_download_error(m, DL_ERR_TRANSFER + result, url);
}

void qn_download_finish(qn_download_manager* m, qn_download_entry* e) {
    end_transfer(m, e);
    if (qfsize(e->path) <= 0) qfremove(e->path);
    char url[sizeof e->url];
    std::memcpy(url, e->url, sizeof url);
    if (e->md5[0] != 0 && qn_download_verify_md5(e) != 0) {
        qfremove(e->path);
        qn_download_drop(m, e);
        qn_download_error(m, DL_ERR_MD5, url);
        return;
    }
    int32_t overwrite;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        overwrite = m->overwrite;
    }
    char16_t final_path[264];
    take_final_name(e, overwrite, final_path);
    bool others;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        std::snprintf(m->result_id, sizeof m->result_id, "%s", e->id);
        std::snprintf(m->result_url, sizeof m->result_url, "%s", e->url);
        std::memcpy(m->result_path, final_path, sizeof m->result_path);
        m->result_path[259] = 0;
        std::snprintf(m->result_md5, sizeof m->result_md5, "%s", e->md5);
        m->active.remove_if([&](const qn_download_entry& a) { return &a == e; });
        others = !m->active.empty();
        user = m->user;
    }
    const int32_t completed = ++m->completed;
    system_if_sync();
    const intptr_t result = reinterpret_cast<intptr_t>(&m->result);
    if (others) {
        qn_download_event(m, DL_NC_FILE_DONE, user ? result : 1, user ? user : url);
    } else {
        m->state = 2;
        qn_download_event(m, DL_NC_FINISHED, user ? result : completed, user ? user : url);
    }
}

void qn_download_transfer_step(qn_download_manager* m) {
    m->state = 1;
    if (m->thread.quit) {
        qn_log_debug(kDownloadTag, "download_thread_exit,line=%d\n", __LINE__);
        m->state = 3;
        return;
    }
    long timeout = -1;
    curl_multi_timeout(m->multi, &timeout);
    const int wait = (timeout >= 0 && timeout < 2000) ? int(timeout) : 1000;
    curl_waitfd wake{m->wake_fd, CURL_WAIT_POLLIN, 0};
    if (curl_multi_poll(m->multi, &wake, 1, wait, nullptr) != CURLM_OK) qn_sleep(100);
    if (wake.revents != 0) {
        uint64_t count;
        (void)!read(m->wake_fd, &count, sizeof count);
    }
    curl_multi_perform(m->multi, &m->running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        qn_download_entry* e = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &e);
        if (e == nullptr) continue;
        const CURLcode result = msg->data.result;  // msg is gone once the handle is removed
        if (result == CURLE_OK) {
            e->state = 2;
            qn_download_finish(m, e);
        } else {
            qn_download_fail(m, e, int32_t(result));
        }
    }
}
