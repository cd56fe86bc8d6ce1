// The rules that keep every transfer safe whatever its caller sets: pinned options, bounded
// connects and stalls, http and https only, no secrets across origins, loopback-only sockets
// under the tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "online/config/config.h"
#include "online/http/http_private.h"

namespace {

// Puts libcurl handles into a bounded, verified, web-only state and answers the questions that
// keep them there. http_apply_safe_defaults prepares a whole client: it installs the sinks, calls
// http_easy_apply_safe_options for the settings a bare handle needs too, and then puts its own
// progress function over the plain one. Addresses are compared through origin_of, and
// http_drop_secret_headers rebuilds the header list without secret names. The sink bound and the
// cancel flag are shared by all threads, hence atomic, while the time limit belongs to one thread
// and must be set before that thread prepares a handle.
std::atomic<int64_t> sink_bound{32 << 20};
// In seconds, 0 for none. A positive value caps the whole transfer and also takes transfers set up
// on this thread out of reach of http_cancel_all.
thread_local int32_t t_time_limit_s = 0;
std::atomic<bool> cancel_all{false};

bool loopback_only() {
    // The environment is read once, at the first call; a later change of the variable has no
    // effect in this process.
    static const bool on = [] {
        const char* v = std::getenv("QN_LOOPBACK_ONLY");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return on;
}

// libcurl's socket-open hook under the tests: a peer outside 127.0.0.0/8 and ::1 gets no socket,
// which libcurl reports as a failed connection.
curl_socket_t open_loopback_socket(void*, curlsocktype, curl_sockaddr* address) {
    bool loopback = false;
    if (address->family == AF_INET) {
        sockaddr_in in;
        std::memcpy(&in, &address->addr, sizeof in);
        loopback = (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        sockaddr_in6 in6;
        std::memcpy(&in6, &address->addr, sizeof in6);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr);
    }
    // Families other than IPv4 and IPv6 leave loopback false and are refused here as well.
    if (!loopback) return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct url_deleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct text_deleter {
    void operator()(char* p) const { curl_free(p); }
};

std::string url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK)
        return {};
    std::unique_ptr<char, text_deleter> text(raw);
    std::string out(raw);
    // Scheme and host don't depend on letter case, so both sides are lowered before they are
    // compared.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "scheme host port" of an absolute address, or empty when it does not parse.
std::string origin_of(const char* address) {
    if (address == nullptr) return {};
    std::unique_ptr<CURLU, url_deleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK) return {};
    return url_part(url.get(), CURLUPART_SCHEME) + " " + url_part(url.get(), CURLUPART_HOST) + " " +
           url_part(url.get(), CURLUPART_PORT);
}

// The client's progress function: the cancel check, then the caller's own.
int client_progress(void* user, curl_off_t total, curl_off_t done, curl_off_t up_total,
                    curl_off_t up_done) {
    auto* client = static_cast<http_client*>(user);
    // The flag was taken when the client was set up, so a later change of the thread's time limit
    // doesn't alter a prepared client. A non-zero answer makes libcurl abort the transfer.
    if (client->cancellable && http_cancelled()) return 1;
    return client->caller_progress != nullptr
               ? client->caller_progress(client->caller_progress_data, total, done, up_total,
                                         up_done)
               : 0;
}

}  // namespace

size_t http_client_sink(char* data, size_t size, size_t count, void* sink) {
    auto* buffer = static_cast<obj_bytes*>(sink);
    if (buffer == nullptr) return 0;
    // Checked before the multiplication, which could otherwise wrap to a small total and slip past
    // the bound.
    if (count != 0 && size > SIZE_MAX / count) return 0;
    size_t total = size * count;
    if (total == 0) return 0;
    // Any answer other than the byte count makes libcurl fail the transfer. The bound holds for
    // each buffer by itself, body and header alike, and a buffer may fill it exactly.
    if (uint64_t(buffer->size) + total > uint64_t(sink_bound.load())) return 0;
    if (total > UINT32_MAX || buffer->append(buffer, data, uint32_t(total)) == nullptr) return 0;
    return total;
}

bool http_option_is_pinned(CURLoption option) {
    switch (option) {
    case CURLOPT_SSL_VERIFYPEER:
    case CURLOPT_SSL_VERIFYHOST:
    case CURLOPT_PROXY_SSL_VERIFYPEER:
    case CURLOPT_PROXY_SSL_VERIFYHOST:
    case CURLOPT_VERBOSE:
    case CURLOPT_PROTOCOLS_STR:
    case CURLOPT_REDIR_PROTOCOLS_STR:
    case CURLOPT_FOLLOWLOCATION:  // libcurl's own following would keep secret header lines
    case CURLOPT_OPENSOCKETFUNCTION:
    case CURLOPT_OPENSOCKETDATA:
    case CURLOPT_NOPROGRESS:  // the cancel check rides on the progress calls
        return true;
    default:
        return false;
    }
}

void http_apply_safe_defaults(http_client* client) {
    CURL* h = client->handle;
    // One bound serves all clients, so this also changes it for transfers already running.
    sink_bound.store(online_settings_get().max_body_bytes);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, http_client_sink);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, client->body_sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, http_client_sink);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, client->header_sink);
    client->own_body_sink = client->own_header_sink = true;
    // Must come before the progress options below: on a cancellable thread it installs
    // http_cancel_progress with null data, which client_progress and the client then replace.
    http_easy_apply_safe_options(h);
    client->cancellable = http_thread_cancellable();
    client->caller_progress = nullptr;
    client->caller_progress_data = nullptr;
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, client_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, client);
}

void http_easy_apply_safe_options(CURL* h) {
    const online_settings settings = online_settings_get();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl check that the certificate names the host; VERIFYPEER alone checks only the
    // chain.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // clients run on several threads
    if (settings.connect_timeout_s > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(settings.connect_timeout_s));
    // libcurl needs both values: it ends a transfer that stays below the speed for that many
    // seconds.
    if (settings.low_speed_time_s > 0 && settings.low_speed_limit_bps > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(settings.low_speed_limit_bps));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(settings.low_speed_time_s));
    }
    if (t_time_limit_s > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT, long(t_time_limit_s));
        // Keeps the connect phase within the thread's limit. With a limit of 10, a connect
        // time-out of 30 or an unset one becomes 10, while 5 stays 5.
        if (settings.connect_timeout_s <= 0 || settings.connect_timeout_s > t_time_limit_s)
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(t_time_limit_s));
    }
    // libcurl copies string options, so the local settings may go out of scope afterwards.
    if (!settings.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str());
    if (http_thread_cancellable()) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, http_cancel_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
    }
    if (loopback_only()) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_loopback_socket);
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // a proxy from the environment is no loopback peer
    }
}

void http_set_thread_time_limit(int32_t seconds) { t_time_limit_s = seconds > 0 ? seconds : 0; }

// A thread with a time limit ends by itself, so its transfers are left out of http_cancel_all.
bool http_thread_cancellable() { return t_time_limit_s == 0; }

void http_cancel_all(int32_t on) { cancel_all.store(on != 0); }

bool http_cancelled() { return cancel_all.load(); }

int http_cancel_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return http_cancelled() ? 1 : 0;
}

bool http_url_is_web(const char* url) {
    std::string origin = origin_of(url);
    // The blank after the scheme makes this a whole-word match. An address that doesn't parse has
    // an empty origin and answers false.
    return origin.rfind("http ", 0) == 0 || origin.rfind("https ", 0) == 0;
}

bool http_other_origin(const char* from, const char* to) {
    std::string a = origin_of(from);
    // An address that doesn't parse, on either side, counts as another origin; without the first
    // test two broken addresses would compare equal.
    return a.empty() || a != origin_of(to);
}

void http_drop_secret_headers(http_client* client) {
    // A list kept from an earlier call is filtered again, since the caller's own list may be gone
    // by then.
    const curl_slist* source =
        client->kept_headers != nullptr ? client->kept_headers : client->caller_headers;
    if (source == nullptr) return;
    curl_slist* kept = nullptr;
    for (const curl_slist* line = source; line != nullptr; line = line->next) {
        std::string_view text(line->data);
        // The name ends at a colon, or at a semicolon, which libcurl uses for a header sent
        // without a value.
        std::string_view name = text.substr(0, text.find_first_of(":;"));
        if (online_is_secret_name(name)) continue;
        curl_slist* grown = curl_slist_append(kept, line->data);
        if (grown == nullptr) {  // rather no header lines than secret ones
            curl_slist_free_all(kept);
            kept = nullptr;
            break;
        }
        kept = grown;
    }
    // libcurl keeps the pointer and doesn't copy the list. The new list is therefore installed
    // before the old one is freed, and it must live as long as the handle may use it.
    curl_easy_setopt(client->handle, CURLOPT_HTTPHEADER, kept);
    curl_slist_free_all(client->kept_headers);
    client->kept_headers = kept;
    client->caller_headers = nullptr;  // may be freed by its owner from now on
}
