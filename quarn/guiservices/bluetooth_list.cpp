// The connected-device list. It is written by the system message thread and, on this host, by
// device-service calls from the GUI thread, and read by the GUI and player threads, so every
// operation holds one lock. The records that the pointer lookups hand out stay where they are
// only until the list next changes: code off the writing thread takes the copies instead.
#include "quarn/guiservices/bluetooth_list.h"

#include "quarn/guiservices/bluetooth_files.h"

#include <cstring>
#include <mutex>

#include "quarn/system/system.h"

namespace {

// Keeps the connected devices in one list, created by init and dropped by deinit; without it,
// lookups find nothing and updates do nothing. Updates append at the end and searches run from the
// front, so the earliest matching entry wins. The helpers that touch the list directly take no
// lock themselves: the public functions, copy_first and first_item hold it around them. The mutex
// is not recursive, so code running under it, match functions included, must not call the public
// functions.
constexpr const char* kTag = "bluetoothparse";
constexpr int32_t kCapacity = 8;
constexpr int32_t kItemsPerChunk = 8;

std::mutex g_lock;
qn_list* g_list = nullptr;

// The bound keeps the comparison within the field even if its text has no terminator.
bool same_text(const char* field, const char* text) {
    return std::strncmp(field, text, BLUETOOTH_TEXT_BYTES) == 0;
}

// The count comes from the record and is clamped before it is used as a bound: -3 checks nothing,
// and a count above the maximum checks only the slots that exist.
bool offers(const bluetooth_device* d, const char* profile) {
    int32_t n = d->profile_count < 0 ? 0 : d->profile_count;
    if (n > BLUETOOTH_MAX_PROFILES) n = BLUETOOTH_MAX_PROFILES;
    for (int32_t i = 0; i < n; ++i) {
        if (same_text(d->profiles[i], profile)) return true;
    }
    return false;
}

bluetooth_device* item(int32_t index) {
    return static_cast<bluetooth_device*>(qn_list_get(g_list, index));
}

// Gives the index of the first entry with this MAC, or -1, also when there is no list. The index
// holds only while the caller keeps the lock.
int32_t find_mac(const char* mac) {
    int32_t n = g_list ? g_list->count : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (same_text(item(i)->mac, mac)) return i;
    }
    return -1;
}

// Copies the first matching item while the lock is held: 1, or 0 with `out` untouched.
template <typename Match>
int32_t copy_first(Match match, bluetooth_device* out) {
    if (!out) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    int32_t n = g_list ? g_list->count : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (match(item(i))) {
            std::memcpy(out, item(i), sizeof *out);
            return 1;
        }
    }
    return 0;
}

// One common profile is enough: {"HID", "AudioSink"} against {"AudioSink"} matches on the second
// round. A device without profiles matches nothing.
bool shares_profile(const bluetooth_device& wanted, const bluetooth_device* d) {
    int32_t n = wanted.profile_count < 0 ? 0 : wanted.profile_count;
    if (n > BLUETOOTH_MAX_PROFILES) n = BLUETOOTH_MAX_PROFILES;
    for (int32_t i = 0; i < n; ++i) {
        if (offers(d, wanted.profiles[i])) return true;
    }
    return false;
}

// The lock covers the search only, not the caller's later use of the pointer.
template <typename Match>
bluetooth_device* first_item(Match match) {
    std::lock_guard<std::mutex> guard(g_lock);
    int32_t n = g_list ? g_list->count : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (match(item(i))) return item(i);
    }
    return nullptr;
}

}  // namespace

void bluetooth_list_init(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    // A second call keeps the existing list and its entries. After a failed creation the pointer
    // is still null, so a later call tries again.
    if (g_list) return;
    g_list = qn_list_create(kCapacity, int32_t(sizeof(bluetooth_device)), kItemsPerChunk);
    if (!g_list) qn_log_error(kTag, "bluetooth_list_init fail\n");
}

void bluetooth_list_deinit(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    qn_list_destroy(g_list);
    g_list = nullptr;
}

// An entry is replaced only when both its MAC and the given connect_type match, so one device can
// be listed once per connection type. A null connect_type appends without looking for an old
// entry. The answer is 1 when an entry was replaced, 0 otherwise.
int32_t bluetooth_list_update(const bluetooth_device* device, const char* connect_type) {
    if (!device) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_list) return 0;
    int32_t replaced = 0;
    if (connect_type) {
        for (int32_t i = 0; i < g_list->count; ++i) {
            bluetooth_device* d = item(i);
            if (same_text(d->mac, device->mac) && same_text(d->connect_type, connect_type)) {
                qn_list_remove(g_list, i);
                replaced = 1;
                // Stop here, as the removal has changed the count and the positions the loop
                // relies on. The new record goes to the end: with sinks A and B listed, updating A
                // leaves B, A, and the sink lookup then finds B.
                break;
            }
        }
    }
    bluetooth_device copy;
    std::memcpy(&copy, device, sizeof(copy));
    copy.mac[BLUETOOTH_TEXT_BYTES - 1] = '\0';  // keep every later lookup inside the field
    qn_list_append(g_list, &copy);
    return replaced;
}

int32_t bluetooth_list_remove(const char* mac) {
    if (!mac) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    int32_t i = find_mac(mac);
    if (i < 0) return 0;
    // Logged before the removal, while the record is still in the list.
    qn_log_debug(kTag, "remove mac = %s\n", item(i)->mac);
    // Removes one entry only; a device listed under two connection types is still found by
    // bluetooth_list_contains afterwards.
    qn_list_remove(g_list, i);
    return 1;
}

void bluetooth_list_clear(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    // The list itself stays, so updates keep working without another init.
    if (g_list) qn_list_clear(g_list);
}

int32_t bluetooth_list_count(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_list ? g_list->count : 0;
}

int32_t bluetooth_list_contains(const char* mac) {
    if (!mac) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    return find_mac(mac) >= 0 ? 1 : 0;
}

bluetooth_device* bluetooth_get_sink_device(void) {
    return first_item([](const bluetooth_device* d) { return offers(d, "AudioSink"); });
}

bluetooth_device* bluetooth_get_source_device(void) {
    return first_item([](const bluetooth_device* d) { return offers(d, "AudioSource"); });
}

// The given device is not excluded: if it is in the list and has a profile, the search can return
// its own entry.
bluetooth_device* bluetooth_find_same_profile(const bluetooth_device* device) {
    if (!device) return nullptr;
    bluetooth_device wanted;
    std::memcpy(&wanted, device, sizeof(wanted));
    return first_item([&wanted](const bluetooth_device* d) { return shares_profile(wanted, d); });
}

int32_t bluetooth_copy_sink_device(bluetooth_device* out) {
    return copy_first([](const bluetooth_device* d) { return offers(d, "AudioSink"); }, out);
}

int32_t bluetooth_copy_source_device(bluetooth_device* out) {
    return copy_first([](const bluetooth_device* d) { return offers(d, "AudioSource"); }, out);
}

int32_t bluetooth_copy_same_profile(const bluetooth_device* device, bluetooth_device* out) {
    if (!device) return 0;
    bluetooth_device wanted;
    std::memcpy(&wanted, device, sizeof(wanted));
    return copy_first([&wanted](const bluetooth_device* d) { return shares_profile(wanted, d); }, out);
}

int32_t bluetooth_copy_device(const char* mac, bluetooth_device* out) {
    if (!mac) return 0;
    return copy_first([mac](const bluetooth_device* d) { return same_text(d->mac, mac); }, out);
}
