// Shared inside the link's application half.
#pragma once

#include <string>

#include "quarn/orlolink/orlolink.h"

const ol_device_info* bluetooth_orlo_device_info_ops();
const ol_media_info* bluetooth_orlo_media_info_ops();
const ol_scan_ctrl* bluetooth_orlo_scan_ctrl_ops();
// A heap UTF-8 copy (released with qn_free), null without memory.
char* bluetooth_orlo_utf8_copy(const char16_t* text);
const ol_media_list* bluetooth_orlo_media_list_ops();
const ol_media_ctrl* bluetooth_orlo_media_ctrl_ops();

// ---- The list machinery the list, playback and editing requests share ----------------------
struct qn_list;
struct qn_media_record;

// The rows the last list request loaded (a qn_list of qn_media_record).
qn_list* bluetooth_orlo_records();
void bluetooth_orlo_clear_records();
// Releases the three row lists (elements and texts).
void bluetooth_orlo_release_rows();
// A controller's UTF-8 text as UTF-16, sized by a counting call; false when it is no UTF-8.
bool bluetooth_orlo_utf16_of(const char* text, std::u16string* out);
// A list key's code (names of 128 units, database key of 260 units) as the parser gives it, but
// list code 0 for a key whose folder or playlist path leaves drives a, b and c, or holds "..",
// "." or an empty folder.
int32_t bluetooth_orlo_parse_safe_key(const char16_t* key, char16_t* first, char16_t* second,
                                      char16_t* db_key);
// A device path ("x:\...") on drive a, b or c whose folders are neither empty, "." nor "..",
// nor hold "/"; the drive alone and a trailing "\" pass.
bool bluetooth_orlo_device_path_is_safe(const char16_t* path);
// The count of a list key's list (making the database build its temporary list first); the
// list code and database key (260 units) go to the outputs given. A key whose folder or
// playlist path leaves drives a, b and c, or holds "..", "." or an empty folder, is list code 0.
int32_t bluetooth_orlo_list_count(const char16_t* key, int32_t* code, char16_t* db_key);
// Loads positions first .. last (both -1: the track's own row) into the record list: 1 when
// it holds the whole list, else 0.
int32_t bluetooth_orlo_load_list_page(int32_t* code, const char16_t* key, int32_t first,
                                      int32_t last, const char* track_id, char16_t* db_key);
int32_t bluetooth_orlo_track_position(int32_t code, const char16_t* db_key, const char* track_id);
// Whether a loaded row is the one a track id names (its path and cue number).
bool bluetooth_orlo_row_matches(const qn_media_record& row, const char* track_id);
// The row a track id names in a list into `row`; false when the list holds no such row.
bool bluetooth_orlo_load_track_row(const char16_t* key, const char* track_id, qn_media_record* row);
// "total-free" in GB of drive "a", "b" or "c", "%3.2f" each: a heap text released with qn_free.
char* bluetooth_orlo_capacity_text(const char* drive);
// The list key of a playlist file in a folder: the folder key (at most 259 bytes) and the file
// name of the track id's path.
std::string bluetooth_orlo_playlist_file_key(const char* folder_key, const char* track_id);
// The leading rows of a folder list (subfolders and playlist files) that the player counts as
// its list offsets; both 0 for any other list.
void bluetooth_orlo_list_offsets(int32_t code, const char16_t* db_key, int32_t* folders,
                                 int32_t* playlists);

// ---- Editing and file transfer ---------------------------------------------------------------
// The MediaControl editing and file requests (answers as the controller expects them).
int32_t bluetooth_orlo_add_to_playlist(const char* source, const char* target,
                                       const char* const* items, uint32_t count);
int32_t bluetooth_orlo_remove_from_playlist(const char* key, const char** ids, uint32_t count);
int32_t bluetooth_orlo_delete_from_playlist(const char* key, const char** ids, uint32_t count);
int32_t bluetooth_orlo_create_playlist(const char* key);
int32_t bluetooth_orlo_delete_playlists(const char* const* keys, uint32_t count);
int32_t bluetooth_orlo_rename_playlist(const char* key, const char* name);
int32_t bluetooth_orlo_set_file_init(const char* header, uint32_t size);
int32_t bluetooth_orlo_set_file_data(const uint8_t* data, uint32_t length);
// Drops a transfer under way with its partial file (a controller left, or the link stops).
void bluetooth_orlo_transfer_abort();
// Hands a request to the current activity's now-playing screen, on the GUI thread.
void bluetooth_orlo_post_plane_request(int32_t code);
