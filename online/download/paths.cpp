// Names of the manager's files: the resume file beside a target, the numbered names a finished
// download takes when the target exists, and the folder of a target.
#include <algorithm>
#include <cstring>
#include <string>

#include "online/config/config.h"
#include "online/download/download_private.h"
#include "quarn/system/utf.h"

namespace {

int32_t length16(const char16_t* s) {
    int32_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

int32_t last_separator(const char16_t* path, int32_t length) {
    for (int32_t i = length - 1; i >= 0; --i)
        if (path[i] == u'\\' || path[i] == u'/') return i;
    return -1;
}

}  // namespace

int32_t qn_download_ext_dot(const char16_t* path) {
    const int32_t n = length16(path);
    const int32_t name = last_separator(path, n) + 1;
    for (int32_t i = n - 1; i >= name; --i)
        if (path[i] == u'.') return i;
    return -1;
}

bool qn_download_resume_path(const char16_t* target, char16_t out[264]) {
    const int32_t dot = qn_download_ext_dot(target);
    const int32_t n = length16(target);
    if (dot < 0 || n + 4 > 263) return false;
    std::memcpy(out, target, sizeof(char16_t) * size_t(n));
    out[dot] = u'_';
    std::memcpy(out + n, u".fdl", sizeof(char16_t) * 5);
    return true;
}

void qn_download_numbered(const char16_t* target, int32_t n, char16_t out[264]) {
    std::u16string name(target);
    if (n > 0) {
        const int32_t dot = qn_download_ext_dot(target);
        std::string number(1, '(');
        number += std::to_string(n);
        number += ')';
        name.insert(size_t(dot), std::u16string(number.begin(), number.end()));
    }
    name.resize(std::min<size_t>(name.size(), 263));
    std::memcpy(out, name.c_str(), sizeof(char16_t) * (name.size() + 1));
}

void qn_download_folder(const char16_t* path, char16_t out[264]) {
    const int32_t n = std::min(length16(path), 263);
    const int32_t sep = last_separator(path, n);
    const int32_t keep = sep < 0 ? 0 : sep;
    std::memcpy(out, path, sizeof(char16_t) * size_t(keep));
    out[keep] = 0;
}

bool qn_download_host_path(const char16_t* path, char* out, int32_t size) {
    char16_t host[1024];
    if (qf_map_path(host, path, 1024) != 0) return false;
    return qn_utf16_to_utf8(host, out, size) > 0;
}

std::string qn_download_log_url(const char* url) {
    std::string text(url != nullptr ? url : "");
    // "scheme://user:password@host" keeps only the host.
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = text.find_first_of("/?#", start);
        const size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
        if (at != std::string::npos && at >= start) text.erase(start, at + 1 - start);
    }
    return online_mask_secrets(text);
}
