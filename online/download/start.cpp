// Starting the first pending download: its resume file, the size probe and the transfer set-up.
// Runs on the worker only.
//
// A resume file longer than the file the server now offers can't be part of it, and one of the
// same size would get no bytes at all: both start anew.
#include <cstring>

#include "online/download/download_private.h"
#include "online/http/http.h"

namespace {

void remove_pending(qn_download_manager* m, uint64_t serial) {
    std::lock_guard<std::mutex> lock(m->list_lock);
    for (auto it = m->pending.begin(); it != m->pending.end(); ++it)
        if (it->serial == serial) {
            m->pending.erase(it);
            return;
        }
}

// Opens the resume file: appended to when it exists (its size is the resume offset), else new.
bool open_resume(qn_download_entry* e) {
    const bool exists = qfaccessW(e->path, 0) == 0;
    e->file = qfopenW(e->path, exists ? "ab" : "wb");
    if (e->file == nullptr) return false;
    e->offset = 0;
    if (exists && qfseek64(e->file, 0, SEEK_END) == 0) e->offset = qftelli64(e->file);
    return e->offset >= 0;
}

bool restart_resume(qn_download_entry* e) {
    qfclose(e->file);
    e->file = qfopenW(e->path, "wb");
    e->offset = 0;
    return e->file != nullptr;
}

// The reply's Content-Range start, so the writer can check it against the resume offset.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* e = static_cast<qn_download_entry*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) e->range_start = -1;  // a new reply (after a redirect)
    const char* name = "content-range:";
    if (line.size() > std::strlen(name) && strncasecmp(line.c_str(), name, std::strlen(name)) == 0) {
        long long first = -1;
        if (std::sscanf(line.c_str() + std::strlen(name), " bytes %lld-", &first) == 1)
            e->range_start = first;
    }
    return n;
}

// The bytes go to the resume file only once the reply fits it: a 206 must continue exactly at
// the resume offset; a 200 carries the whole file, so the resume file starts again.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* e = static_cast<qn_download_entry*>(user);
    const size_t n = size * count;
    if (!e->answer_checked) {
        long code = 0;
        curl_easy_getinfo(e->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code == 200 && e->offset > 0) {
            qn_log_debug(kDownloadTag, "range ignored, restart at 0\n");
            if (!restart_resume(e)) return 0;
        } else if (code == 206 ? e->range_start != e->offset : code != 200) {
            qn_log_error(kDownloadTag, "answer %ld does not continue at %lld\n", code,
                         static_cast<long long>(e->offset));
            return 0;
        }
        e->answer_checked = true;
    }
    if (e->file == nullptr || n > size_t(INT32_MAX)) return 0;
    return qfwrite(data, 1, int32_t(n), e->file) == int32_t(n) ? n : 0;
}

int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    if (http_cancelled()) return 1;  // power-off ends the transfer, whatever the server does
    auto* e = static_cast<qn_download_entry*>(user);
    const double fraction = (total > -1 && total < 1) ? 0.0 : double(now) / double(total);
    e->progress = fraction;
    const double percent = fraction * 100;
    static constexpr double kMarks[][2] = {
        {0.0001, 0.0005}, {0.1, 0.1008}, {0.3, 0.3008}, {0.6, 0.6008}, {0.999, 1}};
    for (const auto& mark : kMarks)
        if (fraction >= mark[0] && fraction <= mark[1])
            qn_log_debug(kDownloadTag, "D %.1f%% \r\n", percent);
    qn_download_event(e->owner, DL_NC_PROGRESS, int32_t(now), e->url);
    return 0;
}

bool set_up_transfer(qn_download_manager* m, qn_download_entry* e, int64_t rate_limit) {
    CURL* h = e->easy;
    http_easy_apply_safe_options(h);
    char range[32];
    std::snprintf(range, sizeof range, "%lld-", static_cast<long long>(e->offset));
    e->range_start = -1;
    e->answer_checked = false;
    curl_easy_setopt(h, CURLOPT_URL, e->redirect[0] != 0 ? e->redirect : e->url);
    curl_easy_setopt(h, CURLOPT_PRIVATE, e);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, e);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, e);
    curl_easy_setopt(h, CURLOPT_RANGE, range);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);  // an error page never lands in the file
    if (rate_limit > 0) curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(rate_limit));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, e);
    return curl_multi_add_handle(m->multi, h) == CURLM_OK;
}

}  // namespace

int32_t qn_download_start_next(qn_download_manager* m) {
    qn_download_entry e;
    int32_t storage_check;
    int64_t rate_limit;
    char16_t folder[264];
    bool told;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        if (m->pending.empty()) return -1;
        e = m->pending.front();  // stays queued until this step ends
        storage_check = m->storage_check;
        rate_limit = m->rate_limit;
        std::memcpy(folder, m->folder, sizeof folder);
        told = m->callback != nullptr;
    }
    qn_log_debug(kDownloadTag, "add to downloading list\n");
    char16_t own_folder[264];
    qn_download_folder(e.target, own_folder);
    if (own_folder[0] != 0) qfmkdir(own_folder);

    char16_t resume[264];
    if (!qn_download_resume_path(e.target, resume)) {
        remove_pending(m, e.serial);
        return -1;
    }
    std::memcpy(e.path, resume, sizeof resume);
    if (!open_resume(&e)) {
        qn_log_debug(kDownloadTag, "line =%d,open fail\n", __LINE__);
        if (e.file != nullptr) qfclose(e.file);
        remove_pending(m, e.serial);
        return -1;
    }
    e.progress = 0;
    e.easy = curl_easy_init();
    const int64_t size = e.easy != nullptr ? qn_download_probe(m, &e) : 0;
    if (size <= 0) {
        m->last_error = DL_ERR_NO_SIZE;
        qn_log_debug(kDownloadTag, "error code =%d,line =%d\n", DL_ERR_NO_SIZE, __LINE__);
        qfclose(e.file);
        if (e.offset == 0) qfremove(e.path);  // nothing to resume from
        if (e.easy != nullptr) curl_easy_cleanup(e.easy);
        qn_download_error(m, DL_ERR_NO_SIZE, e.url);
        remove_pending(m, e.serial);
        return -1;
    }
    if (e.offset >= size && !restart_resume(&e)) {
        curl_easy_cleanup(e.easy);
        remove_pending(m, e.serial);
        return -1;
    }
    if (storage_check == 1 && told && folder[0] != 0 && qfaccessW(folder, 0) != 0) {
        qn_log_debug(kDownloadTag, "\ntf capacity is not enough!\n");
        qn_download_error(m, DL_ERR_STORAGE, e.url);
    }
    e.kind = 1;
    e.state = 1;
    qn_download_entry* placed;
    {
        std::lock_guard<std::mutex> lock(m->list_lock);
        m->active.push_back(e);
        placed = &m->active.back();
    }
    remove_pending(m, e.serial);
    if (!set_up_transfer(m, placed, rate_limit)) {
        qn_download_fail(m, placed, CURLE_FAILED_INIT);
        return -1;
    }
    return 0;
}
