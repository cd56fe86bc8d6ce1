// The device link's application half, the part every module may call: the link context with
// its connected, transfer and close-wait flags, the connect callbacks that admit a controller
// only while the link setting is on, the signals the player, the settings store, the cover
// loaders and the list editors send, the on/off switch and the close wait; and the texts a
// controller names lists and tracks with (list keys, track ids, scan roots). What answers the
// controller from the player and the database lives in `app/link`, which fills the hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/orlolink/orlolink.h"

// ---- Hooks the application fills at start-up; an absent hook does nothing ------------------

struct bluetooth_orlo_hooks {
    int32_t (*player_state)();       // 0 playing, 1 paused, 2 stopped (without the player lock)
    int32_t (*record_begin_ms)();    // begin time in its file of the playing record
    void (*send_track_change)();     // getPlaylistName, getPlayIndex, getMetaInfo, in order
    void (*sleep_ms)(uint32_t ms);   // the waits' sleep; null: a real sleep
    int32_t (*link_setting)();       // null: the setting SYS_DATA_ORLOLINK
    void (*send_cover)(const void* data, uint32_t size);  // null: the getCover signal
    void (*disconnected)();          // the controller left (on the engine's thread)
};
void bluetooth_orlo_set_hooks(const bluetooth_orlo_hooks* hooks);  // null: none

// ---- The context -------------------------------------------------------------------------

constexpr int32_t BLUETOOTH_ORLO_TEXT_UNITS = 260;

// Makes the context (flags clear, last edited list empty) and starts its small worker: 0, or -1
// when it exists already or cannot be made. Release stops the worker first; the engine must be
// stopped before, so that no callback runs on a released context.
int32_t bluetooth_orlo_context_create();
void bluetooth_orlo_context_release();
// The connect callbacks: on-connect refuses (-1) unless the link setting is 1.
const ol_event* bluetooth_orlo_connect_callbacks();
// The six folder counts the folder lists fill.
int32_t* bluetooth_orlo_folder_counts();
void bluetooth_orlo_set_transfer(int32_t on);

// Kind 0: connected flag; 1: transfer flag; any other kind, or no context: 0. The last edited
// list's address does not fit an int: read it with `bluetooth_orlo_get_text`.
int32_t bluetooth_orlo_get(int32_t kind);
// Kind 2: the last edited list text (260 units) inside the context; null otherwise.
char16_t* bluetooth_orlo_get_text(int32_t kind);
// Kind 2: copies at most 260 characters into the last edited list; 0.
int32_t bluetooth_orlo_set_text(int32_t kind, const char16_t* text);

void bluetooth_orlo_switch(int32_t on);
void bluetooth_orlo_close_wait(void);

// ---- Signals: nothing without a context or a connected controller --------------------------

// The wait for the player to reach `state` and the send run on the context's worker, in the
// order of the calls, so the player's own thread is never held up by it.
void bluetooth_orlo_play_state_changed(int32_t state);  // 0 playing, 1 paused, 2 stopped
void bluetooth_orlo_play_mode_changed(int32_t mode);
void bluetooth_orlo_progress_changed(int32_t ms);
void bluetooth_orlo_volume_changed(int32_t volume);
void bluetooth_orlo_cover_ready(const void* data, uint32_t size);
void bluetooth_orlo_track_changed(void);
// Tells a connected controller that the list under `key` changed (the last edited list is
// emptied first).
void bluetooth_orlo_reset_data(const char* key);

uint8_t bluetooth_orlo_play_state_value(int32_t player_state);  // 1, 2 or 3
uint8_t bluetooth_orlo_play_mode_value(int32_t mode);           // 1, 3, 4, 2 or 0

// ---- List keys and track ids ----------------------------------------------------------------

// List codes of a parsed list key.
enum : int32_t {
    BLUETOOTH_ORLO_LIST_NONE = 0,
    BLUETOOTH_ORLO_LIST_ALL = 1,
    BLUETOOTH_ORLO_LIST_FOLDER = 10,
    BLUETOOTH_ORLO_LIST_PLAYLIST = 14,
    BLUETOOTH_ORLO_LIST_PLAYLISTS = 23,
};

// The key's list code; the names (128 units each) and the database key (260 units) go to the
// outputs given. A list code 0 writes no output.
int32_t bluetooth_orlo_parse_list_key(const char16_t* key, char16_t* first, char16_t* second,
                                      char16_t* db_key);
// Categories in level order ending with 0, and the last level's name (null: none).
int32_t bluetooth_orlo_list_category(const int32_t* categories, const char16_t* name);
// "\" alone: 1, nothing written; else the folder key into `out` (260 units) and 0.
int32_t bluetooth_orlo_folder_pattern(const char16_t* link_path, char16_t* out);
// The list key of the player's list key into `out` (260 units); a key that names no link list
// (search, streaming, "dlna", "net_radio", "m3u") leaves `out` as it was. 0.
int32_t bluetooth_orlo_list_key_of(const char16_t* player_key, char16_t* out);

// "<path>…<cue_id>…<name>…": a new heap UTF-8 text released with `qn_free`, null without
// memory.
char* bluetooth_orlo_make_track_uuid(const char16_t* path, int32_t cue_id, const char16_t* name);
// The three values by position: path and name (260 units each) and the cue number.
void bluetooth_orlo_parse_track_uuid(const char* track_id, char16_t* path, char16_t* name,
                                     int32_t* cue_id);
// The bytes between "<path>" and "<cue_id>" into `out` (260 bytes); nothing without "<cue_id>".
void bluetooth_orlo_track_uuid_path(const char* track_id, char* out);
// "\" + drive letter + the rest with "/" as "\" (260 units); empty for an empty path.
void bluetooth_orlo_link_path(const char16_t* path, char16_t* out);

// The scan roots named by a controller's text, each handed to `add` (a UTF-16 root of at most
// 259 units); the number of roots.
int32_t bluetooth_orlo_parse_scan_roots(const char16_t* text, void (*add)(const char16_t* root,
                                                                          void* data),
                                        void* data);

// ---- File headers: lyrics and covers travelling with setFileInit ---------------------------

// "<tag>value<tag>value<": a value counts only when a "<" follows it. Sizes in bytes with the
// terminator; values are cut at 259 bytes, tag names at 127.
struct bluetooth_orlo_file_header {
    char protocol[128];  // "lrc" for lyrics
    char type[32];       // "cue", "iso" or empty
    char name[260];      // the song's name
    char url[512];       // a link path from a controller, a device path from the player
    int32_t index;       // the track number in its sheet or image; -1 when absent
    int32_t keep;        // the "auto" tag: non-zero keeps an existing file
};
// Fills `out` (zeroed first): 0, or -1 when the text is null or does not begin with "<".
int32_t bluetooth_orlo_parse_file_header(const char* text, bluetooth_orlo_file_header* out);
// Where a received file goes, as a device path (260 units): a track of a CUE sheet or ISO image
// gets lyrics named after the song in the sheet's folder, anything else the url; the link path
// "\a\x" becomes "a:\x". Empty when there is nothing to name.
void bluetooth_orlo_file_target(const bluetooth_orlo_file_header* header, char16_t* out);

