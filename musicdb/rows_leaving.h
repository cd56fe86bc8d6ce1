// Who hears that a song's rows leave a list: the player, which keeps its place in the list it
// plays by the song it stands at, whatever list a removal comes from (app/music fills the table
// at start-up). Every public removal tells it: a song or folder from the library and every list
// of it, a row from the favourites, the history, the recently added songs, a list table or a
// playlist, also the removals a database open replays.
#pragma once

#include "musicdb/media_record.h"

struct qn_rows_leaving_hooks {
    // Both come under the database lock, on the removal's thread: `leaving` before the first
    // row goes (every row is still there and may be read), `left` once they all went. `song`
    // names the rows by path and cue_id; a folder (has_child_file 3, its path ending in "\")
    // names every song under it. `key` is the list they leave, null when they leave the library
    // and every list of it. A hook never waits for a lock that a thread waiting for the
    // database may hold (the player's).
    void (*leaving)(const qn_media_record* song, const char16_t* key);
    void (*left)(const qn_media_record* song, const char16_t* key);
};
void qn_rows_leaving_set_hooks(const qn_rows_leaving_hooks* hooks);  // null clears them

namespace qn_musicdb {

// Around one removal, under the database lock: tells `leaving` now and `left` at its end. A
// removal made inside another (the favourites' row of a song leaving the library) tells nothing
// more: the outer one covers it.
class rows_leaving {
public:
    rows_leaving(const qn_media_record* song, const char16_t* key);
    ~rows_leaving();
    rows_leaving(const rows_leaving&) = delete;
    rows_leaving& operator=(const rows_leaving&) = delete;

private:
    const qn_media_record* song_;
    const char16_t* key_;
    bool outermost_;
};

}  // namespace qn_musicdb
