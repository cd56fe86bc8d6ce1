// What the session core, the services and the public interface share: the codec table's row,
// the codec walkers, and the state of a link's session.
#pragma once

#include "quarn/orlolink/orlolink_private.h"

namespace orlolink_detail {

constexpr uint16_t SESSION_SERVICE = 0xC500;
constexpr uint16_t FIRST_SERVICE = 0xC501;
constexpr uint16_t LAST_SERVICE = 0xC506;
constexpr uint16_t CLOSE_SESSION = 4;
constexpr int32_t SLOTS = 8;  // argument or result slots a method may use

// One method's wire forms (see codec.cpp for the codes). A null form: the direction is refused.
struct method_codes {
    uint16_t service;
    uint16_t method;
    const char* request = nullptr;
    const char* reply = "";
    int8_t release = -1;  // result slot handed to the release function after encoding
    const char* signal = nullptr;
    // The result is also the element count in result slot 1, at most argument slot
    // `count_limit` when that is set (the request's own array).
    bool count_from_result = false;
    int8_t count_limit = -1;
};

const method_codes* find_codes(uint16_t service, uint16_t method);
bool decode_arguments(orlolink_message* m, const char* codes, orlolink_slot* slots);
bool encode_values(orlolink_message* m, const char* codes, const orlolink_slot* slots);

// Logs the peer behind a connection (the protocol carries no credential).
void log_peer(const char* what, int32_t connection, int32_t link);
// The connection of a link in use, else -1.
int32_t orlolink_link_connection(int32_t link);
// Registers the six application services in the order getServices reports them.
void register_services();
// The current session's bookkeeping of the public interface, reset at start.
void public_state_reset();

}  // namespace orlolink_detail
