// Masking of secrets in online log lines. The text is scanned for names; a secret name that
// opens a header line ("Name: value"), a form or query field ("name=value") or a JSON member
// ("name": "value") has its value printed as "******".
#include <algorithm>
#include <cctype>

#include "online/config/config.h"

namespace {

// Parts of a name that mark its value as secret (lower case).
const std::string_view secret_parts[] = {
    "token",
    "session",
    "password",
    "passwd",
    "secret",
    "authorization",
    "cookie",
    "device_manufacturer_id",  // the Qobuz application secret travels under this name
};

const char mask[] = "******";

bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// End of a value that runs to one of `stops` or the end of the text.
size_t value_end(std::string_view text, size_t from, std::string_view stops) {
    size_t end = text.find_first_of(stops, from);
    return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

bool online_is_secret_name(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (std::string_view part : secret_parts)
        if (lower.find(part) != std::string::npos) return true;
    return false;
}

std::string online_mask_secrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!name_char(text[i])) {
            out += text[i++];
            continue;
        }
        size_t start = i;
        while (i < text.size() && name_char(text[i])) ++i;
        std::string_view name = text.substr(start, i - start);
        out.append(name);
        if (!online_is_secret_name(name) || i >= text.size()) continue;

        const char before = start == 0 ? '\n' : text[start - 1];
        size_t value = i, end = i;
        if (text[i] == '=') {
            // form field or query value: "a=b&c=d", "?user_auth_token=x"
            value = i + 1;
            end = value_end(text, value, "& \t\r\n#\"'");
        } else if (text[i] == ':') {
            // header line "Name: value", also quoted in a longer line: up to the line end
            value = i + 1;
            while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
            end = value_end(text, value, "\r\n");
        } else if (text[i] == '"' && before == '"') {
            // JSON member "name": "value"
            size_t p = i + 1;
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
            if (p >= text.size() || text[p] != ':') continue;
            ++p;
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
            if (p >= text.size() || text[p] != '"') continue;
            value = p + 1;
            end = value;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end, text.size());
        } else {
            continue;
        }
        if (end == value) continue;
        out.append(text.substr(i, value - i));
        out += mask;
        i = end;
    }
    return out;
}
