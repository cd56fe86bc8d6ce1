// The device files of the Bluetooth service: read whole, parsed with cJSON (member names matched
// without regard to case), each element copied into a zeroed `bluetooth_device` whose texts are
// cut to their fields. An element without a string "MAC" or "Name" adds nothing; profiles past
// the tenth are dropped. Text that is not JSON gives three placeholder devices.
#include "quarn/guiservices/bluetooth_files.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "quarn/fs/fs.h"
#include "quarn/system/system.h"

namespace {

// Turns a device file into list records and passes sends on to connected devices. Both file
// readers go through parse_file to bluetooth_parse_device_text, where read_device builds each
// record and add_placeholders steps in for text that does not parse. Each send takes a copy of the
// device, then a snapshot of the hook table, and calls the hook with no lock held. The table is
// the only state here, and bluetooth_set_hooks swaps it as a whole under its lock.
constexpr const char* kTag = "bluetoothparse";

std::mutex g_hooks_lock;
bluetooth_hooks g_hooks{};

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
struct json_deleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

// N is deduced from the field, so the cut always fits it: snprintf writes at most N - 1 characters
// and a terminator. Null text leaves an empty string.
template <size_t N>
void copy_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

// The text returned belongs to the cJSON tree and is valid only until the tree is deleted. A
// missing member and one of another type both give null.
const char* string_member(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItem(object, name);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

bool listed(qn_list* list, const char* mac) {
    const int32_t n = qn_list_get_count(list);
    for (int32_t i = 0; i < n; ++i) {
        auto* d = static_cast<const bluetooth_device*>(qn_list_get(list, i));
        if (d && std::strncmp(d->mac, mac, BLUETOOTH_TEXT_BYTES) == 0) return true;
    }
    return false;
}

// One array element as a device record: false when it names no device.
bool read_device(const cJSON* element, bluetooth_device* d) {
    std::memset(d, 0, sizeof *d);
    const char* mac = string_member(element, "MAC");
    const char* name = string_member(element, "Name");
    if (!mac || !name) return false;
    const cJSON* uuid = nullptr;
    cJSON_ArrayForEach(uuid, cJSON_GetObjectItem(element, "UUIDs")) {
        // The test comes before the write, so profile_count never passes the array. With twelve
        // strings the first ten are kept.
        if (d->profile_count == BLUETOOTH_MAX_PROFILES) break;
        // The count moves only for strings, so a string, a number and a string fill slots 0 and 1
        // without a gap.
        if (cJSON_IsString(uuid)) copy_text(d->profiles[d->profile_count++], uuid->valuestring);
    }
    copy_text(d->mac, mac);
    copy_text(d->name, name);
    return true;
}

// `unique` picks the row of names and must be 0 or 1; bluetooth_parse_device_text reduces it to
// that first.
void add_placeholders(qn_list* list, int32_t unique) {
    const char* const names[2][3] = {{"bt1", "bt2", "bt3"}, {"bt4", "bt5", "bt6"}};
    bluetooth_device devices[3];
    for (int32_t i = 0; i < 3; ++i) {
        bluetooth_device& d = devices[i];
        std::memset(&d, 0, sizeof d);
        copy_text(d.mac, names[unique][i]);
        copy_text(d.name, names[unique][i]);
        copy_text(d.profiles[0], "AudioSink");
        copy_text(d.profiles[1], "HID");
        d.profile_count = 2;
    }
    if (!unique) {
        void (*replace)(const bluetooth_device*, int32_t) = nullptr;
        {
            // The pointer is taken under the lock but called after it is released, so a hook that
            // itself calls bluetooth_set_hooks does not deadlock on this non-recursive mutex.
            std::lock_guard<std::mutex> guard(g_hooks_lock);
            replace = g_hooks.replace_pairs;
        }
        if (replace) replace(devices, 3);
    }
    for (const bluetooth_device& d : devices) qn_list_append(list, &d);
}

int32_t parse_file(const char* path, qn_list* list, int32_t unique) {
    if (!path || !list) return 0;
    std::unique_ptr<qf_file, file_closer> file(qfopen(path, "rb"));
    if (!file) return 0;
    qfseek(file.get(), 0, SEEK_END);
    const int32_t length = qftell(file.get());
    qfseek(file.get(), 0, SEEK_SET);
    if (length < 0) return 0;
    // One byte more than the file holds, for the terminator cJSON_Parse needs. An empty file
    // therefore becomes an empty text, which does not parse and gives the placeholders.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(length) + 1]);
    if (!text) return 0;
    const int32_t got = qfread(text.get(), 1, length, file.get());
    file.reset();
    // The terminator follows the bytes actually read, so a short read leaves no uninitialised tail
    // in the text; a failed read counts as zero bytes.
    text[got > 0 ? size_t(got) : 0] = '\0';
    return bluetooth_parse_device_text(text.get(), list, unique);
}

}  // namespace

// Every path answers 0, so the result does not tell a parsed text from placeholders.
int32_t bluetooth_parse_device_text(const char* text, qn_list* list, int32_t unique) {
    if (!text || !list) return 0;
    unique = unique ? 1 : 0;
    std::unique_ptr<cJSON, json_deleter> root(cJSON_Parse(text));
    if (!root) {
        qn_log_debug(kTag, "device file is not json\n");
        add_placeholders(list, unique);
        return 0;
    }
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, cJSON_GetObjectItem(root.get(), "DEVICE")) {
        bluetooth_device d;
        if (!read_device(element, &d)) continue;
        // Compares the MAC as already cut to its field, the form the list holds. Since records are
        // appended as the loop runs, a MAC repeated within one text is skipped too.
        if (unique && listed(list, d.mac)) continue;
        qn_list_append(list, &d);
    }
    return 0;
}

int32_t bluetooth_parse_devices(const char* path, qn_list* list) { return parse_file(path, list, 0); }

int32_t bluetooth_parse_devices_unique(const char* path, qn_list* list) {
    return parse_file(path, list, 1);
}

void bluetooth_set_hooks(const bluetooth_hooks* hooks) {
    std::lock_guard<std::mutex> guard(g_hooks_lock);
    // The table is copied, so the caller's structure need not outlive the call.
    g_hooks = hooks ? *hooks : bluetooth_hooks{};
}

// ---- Sends -------------------------------------------------------------------------------------
// The device is copied out of the list first: the device layer may take its time, and the list
// may change meanwhile on the system message thread.

namespace {

bluetooth_hooks hooks_now() {
    std::lock_guard<std::mutex> guard(g_hooks_lock);
    return g_hooks;
}

// `d` lives on this stack frame, so a hook may use the device pointer only during its call. When
// no sink is connected, `d` stays unset and is not read.
template <typename Send>
int32_t to_sink(Send send) {
    bluetooth_device d;
    return bluetooth_copy_sink_device(&d) ? send(hooks_now(), d) : 0;
}

}  // namespace

int32_t bluetooth_sink_send_position(int32_t position_ms) {
    return to_sink([position_ms](const bluetooth_hooks& h, const bluetooth_device& d) {
        return h.send_audio_position ? h.send_audio_position(&d, position_ms) : 0;
    });
}

int32_t bluetooth_sink_send_status(const char* status) {
    return to_sink([status](const bluetooth_hooks& h, const bluetooth_device& d) {
        return h.send_audio_status ? h.send_audio_status(&d, status) : 0;
    });
}

int32_t bluetooth_sink_send_mediainfo(const char16_t* title, const char16_t* artist,
                                      const char16_t* album, const char16_t* genre,
                                      int32_t length_ms) {
    // Capturing by reference is enough because to_sink runs the lambda before it returns.
    return to_sink([&](const bluetooth_hooks& h, const bluetooth_device& d) {
        return h.send_mediainfo ? h.send_mediainfo(&d, title, artist, album, genre, length_ms) : 0;
    });
}

int32_t bluetooth_sink_send_key(const char* key) {
    return to_sink([key](const bluetooth_hooks& h, const bluetooth_device& d) {
        return h.send_key ? h.send_key(&d, key) : 0;
    });
}

int32_t bluetooth_source_send_key(const char* key) {
    bluetooth_device d;
    if (!bluetooth_copy_source_device(&d)) return 0;
    const bluetooth_hooks h = hooks_now();
    return h.send_key ? h.send_key(&d, key) : 0;
}
