// The scan of the update service's reply to the station-list request: the values of the keys
// "r_md5" and "url", each written as the key in double quotes, a colon and a double quote, and
// ending at the next double quote. The reply is gathered whole first, so a key split between two
// received blocks is still found. Outside input: fuzzed by qn_radio_update_fuzz.
#include <cstring>
#include <string>
#include <string_view>

#include "app/radio/radio.h"

namespace {

// The text after "\"key\":\"" up to the next '"', copied into `out` (room bytes); false when the
// key or the closing quote is missing or the value does not fit.
bool find_value(std::string_view reply, std::string_view key, char* out, size_t room) {
    std::string pattern(1, '"');
    pattern += key;
    pattern += "\":\"";
    const size_t at = reply.find(pattern);
    if (at == std::string_view::npos) return false;
    const size_t start = at + pattern.size();
    const size_t end = reply.find('"', start);
    if (end == std::string_view::npos || end - start >= room) return false;
    std::memcpy(out, reply.data() + start, end - start);
    out[end - start] = 0;
    return true;
}

}  // namespace

int32_t qn_radio_update_scan(const char* reply, size_t length, char* md5, char* url) {
    if (reply == nullptr || md5 == nullptr || url == nullptr) return 0;
    const std::string_view text(reply, length);
    md5[0] = url[0] = 0;
    if (!find_value(text, "r_md5", md5, 128)) return 0;
    if (!find_value(text, "url", url, 512)) url[0] = 0;
    return 1;
}
