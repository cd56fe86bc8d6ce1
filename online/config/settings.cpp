// The online settings: one guarded record, loaded lazily from the drive files, driven by one
// table of keys.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "online/config/config.h"
#include "quarn/fs/fs.h"

namespace {

// Keeps one process-wide settings record and fills it from key=value text. Each row ties a file
// key to a member through exactly one non-null member pointer, and apply writes through whichever
// is set. Loading parses into a separate record without holding the lock, then swaps it in under
// the lock; readers get copies.
struct setting_row {
    const char* key;
    std::string online_settings::*text;
    int32_t online_settings::*number;
    int64_t online_settings::*big;
};

setting_row text_row(const char* key, std::string online_settings::*field) {
    return {key, field, nullptr, nullptr};
}
setting_row number_row(const char* key, int32_t online_settings::*field) {
    return {key, nullptr, field, nullptr};
}
setting_row big_row(const char* key, int64_t online_settings::*field) {
    return {key, nullptr, nullptr, field};
}

// A new setting needs a row here as well as its member. File keys may differ from member names, as
// connect_timeout does from connect_timeout_s.
const setting_row rows[] = {
    text_row("tidal_api_base", &online_settings::tidal_api_base),
    text_row("tidal_image_base", &online_settings::tidal_image_base),
    text_row("qobuz_api_base", &online_settings::qobuz_api_base),
    text_row("update_base", &online_settings::update_base),
    text_row("tidal_token", &online_settings::tidal_token),
    text_row("qobuz_app_id", &online_settings::qobuz_app_id),
    text_row("qobuz_app_secret", &online_settings::qobuz_app_secret),
    text_row("ca_file", &online_settings::ca_file),
    number_row("connect_timeout", &online_settings::connect_timeout_s),
    number_row("low_speed_limit", &online_settings::low_speed_limit_bps),
    number_row("low_speed_time", &online_settings::low_speed_time_s),
    big_row("max_body", &online_settings::max_body_bytes),
};

std::mutex lock;  // guards `current` and `loaded`
online_settings current;
bool loaded = false;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Dropping '\r' lets files with CRLF line ends work.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A whole non-negative decimal number, or -1.
int64_t parse_count(std::string_view value) {
    // Fifteen digits always fit in 64 bits, so the loop needs no overflow check.
    if (value.empty() || value.size() > 15) return -1;
    int64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// An empty value clears a text setting, so "ca_file=" in the user's file undoes a default, but it
// leaves a number alone.
void apply(const setting_row& row, std::string_view value, online_settings* settings) {
    if (row.text != nullptr) {
        settings->*row.text = std::string(value);
        return;
    }
    int64_t n = parse_count(value);
    if (n < 0) return;
    // A number too big for its member is ignored: low_speed_time=3000000000 keeps the earlier
    // value.
    if (row.number != nullptr && n <= INT32_MAX) settings->*row.number = int32_t(n);
    if (row.big != nullptr) settings->*row.big = n;
}

// True means the file opened, not that its content was good.
bool read_file(const char* path, online_settings* settings) {
    qf_file* file = qfopen(path, "rb");
    if (file == nullptr) return false;
    std::string text;
    char chunk[1024];
    int32_t got;
    // The file is a handful of lines; a runaway one is not read past 64 KB.
    while (text.size() < 65536 && (got = qfread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, size_t(got));
    qfclose(file);
    online_settings_parse(text, settings);
    return true;
}

}  // namespace

void online_settings_parse(std::string_view text, online_settings* settings) {
    // Left in place, the byte order mark would become part of the first key, which would then
    // match no row.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The npos test is needed: npos + 1 wraps to 0 and the same text would be parsed forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t equals = line.find('=');
        // '#' counts only at the front of a line; after a value it is part of the value.
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, equals));
        for (const auto& row : rows)
            if (key == row.key) apply(row, trim(line.substr(equals + 1)), settings);
    }
}

int32_t online_settings_load() {
    online_settings fresh;
    bool any = read_file("z:\\online.cfg", &fresh);
    // The read stands left of || so that it runs even when the first file was found.
    any = read_file("a:\\online.cfg", &fresh) || any;
    std::lock_guard guard(lock);
    current = fresh;
    // Set even when both files failed, so later getters don't try again.
    loaded = true;
    return any ? 0 : -1;
}

online_settings online_settings_get() {
    {
        std::lock_guard guard(lock);
        if (loaded) return current;
    }
    // Called with the lock released, because it takes the same non-recursive mutex itself.
    online_settings_load();
    std::lock_guard guard(lock);
    return current;
}

void online_settings_set(const online_settings& settings) {
    std::lock_guard guard(lock);
    current = settings;
    loaded = true;
}
