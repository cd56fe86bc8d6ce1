// The session core: binds accepted connections to links 11..18, runs the built-in session
// service 0xC500, keeps the registry of application services and answers every request once.
//
//   free --accept--> bound --openSession, on-connect >= 0--> accepted --closeSession / lost-->
//   bound
//
// Only an accepted link reaches the application services: the protocol carries no credential,
// so a peer that has not been let in by the application must not play or delete anything. A
// refused openSession is answered and the peer then let go (the connection is shut down once
// the reply is written); a peer without an open session is dropped by the transport after the
// session limit, and gives way to a waiting request once it has its answers (the link then waits
// for its next connection, `link_given_back`), so neither can keep the next controller out.
// The tables are guarded by one mutex, never held while a callback or handler runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "quarn/orlolink/session_private.h"
#include "quarn/orlolink/transport_private.h"

using namespace orlolink_detail;

namespace {

// The address of a record is handed to the frame layer as listener data and comes back in
// orlolink_on_accept, so records must stay in place; the static array guarantees that. `handle` is
// -1 until the open has returned.
struct listener_record {
    bool used;
    int32_t handle;
    int32_t (*callback)(int32_t listening, int32_t link, void* data);
    void* data;
};

// The header is copied, but `methods` points at the registrant's table, which therefore has to
// outlive the registration.
struct registry_slot {
    bool used;
    orlolink_service header;
    const orlolink_method* methods;
    uint32_t count;
};

// Keys start above 0 because 0 means "no key" both in a link and in a request, and they end below
// the int32_t maximum because openSession returns the key as its result, where a negative value
// would mean failure.
constexpr uint32_t KEY_FIRST = 11;
constexpr uint32_t KEY_LAST = 0x7FFFFFEF;
constexpr int32_t REGISTRY = 16;

std::mutex tables_mutex;  // links, listeners, registry, key counter
// A link that is used but has connection -1 is waiting: it keeps its listener and its key so that
// the next peer can resume. Only a link with `used` false is free for another listener.
orlolink_link links[ORLOLINK_LINKS];
bool accepted[ORLOLINK_LINKS];  // openSession answered by on-connect with 0 or more
listener_record listeners[ORLOLINK_LINKS];
registry_slot registry[REGISTRY];
uint32_t key_counter;

// The hook and its data are guarded by tables_mutex and are read and written as a pair.
orlolink_request_hook request_hook;
void* request_hook_data;
// Atomic because it is incremented and read without holding tables_mutex.
std::atomic<uint32_t> lost_count;

int32_t link_id(int32_t index) { return index + ORLOLINK_FIRST_LINK; }
// Maps a link number to its table index, or -1 when out of range: 11 gives 0, 18 gives 7, and 19
// gives -1.
int32_t index_of(int32_t link) {
    const int32_t i = link - ORLOLINK_FIRST_LINK;
    return i >= 0 && i < ORLOLINK_LINKS ? i : -1;
}

// Caller holds tables_mutex.
int32_t index_of_connection(int32_t connection) {
    // Waiting links store -1 as their connection, so without this check a negative argument would
    // match one of them.
    if (connection < 0) return -1;
    for (int32_t i = 0; i < ORLOLINK_LINKS; ++i)
        if (links[i].used && links[i].connection == connection) return i;
    return -1;
}

// Hands out the counter and then advances it; after KEY_LAST it starts again at 11. Both calls are
// made with tables_mutex held, which the counter needs.
int32_t draw_key() {
    if (key_counter < KEY_FIRST || key_counter > KEY_LAST) key_counter = KEY_FIRST;
    return int32_t(key_counter++);
}

// ---- SessionControl ---------------------------------------------------------------------

int32_t open_session(int32_t connection, int32_t presented, bool* refused) {
    // The work is split around the application's on-connect call. The first locked block settles
    // the key and withdraws access, the callback decides without the lock, and the second block
    // grants access. The result is the session key, or -1 for an unknown connection or a refusal.
    int32_t link, reason, key;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        const int32_t i = index_of_connection(connection);
        if (i < 0) return -1;
        link = link_id(i);
        // A newly bound link has key 0, so without the test for 0 a peer that presents no key
        // would be taken for one resuming a session.
        if (presented != 0 && presented == links[i].key) {
            reason = ORLOLINK_RESUMED;
        } else {
            reason = 0;
            links[i].key = draw_key();
            // A new session must not return the key the peer presented, or the peer could not tell
            // it from a resumed one. Right after start, a peer presenting 11 on a new link would
            // draw 11, so it gets 12 instead.
            if (links[i].key == presented) links[i].key = draw_key();
        }
        key = links[i].key;
        // Also applies to a second openSession on a link already accepted: its application
        // requests are turned away until on-connect has answered again.
        accepted[i] = false;
    }
    log_peer("session opened by", connection, link);
    // Called without the lock, since the callback may use functions such as orlolink_send or
    // orlolink_close_link, which take the same non-recursive mutex.
    const int32_t answer = orlolink_on_connect(link, reason);
    if (answer < 0) {
        *refused = true;
        return -1;
    }
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        const int32_t i = index_of(link);
        // While on-connect ran, the link may have been closed, lost or bound to another peer.
        // Access is granted only if it still belongs to the connection that asked.
        if (links[i].connection == connection) accepted[i] = true;
    }
    transport_session_opened(connection);
    return key;
}

// Access is withdrawn first, so application requests are already turned away when the callback
// runs. The link stays bound and keeps its key: a later openSession presenting that key is
// reported to on-connect as ORLOLINK_RESUMED.
int32_t close_session(int32_t connection) {
    int32_t link;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        const int32_t i = index_of_connection(connection);
        if (i < 0) return -1;
        accepted[i] = false;
        link = link_id(i);
    }
    transport_session_ended(connection);
    // Reason 0 marks an orderly close; a lost connection reports ORLOLINK_LOST instead.
    orlolink_on_disconnect(link, 0);
    return 0;
}

// An unknown service yields 0, the same as a service without methods, so asking for its methods is
// answered as an empty list and not as an error.
uint32_t method_count(uint16_t service) {
    std::lock_guard<std::mutex> g(tables_mutex);
    for (const registry_slot& r : registry)
        if (r.used && r.header.id == service) return r.count;
    return 0;
}

// Only the number is produced here. For methods 5 and 6 it is the count, and
// append_session_results writes the matching list after it.
int32_t session_result(int32_t connection, uint16_t method, const orlolink_slot* args,
                       bool* refused) {
    switch (method) {
    case 3:
        return open_session(connection, args[2].i, refused);
    case CLOSE_SESSION:
        return close_session(connection);
    case 5: {
        std::lock_guard<std::mutex> g(tables_mutex);
        return int32_t(std::count_if(registry, registry + REGISTRY,
                                     [](const registry_slot& r) { return r.used; }));
    }
    case 6:
        return int32_t(method_count(args[0].q));
    default:
        return -1;
    }
}

// Writes the used slots as one array of structs: the first opens the array, later ones continue
// it, and it is closed only if it was opened. With an empty registry nothing is appended and the
// call succeeds.
bool append_services(orlolink_message* m) {
    std::lock_guard<std::mutex> g(tables_mutex);
    bool first = true;
    for (const registry_slot& r : registry) {
        if (!r.used) continue;
        // The buffer is one byte longer than the field and zeroed, so a name that fills the whole
        // field still ends in a terminator.
        char name[sizeof r.header.name + 1] = {};
        std::memcpy(name, r.header.name, sizeof r.header.name);
        const uint32_t word = r.header.word;
        const bool ok =
            first ? orlolink_message_open_struct_array(m, int('s'), name, int('q'), &r.header.id,
                                                       int('q'), &r.header.version, int('u'), &word,
                                                       0)
                  : orlolink_message_next_struct(m, int('s'), name, int('q'), &r.header.id,
                                                 int('q'), &r.header.version, int('u'), &word, 0);
        if (!ok) return false;
        first = false;
    }
    return first || orlolink_message_close_struct_array(m);
}

// Appends the method list of the first slot with this id, the same slot method_count counts, and
// then the service id. For an unknown service or an empty table the id is the only value written.
bool append_methods(orlolink_message* m, uint16_t service) {
    std::lock_guard<std::mutex> g(tables_mutex);
    for (const registry_slot& r : registry) {
        if (!r.used || r.header.id != service) continue;
        for (uint32_t k = 0; k < r.count; ++k) {
            char name[sizeof r.methods[k].name + 1] = {};
            std::memcpy(name, r.methods[k].name, sizeof r.methods[k].name);
            const uint16_t id = uint16_t(r.methods[k].id);
            const bool ok =
                k == 0 ? orlolink_message_open_struct_array(m, int('s'), name, int('q'), &id, 0)
                       : orlolink_message_next_struct(m, int('s'), name, int('q'), &id, 0);
            if (!ok) return false;
        }
        if (r.count && !orlolink_message_close_struct_array(m)) return false;
        break;
    }
    return orlolink_message_append(m, int('q'), &service, 0);
}

bool append_session_results(orlolink_message* m, uint16_t method, const orlolink_slot* args) {
    if (method == 5) return append_services(m);
    if (method == 6) return append_methods(m, args[0].q);
    return true;
}

// ---- Application services ---------------------------------------------------------------

bool link_accepted(int32_t connection) {
    std::lock_guard<std::mutex> g(tables_mutex);
    const int32_t i = index_of_connection(connection);
    return i >= 0 && accepted[i];
}

// Copies the handler and its user data out under the lock so that run_handler can call it
// unlocked. A method entered with a null handler is reported as not found.
bool find_handler(uint16_t service, uint16_t method, orlolink_handler* handler,
                  uint32_t* user_data) {
    std::lock_guard<std::mutex> g(tables_mutex);
    for (const registry_slot& r : registry) {
        if (!r.used || r.header.id != service) continue;
        for (uint32_t k = 0; k < r.count; ++k) {
            // Registered ids are compared by their low 16 bits, the part of a message id that
            // names the method.
            if (uint16_t(r.methods[k].id) != method) continue;
            *handler = r.methods[k].handler;
            *user_data = r.methods[k].user_data;
            return *handler != nullptr;
        }
    }
    return false;
}

int32_t run_handler(const method_codes& codes, orlolink_slot* args, orlolink_slot* results,
                    orlolink_release_fn* release) {
    orlolink_handler handler;
    uint32_t user_data;
    if (!find_handler(codes.service, codes.method, &handler, &user_data)) return -1;
    const int32_t result = handler(args, user_data, results, release);
    // For these methods the result doubles as the length of the returned array, so it is put in
    // results[1] for the encoder. With a limit, a callback that returns 5 for a request of 3
    // entries has 3 encoded, while the result itself stays 5.
    if (codes.count_from_result && result >= 0) {
        uint32_t count = uint32_t(result);
        // A callback may list no more entries than the request gave it.
        if (codes.count_limit >= 0) count = std::min(count, args[codes.count_limit].u);
        results[1].u = count;
    }
    return result;
}

// Builds the reply: the result, then the method's results when it is 0 or more. `refused` tells
// whether it refuses a session.
orlolink_message* make_reply(orlolink_message* request, bool* refused) {
    // Zeroed so that a slot the handler leaves alone holds a null pointer, which the release step
    // below relies on.
    orlolink_slot args[SLOTS] = {}, results[SLOTS] = {};
    orlolink_release_fn release = nullptr;
    uint32_t id = 0;
    const method_codes* codes = nullptr;
    if (orlolink_message_read(request, int('u'), &id, 0)) {
        // The high half of the message id names the service and the low half the method:
        // 0xC5031203 splits into service 0xC503 and method 0x1203, setVolume.
        const uint16_t service = uint16_t(id >> 16);
        if (service >= SESSION_SERVICE && service <= LAST_SERVICE)
            codes = find_codes(service, uint16_t(id));
    }
    // A request whose arguments do not read as its method's never reaches a handler.
    if (codes && (!codes->request || !decode_arguments(request, codes->request, args)))
        codes = nullptr;
    const int32_t connection = orlolink_message_connection(request);
    // The session service is exempt, since a peer has to reach openSession before its link can be
    // accepted. From here on a null `codes` means the request is answered with -1 alone.
    if (codes && codes->service != SESSION_SERVICE && !link_accepted(connection)) codes = nullptr;

    orlolink_message* reply = orlolink_message_reply(request);
    if (!reply) return nullptr;
    int32_t result = -1;
    if (codes) {
        result = codes->service == SESSION_SERVICE
                     ? session_result(connection, codes->method, args, refused)
                     : run_handler(*codes, args, results, &release);
    }
    bool ok = orlolink_message_append(reply, int('i'), &result, 0);
    if (ok && codes && result >= 0) {
        ok = codes->service == SESSION_SERVICE ? append_session_results(reply, codes->method, args)
                                               : encode_values(reply, codes->reply, results);
    }
    // Runs after encoding, which still reads the memory, and before the failure check, so the
    // application gets its memory back even when the reply could not be built or the result was
    // negative.
    if (release && codes && codes->release >= 0 && results[codes->release].p)
        release(const_cast<void*>(results[codes->release].p));
    // A partly written reply is never sent; the caller sees null and queues nothing.
    if (!ok) {
        orlolink_message_free(reply);
        return nullptr;
    }
    return reply;
}

}  // namespace

// ---- Seams --------------------------------------------------------------------------------

void orlolink_set_request_hook(orlolink_request_hook hook, void* data) {
    // Both values change under one lock, so a request never sees a new hook with old data. A null
    // hook restores normal handling.
    std::lock_guard<std::mutex> g(tables_mutex);
    request_hook_data = data;
    request_hook = hook;
}

// Counts closed connections whether or not a link was bound to them, and keeps its value when the
// session tables are initialised again.
uint32_t orlolink_lost_connections() { return lost_count; }

void orlolink_detail::log_peer(const char* what, int32_t connection, int32_t link) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    char address[INET6_ADDRSTRLEN] = "unknown";
    uint16_t port = 0;
    // If the peer's address cannot be read, for example because it has already gone, the line is
    // still printed with "unknown" and port 0.
    if (getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
            inet_ntop(AF_INET, &a->sin_addr, address, sizeof address);
            port = ntohs(a->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
            inet_ntop(AF_INET6, &a->sin6_addr, address, sizeof address);
            port = ntohs(a->sin6_port);
        }
    }
    std::printf("orlolink: link %d %s %s:%u\n", int(link), what, address, unsigned(port));
    // Flushed at once, because stdout is buffered when it is not a terminal and the line would
    // otherwise appear late.
    std::fflush(stdout);
}

// ---- Engine start and stop ----------------------------------------------------------------

void orlolink_session_tables_init() {
    std::lock_guard<std::mutex> g(tables_mutex);
    // 0 lies below KEY_FIRST, so the first draw_key afterwards yields 11.
    key_counter = 0;
    for (int32_t i = 0; i < ORLOLINK_LINKS; ++i) {
        links[i] = {false, -1, -1, 0};
        accepted[i] = false;
        listeners[i] = {false, -1, nullptr, nullptr};
    }
    // Drops registered services too, so they have to be registered after this call.
    for (registry_slot& r : registry) r = {};
}

// The transport and frame layers come up after the pools and the session tables. Services are not
// registered here.
int32_t orlolink_stack_init() {
    orlolink_slot_init();
    orlolink_message_pools_init();
    orlolink_session_tables_init();
    orlolink_transport_init();
    orlolink_frame_init();
    return 0;
}

void orlolink_stack_deinit() {
    // Transports first: their receive threads feed the frame layer, which must outlive them.
    orlolink_transport_deinit();
    orlolink_frame_deinit();
    orlolink_message_pools_deinit();
    orlolink_slot_deinit();
}

// ---- Listeners and links --------------------------------------------------------------------

int32_t orlolink_open_transport(const char* name, int32_t kind,
                                int32_t (*listener)(int32_t listening, int32_t link, void* data),
                                void* data) {
    listener_record* record = nullptr;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        for (listener_record& r : listeners) {
            if (r.used) continue;
            // The record is reserved before the transport opens, because a connection may be
            // accepted as soon as it does and orlolink_on_accept needs the callback by then.
            r = {true, -1, listener, data};
            record = &r;
            break;
        }
    }
    if (!record) return -1;
    // Called without the lock, as orlolink_on_accept takes it.
    const int32_t handle = orlolink_frame_open_transport(name, kind, orlolink_on_accept, record);
    std::lock_guard<std::mutex> g(tables_mutex);
    record->handle = handle;
    if (handle < 0) record->used = false;  // a failed open keeps no record
    return handle;
}

// Binds a connection to a link. A listener owns at most one link at a time, so a second peer is
// refused while the first is connected; a refused connection is closed here.
int32_t orlolink_on_accept(int32_t listening, int32_t connection, void* listener_data) {
    const auto* record = static_cast<const listener_record*>(listener_data);
    int32_t link = -1;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        int32_t own = -1, free_slot = -1;
        for (int32_t i = 0; i < ORLOLINK_LINKS; ++i) {
            if (links[i].used && links[i].listening == listening && own < 0) own = i;
            if (!links[i].used && free_slot < 0) free_slot = i;
        }
        // The listener's own waiting link is reused with its key intact, which lets a returning
        // peer resume under the same link number. Only a listener without a link takes a free
        // slot, with key 0.
        if (own >= 0 && links[own].connection < 0) {
            links[own].connection = connection;
            accepted[own] = false;
            link = link_id(own);
        } else if (own < 0 && free_slot >= 0) {
            links[free_slot] = {true, listening, connection, 0};
            accepted[free_slot] = false;
            link = link_id(free_slot);
        }
    }
    if (link >= 0) log_peer("accepted", connection, link);
    bool refused = link < 0;
    // The listener decides without the lock held and may refuse with a negative value; without a
    // callback the peer is let in.
    if (!refused && record && record->callback)
        refused = record->callback(listening, link, record->data) < 0;
    if (!refused) return 0;
    if (link >= 0) {
        // The listener turned the peer away: the link waits for its next connection.
        std::lock_guard<std::mutex> g(tables_mutex);
        links[index_of(link)].connection = -1;
    }
    orlolink_frame_close(connection);
    return -1;
}

// Frees the link entirely, unlike a lost connection: the key is gone, so the session cannot be
// resumed, and the slot is open to other listeners. A waiting link has nothing to close and gives
// -1.
int32_t orlolink_close_link(int32_t link) {
    const int32_t i = index_of(link);
    if (i < 0) return -1;
    int32_t connection;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        if (!links[i].used || links[i].connection < 0) return -1;
        connection = links[i].connection;
        // Cleared before the connection is closed, so that when orlolink_on_transport_closed runs
        // for it, no link is found and on-disconnect is not called.
        links[i] = {false, -1, -1, 0};
        accepted[i] = false;
    }
    return orlolink_frame_close(connection);
}

void orlolink_link_lost(int32_t /*connection*/) {}

// Unbinds the connection but keeps the link and its key for the next peer. The application is not
// told, and a later close of this connection finds no link to report.
void orlolink_detail::link_given_back(int32_t connection) {
    int32_t link = -1;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        const int32_t i = index_of_connection(connection);
        if (i < 0) return;
        links[i].connection = -1;
        accepted[i] = false;
        link = link_id(i);
    }
    log_peer("waits again", connection, link);
}

// Gives -1 for a number out of range, a free link and a waiting one, so callers need a single
// check.
int32_t orlolink_detail::orlolink_link_connection(int32_t link) {
    const int32_t i = index_of(link);
    if (i < 0) return -1;
    std::lock_guard<std::mutex> g(tables_mutex);
    return links[i].used ? links[i].connection : -1;
}

// The lower layers let go of the connection first; only then is the link unbound and the
// application told. The link keeps its key, so a peer that reconnects can resume.
void orlolink_on_transport_closed(int32_t connection, int32_t /*reason*/) {
    orlolink_frame_close(connection);
    orlolink_transport_lost(connection);
    orlolink_frame_drop_connection(connection);
    orlolink_link_lost(connection);
    int32_t link = -1;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        const int32_t i = index_of_connection(connection);
        if (i >= 0) {
            links[i].connection = -1;
            accepted[i] = false;
            link = link_id(i);
        }
    }
    ++lost_count;
    // Called after unlocking, and only if the connection still had a link: one already closed
    // through orlolink_close_link or given back is counted as lost but not reported.
    if (link >= 0) orlolink_on_disconnect(link, ORLOLINK_LOST);
}

// ---- Registry -----------------------------------------------------------------------------

int32_t orlolink_register_service(const orlolink_service* service, const orlolink_method* methods,
                                  uint32_t count) {
    if (!service) return -1;
    std::lock_guard<std::mutex> g(tables_mutex);
    for (registry_slot& r : registry) {
        if (r.used) continue;
        // Takes the first free slot and copies the header only. A null method table is stored with
        // count 0, so the loops over its methods never touch the pointer; a full registry gives
        // -1.
        r = {true, *service, methods, methods ? count : 0};
        return 0;
    }
    return -1;
}

// Matches by id alone, so any header with the same id will do, and clears the first slot found.
// The next registration fills that gap, which changes the order in which services are listed.
int32_t orlolink_unregister_service(const orlolink_service* service) {
    if (!service) return -1;
    std::lock_guard<std::mutex> g(tables_mutex);
    for (registry_slot& r : registry) {
        if (!r.used || r.header.id != service->id) continue;
        r = {};
        return 0;
    }
    return -1;
}

// ---- Requests and signals -----------------------------------------------------------------

int32_t orlolink_handle_request(orlolink_message* request) {
    if (!request) return -1;
    // The hook is copied under the lock and called after it is released. While one is set,
    // requests bypass the session service and the registry, and no reply is built here.
    orlolink_request_hook hook;
    void* hook_data;
    {
        std::lock_guard<std::mutex> g(tables_mutex);
        hook = request_hook;
        hook_data = request_hook_data;
    }
    if (hook) {  // the lower layers' tests take requests themselves
        hook(request, hook_data);
        return 0;
    }
    bool refused = false;
    orlolink_message* reply = make_reply(request, &refused);
    if (!reply) return -1;
    // A refused openSession goes out as the connection's last message, so the peer still receives
    // its -1 before it is let go. The reply is freed here whether or not it could be queued.
    const int32_t queued =
        refused ? orlolink_queue_last_message(reply) : orlolink_queue_message(reply);
    orlolink_message_free(reply);
    return queued;
}

// Sends a one-way signal to the peer on a link. It fails with -1 when the link has no connection,
// the message id is unknown or its method has no signal form. It does not check whether the
// session was accepted.
int32_t orlolink_send(int32_t link, uint32_t message_id, const orlolink_slot* arguments,
                      uint8_t flags) {
    const int32_t connection = orlolink_link_connection(link);
    if (connection < 0) return -1;
    const uint16_t service = uint16_t(message_id >> 16);
    const method_codes* codes = service >= SESSION_SERVICE && service <= LAST_SERVICE
                                    ? find_codes(service, uint16_t(message_id))
                                    : nullptr;
    if (!codes || !codes->signal) return -1;
    orlolink_message* m = orlolink_message_signal(connection, flags);
    if (!m) return -1;
    // Stands in for null arguments, so the encoder reads zeroed slots instead of a null pointer.
    const orlolink_slot none[SLOTS] = {};
    const bool ok = orlolink_message_append(m, int('u'), &message_id, 0) &&
                    encode_values(m, codes->signal, arguments ? arguments : none);
    const int32_t result = ok ? orlolink_queue_message(m) : -1;
    orlolink_message_free(m);
    return result;
}
