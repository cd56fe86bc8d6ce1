// Streaming favourites and playlist edits made from list rows: adding a Tidal or Qobuz row to the
// user's favourites or to one of the user's streaming playlists, and taking it out again. The
// GUI side copies the row and hands it to the worker of the list it came from (the chooser's for
// a playlist addition); the network work runs there, and the outcome reaches the GUI as one
// message (QN_MSG_ADD_SUCCESS, _ADD_FAIL,
// _RM_SUCCESS or _RM_FAIL). Session ids, user ids and tokens never reach a log line.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_listview;
struct qn_media_record;

// What the edits need of the streaming accounts above the list framework; filled at start-up.
// Absent entries act as logged out (no credential, user 0, no login name).
struct qn_online_edit_services {
    // The Tidal session id, without a terminator, into a zeroed buffer of 128 bytes.
    int32_t (*tidal_session_id)(char* destination);
    int32_t (*tidal_user_id)(void);  // 0 when logged out
    // The Qobuz user token, without a terminator, into a zeroed buffer of 128 bytes.
    int32_t (*qobuz_user_auth_token)(char* destination);
    // The Qobuz login name, null when logged out.
    const char* (*qobuz_login_name)(void);
    // Drops the cached Qobuz list tables whose key begins with the prefix.
    void (*qobuz_drop_list_tables)(const char16_t* prefix);
};
void qn_online_edits_set_services(const qn_online_edit_services* services);

// The list thread's entries for its deferred row actions (1 add, 2 remove): the data key and
// list name of the list the user looks at and the row. "tidal_" keys go to Tidal, "qobuz_" keys
// to Qobuz, others do nothing. Both answer 0.
int32_t qn_online_favourite_add(const char16_t* key, const char* list_name,
                                const qn_media_record* item);
int32_t qn_online_favourite_remove(const char16_t* key, const char* list_name,
                                   const qn_media_record* item);
// Installs the two entries into the list workers (done with the loader table).
void qn_online_edits_install(void);
// GUI thread, before an edit is handed to a worker: copies what the edit reads of the lists
// (the rows the playlist choosers hold; the playlist the list `list_name` shows and its selected
// track), since the worker must not read the GUI's lists. The entries above use the last copy.
void qn_online_edit_capture(qn_activity* activity, const char* list_name);

// The row menu's "add to playlist" of a streaming row: the menu closes and the chooser of the
// user's playlists of the menu key's service opens over the current list, keyed by the list the
// row came from (the menu key without "menu_"), holding a heap copy of the row. 0 (also when no
// list is current), -1 when the copy cannot be made.
int32_t qn_menu_choose_online_playlist(qn_activity* activity, qn_listview* menu,
                                       const qn_media_record* record);
