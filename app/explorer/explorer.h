// The folder explorer: the folder tests of the folder and book lists, the scanner thread that
// adds new songs of the memory card to the recently-added list, folder deletion with the
// library clean-up after it, and the folder and album steps of the player's folder and album
// play. Sits above the player (app/music) and the music database; the player reaches the steps
// through its list-step hooks, which start-up fills.
#pragma once

#include <cstdint>

// ---- Folder tests (patterns end in "\*") ----------------------------------------------------
int32_t qn_explorer_folder_is_empty(const char16_t* pattern);      // 1 not worth showing
int32_t qn_explorer_folder_has_playlist(const char16_t* pattern);  // 1 holds a playlist file
int32_t qn_explorer_is_book_file(const char16_t* path);            // 1 a ".txt" file
int32_t qn_explorer_folder_has_no_music(const char16_t* pattern);
int32_t qn_explorer_folder_has_no_audio(const char16_t* pattern);
int32_t qn_explorer_folder_has_no_subfolder(const char16_t* pattern);

// ---- The scanner -----------------------------------------------------------------------------
struct qn_explorer_scan;
// Starts the scanner thread of the drive root ("a:"); answers once the thread runs. The last
// scanner made is the system's (qn_explorer_scan_is_busy).
qn_explorer_scan* qn_explorer_scan_create(const char16_t* root);
int32_t qn_explorer_scan_destroy(qn_explorer_scan* scanner);  // 0, -1 for null
// Requests a walk when the drive's free space moved by 0.5 MB or more since the last check.
void qn_explorer_scan_check(qn_explorer_scan* scanner);
int32_t qn_explorer_scan_is_busy(void);  // 0 idle, 1 requested or walking, 2 walked
// The scan state of one scanner and the scan-since time its last request chose (tests).
int32_t qn_explorer_scan_state(const qn_explorer_scan* scanner);
int64_t qn_explorer_scan_since(const qn_explorer_scan* scanner);
// Waits until no walk is requested or running (tests, benchmarks): 0, or -1 after timeout_ms.
int32_t qn_explorer_scan_wait_idle(const qn_explorer_scan* scanner, int32_t timeout_ms);
// The walk itself over `folder` (no trailing "\"), at the scanner's current since-time: 0, or
// -1 when a quit stopped it. Runs on the scanner thread; tests and benchmarks call it directly.
int32_t scan_music_in_folder(const char16_t* folder, qn_explorer_scan* scanner);
void qn_explorer_scan_set_since(qn_explorer_scan* scanner, int64_t since);
// Adds one file to the recently-added list with its times: 0, -1 when its tags cannot be read.
int32_t qn_explorer_add_recent(const char16_t* path, int64_t ctime, int64_t mtime);
// Tests and benchmarks: the free space of "a:" in MB, the clock (seconds since 1970) and the
// thread's start delay (1000 ms; -1 restores it). Null restores the device's figure or clock.
void qn_explorer_scan_set_test_hooks(float (*free_mb)(), int64_t (*now)(), int32_t start_delay_ms);
// The scanner's packed extension code of a file name, and whether it is taken (1).
uint32_t qn_explorer_extension_code(const char16_t* name);
int32_t qn_explorer_is_scan_extension(const char16_t* name);
// The quality class of an engine format code at a sample rate (0..3).
int32_t qn_explorer_quality_class(int32_t format, int32_t sample_rate);

// ---- File operations -------------------------------------------------------------------------
// Deletes a folder (path without "\*") with all it holds: 0 gone, -1 when anything stays.
int32_t delete_dir(const char16_t* path);
// Cleans the library after a delete of `pattern` shown in the list `key`: 0.
int32_t qn_explorer_after_delete(const char16_t* pattern, const char16_t* key);

// ---- Folder and album play (called by the player thread, the player lock held) ----------------
// 0 the player stands in the found folder, 1 failure, 2 the end without wrap.
int32_t find_next_dir(const char16_t* current, int32_t wrap, int32_t direction);
// 0 the player stands in the neighbouring album, -1 at the end without wrap or on failure.
int32_t qn_find_next_album(int32_t wrap, int32_t direction);
// Result patterns hold 260 units. 0 found, -1 failure, -2 the end without wrap.
int32_t qn_explorer_next_folder(char16_t* result, const char16_t* current, int32_t wrap);
int32_t qn_explorer_prev_folder(char16_t* result, const char16_t* current);
int32_t qn_explorer_enter_folder_list(const char16_t* pattern);
void qn_explorer_player_take_list(int32_t direction);

// Fills the player's list-step hooks with the steps above.
void qn_explorer_install_player_steps(void);
