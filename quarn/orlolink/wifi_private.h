// The Wi-Fi server's waiting room (wifi_waiting.cpp) as the server's other operations (wifi.cpp)
// use it.
#pragma once

#include "quarn/orlolink/orlolink_private.h"

namespace orlolink_detail {

// A new listening socket: its room starts empty, and its thread starts taking peers; false when
// the thread could not start.
bool waiting_room_open(int listening);
// A socket is being closed: a served peer's unread waiting bytes are forgotten, and the room of a
// listening socket is emptied.
void waiting_room_forget(int socket);
// What the served peer on `socket` sent while it waited and the link has not read yet, up to
// `count` bytes; -1 when nothing of it is left.
int32_t waiting_room_read(int socket, void* buffer, int32_t count);
// Waits until `socket` can be read, as long as its receive time-out allows: 1 readable, 0 timed
// out (errno EAGAIN), -1 an error, or (errno EINTR) another peer's request came whole meanwhile.
int waiting_room_wait(int socket);
// Whether a peer of the room of `listening` waits with a whole request while the served peer on
// `served` has read everything it sent while it waited.
bool waiting_room_others_wait(int listening, int served);
// The link gives its peer on `socket` back, with the bytes it read and did not use; the room
// takes it behind the others, or closes it.
void waiting_room_take_back(int listening, int socket, const uint8_t* unread, uint32_t count);
// Ends the wait of the served peer on `socket` for its bytes if a whole request waits.
void waiting_room_wake(int socket);

}  // namespace orlolink_detail
