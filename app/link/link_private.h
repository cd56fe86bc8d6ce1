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
