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
// The "record.ini" key of the recorder's choices list title for its chosen setting: "format",
// "rate", "channel", "bits", and "record_set" for any other value.
const char* qn_sub_back_record_setting_key(int32_t setting);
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

// ---------------------------------------------------------------------------------------------
// The title bar on screen: a layer stacked over its list, with a back arrow, the title and
// second line, and by list kind a folder icon, a close icon, the list-type toggle or the
// recording settings icon. It lives exactly as long as its list view.

struct qn_listview;
struct qn_sub_back;
struct wmt_view;

// What the title bar needs of the modules above. Every entry may be absent: nothing happens.
struct qn_sub_back_services {
    // The status bar drawn over the title bar's layer, and its removal.
    void* (*topbar_attach)(qn_activity* activity, wmt_view* host);
    void (*topbar_detach)(qn_activity* activity, void* topbar);
    // The recorder's own back handling: 1 when it took the back tap.
    int32_t (*record_on_back)(qn_activity* activity);
    // Opens the recording settings list.
    void (*record_set_open)(qn_activity* activity);
    // The recorder's chosen setting (0 format, 1 rate, 2 channels, 3 bits) while its page
    // "vg_record_orlo" is open, else -1: the choices list is titled by it.
    int32_t (*record_setting)(qn_activity* activity);
};
void qn_set_sub_back_services(const qn_sub_back_services* services);
const qn_sub_back_services& qn_sub_back_services_get(void);

// The title bar of a list view (layout name "orlo_sub_back"), or null when an argument is
// missing, the list has no title-bar feature, it is a tab list of the label bars, or the
// layout gives no view group.
qn_sub_back* qn_sub_back_create(qn_activity* activity, const char* layout, const char* list_name,
                                const char16_t* key, qn_listview* listview);
// Detaches its status bar, takes its layer down and frees it; the list view forgets it. 0, or
// -1 for null. Also the layer's destroy function.
int32_t qn_sub_back_destroy(qn_sub_back* bar);
wmt_view* qn_sub_back_get_view(qn_sub_back* bar);
