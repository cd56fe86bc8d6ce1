// The system message thread's life and its mailbox, the one-time Wi-Fi check and the paired
// Bluetooth device list.
//
//   source: take `taken` -> write text -> pending := 1 -> raise `arrived`
//   thread: pending? handle, pending := 0, raise `taken`; then the time-outs; then it sleeps on
//           `arrived` until the next pending operation runs out (for ever while none is
//           pending; marking one raises `arrived` too)
//
// The paired list is refilled by this thread and read by screens: one lock guards it, and
// look-ups hand out records that stay put until the next refill.
#include <cstring>
#include <memory>
#include <mutex>

#include "app/system/message_thread_private.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/system/list.h"

namespace {

constexpr const char* kTag = "qn_message_thread";
constexpr int32_t kPriority = 65;
constexpr const char* kPairFile = "..\\..\\data\\result\\bt_list.txt";

struct thread_state {
    qn_module_thread thread;
    std::atomic<int32_t> exited{1};
    qn_message_mailbox* mailbox = nullptr;
};

thread_state g_thread;
std::atomic<qn_message_mailbox*> g_mailbox{nullptr};
std::atomic<int32_t> g_wifi_seen{0};

std::mutex g_pair_lock;
qn_list* g_pairs = nullptr;

void message_thread(void*) {
    qn_module_thread_enter(&g_thread.thread, kTag);
    g_thread.exited = 0;
    qn_message_mailbox* box = g_thread.mailbox;
    while (!g_thread.thread.quit) {
        if (box->pending.load(std::memory_order_acquire) == 1) {
            qn_message_thread_handle_event(box->text);
            box->pending.store(0, std::memory_order_release);
            qn_mutex_unlock(box->taken);
        }
        qn_message_thread_check_timeouts();
        qn_mutex_lock(box->arrived, qn_message_thread_next_timeout());
    }
    g_thread.exited = 1;
    qn_module_thread_leave(&g_thread.thread);
}

// A pending operation was marked: its time-out is due sooner than the thread's sleep.
// A marker may still hold the wake-up when the thread is being stopped: the mailbox is freed
// under the same lock, so a late wake-up finds it gone rather than freed.
std::mutex g_wake_lock;

void wake_thread() {
    std::lock_guard<std::mutex> guard(g_wake_lock);
    if (qn_message_mailbox* box = g_thread.mailbox) qn_mutex_unlock(box->arrived);
}

void pair_list_create() {
    std::lock_guard<std::mutex> guard(g_pair_lock);
    if (!g_pairs) g_pairs = qn_list_create(8, sizeof(bluetooth_device), 8);
}

void pair_list_destroy() {
    std::lock_guard<std::mutex> guard(g_pair_lock);
    qn_list_destroy(g_pairs);
    g_pairs = nullptr;
}

}  // namespace

qn_message_mailbox* qn_message_thread_mailbox(void) { return g_mailbox.load(); }

void qn_message_thread_init(void) {
    qn_message_thread_reset_slots();
    g_thread.exited = 1;
    auto* box = new qn_message_mailbox;
    box->taken = qn_mutex_create(1);
    box->arrived = qn_mutex_create(0);
    bluetooth_list_init();
    pair_list_create();
    g_thread.mailbox = box;
    if (!box->taken || !box->arrived ||
        qn_module_thread_start(&g_thread.thread, kTag, message_thread, nullptr, kPriority) != 0) {
        // Without the thread, slots are still marked but never time out.
        if (!box->taken || !box->arrived) qn_log_error(kTag, "create thread mutex error.\n");
        qn_mutex_destroy(box->taken);
        qn_mutex_destroy(box->arrived);
        delete box;
        g_thread.mailbox = nullptr;
        return;
    }
    g_mailbox = box;
    qn_message_thread_set_begin_notify(&wake_thread);
}

int32_t qn_message_thread_done(void) {
    g_mailbox = nullptr;
    qn_message_thread_set_begin_notify(nullptr);
    if (g_thread.mailbox) {
        // `arrived` keeps a raise made before the thread sleeps: one wake-up is enough.
        g_thread.thread.quit = 1;
        qn_mutex_unlock(g_thread.mailbox->arrived);
        qn_module_thread_stop(&g_thread.thread);
        std::lock_guard<std::mutex> guard(g_wake_lock);
        qn_mutex_destroy(g_thread.mailbox->taken);
        qn_mutex_destroy(g_thread.mailbox->arrived);
        delete g_thread.mailbox;
        g_thread.mailbox = nullptr;
    }
    bluetooth_list_deinit();
    pair_list_destroy();
    g_thread.exited = 1;
    return 0;
}

void qn_message_thread_check_wifi_once(void) {
    if (g_wifi_seen) return;
    if (system_if_wifi_connect_status() == 1) g_wifi_seen = 1;
}

qn_list* qn_message_thread_bt_device(void) { return g_pairs; }

void freshen_pair_list(void) {
    qn_log_debug(kTag, "%s\n", "freshen_pair_list");
    {
        std::lock_guard<std::mutex> guard(g_pair_lock);
        if (!g_pairs) return;
        qn_list_clear(g_pairs);
    }
    // The file is read without the lock: placeholders of an unreadable file replace the pair
    // list through qn_message_thread_replace_pairs, which takes it.
    std::unique_ptr<qn_list, void (*)(qn_list*)> read(
        qn_list_create(8, sizeof(bluetooth_device), 8), [](qn_list* l) { qn_list_destroy(l); });
    if (!read) return;
    bluetooth_parse_devices(kPairFile, read.get());
    std::lock_guard<std::mutex> guard(g_pair_lock);
    if (!g_pairs) return;
    const int32_t n = qn_list_get_count(read.get());
    for (int32_t i = 0; i < n; ++i) qn_list_append(g_pairs, qn_list_get(read.get(), i));
}

void qn_message_thread_replace_pairs(const bluetooth_device* devices, int32_t count) {
    std::lock_guard<std::mutex> guard(g_pair_lock);
    if (!g_pairs) return;
    qn_list_clear(g_pairs);
    for (int32_t i = 0; devices && i < count; ++i) qn_list_append(g_pairs, &devices[i]);
}

int32_t qn_message_thread_copy_paired(const char* mac, bluetooth_device* out) {
    if (!mac || !out) return 0;
    std::lock_guard<std::mutex> guard(g_pair_lock);
    const int32_t n = g_pairs ? qn_list_get_count(g_pairs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* d = static_cast<bluetooth_device*>(qn_list_get(g_pairs, i));
        if (d && std::strncmp(d->mac, mac, sizeof d->mac) == 0) {
            std::memcpy(out, d, sizeof *out);
            return 1;
        }
    }
    return 0;
}

bluetooth_device* qn_message_thread_find_paired(const char* mac) {
    if (!mac) return nullptr;
    std::lock_guard<std::mutex> guard(g_pair_lock);
    const int32_t n = g_pairs ? qn_list_get_count(g_pairs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* d = static_cast<bluetooth_device*>(qn_list_get(g_pairs, i));
        if (d && std::strncmp(d->mac, mac, sizeof d->mac) == 0) return d;
    }
    return nullptr;
}

int32_t qn_bt_device_lacks_profile(const bluetooth_device* device, const char* profile) {
    if (!device || !profile) return 1;
    const int32_t n = device->profile_count < 0                        ? 0
                      : device->profile_count > BLUETOOTH_MAX_PROFILES ? BLUETOOTH_MAX_PROFILES
                                                                       : device->profile_count;
    for (int32_t i = 0; i < n; ++i) {
        if (std::strncmp(device->profiles[i], profile, BLUETOOTH_TEXT_BYTES) == 0) return 0;
    }
    return 1;
}
