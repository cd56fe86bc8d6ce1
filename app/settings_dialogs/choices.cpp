// The system choice dialogs (library update mode, USB mode, screen rotation, screensaver) and
// the time-set menu. A choice is stored the moment it is tapped (the store rewrites the
// settings file and applies the item), its mark moves, and the page's value view follows;
// closing only reloads the system settings list so its row shows the value.
#include <cstring>
#include <iterator>

#include "app/settings_dialogs/frame.h"
#include "quarn/fs/fs.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_set_dialog;

constexpr int32_t kMaxChoices = 3;

struct choice {
    const char* group;
    const char* mark;
    int32_t value;
};

struct choice_def {
    const char* base;
    uint32_t item;
    choice choices[kMaxChoices];
    int32_t count;
    const char* closing;
    const char* attribute;  // null: no value view on the page
};

constexpr const char* kCustomCover = "screensaver_set_vg_custom_cover";

constexpr choice_def kDefs[] = {
    {"settings_update_type",
     SYS_DATA_UPDATE_TYPE,
     {{"settings_update_type_vg_manual", "settings_update_type_iv_manual_select", 0},
      {"settings_update_type_vg_auto", "settings_update_type_iv_auto_select", 1}},
     2,
     "settings_update_type_vg_back",
     "sys_settings_tv_update_type_attr"},
    {"settings_usb_mode",
     SYS_DATA_USB_MODE,
     {{"settings_usb_mode_vg_usb", "settings_usb_mode_iv_usb_select", 1},
      {"settings_usb_mode_vg_dac", "settings_usb_mode_iv_dac_select", 0},
      {"settings_usb_mode_vg_adb", "settings_usb_mode_iv_adb_select", 2}},
     3,
     "settings_usb_mode_vg_back",
     "sys_settings_tv_usb_mode_attr"},
    {"screen_rotation",
     SYS_DATA_ROTATION,
     {{"screen_rotation_vg_close", "screen_rotation_iv_close_select", 0},
      {"screen_rotation_vg_180c", "screen_rotation_iv_180c_select", 1},
      {"screen_rotation_vg_auto", "screen_rotation_iv_auto_select", 2}},
     3,
     "screen_rotation_vg_yes",
     nullptr},
    {"screensaver_set",
     SYS_DATA_SCREENSAVER,
     {{"screensaver_set_vg_switch", "screensaver_set_iv_switch_select", 0},
      {"screensaver_set_vg_album_cover", "screensaver_set_iv_album_cover_select", 1},
      {kCustomCover, "screensaver_set_iv_custom_cover_select", 2}},
     3,
     "screensaver_set_vg_yes",
     nullptr},
};

const choice_def* def_of(qn_touch_dialog* d) {
    for (const choice_def& def : kDefs)
        if (d && d->name && std::strcmp(d->name, def.base) == 0) return &def;
    return nullptr;
}

// Exactly the mark of the stored value shows picture 1; none for a value outside the table.
void show_marks(qn_touch_dialog* d, const choice_def& def, bool draw) {
    if (draw)
        for (int32_t i = 0; i < def.count; ++i) select(d, def.choices[i].mark, 0, true);
    const int32_t value = get(def.item);
    for (int32_t i = 0; i < def.count; ++i)
        select(d, def.choices[i].mark, value == def.choices[i].value ? 1 : 0, draw);
}

// The card may be absent: then the value is stored and the folder is left alone.
void make_screensaver_folder() {
    if (qfaccessW(u"a:\\", 0) == 0 && qfaccessW(u"a:\\screensavers\\", 0) != 0)
        qfmkdir(u"a:\\screensavers\\");
}

int32_t on_choice(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    const choice_def* def = def_of(d);
    if (!def) return 1;
    for (int32_t i = 0; i < def->count; ++i) {
        const choice& c = def->choices[i];
        if (std::strcmp(view->name, c.group) != 0) continue;
        const bool custom_cover = std::strcmp(c.group, kCustomCover) == 0;
        if (custom_cover) make_screensaver_folder();
        sys_data_set(def->item, c.value);
        show_marks(d, *def, true);
        if (def->attribute) refresh_attribute(d, def->attribute);
        if (custom_cover) qn_touch_dialog_show("custom_cover_help", activity_of(d), 0, nullptr);
        break;
    }
    return 1;
}

void on_create(qn_touch_dialog* d, void*) {
    const choice_def* def = def_of(d);
    if (!def) return;
    show_marks(d, *def, false);
    for (int32_t i = 0; i < def->count; ++i)
        bind(d, def->choices[i].group, QN_LAYOUT_KIND_VIEWGROUP, on_choice);
    bind(d, def->closing, QN_LAYOUT_KIND_VIEWGROUP, close_on_click);
}

qn_touch_dialog* show_choice(int32_t row, qn_activity* activity) {
    return open(kDefs[row].base, activity, nullptr, nullptr, on_create, reload_list);
}

// ---------------------------------------------------------------------------------------------
// The time-set menu: each entry opens its dialog on top and the menu stays.

constexpr named_opener kTimeEntries[] = {
    {"settings_time_set_vg_date_set", qn_date_set_dialog_show},
    {"settings_time_set_vg_clock", qn_settings_clock_dialog_show},
    {"settings_time_set_vg_clock_set", qn_settings_clock_set_dialog_show},
};

int32_t on_time_entry(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    for (const named_opener& e : kTimeEntries)
        if (std::strcmp(view->name, e.name) == 0) e.show(view, activity_of(dialog_of(view)));
    return 1;
}

void time_set_create(qn_touch_dialog* d, void*) {
    for (const named_opener& e : kTimeEntries) bind(d, e.name, QN_LAYOUT_KIND_VIEWGROUP, on_time_entry);
}

}  // namespace

qn_touch_dialog* qn_settings_update_type_dialog_show(void*, qn_activity* activity) {
    return show_choice(0, activity);
}

qn_touch_dialog* qn_settings_usb_mode_dialog_show(void*, qn_activity* activity) {
    return show_choice(1, activity);
}

qn_touch_dialog* qn_screen_rotation_dialog_show(void*, qn_activity* activity) {
    return show_choice(2, activity);
}

qn_touch_dialog* qn_screensaver_set_dialog_show(void*, qn_activity* activity) {
    return show_choice(3, activity);
}

qn_touch_dialog* qn_settings_time_set_dialog_show(void*, qn_activity* activity) {
    return open("settings_time_set", activity, nullptr, nullptr, time_set_create, nullptr);
}
