// The settings screens open these dialogs by base name.
#include <cstring>

#include "app/settings/settings.h"
#include "app/settings_dialogs/frame.h"
#include "app/settings_dialogs/settings_dialogs.h"

namespace {

using qn_set_dialog::named_opener;

// Ties dialog base names to their openers. The install step registers one shared callback under
// each name in this table, and that callback searches the same table for the name it is given, so
// a single row both registers a dialog and makes it open.
constexpr named_opener kOpeners[] = {
    {"settings_bkl_time", qn_settings_bkl_time_dialog_show},
    {"settings_brightness", qn_settings_brightness_dialog_show},
    {"settings_powersave_time", qn_settings_powersave_time_dialog_show},
    {"settings_font_size", qn_settings_font_size_dialog_show},
    {"settings_color", qn_settings_color_dialog_show},
    {"settings_clock", qn_settings_clock_dialog_show},
    {"settings_clock_set", qn_settings_clock_set_dialog_show},
    {"date_set", qn_date_set_dialog_show},
    {"settings_language", qn_settings_language_dialog_show},
    {"settings_update_type", qn_settings_update_type_dialog_show},
    {"settings_usb_mode", qn_settings_usb_mode_dialog_show},
    {"screen_rotation", qn_screen_rotation_dialog_show},
    {"screensaver_set", qn_screensaver_set_dialog_show},
    {"settings_time_set", qn_settings_time_set_dialog_show},
    {"restore", qn_restore_dialog_show},
    {"settings_sleep_time", qn_settings_sleep_time_dialog_show},
    {"settings_theme", qn_settings_theme_dialog_show},
};

// Names must match exactly, and the first match decides. The answer is 1 when the opener returns a
// dialog, which includes one that was already open, and 0 for an unknown name or an opener that
// returned null.
int32_t open_by_name(qn_activity* activity, const char* name) {
    for (const named_opener& row : kOpeners)
        if (std::strcmp(row.name, name) == 0) return row.show(nullptr, activity) ? 1 : 0;
    return 0;
}

}  // namespace

void qn_settings_dialogs_install(void) {
    for (const named_opener& row : kOpeners) qn_settings_register_screen(row.name, open_by_name);
    qn_theme_list_install();
}
