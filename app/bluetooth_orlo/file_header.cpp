// The header text of a file that travels with setFileInit: tag and value pairs, each tag between
// "<" and ">", each value up to the next "<"; and the device path a received file goes to.
// Both directions use the same text, so it lives with the link's lower half.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "quarn/system/utf.h"

namespace {

constexpr size_t kTagBytes = 127;
constexpr size_t kValueBytes = 259;
constexpr size_t kTargetBytes = 259;

template <size_t N>
void keep(char (&field)[N], const std::string& value) {
    const size_t n = value.size() < N - 1 ? value.size() : N - 1;
    std::memcpy(field, value.data(), n);
    field[n] = 0;
}

// Decimal with an optional sign; digits stop it, as the C library's reading does.
int32_t decimal(const std::string& value) {
    return int32_t(std::strtol(value.c_str(), nullptr, 10));
}

void store(bluetooth_orlo_file_header* out, const std::string& tag, const std::string& value) {
    if (tag == "protocol") keep(out->protocol, value);
    else if (tag == "type") keep(out->type, value);
    else if (tag == "name") keep(out->name, value);
    else if (tag == "url") keep(out->url, value);
    else if (tag == "index") out->index = decimal(value);
    else if (tag == "auto") out->keep = decimal(value);
}

// A CUE or ISO track: the url's folder (with its "\"), the song's name, the url's extension.
std::string track_target(const bluetooth_orlo_file_header& h) {
    const std::string_view url(h.url);
    const size_t slash = url.rfind('\\');
    if (slash == url.npos) return {};
    const size_t dot = url.rfind('.');
    const std::string_view ext = dot != url.npos && dot > slash ? url.substr(dot) : "";
    return std::string(url.substr(0, slash + 1)) + h.name + std::string(ext);
}

}  // namespace

int32_t bluetooth_orlo_parse_file_header(const char* text, bluetooth_orlo_file_header* out) {
    if (!out) return -1;
    std::memset(out, 0, sizeof *out);
    out->index = -1;
    if (!text || text[0] != '<') return -1;
    std::string tag;
    std::string value;
    bool naming = false;     // between "<" and ">"
    bool has_value = false;  // after ">": the bytes belong to the tag just named
    for (const char* c = text; *c; ++c) {
        if (*c == '<') {
            if (has_value) store(out, tag, value);
            tag.clear();
            value.clear();
            naming = true;
            has_value = false;
        } else if (*c == '>' && naming) {
            naming = false;
            has_value = true;
        } else if (naming) {
            if (tag.size() < kTagBytes) tag += *c;
        } else if (has_value) {
            if (value.size() < kValueBytes) value += *c;
        }
    }
    return 0;
}

void bluetooth_orlo_file_target(const bluetooth_orlo_file_header* h, char16_t* out) {
    out[0] = 0;
    if (!h) return;
    const std::string_view type(h->type);
    const bool track = h->name[0] && std::string_view(h->protocol) == "lrc" &&
                       (type == "cue" || type == "iso");
    std::string target = track ? track_target(*h) : std::string(h->url);
    if (target.size() > kTargetBytes) target.resize(kTargetBytes);
    if (qn_utf8_to_utf16(target.c_str(), out, BLUETOOTH_ORLO_TEXT_UNITS) < 0) out[0] = 0;
    out[BLUETOOTH_ORLO_TEXT_UNITS - 1] = 0;
    // "\a\music\x.lrc" names "a:\music\x.lrc".
    if (out[0] && out[1]) {
        out[0] = out[1];
        out[1] = u':';
    }
}
