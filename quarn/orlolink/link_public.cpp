// The engine's face towards the player: start and stop, the connect callbacks through which the
// application lets a controller in, the transport connect hooks, and the notifications that
// tell the current session's controller what changed. Only a link whose session the
// application accepted becomes the current session, so a refused controller hears nothing.
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include "quarn/orlolink/session_private.h"

using namespace orlolink_detail;

namespace {

// Both handles use -1 for "none", since 0 counts as a valid handle in the checks below. A
// disconnect leaves "listening" as it is; only `public_state_reset` puts it back to -1.
struct transport_record {
    int32_t listening = -1;
    int32_t client = -1;
};

std::mutex state_mutex;  // everything below
ol_event callbacks;
int32_t current_link = -1;
transport_record br_edr, ble, wifi;

// Runs for each transport connect hook. The listening handle is overwritten every time, but a
// client already recorded is kept: with client 5 on record, a connect for link 7 leaves 5 in
// place.
int32_t record_connection(transport_record& r, const char* tag, int32_t listening, int32_t link) {
    {
        std::lock_guard<std::mutex> g(state_mutex);
        r.listening = listening;
        if (r.client < 0) r.client = link;
    }
    std::printf("%s: svr_handle = %d, cli_handle = %d, ", tag, int(listening), int(link));
    // The text has no newline, so without the flush it could sit in the stdout buffer.
    std::fflush(stdout);
    return 0;
}

// Notifications come from the player's own threads at any time, a stop among them: a stop
// waits for the signals being built and turns the later ones away before the engine's message
// pools go.
std::shared_mutex life_mutex;
bool running = false;  // between a start and a stop (life_mutex)

// Sends one signal to the current session; -1 without one.
int32_t notify(uint32_t message_id, const orlolink_slot* arguments, uint8_t flags) {
    // Shared, so several threads can notify at once, and held until `orlolink_send` returns.
    // "state_mutex" is taken inside it, so code holding "state_mutex" must not wait for
    // "life_mutex".
    std::shared_lock<std::shared_mutex> alive(life_mutex);
    if (!running) return -1;
    const int32_t link = orlolink_current_session();
    return link < 0 ? -1 : orlolink_send(link, message_id, arguments, flags);
}

// Keeps the caller's pointer without copying the text, which must therefore stay valid at least
// until the notification call returns.
orlolink_slot text_slot(const char* text) {
    orlolink_slot s{};
    s.s = text;
    return s;
}

orlolink_slot number_slot(uint32_t value) {
    orlolink_slot s{};
    s.u = value;
    return s;
}

orlolink_slot pointer_slot(const void* p) {
    orlolink_slot s{};
    s.p = p;
    return s;
}

}  // namespace

// Also forgets the application's callbacks, so they have to be installed after `orlolink_init`,
// not before.
void orlolink_detail::public_state_reset() {
    std::lock_guard<std::mutex> g(state_mutex);
    callbacks = {};
    current_link = -1;
    br_edr = ble = wifi = {};
}

// Only bit 0 of `flags` is looked at: 1 and 3 both start wifi, 2 does not.
int32_t orlolink_init(uint32_t flags) {
    orlolink_stack_init();
    register_services();
    public_state_reset();
    if (flags & 1) orlolink_wifi_init();
    // Opened last: until "running" is set, a notification returns -1 without touching the stack
    // set up above.
    std::lock_guard<std::shared_mutex> g(life_mutex);
    running = true;
    return 0;
}

int32_t orlolink_deinit() {
    {
        // The exclusive lock is granted once every notification in progress has left. It is
        // released before the teardown, so one arriving meanwhile returns -1 at once instead of
        // waiting for the stack to finish.
        std::lock_guard<std::shared_mutex> g(life_mutex);
        running = false;
    }
    orlolink_stack_deinit();
    std::lock_guard<std::mutex> g(state_mutex);
    current_link = -1;
    return 0;
}

// The record is copied, so the caller need not keep it; null installs an empty one. A connect or
// disconnect that has already taken its copy may still call the old functions after this returns.
int32_t orlolink_set_connect_callbacks(const ol_event* record) {
    std::lock_guard<std::mutex> g(state_mutex);
    callbacks = record ? *record : ol_event{};
    return 0;
}

int32_t orlolink_clear_connect_callbacks() { return orlolink_set_connect_callbacks(nullptr); }

// The callback runs on a copy with "state_mutex" free, so it may call back into functions here
// that lock it, such as `orlolink_current_session`. The link becomes current only after the
// callback answers, so a notification sent from inside it does not reach this link on the strength
// of that answer.
int32_t orlolink_on_connect(int32_t link, int32_t reason) {
    ol_event c;
    {
        std::lock_guard<std::mutex> g(state_mutex);
        c = callbacks;
    }
    // No callback: nobody has let anyone in (the application installs its gate before the
    // server opens; a start that failed installs none).
    const int32_t answer = c.on_connect ? c.on_connect(reason) : -1;
    std::lock_guard<std::mutex> g(state_mutex);
    // An accepted link replaces whichever session was current. A refused one ends the session only
    // if it is that session: with link 3 current, refusing link 5 leaves 3 in place.
    if (answer >= 0)
        current_link = link;
    else if (current_link == link)
        current_link = -1;
    return answer;
}

int32_t orlolink_on_disconnect(int32_t link, int32_t reason) {
    ol_event c;
    {
        std::lock_guard<std::mutex> g(state_mutex);
        if (br_edr.client == link)
            br_edr.client = -1;
        else if (wifi.client == link)
            wifi.client = -1;
        // Cleared before the callback runs, so a notification sent from there no longer goes to
        // the lost link. The loss of another link leaves the session alone.
        if (current_link == link) current_link = -1;
        c = callbacks;
    }
    return c.on_disconnect ? c.on_disconnect(reason) : 0;
}

// The answer is a snapshot: the session may end or change as soon as the lock is released.
int32_t orlolink_current_session() {
    std::lock_guard<std::mutex> g(state_mutex);
    return current_link;
}

int32_t orlolink_br_edr_connected(int32_t listening, int32_t link, void*) {
    return record_connection(br_edr, "BR_EDR", listening, link);
}
int32_t orlolink_ble_connected(int32_t listening, int32_t link, void*) {
    return record_connection(ble, "BLE", listening, link);
}
int32_t orlolink_wifi_connected(int32_t listening, int32_t link, void*) {
    return record_connection(wifi, "WIFI", listening, link);
}

// The order of the tests decides when several transports have a listening handle: with wifi and
// BR_EDR both recorded the answer is 1.
int32_t orlolink_active_transport() {
    std::lock_guard<std::mutex> g(state_mutex);
    if (wifi.listening >= 0) return 1;
    if (br_edr.listening >= 0) return 2;
    if (ble.listening >= 0) return 4;
    return -1;
}

int32_t orlolink_current_transport_attribute() {
    const int32_t link = orlolink_current_session();
    const int32_t connection = orlolink_link_connection(link);
    return link < 0 || connection < 0 ? -1 : orlolink_transport_attribute(connection);
}

// ---- Notifications ------------------------------------------------------------------------

int32_t orlolink_notify_play_state(uint8_t state) {
    const orlolink_slot a[] = {number_slot(state)};
    return notify(0xC5021101, a, 1);
}
int32_t orlolink_notify_play_mode(uint8_t mode) {
    const orlolink_slot a[] = {number_slot(mode)};
    return notify(0xC5021102, a, 1);
}
int32_t orlolink_notify_progress(uint32_t position) {
    const orlolink_slot a[] = {number_slot(position)};
    return notify(0xC5021103, a, 1);
}
int32_t orlolink_notify_cover(const void* data, uint32_t size) {
    const orlolink_slot a[] = {pointer_slot(data), number_slot(size)};
    return notify(0xC5021104, a, 2);
}
int32_t orlolink_notify_volume(uint8_t volume) {
    const orlolink_slot a[] = {number_slot(volume)};
    return notify(0xC5021105, a, 1);
}
int32_t orlolink_notify_playlist_name(const char* text) {
    const orlolink_slot a[] = {text_slot(text)};
    return notify(0xC5021106, a, 1);
}
int32_t orlolink_notify_play_index(const char* text) {
    const orlolink_slot a[] = {text_slot(text)};
    return notify(0xC5021107, a, 1);
}
// The one notification that checks its pointer: a null record is turned away before any lock is
// taken.
int32_t orlolink_notify_meta_info(const orlolink_track_record* record) {
    if (!record) return -1;
    const orlolink_slot a[] = {pointer_slot(record)};
    return notify(0xC5021108, a, 1);
}
int32_t orlolink_notify_reset_data(const char* key) {
    const orlolink_slot a[] = {text_slot(key)};
    return notify(0xC5021109, a, 1);
}
int32_t orlolink_notify_error_code(int32_t code) {
    // The cast keeps the bits of a negative code: -1 travels as 0xFFFFFFFF.
    const orlolink_slot a[] = {number_slot(uint32_t(code))};
    return notify(0xC502110A, a, 1);
}
int32_t orlolink_notify_max_volume(uint8_t volume) {
    const orlolink_slot a[] = {number_slot(volume)};
    return notify(0xC5011008, a, 1);
}
int32_t orlolink_notify_scan_state(uint8_t state, uint32_t value, const char* text) {
    // Slots are positional and the state goes last, unlike in the parameter list; keep this order
    // when editing.
    const orlolink_slot a[] = {number_slot(value), text_slot(text), number_slot(state)};
    return notify(0xC5061504, a, 1);
}
int32_t orlolink_notify_power_state(uint8_t state, uint16_t a1, uint16_t a2, uint16_t a3) {
    // As with the scan state, the state moves from first parameter to last slot.
    const orlolink_slot a[] = {number_slot(a1), number_slot(a2), number_slot(a3),
                               number_slot(state)};
    return notify(0xC5011009, a, 1);
}
int32_t orlolink_notify_file_init(const char* path, uint32_t size) {
    const orlolink_slot a[] = {text_slot(path), number_slot(size)};
    return notify(0xC5031208, a, 1);
}
int32_t orlolink_notify_file_data(const void* data, uint32_t size) {
    const orlolink_slot a[] = {pointer_slot(data), number_slot(size)};
    return notify(0xC5031209, a, 2);
}
int32_t orlolink_notify_close() { return notify(0xC5000004, nullptr, 1); }
