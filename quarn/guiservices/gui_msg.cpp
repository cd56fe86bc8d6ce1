// The GUI queue and the posting helpers. Posters run on every thread (key thread, system message
// thread, player, list and link threads); the queue itself serialises writes, and a shared lock
// keeps the queue alive while a post is under way, so closing it at GUI shutdown never frees it
// under a poster's feet.
#include "quarn/guiservices/gui_msg.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <shared_mutex>

namespace {

// Turns device events and worker results into qn_gui_msg records and writes them to one queue for
// the GUI thread. The posting calls map a kind or state to a message code, then meet in
// post_typed, which refuses code 0 and a closed queue. A list message owns a heap copy of its
// name, which passes from poster to queue to reader and is freed through qn_gui_msg_release. The
// USB state and the manager flag are atomics kept apart from the queue lock.
constexpr const char* kTag = "qn_guimain";

std::shared_mutex g_queue_lock;  // shared: posting and reading; exclusive: open and close
qn_messager* g_queue = nullptr;
std::atomic<int32_t> g_usb_state{2};

int32_t post_typed(int32_t type, int32_t code, intptr_t first, intptr_t second, uint32_t tick) {
    if (code == 0) return -1;
    // Held until the write has returned, not just while the pointer is fetched; otherwise
    // qn_gui_queue_destroy could close the queue in mid-write.
    std::shared_lock<std::shared_mutex> guard(g_queue_lock);
    if (!g_queue) return -1;
    qn_gui_msg msg{type, code, first, second, tick};
    return qn_messager_write(g_queue, &msg, int32_t(sizeof(msg)));
}

int32_t post(int32_t code, intptr_t first, intptr_t second, uint32_t tick) {
    return post_typed(QN_GUI_MSG_PLAIN, code, first, second, tick);
}

char* copy_list_name(const char* name) {
    // A longer name is cut: of 300 bytes, 259 are kept plus the zero, a 260-byte block.
    size_t n = strnlen(name, QN_GUI_LIST_NAME_CHARS);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, name, n);
    copy[n] = 0;
    return copy;
}

// Wired-output codes by kind: state 1, state 0, state -1 (0 posts nothing).
struct jack_codes {
    int32_t inserted;
    int32_t removed;
    int32_t error;
};
constexpr jack_codes kJackCodes[] = {
    {.inserted = QN_MSG_JACK0_INSERT, .removed = QN_MSG_JACK0_REMOVE, .error = 0},
    {.inserted = QN_MSG_JACK1_INSERT, .removed = QN_MSG_JACK1_REMOVE, .error = 0},
    {.inserted = QN_MSG_JACK2_INSERT, .removed = QN_MSG_JACK2_REMOVE, .error = QN_MSG_JACK2_ERROR},
    {.inserted = QN_MSG_JACK3_INSERT, .removed = QN_MSG_JACK3_REMOVE, .error = 0},
};

}  // namespace

qn_messager* qn_gui_queue_create(void) {
    std::unique_lock<std::shared_mutex> guard(g_queue_lock);
    if (!g_queue) {
        g_queue = qn_messager_open(QN_GUI_QUEUE_SLOTS);
        if (g_queue) {
            // Still under the exclusive lock, so no poster can reach the queue before its thread
            // and wake-up are set. The thread that makes this first call becomes the GUI thread.
            qn_gui_thread_claim();
            // A post ends the GUI loop's idle pause.
            qn_messager_set_notify(g_queue, qn_window_wake);
        }
    }
    return g_queue;
}

void qn_gui_queue_destroy(void) {
    // The exclusive lock waits for posts under way and holds back new ones, so nothing slips in
    // between the draining and the reset to null.
    std::unique_lock<std::shared_mutex> guard(g_queue_lock);
    if (g_queue) {
        qn_gui_msg left{};
        while (qn_messager_read(g_queue, &left, sizeof left) == 0) qn_gui_msg_release(&left);
    }
    qn_messager_close(g_queue);
    g_queue = nullptr;
    qn_gui_thread_release();
}

qn_messager* qn_gui_queue(void) {
    std::shared_lock<std::shared_mutex> guard(g_queue_lock);
    return g_queue;
}

int32_t qn_gui_post_message(int32_t code) { return post(code, 0, 0, 0); }

int32_t qn_gui_post_message_ex(int32_t code, intptr_t first, intptr_t second) {
    return post(code, first, second, qn_get_tick_count());
}

int32_t qn_post_list_message(int32_t code, int32_t slot, const char* name, intptr_t other) {
    if (!name || (slot != QN_GUI_MSG_NAME_FIRST && slot != QN_GUI_MSG_NAME_SECOND)) return -1;
    char* copy = copy_list_name(name);
    if (!copy) return -1;
    intptr_t owned = reinterpret_cast<intptr_t>(copy);
    // The slot doubles as the message type. With slot QN_GUI_MSG_NAME_SECOND and other = 7, first
    // becomes 7 and second the copy.
    bool first = slot == QN_GUI_MSG_NAME_FIRST;
    int32_t result = post_typed(slot, code, first ? owned : other, first ? other : owned,
                                qn_get_tick_count());
    // After a successful write the copy belongs to the message and must not be touched here, as
    // the GUI thread may already have freed it.
    if (result != 0) std::free(copy);
    return result;
}

const char* qn_gui_msg_name(const qn_gui_msg* msg) {
    if (!msg) return nullptr;
    if (msg->type == QN_GUI_MSG_NAME_FIRST) return reinterpret_cast<const char*>(msg->first);
    if (msg->type == QN_GUI_MSG_NAME_SECOND) return reinterpret_cast<const char*>(msg->second);
    return nullptr;
}

void qn_gui_msg_release(qn_gui_msg* msg) {
    if (!msg) return;
    // For a plain message the name is null and free does nothing. The type is reset last because
    // the two tests below still need it; after that a second release frees nothing.
    std::free(const_cast<char*>(qn_gui_msg_name(msg)));
    if (msg->type == QN_GUI_MSG_NAME_FIRST) msg->first = 0;
    if (msg->type == QN_GUI_MSG_NAME_SECOND) msg->second = 0;
    msg->type = QN_GUI_MSG_PLAIN;
}

int32_t qn_gui_post_state_message(int32_t kind, int32_t state) {
    if (kind < 0 || kind >= int32_t(std::size(kJackCodes))) return -1;
    const jack_codes& c = kJackCodes[kind];
    // Kind 2 with state -1 gives QN_MSG_JACK2_ERROR; kind 0 with state -1 gives 0, which
    // post_typed refuses with -1.
    int32_t code = state == 1 ? c.inserted : state == 0 ? c.removed : state == -1 ? c.error : 0;
    return qn_gui_post_message(code);
}

int32_t qn_gui_otg_message(int32_t state, intptr_t first, intptr_t second) {
    if (state != 0 && state != 1) {
        qn_log_error(kTag, "%s state error\n", "qn_gui_otg_message");
        return -1;
    }
    return qn_gui_post_message_ex(state == 1 ? QN_MSG_OTG_INSERT : QN_MSG_OTG_REMOVE, first,
                                  second);
}

int32_t qn_gui_sdcard_message(int32_t state, intptr_t first, intptr_t second) {
    static constexpr int32_t kCodes[] = {QN_MSG_TF_REMOVE, QN_MSG_TF_INSERT, QN_MSG_SDCARD_MOUNT};
    if (state < 0 || state > 2) {
        qn_log_error(kTag, "%s state error\n", "qn_gui_sdcard_message");
        return -1;
    }
    return qn_gui_post_message_ex(kCodes[state], first, second);
}

int32_t qn_gui_usb_message(int32_t state) {
    // Stored before any check or post, so a state such as 5 is remembered although the call
    // answers -1.
    g_usb_state.store(state, std::memory_order_relaxed);
    if (state == 0) return qn_gui_post_message(QN_MSG_USB_INSERT);
    if (state == 1 || state == 2) return qn_gui_post_message(QN_MSG_USB_REMOVE);
    return -1;
}

int32_t qn_gui_usb_state(void) { return g_usb_state.load(std::memory_order_relaxed); }

namespace {
std::atomic<int32_t> g_manager_running{0};
}  // namespace

void qn_gui_set_manager_running(int32_t running) {
    g_manager_running.store(running, std::memory_order_relaxed);
}

int32_t qn_gui_manager_running(void) { return g_manager_running.load(std::memory_order_relaxed); }

int32_t qn_gui_power_message(int32_t level) {
    // Once both checks pass the answer is 0, since the results of the posts below are not looked
    // at.
    if (!qn_gui_manager_running() || !qn_gui_queue()) return -1;
    if (level == 0) qn_gui_post_message(QN_MSG_POWER_LOW);
    if (level == 1) qn_gui_post_message(QN_MSG_POWER_LOW_OFF);
    return 0;
}
