// Readers of the saved-network list and the scan result. Each line is split on tabs by hand:
// the last field takes the rest of the line, every field is cut to its row width, and a line
// that does not fit the line buffer is dropped with its tail (no tail ever becomes a row).
#include "app/wifi/wifi_files.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

// Turns the two tab-separated texts into rows of one qn_list. A saved-network pass appends rows
// holding an id and a name but no address. A scan pass over the same list then fills in signal,
// address and security by name, appends the networks it does not find, and finally removes rows
// still without an address. That final step makes the order matter: saved networks go in first,
// the scan second. The path functions only load the file and hand its bytes to the text functions,
// so both ways in share the same line and field handling.
constexpr const char* kTag = "qn_wifi_listview";

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};

// Collects the file in chunks until a read returns zero or less. `ok` separates an empty file,
// which gives true and empty text, from one that could not be opened.
std::string read_file(const char* path, bool* ok) {
    *ok = false;
    std::unique_ptr<qf_file, file_closer> file(qfopen(path, "rb"));
    if (!file) return {};
    std::string text;
    char chunk[4096];
    for (int32_t got; (got = qfread(chunk, 1, int32_t(sizeof chunk), file.get())) > 0;)
        text.append(chunk, size_t(got));
    *ok = true;
    return text;
}

// Calls `row` with each line after the heading that fits the line buffer (line end removed).
template <typename F>
void for_each_line(std::string_view text, F row) {
    bool heading = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // With its line end and terminator the line must fit the buffer a line is read into.
        const bool fits = line.size() + 2 <= size_t(QN_WIFI_LINE_BYTES);
        // The fit was measured with the carriage return still counted: 1022 bytes before the
        // newline pass, 1023 do not.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The first line is taken as the heading whatever its length or content, so an overlong
        // heading does not cost the first real row.
        if (heading) {
            heading = false;
            continue;
        }
        if (fits) row(line);
    }
}

// Splits off the next tab-separated field; the last of `count` takes the rest of the line.
std::string_view next_field(std::string_view* line, bool last) {
    if (last) {
        const std::string_view all = *line;
        *line = {};
        return all;
    }
    // Without a tab the whole remainder becomes this field and the line becomes empty, so later
    // calls on a short line give empty fields.
    const size_t tab = line->find('\t');
    const std::string_view field = line->substr(0, tab);
    *line = tab == std::string_view::npos ? std::string_view{} : line->substr(tab + 1);
    return field;
}

// `out_bytes` must be at least 1, since one byte is kept for the terminator. An empty view may
// carry a null pointer, hence the test before memcpy.
void copy_cut(char* out, size_t out_bytes, std::string_view field) {
    const size_t n = std::min(field.size(), out_bytes - 1);
    if (n) std::memcpy(out, field.data(), n);
    out[n] = '\0';
}

// Reads digits up to the first other character: "12a" gives 12, while "-1" and an empty field give
// 0. Clamping inside the loop keeps the 64-bit sum from overflowing on a long run of digits.
int32_t leading_decimal(std::string_view field) {
    int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return int32_t(value);
}

long signal_of(const char* text) { return std::strtol(text, nullptr, 10); }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void network_row(std::string_view line, qn_list* list) {
    const std::string_view id = next_field(&line, false);
    const std::string_view name = next_field(&line, false);
    qn_wifi_network row{};
    wifi_decode_name(name.data(), name.size(), row.ssid, sizeof row.ssid);
    // A blank name could not be shown or matched by scan_row, so an empty name or a single space
    // makes no row.
    if (row.ssid[0] == '\0' || std::strcmp(row.ssid, " ") == 0) return;
    row.id = leading_decimal(id);
    qn_list_append(list, &row);
}

void scan_row(std::string_view line, qn_list* list) {
    qn_wifi_network row{};
    copy_cut(row.bssid, sizeof row.bssid, next_field(&line, false));
    next_field(&line, false);  // the frequency
    copy_cut(row.signal, sizeof row.signal, next_field(&line, false));
    char flags[QN_WIFI_LINE_BYTES];
    copy_cut(flags, sizeof flags, next_field(&line, false));
    row.security = wifi_security_of(flags);
    const std::string_view name = next_field(&line, true);
    wifi_decode_name(name.data(), name.size(), row.ssid, sizeof row.ssid);
    // A network that hides its name has nothing to merge or list by.
    if (row.ssid[0] == '\0') return;
    const int32_t count = qn_list_get_count(list);
    for (int32_t i = 0; i < count; ++i) {
        auto* known = static_cast<qn_wifi_network*>(qn_list_get(list, i));
        if (!known || std::strncmp(known->ssid, row.ssid, sizeof row.ssid) != 0) continue;
        const long had = signal_of(known->signal);
        // Signals are negative numbers, so the larger is the stronger: -70 gives way to -50, but
        // -50 stays against -70. A saved row's signal is still empty and reads as 0, which would
        // beat them all, so 0 is replaced outright. The id is left alone, which keeps a saved
        // network recognisable after the merge.
        if (had == 0 || had < signal_of(row.signal)) {
            known->security = row.security;
            std::memcpy(known->signal, row.signal, sizeof row.signal);
            std::memcpy(known->bssid, row.bssid, sizeof row.bssid);
        }
        return;
    }
    qn_list_append(list, &row);
}

// Saved networks that no scan named have no address yet: they are out of range.
void drop_unseen(qn_list* list) {
    // Going from the end down, a removal shifts only rows already checked.
    for (int32_t i = qn_list_get_count(list) - 1; i >= 0; --i) {
        const auto* row = static_cast<const qn_wifi_network*>(qn_list_get(list, i));
        if (row && row->bssid[0] == '\0') qn_list_remove(list, i);
    }
}

bool list_given(const qn_list* list) {
    if (list) return true;
    qn_log_debug(kTag, "list is null\n");
    return false;
}

}  // namespace

int32_t wifi_decode_name(const char* in, size_t in_bytes, char* out, size_t out_bytes) {
    if (!out || out_bytes == 0) return 0;
    size_t n = 0;
    // `n + 1 < out_bytes` reserves the terminator's byte, and a null `in` yields an empty name.
    for (size_t i = 0; in && i < in_bytes && in[i] != '\0' && n + 1 < out_bytes; ++i) {
        // "\x41" has hi 4 and lo 1, giving 65, "A"; the extra 3 on `i` plus the loop's own step
        // pass all four characters. A malformed or cut-off escape falls through and is copied as
        // it stands.
        if (in[i] == '\\' && i + 3 < in_bytes && in[i + 1] == 'x') {
            const int hi = hex_digit(in[i + 2]);
            const int lo = hex_digit(in[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out[n++] = char(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out[n++] = in[i];
    }
    out[n] = '\0';
    // An escape may decode to a zero byte, so the length is measured up to the first terminator
    // instead of taken from `n`.
    return int32_t(std::strlen(out));
}

// "WPA" also matches "WPA2", and "EAP" counts only once "WPA" is found: "[WPA2-PSK-CCMP]" gives 1,
// "[WPA2-EAP-CCMP]" gives 2 and "[WEP]" gives 0.
int32_t wifi_security_of(const char* flags) {
    if (!flags || !std::strstr(flags, "WPA")) return 0;
    return std::strstr(flags, "EAP") ? 2 : 1;
}

void wifi_parse_network_text(const char* text, size_t size, qn_list* list) {
    if (!list_given(list) || !text) return;
    for_each_line(std::string_view(text, size),
                  [&](std::string_view line) { network_row(line, list); });
}

void wifi_parse_scan_text(const char* text, size_t size, qn_list* list) {
    if (!list_given(list)) return;
    if (text)
        for_each_line(std::string_view(text, size),
                      [&](std::string_view line) { scan_row(line, list); });
    drop_unseen(list);
}

void wifi_parse_network_list(const char* path, qn_list* list) {
    if (!list_given(list)) return;
    bool ok = false;
    const std::string text = path ? read_file(path, &ok) : std::string();
    if (ok) wifi_parse_network_text(text.data(), text.size(), list);
}

void wifi_parse_scan_list(const char* path, qn_list* list) {
    if (!list_given(list)) return;
    bool ok = false;
    const std::string text = path ? read_file(path, &ok) : std::string();
    // A failed read is passed on as null text, so the rows without an address are still dropped.
    wifi_parse_scan_text(ok ? text.data() : nullptr, ok ? text.size() : 0, list);
}
