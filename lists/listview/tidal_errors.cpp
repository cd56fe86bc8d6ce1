// The texts of the streaming service's error codes, for the notices of failed requests.
#include <cstring>

#include "lists/listview/loaders.h"

namespace {

// Both members are read-only to the lookup: the text points at a string literal, which lives as
// long as the program, so nothing here is owned or freed.
struct error_text {
    int32_t code;
    const char* text;
};

// The lookup walks the entries from the top, so they need no sorting: 4007 can stand after 7007.
constexpr error_text kErrors[] = {
    {400, "Bad request"},
    {401, "Unauthorized"},
    {404, "Not found"},
    {500, "Unexpected error"},
    {999, "Unknown error"},
    {1001, "Paging error"},
    {1002, "Bad request"},
    {1003, "Method not allowed"},
    {1004, "Invalid URI syntax"},
    {1005, "Missing parameter"},
    {2001, "Entity not found"},
    {3001, "Username or password is wrong"},
    {3006, "Account has been suspended"},
    {4005, "Track is not valid"},
    {4006, "User is playing on another client"},
    {5001, "Users subscription not valid for client"},
    {5002, "User has no valid subscription"},
    {5003, "Users subscription not valid for this sound quality"},
    {6001, "User trying to get streamurl does not have a valid session"},
    {6002, "Not authorized, session/token not valid"},
    {6003, "Application token missing in request"},
    {6004, "Application token is invalid"},
    {6005, "Missing sessionId in request"},
    {7001, "User not owner of playlist"},
    {7002, "Concurrent playlist modification"},
    {7003, "Playlist has reached max allowed number of tracks"},
    {7004, "User has to many favourites"},
    {7005, "Track not found when adding as favourite"},
    {7006, "Album not found when adding as favourite"},
    {7007, "Artist not found when adding as favourite"},
    {4007, "The track is not available in TIDAL"},
};
// An entry added or removed must change this number too, or the build stops.
static_assert(std::size(kErrors) == 31);

// Bytes the caller's buffer must have, even for a short text: strncpy fills the rest of its 1023
// bytes with zeros, and the last byte is set after it.
constexpr size_t kTextRoom = 1024;

}  // namespace

// Returns 0 with the text written, or -1 for a null buffer or a code that is not in the table; the
// buffer is then left as it was.
int32_t qn_tidal_error_text(int32_t code, char* text) {
    if (!text) return -1;
    for (const error_text& e : kErrors) {
        if (e.code != code) continue;
        std::strncpy(text, e.text, kTextRoom - 1);
        text[kTextRoom - 1] = 0;
        return 0;
    }
    return -1;
}
