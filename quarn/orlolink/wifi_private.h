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

}  // namespace orlolink_detail
