// The recorder: its screen "vg_record_orlo" (record button, running time, the next recording's
// name), the recordings list "vg_listview_record_operation" of "a:\record_operation\" newest
// first, the recorder settings and choices lists, the remove dialog and the name view. The
// settings live in the 260-byte file "z:\record_sys.txt"; a recording is captured by the device
// into "record_temp_file.<ext>" and committed under its name when it ends. GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_activity;
struct qn_list;
struct qn_listview;

enum : int32_t {
    QN_RECORD_NAME_BYTES = 136,  // the name field: 135 bytes of UTF-8 and a NUL
    QN_RECORD_CONFIG_BYTES = 260,
    QN_RECORD_PATH_BYTES = 260,
};

// One open recorder screen; the user data of "vg_record_orlo".
struct qn_record_instance {
    wmt_view* view;
    qn_screen_desc screen;
    qn_activity* activity;
    int32_t state;            // 0 idle, 1 recording
    int32_t storage;          // 1 when the last listing of the folder succeeded
    int32_t played;           // a recording was played from this screen's list
    uint8_t named;            // the user named the next recording
    int32_t elapsed;          // seconds shown
    int32_t recorded;         // seconds the device counted (written by its thread); -1 ended
    int32_t remove_selected;  // the multi-select menu asked to remove the selected rows
    char name[QN_RECORD_NAME_BYTES];
    int32_t format;         // 1 MP3, 2 FLAC, else WAV
    int32_t rate;           // 1 16 kHz, 2 48 kHz, else 8 kHz
    int32_t channels;       // 1 two, else one
    int32_t sample_format;  // 1 LE_16S, else LE_16U
    int32_t in_progress;    // 1 from a start until its commit
    int32_t settings_row;
    int32_t choice;
    int32_t finish_armed;  // the finish step waits on the timer
};

// ---- The screen -------------------------------------------------------------------------------

qn_record_instance* qn_record_create(qn_activity* activity, const char* name);
// The open recorder of the running activity, or null.
qn_record_instance* qn_record_get_instance(void);
// The list pages' back tap: -1 not handled, 1 "record_back" opened, 0 the screen closed.
int32_t qn_record_on_back(qn_activity* activity);
int32_t qn_record_button_click(qn_record_instance* record);
int32_t qn_start_record(qn_record_instance* record);
void qn_record_tick(qn_record_instance* record);
void qn_record_stop(qn_record_instance* record);
void qn_record_finish(qn_record_instance* record);
void qn_record_show_duration(qn_record_instance* record);

// ---- Settings file, names and commit ------------------------------------------------------------

int32_t init_record_config(qn_record_instance* record, const char16_t* pattern);
int32_t record_read_config(qn_record_instance* record);
int32_t record_write_config(qn_record_instance* record);
// Folder of the pattern + name + extension of the record's format, blanks kept (the commit
// turns them into '-'): 0, or -1 for a missing argument or a path that does not fit.
int32_t record_name2_path_by_protocol(qn_record_instance* record, const char* name, char* path,
                                      const char16_t* pattern);
// Renames the temp file to the final path (blanks made '-', "(n)" before the extension while
// the name is taken); clears the open recorder's in-progress flag when it worked. 0, or -1.
int32_t record_commit_file(const char* temp_path, const char* final_path);
// The running time of `seconds` ("%02d:%02d:%02d", hours unpadded from 100 on).
void qn_record_format_seconds(int32_t seconds, char* out, int32_t size);
// A user's name made safe for a file name: characters a file name can't hold become '_', the
// text is cut at a UTF-8 character boundary to fit `size` - 1 bytes. 0, or -1 for a name that
// is empty, "." or "..".
int32_t qn_record_safe_name(const char* name, char* out, int32_t size);
// The extension of a format code, with its dot.
const char* qn_record_extension(int32_t format);

// ---- Lists --------------------------------------------------------------------------------------

void* qn_record_operation_listview_create(qn_activity* activity, const char16_t* pattern);
int32_t qn_record_set_listview_create(qn_activity* activity, const char16_t* key);
int32_t qn_record_params_listview_create(qn_activity* activity, const char16_t* key);
// Fills `rows` (qn_media_record) from the folder pattern: 0, or -1 when the storage is missing
// (taken out, or its root gone) or the folder can't be made.
int32_t qn_record_operation_scan(const char16_t* pattern, qn_list* rows);
// 1 when the name's extension is one of the sixteen audio extensions (and cuts it off), else 0.
int32_t record_is_audio_file(char16_t* name);
int32_t qn_record_remove_dialog_open(qn_view* view, qn_activity* activity);
void qn_record_remove_selected(qn_activity* activity);

// ---- The name view -----------------------------------------------------------------------------

struct qn_record_new_name;
qn_record_new_name* qn_record_new_name_create(qn_activity* activity, const char* name,
                                              void (*done)(int32_t));
void qn_record_new_name_destroy(qn_record_new_name* record);
void qn_record_new_name_done(int32_t);
void qn_record_set_new_name(wmt_view* recorder_view, const char16_t* name);

// What the recorder asks of the device, the player and the engine; tests put in fakes (null
// entries keep the real ones). Null restores them all.
struct qn_record_services {
    int32_t (*record_start)(const char* temp_path, int32_t sample_format, int32_t rate,
                            int32_t channels, int32_t* recorded_seconds);
    int32_t (*record_stop)(void);
    // The duration in ms of an audio file from its tags, or -1 when its tags can't be read.
    int32_t (*duration_ms)(const char16_t* path);
};
void qn_record_set_services(const qn_record_services* services);

// The start-up install: the list descriptors, the title bar's and the song operations' hooks.
void install_recorder(void);
