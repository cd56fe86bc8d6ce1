// Parsing of the simulation answer files: the saved-network list, the connection status and
// the paired-device list. Every field is read with a width, so an oversized field in a file
// written outside the program is cut, never written past its buffer.
#include "quarn/device/sim_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quarn/system/system.h"

namespace qn_device_sim {

namespace {

// The four fields of a saved-network line, sized as the file format allows.
struct network_line {
    char id[32];
    char ssid[128];
    char bssid[32];
    char flags[32];
};

bool read_network_line(line_reader& in, network_line* out) {
    char line[kLineBuffer];
    if (!in.gets(line, sizeof line)) return false;
    std::memset(out, 0, sizeof *out);
    std::sscanf(line, "%31[^\t]\t%127[^\t]\t%31[^\t]\t%31s", out->id, out->ssid, out->bssid,
                out->flags);
    return true;
}

bool skip_line(line_reader& in) {
    char line[kLineBuffer];
    return in.gets(line, sizeof line) != nullptr;
}

// Leading decimal number as atoi reads it, kept inside the 32-bit range.
int32_t decimal_value(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

// Removes the line end that fgets keeps; a last line without one keeps all its characters.
void strip_line_end(char* line) {
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
}

}  // namespace

char* text_line_reader::gets(char* buffer, int32_t size) {
    if (!next_ || *next_ == '\0' || size < 2) return nullptr;
    int32_t n = 0;
    while (n < size - 1 && next_[n] != '\0') {
        if (next_[n++] == '\n') break;
    }
    std::memcpy(buffer, next_, size_t(n));
    buffer[n] = '\0';
    next_ += n;
    return buffer;
}

int32_t wifi_current_id(line_reader& in) {
    if (!skip_line(in)) return -1;
    network_line line;
    while (read_network_line(in, &line)) {
        if (std::strcmp(line.flags, "[CURRENT]") == 0) return decimal_value(line.id);
    }
    return -1;
}

int32_t wifi_id_by_ssid(line_reader& in, const char* ssid) {
    if (!ssid || !skip_line(in)) return -1;
    network_line line;
    while (read_network_line(in, &line)) {
        if (std::strcmp(line.ssid, ssid) == 0) return decimal_value(line.id);
    }
    return -1;
}

int32_t wifi_history_empty(line_reader& in) {
    if (!skip_line(in)) return 1;
    return skip_line(in) ? 0 : 1;
}

void wifi_list_saved(line_reader& in, qn_list* list) {
    if (!list || !skip_line(in)) return;
    network_line line;
    while (read_network_line(in, &line)) {
        qn_wifi_network network;
        std::memset(&network, 0, sizeof network);
        network.id = decimal_value(line.id);
        qn_list_append(list, &network);
    }
}

int32_t wifi_status_matches(line_reader& in, const char* ssid, int32_t id) {
    if (!ssid) return 0;
    char line[kLineBuffer];
    for (int i = 0; i < 3; ++i) {
        if (!in.gets(line, sizeof line)) return 0;
    }
    strip_line_end(line);
    const char* name = std::strstr(line, "ssid=");
    if (!name || std::strcmp(name + 5, ssid) != 0) return 0;

    if (!in.gets(line, sizeof line)) return 0;
    strip_line_end(line);
    const char* number = std::strstr(line, "id=");
    if (!number) return 0;
    char digits[12] = {};
    std::snprintf(digits, sizeof digits, "%.11s", number + 3);
    return decimal_value(digits) == id ? 1 : 0;
}

int32_t bt_list_holds(line_reader& in, const char* mac) {
    if (!mac) return 0;
    char line[kLineBuffer];
    while (in.gets(line, sizeof line)) {
        if (std::strstr(line, mac)) return 1;
    }
    return 0;
}

int32_t bt_list_empty(line_reader& in) {
    if (!skip_line(in)) return 1;
    return skip_line(in) ? 0 : 1;
}

}  // namespace qn_device_sim
