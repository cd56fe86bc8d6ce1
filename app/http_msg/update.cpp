// The firmware update: the client's set-up and stop, the check and download requests, the
// description lines and the device's version report.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/http_msg/http_msg_private.h"
#include "online/config/config.h"
#include "online/http/http.h"
#include "online/ota/ota.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

// Drives an over-the-air firmware client and reports its outcome through the request thread's
// status words. Set-up must succeed before a check or download reaches the client; until then both
// end with an error status. A check that finds firmware fills the version text, the agreement flag
// and the description list, and a download publishes its progress, for screens to read through the
// getters. A counter of running requests and a ready flag, shared with the stop, keep the client
// alive while it is in use. The version report goes its own way, with a plain HTTP request whose
// one-character answer updates a stored setting.
qn_list* qn_http_msg_version_list();

namespace {

constexpr const char* kTag = "qn_http_msg";
constexpr const char* kPackagePath = "..\\..\\data\\sys\\mirel.upt";
constexpr size_t kReplyBound = 64 * 1024;
constexpr int32_t kRequestSeconds = 30;

// Has no lock: a check writes it while its status is 1, so readers of the getter's pointer wait
// until that status has changed.
char g_version[260];
std::atomic<int32_t> g_eula_flag{0};
// Progress in units of 1048576 bytes, so 5242880 bytes read as 5.0. Each value is atomic by
// itself, but the pair is not: a reader can meet a new done beside the previous total.
std::atomic<double> g_done{0};
std::atomic<double> g_total{0};
// The update client is in use while a check or a download runs; the stop waits for it.
std::atomic<int32_t> g_ota_busy{0};
std::atomic<bool> g_ota_ready{false};

int32_t compare_version(const char* local, const char* server, int32_t) {
    // Any difference counts as newer: the service knows which firmware a device should run.
    if (local == nullptr || server == nullptr) return 0;
    // Only equality matters, not order: local "1.2" against server "1.1" also gives 1.
    return std::strcmp(local, server) != 0;
}

int32_t progress(void*, double done, double total) {
    g_done.store(done / 1048576.0);
    g_total.store(total / 1048576.0);
    gt_log_debug(kTag, "process(%p): %.0f of %.0f\n", static_cast<void*>(nullptr), done, total);
    return 0;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    const size_t total = size * count;
    auto* reply = static_cast<std::string*>(user);
    // The reply stops growing at 65536 bytes: with 65000 held, a block of 16384 adds only 536.
    if (reply->size() < kReplyBound) reply->append(data, std::min(total, kReplyBound - reply->size()));
    // The full block size is returned even when bytes were dropped, because libcurl takes a
    // smaller count as a write error and ends the transfer.
    return total;
}

struct client_deleter {
    void operator()(http_client* c) const { obj_delete(c); }
};

// The read-side key of the status file: the device language's.
void read_eula_flag(char* flag) {
    char key[8];
    qn_eula_language_code(key);
    qn_eula_read_status("z:\\eula\\status", key, flag);
}

}  // namespace

std::string qn_http_msg_service_base() {
    // Trailing slashes go because the callers append paths that begin with one; a base of slashes
    // alone becomes empty and counts as not set.
    std::string base = online_settings_get().update_base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string qn_http_msg_fetch(const std::string& url, const char* form) {
    http_global_init();
    std::unique_ptr<http_client, client_deleter> client(
        static_cast<http_client*>(obj_new(&http_client_class)));
    std::string reply;
    if (!client) return reply;
    http_client* c = client.get();
    c->setopt(c, CURLOPT_URL, url.c_str());
    if (form != nullptr) {
        // libcurl keeps this pointer instead of copying the text, so `form` has to stay valid
        // until perform returns.
        c->setopt(c, CURLOPT_POSTFIELDS, form);
        c->setopt(c, CURLOPT_POSTFIELDSIZE, long(std::strlen(form)));
    } else {
        c->setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    }
    c->setopt(c, CURLOPT_WRITEFUNCTION, collect);
    c->setopt(c, CURLOPT_WRITEDATA, &reply);
    // The caller is the system message thread: a dead service must not hold it.
    c->setopt(c, CURLOPT_TIMEOUT, long(kRequestSeconds));
    // A result below 100 is read as a libcurl code and only logged. Whatever arrived before the
    // failure is still returned, so callers judge the text itself.
    const int32_t answer = c->perform(c);
    if (answer < 100) std::fprintf(stderr, "curl_easy_perform() failed: %s\n",
                                   curl_easy_strerror(CURLcode(answer)));
    return reply;
}

void qn_http_msg_identity(char language[8], char version[64], char device[32]) {
    char product[64] = {};
    system_if_get_product(product);
    std::snprintf(language, 8, "%s", std::strcmp(product, "zorv_cn") == 0 ? "zh-cn" : "en-us");
    qn_utf16_to_utf8(u"1.0", version, 64);
    // Emptied first, so the number is an empty string if the lookup writes nothing.
    device[0] = 0;
    system_if_get_machine_nb("MIREL", device, 32, 0);
}

int32_t qn_http_msg_check_status(int32_t r) {
    if (r == 1) return 0;
    if (r == 2) return 2;
    // -5 and -6 are picked out here, which is why the ranges below leave a gap between -7 and -4.
    // A 0, the result when the client isn't ready, matches no case and ends as 6.
    if (r == -35 || r == -5 || r == -6) return 3;
    if ((r >= -17 && r <= -7) || (r >= -4 && r <= -1)) {
        qn_log_error(kTag, "OTA_upgradeable = %d\n", r);
        return 4;
    }
    if (r == -33 || r == -34 || r == -54) return 5;
    if (r == -38) return 7;
    qn_log_error(kTag, "OTA_upgradeable = %d\n", r);
    return 6;
}

void qn_http_msg_read_versions(void) {
    qn_list* list = qn_http_msg_version_list();
    qn_list_clear(list);
    char text[1024];
    if (ota_get_info(OTA_INFO_DESCRIBES, text, sizeof text) != 0) return;
    const char* start = text;
    for (const char* end = std::strchr(start, '\n'); end != nullptr; end = std::strchr(start, '\n')) {
        char line[512];
        // The newline is kept and counted: "ab\ncd" gives n = 3 and one item "ab\n", while "cd",
        // having no newline, adds none. A line over 511 bytes is cut, yet the next one still
        // starts after its newline.
        const size_t n = std::min<size_t>(size_t(end - start) + 1, sizeof line - 1);
        std::memcpy(line, start, n);
        line[n] = 0;
        char16_t item[520] = {};  // 1040 bytes, 260 units used
        qn_utf8_to_utf16(line, item, 260);
        qn_list_append(list, item);
        start = end + 1;
    }
}

void qn_http_msg_run_check(int32_t value) {
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, 1);
    // Counted before the ready flag is read, while the stop clears that flag before reading the
    // count. So either this request sees the client gone or the stop sees the request and waits;
    // swapping the two steps would let the client be released under a running check.
    g_ota_busy.fetch_add(1);
    const int32_t r = g_ota_ready.load() ? ota_check(compare_version) : 0;
    if (r == 1) {
        g_eula_flag.store(0);
        if (ota_get_info(OTA_INFO_VERSION, g_version, sizeof g_version) != 0) g_version[0] = 0;
        bool describe = true;
        if (value == 1) {
            char flag = 0;
            read_eula_flag(&flag);
            // With the flag at '1' the agreement message is posted and the description list stays
            // unfilled; otherwise the agreement flag becomes 1 and the descriptions are read.
            if (flag == '1') {
                qn_gui_post_message(QN_MSG_EULA);
                describe = false;
            } else {
                g_eula_flag.store(1);
            }
        }
        if (describe) qn_http_msg_read_versions();
    }
    g_ota_busy.fetch_sub(1);
    // Comes last, so a screen that sees the status leave 1 finds the version, flag and list
    // already in place.
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, qn_http_msg_check_status(r));
}

void qn_http_msg_run_download(void) {
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_DOWNLOAD, 1);
    g_done.store(0);
    g_total.store(0);
    g_ota_busy.fetch_add(1);
    const int32_t r = g_ota_ready.load() ? ota_download(nullptr, progress) : OTA_ERR_NOT_INIT;
    g_ota_busy.fetch_sub(1);
    // A checksum mismatch has its own status, 3; other failures share 2, the value a dropped
    // download request also gets.
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_DOWNLOAD, r == 0 ? 0 : r == OTA_ERR_MD5 ? 3 : 2);
}

void qn_http_msg_ota_setup(void) {
    char language[8], version[64], device[32];
    qn_http_msg_identity(language, version, device);
    gt_log_set_level(0);
    if (ota_init() != 0) return;
    const std::string base = qn_http_msg_service_base();
    // Without a configured service the check answers "nothing found" and sends nothing.
    if (!base.empty()) ota_set_url((base + "/orlo_ota/app/ota/getOtaInfo").c_str());
    ota_set_product_name("Orlo MIREL");
    ota_set_version_number(version);
    ota_set_device_number(device);
    ota_set_language_code(language);
    ota_set_path(kPackagePath);
    ota_set_option(OTA_OPTION_RESTART);
    ota_set_timeout(online_settings_get().connect_timeout_s);
    // Set after all the options, so no request can use a half-configured client.
    g_ota_ready.store(true);
}

void qn_http_msg_ota_stop(void) {
    if (!g_ota_ready.load()) return;
    ota_set_option(OTA_OPTION_ABORT);
    qn_sleep(100);
    // The client is released only once no request of it runs; the abort ends a download at its
    // next block and the transfers are bounded, so this wait ends.
    g_ota_ready.store(false);
    while (g_ota_busy.load() != 0) qn_sleep(10);
    ota_deinit();
}

const char* qn_http_msg_get_version(void) { return g_version; }
int32_t qn_http_msg_get_eula_flag(void) { return g_eula_flag.load(); }
double qn_http_msg_get_download_done(void) { return g_done.load(); }
double qn_http_msg_get_download_total(void) { return g_total.load(); }

char qn_http_msg_version_scan(const char* data, size_t length) {
    static constexpr char kKey[] = "\"code\":";
    const std::string_view text(data != nullptr ? data : "", data != nullptr ? length : 0);
    const size_t at = text.find(kKey);
    if (at == std::string_view::npos || at + sizeof kKey - 1 >= text.size()) return 0;
    // Gives the single character after the first key: in {"code":2} the key is at 1 and 7 long, so
    // index 8 holds '2'. A longer number yields just its first digit, and a reply ending at the
    // key yields 0.
    return text[at + sizeof kKey - 1];
}

void qn_http_msg_update_device_version(void) {
    const std::string base = qn_http_msg_service_base();
    if (base.empty()) {
        qn_log_debug(kTag, "version report: no update service set\n");
        return;
    }
    char language[8], version[64], device[32];
    qn_http_msg_identity(language, version, device);
    char url[2048];
    std::snprintf(url, sizeof url, "%s&versionNumber=%s&deviceNumber=%s&languageCode=%s",
                  (base + "/orlo_ota/app/ota/updateDeviceVersion?productName=Orlo%20MIREL").c_str(),
                  version, device, language);
    const std::string reply = qn_http_msg_fetch(url, nullptr);
    const char c = qn_http_msg_version_scan(reply.data(), reply.size());
    // No code, as after an empty reply, or a '0' leaves the stored setting as it was; '2' turns it
    // to 1 and other characters to 0.
    if (c == 0 || c == '0') return;
    const intptr_t want = c == '2' ? 1 : 0;
    if (sys_data_get(SYS_DATA_ONLINE_CACHE) != want) sys_data_set(SYS_DATA_ONLINE_CACHE, want);
}
