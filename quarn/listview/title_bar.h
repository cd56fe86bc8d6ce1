// The list-page title bar: its layout, name suffix and z-order, the title and second-line
// texts by list kind and data key, and the hook through which the settings title bar's owner
// is closed.
#pragma once

#include <cstdint>

struct qn_activity;

// The title: a text file and key, or a literal text (file null).
struct qn_sub_back_texts {
    const char* file;
    const char* key;
    char16_t title[260];   // literal title when file is null; empty: no title
    char16_t second[260];  // second line; empty: none
    char16_t first[260];   // first line of the album pages of an artist or genre; empty: none
};

// "orlo_sub_back_short.view" (no second line) or "orlo_sub_back.view" for a data key.
const char* qn_sub_back_layout(const char16_t* key);
// The title bar's layer z-order for a list layer's z-order.
int32_t qn_sub_back_z_order(const char* list_name, int32_t list_z);
// The view-group name suffix: "" for the first title bar, "##151" and on while others live
// (`highest`: the highest instance number in use, or -1 when none lives).
void qn_sub_back_suffix(int32_t highest, char* out, int32_t room);
// Fills the texts for a list kind and data key.
void qn_sub_back_texts_for(int32_t kind, const char16_t* key, qn_sub_back_texts* out);
// A share folder name with up to four trailing "_" parts cut ("music_192_168_1_5" → "music").
void qn_sub_back_share_name(const char16_t* share, char16_t* out, int32_t room);

// The settings page's title bar lives in the settings module: it fills this hook with the
// closing of its owner (the live view named in its record). Absent: nothing is closed.
struct qn_settings_title_hooks {
    void (*close_owner)(void* record);
    const char* (*owner_name)(void* record);
};
void qn_set_settings_title_hooks(const qn_settings_title_hooks* hooks);
void qn_set_sub_back_close_owner(void* record);
// The record's owner name, or null (null record or no hook).
const char* qn_set_sub_back_owner_name(void* record);
