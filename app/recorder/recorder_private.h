// What the recorder's files share inside the module.
#pragma once

#include <cstdint>

#include "app/recorder/recorder.h"

inline constexpr const char* kRecordTag = "qn_record_instance";
inline constexpr const char* kRecordRoot = "vg_record_orlo";
inline constexpr const char* kRecordList = "vg_listview_record_operation";
inline constexpr const char* kRecordSetList = "vg_listview_record_set";
inline constexpr const char* kRecordParamsList = "vg_listview_record_params";
inline constexpr const char* kNameRoot = "vg_record_new_name_orlo";
inline constexpr const char* kTempName = "record_temp_file";
inline constexpr char16_t kRecordPattern[] = u"a:\\record_operation\\*";

// The services in force (the real ones unless a test replaced some).
const qn_record_services& qn_record_services_in_force(void);
// The local time as a recording name ("%Y-%m-%d_%H-%M-%S").
void qn_record_time_name(char* out, int32_t size);
// The rename of a commit, without touching the settings file: 0, or -1 (logged).
int32_t qn_record_commit_to(const char* temp_path, const char* final_path);
void qn_record_recover(qn_record_instance* record, const char16_t* pattern);
// The recordings list of the activity, or null.
qn_listview* qn_record_list(qn_activity* activity);
// Closes and reopens the recordings list.
void qn_record_list_reload(qn_activity* activity);
// The player's list key is the recordings key.
bool qn_record_player_on_recordings(void);
// The name a recording shows for a file name without extension (time stamps made readable).
void qn_record_display_name(char16_t* name);
