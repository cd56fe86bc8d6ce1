// The HTTP client class: one easy handle, two built-in sinks, the parsed reply.
//
//   perform ── clear the last reply ── transfer ──┬─ no header ─────────────▶ libcurl's code
//                                                 ├─ transfer failed ───────▶ libcurl's code
//                                   parse header ─┤
//                                                 ├─ 300/301/302, first hop, http(s) target:
//                                                 │    new URL (secret lines dropped when the
//                                                 │    origin changes), empty sinks, transfer again
//                                                 └─ JSON content type ─ parse body ─▶ status
//
// Each perform starts from nothing: no status, header, JSON or sink content of an earlier
// transfer survives into it, so a failed or non-JSON reply never shows the previous answer.
#include <cstring>
#include <mutex>
#include <string>

#include "online/http/http_private.h"

void http_global_init() {
    static std::once_flag once;
    // Once per process: libcurl's global set-up is not thread-safe, and clients are made on
    // several threads. Its cleanup is left to the process end.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

namespace {

obj_bytes* new_sink() { return static_cast<obj_bytes*>(obj_new(&obj_bytes_class)); }

// Replaces a built-in sink with an empty one and points libcurl at it.
void renew_sink(http_client* self, bool body) {
    obj_bytes* fresh = new_sink();
    if (fresh == nullptr) return;  // keep the old one: libcurl must never see a freed sink
    obj_bytes** slot = body ? &self->body_sink : &self->header_sink;
    obj_delete(*slot);
    *slot = fresh;
    if (self->handle == nullptr) return;
    curl_easy_setopt(self->handle, body ? CURLOPT_WRITEFUNCTION : CURLOPT_HEADERFUNCTION,
                     http_client_sink);
    curl_easy_setopt(self->handle, body ? CURLOPT_WRITEDATA : CURLOPT_HEADERDATA, fresh);
    (body ? self->own_body_sink : self->own_header_sink) = true;
}

void empty_own_sinks(http_client* self) {
    if (self->own_body_sink) renew_sink(self, true);
    if (self->own_header_sink) renew_sink(self, false);
}

void forget_reply(http_client* self) {
    obj_delete(self->response_header);
    self->response_header = nullptr;
    cJSON_Delete(self->json);
    self->json = nullptr;
    self->status = 0;
}

int32_t client_setopt(http_client* self, CURLoption option, ...) {
    if (self == nullptr || self->handle == nullptr) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        long value = va_arg(args, long);
        if (!http_option_is_pinned(option)) result = curl_easy_setopt(self->handle, option, value);
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) {
        void* value = va_arg(args, void*);
        if (option == CURLOPT_XFERINFODATA) {
            self->caller_progress_data = value;  // the client's own progress function passes it on
        } else if (option == CURLOPT_HTTPHEADER) {
            result = curl_easy_setopt(self->handle, option, value);
            self->caller_headers = static_cast<curl_slist*>(value);
            curl_slist_free_all(self->kept_headers);
            self->kept_headers = nullptr;
        } else if (!http_option_is_pinned(option)) {
            result = curl_easy_setopt(self->handle, option, value);
        }
    } else if (option < CURLOPTTYPE_OFF_T) {
        using callback = void (*)();
        callback value = va_arg(args, callback);
        bool body = option == CURLOPT_WRITEFUNCTION;
        if (option == CURLOPT_XFERINFOFUNCTION) {
            self->caller_progress = reinterpret_cast<curl_xferinfo_callback>(value);
        } else if ((body || option == CURLOPT_HEADERFUNCTION) && value == nullptr) {
            renew_sink(self, body);
        } else if (!http_option_is_pinned(option)) {
            result = curl_easy_setopt(self->handle, option, value);
            if (body) self->own_body_sink = false;
            if (option == CURLOPT_HEADERFUNCTION) self->own_header_sink = false;
        }
    } else {
        curl_off_t value = va_arg(args, curl_off_t);
        result = curl_easy_setopt(self->handle, option, value);
    }
    va_end(args);
    return result;
}

bool is_redirect(int32_t status) { return status == 300 || status == 301 || status == 302; }

// Follows a redirect answer once; true when the transfer is to be run again.
bool follow_redirect(http_client* self) {
    char* location = nullptr;
    if (curl_easy_getinfo(self->handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr)
        return false;
    long count = 0;
    curl_easy_getinfo(self->handle, CURLINFO_REDIRECT_COUNT, &count);
    long limit = count > 0 ? count : 1;
    if (self->redirects >= limit) return false;
    std::string target = location;  // the handle's text changes with the next option
    if (!http_url_is_web(target.c_str())) {
        gt_log_warn("HTTP", "redirect refused: %s\n", target.c_str());
        return false;
    }
    char* current = nullptr;
    curl_easy_getinfo(self->handle, CURLINFO_EFFECTIVE_URL, &current);
    if (http_other_origin(current, target.c_str())) http_drop_secret_headers(self);
    ++self->redirects;
    curl_easy_setopt(self->handle, CURLOPT_URL, target.c_str());
    gt_log_info("HTTP", "redirect to %s\n", target.c_str());
    empty_own_sinks(self);
    return true;
}

bool is_json_type(const char* content_type) {
    return content_type != nullptr && std::strncmp(content_type, "application/json", 16) == 0;
}

int32_t client_perform(http_client* self) {
    if (self == nullptr || self->handle == nullptr) return CURLE_FAILED_INIT;
    self->redirects = 0;
    forget_reply(self);
    empty_own_sinks(self);
    for (;;) {
        CURLcode result = curl_easy_perform(self->handle);
        if (self->header_sink == nullptr || self->header_sink->size == 0) return result;
        obj_delete(self->response_header);
        self->response_header =
            static_cast<http_response_header*>(obj_new(&http_response_header_class));
        if (self->response_header == nullptr) return result;
        self->response_header->parse(self->response_header,
                                     reinterpret_cast<const char*>(self->header_sink->data),
                                     self->header_sink->size);
        self->status = self->response_header->code;
        // A reply cut short, stalled or refused by a sink is a failure, not its status.
        if (result != CURLE_OK) return result;
        if (is_redirect(self->status) && follow_redirect(self)) continue;
        if (self->own_body_sink && self->body_sink->size > 0 &&
            is_json_type(self->response_header->content_type))
            self->json = cJSON_ParseWithLength(reinterpret_cast<const char*>(self->body_sink->data),
                                               self->body_sink->size);
        return self->status;
    }
}

void client_cleanup(http_client* self) {
    if (self == nullptr || self->handle == nullptr) return;
    curl_easy_cleanup(self->handle);
    self->handle = nullptr;
}

int32_t client_getinfo(http_client* self, CURLINFO info, void* result) {
    if (self == nullptr || self->handle == nullptr) return CURLE_FAILED_INIT;
    return curl_easy_getinfo(self->handle, info, result);
}

void client_reset(http_client* self) {
    if (self == nullptr || self->handle == nullptr) return;
    curl_easy_reset(self->handle);
    self->caller_headers = nullptr;
    curl_slist_free_all(self->kept_headers);
    self->kept_headers = nullptr;
    renew_sink(self, true);
    renew_sink(self, false);
    http_apply_safe_defaults(self);
}

int32_t client_recv(http_client* self, void* buffer, size_t length, size_t* received) {
    if (self == nullptr || self->handle == nullptr) return CURLE_FAILED_INIT;
    return curl_easy_recv(self->handle, buffer, length, received);
}

int32_t client_send(http_client* self, const void* buffer, size_t length, size_t* sent) {
    if (self == nullptr || self->handle == nullptr) return CURLE_FAILED_INIT;
    return curl_easy_send(self->handle, buffer, length, sent);
}

void* client_construct(void* object, va_list*) {
    auto* self = static_cast<http_client*>(object);
    http_global_init();
    self->body_sink = new_sink();
    self->header_sink = new_sink();
    self->handle = curl_easy_init();
    if (self->handle == nullptr || self->body_sink == nullptr || self->header_sink == nullptr) {
        if (self->handle != nullptr) curl_easy_cleanup(self->handle);
        obj_delete(self->body_sink);
        obj_delete(self->header_sink);
        return nullptr;
    }
    self->setopt = client_setopt;
    self->perform = client_perform;
    self->cleanup = client_cleanup;
    self->getinfo = client_getinfo;
    self->reset = client_reset;
    self->recv = client_recv;
    self->send = client_send;
    http_apply_safe_defaults(self);
    return self;
}

void* client_destruct(void* object) {
    auto* self = static_cast<http_client*>(object);
    client_cleanup(self);
    forget_reply(self);
    obj_delete(self->body_sink);
    obj_delete(self->header_sink);
    curl_slist_free_all(self->kept_headers);
    self->body_sink = self->header_sink = nullptr;
    self->kept_headers = nullptr;
    return object;
}

}  // namespace

const obj_class http_client_class = {
    .size = sizeof(http_client),
    .construct = client_construct,
    .destruct = client_destruct,
    .clone = nullptr,
    .differ = nullptr,
    .is_a = obj_is_exactly,
};
