// Settings of the online services and the masking of secrets in their log lines. The settings
// (service base addresses, the identity values the services ask clients to send, an optional CA
// file and the transfer bounds) come from a small UTF-8 key=value file: "z:\online.cfg" holds
// the defaults and a user's "a:\online.cfg" overrides them key by key. Both ship empty, so
// nothing leaves the machine until someone configures a service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct online_settings {
    std::string tidal_api_base;    // e.g. "https://api.example/v1/"
    std::string tidal_image_base;  // picture host of the Tidal service
    std::string qobuz_api_base;    // including "/api.json/0.2"
    std::string update_base;       // the update service, scheme, host and port
    std::string tidal_token;       // the client token the Tidal service issues
    std::string qobuz_app_id;
    std::string qobuz_app_secret;
    std::string ca_file;  // PEM bundle to trust instead of the system's; empty: the system's
    int32_t connect_timeout_s = 10;
    int32_t low_speed_limit_bps = 1;    // a transfer slower than this ...
    int32_t low_speed_time_s = 30;      // ... for this long ends with a time-out
    int64_t max_body_bytes = 32 << 20;  // the bound of a reply collected in memory
};

// The current settings; the files are read on the first call unless a setter came first.
online_settings online_settings_get();
// Replaces the settings (tests, or a settings screen after it saved the file).
void online_settings_set(const online_settings& settings);
// Reads "z:\online.cfg" and then "a:\online.cfg" over the built-in defaults. 0, or -1 when
// neither file could be read (the defaults then stand).
int32_t online_settings_load();
// Applies the key=value lines of `text` to `settings`: '#' starts a comment line, blanks around
// keys and values are dropped, unknown keys and malformed numbers are ignored.
void online_settings_parse(std::string_view text, online_settings* settings);

// True when a header, form field, query or JSON member of this name carries a secret (tokens,
// session ids, passwords, secrets, authorisation and cookies); compared ignoring case.
bool online_is_secret_name(std::string_view name);
// The text with the value of every secret "Name: value" header line, "name=value" form field or
// query value and "name": "value" JSON member replaced by "******".
std::string online_mask_secrets(std::string_view text);
