// The disclaimer (user agreement): asking the update service for the text of the device
// language, fetching a new text into the resource drive under the language's key, and the status
// file that says which texts wait for acceptance.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/http_msg/http_msg_private.h"
#include "online/download/download.h"
#include "online/md5/md5.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_http_msg";
constexpr const char* kStatusFile = "z:\\eula\\status";

struct language_row {
    int32_t language;
    const char* name;  // what the service is asked for
    const char* key;   // the local text's name and its status line
};

constexpr language_row kLanguages[] = {
    {0, "zh-cn", "sc"},  {1, "zh-hk", "tc"}, {2, "en-us", "en"}, {4, "ru-ru", "rs"},
    {5, "ko-kr", "en"},  {6, "ja-jp", "jp"}, {7, "de-de", "gm"}, {8, "it-it", "itl"},
    {9, "es-es", "sp"},  {15, "pl-pl", "pl"}, {17, "fr-fr", "fr"}, {22, "en-th", "ti"},
};
constexpr language_row kOther = {-1, "en-us", "en"};

const language_row& current_language() {
    const intptr_t language = sys_data_get(SYS_DATA_LANGUAGE);
    for (const language_row& row : kLanguages)
        if (row.language == language) return row;
    return kOther;
}

// Copies the text after `"name":"` up to the next '"' into `out` (room bytes); false when the
// member is absent or longer than the room.
bool member(std::string_view text, const char* name, char* out, size_t room) {
    const std::string key = std::string("\"") + name + "\":\"";
    const size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    const size_t start = at + key.size();
    const size_t end = text.find('"', start);
    if (end == std::string_view::npos || end - start >= room) return false;
    std::memcpy(out, text.data() + start, end - start);
    out[end - start] = 0;
    return true;
}

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The event of the one-shot download: the finished text takes the key's name, and its status
// line turns to '1'. The key travels as the download's user data (a text of the fixed table).
int32_t download_done(int32_t event, intptr_t, void* user) {
    if (event != DL_NC_FINISHED && event != DL_NC_FILE_DONE) return event;
    const auto* key = static_cast<const char*>(user);
    if (key == nullptr) return event;
    const std::string name = std::string("z:\\eula\\") + key;
    const std::u16string target = wide(name);
    const std::u16string fetched = wide(name + ".eula");
    qfremove(target.c_str());
    if (qfrename(fetched.c_str(), target.c_str()) != 0) {
        qn_log_error(kTag, "eula rename failed: %s\n", key);
        return event;
    }
    qn_eula_write_status(kStatusFile, key, '1');
    return event;
}

}  // namespace

void qn_eula_language_code(char* out) { std::strcpy(out, current_language().key); }

void qn_eula_read_status(const char* path, const char* key, char* out) {
    if (path == nullptr || key == nullptr || out == nullptr) return;
    qf_file* file = qfopen(path, "rb");
    if (file == nullptr) return;
    char line[64];
    const size_t n = std::strlen(key);
    while (qfgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, key, n) != 0) continue;
        const char* colon = std::strrchr(line, ':');
        if (colon != nullptr && colon[1] != 0) *out = colon[1];
        break;
    }
    qfclose(file);
}

void qn_eula_write_status(const char* path, const char* key, char flag) {
    if (path == nullptr || key == nullptr) return;
    qf_file* file = qfopen(path, "rb");
    if (file == nullptr) return;  // a missing file is not created
    char text[1024];
    const int32_t n = qfread(text, 1, sizeof text - 1, file);
    qfclose(file);
    if (n < 0) return;
    text[n] = 0;
    const char* found = std::strstr(text, key);
    if (found != nullptr) {
        const size_t at = size_t(found - text) + std::strlen(key) + 1;
        if (at < size_t(n)) text[at] = flag;
    }
    file = qfopen(path, "wb");
    if (file == nullptr) return;
    qfwrite(text, 1, n, file);
    qfclose(file);
}

bool qn_eula_reply_scan(const char* data, size_t length, char* md5, char* url) {
    const std::string_view text(data != nullptr ? data : "", data != nullptr ? length : 0);
    return member(text, "md5", md5, 128) && member(text, "url", url, 1024);
}

void qn_http_msg_get_disclaimer(void) {
    const std::string base = qn_http_msg_service_base();
    if (base.empty()) {
        qn_log_debug(kTag, "disclaimer: no update service set\n");
        return;
    }
    const language_row& language = current_language();
    char form[260];
    std::snprintf(form, sizeof form, "productName=%s&languageCode=%s", "Orlo MIREL", language.name);
    const std::string reply = qn_http_msg_fetch(base + "/orlo_ota/app/disclaimer/getDisclaimer", form);
    char server_md5[128], url[1024];
    if (!qn_eula_reply_scan(reply.data(), reply.size(), server_md5, url)) return;
    // The local text's digest, in-process; a missing text counts as different.
    char local[33] = {};
    char host[1024];
    const std::string local_path = std::string("..\\..\\data\\res\\MIREL\\eula\\") + language.key;
    if (qf_map_host_path(host, local_path.c_str(), sizeof host) != 0 || md5_file_hex(host, local) != 0)
        std::printf("open fail %s\n", local_path.c_str());
    if (std::strcmp(local, server_md5) == 0) return;
    std::string escaped;
    for (const char* p = url; *p != 0; ++p) escaped += *p == ' ' ? std::string("%20") : std::string(1, *p);
    const std::u16string target = wide(std::string("z:\\eula\\") + language.key + ".eula");
    const qn_download_task task = {
        .id = nullptr,
        .url = escaped.c_str(),
        .path = target.c_str(),
        .md5 = server_md5,
        .start_now = 1,
        .overwrite = 1,
        .storage_check = 0,
        .rate_limit = 0,
    };
    qn_download_run_once(&task, 1, download_done, const_cast<char*>(language.key));
}
