// The system settings list "vg_listview_sys_set": 21 rows in a fixed order, each with its title
// and the stored value or a switch, read from the settings when the row is drawn so that a
// reload after a dialog shows the new values. A tap opens the setting's dialog, flips a switch
// or opens the language list.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Drives the system settings list by row number. qn_settings_install_lists has to register the
// callbacks before the list is opened; load then supplies the titles, bind_row draws each row with
// its current value, and on_click passes the tapped row to qn_sys_set_row_action. No value is
// cached here, so after a change a refresh is enough. The row numbers tie kTable, the cases of
// qn_sys_set_row_value and the ranges of qn_sys_set_row_is_switch together.
constexpr const char* kList = "vg_listview_sys_set";
constexpr const char* kLanguageList = "vg_listview_sys_set_language";
constexpr const char* kTexts = "sys_set.ini";
constexpr int32_t kRows = 21;
constexpr int32_t kValueChars = 32;

enum class shown { none, on_off, choice };

struct row_def {
    const char* key;     // title key of "sys_set.ini"
    const char* dialog;  // the dialog a tap opens, or null
    int32_t item;        // the setting it shows or flips, or -1
};

// The position is the row number that other functions use as a literal: 8 and 12 to 16 are the
// switches, 0 is the language list, and qn_sys_set_row_value has its own cases. A row put in the
// middle means shifting all of these.
constexpr row_def kTable[kRows] = {
    {"language", nullptr, -1},
    {"update_type", "settings_update_type", SYS_DATA_UPDATE_TYPE},
    {"brightness", "settings_brightness", SYS_DATA_BRIGHTNESS},
    {"bkl_time", "settings_bkl_time", SYS_DATA_BACKLIGHT_TIME},
    {"theme", "settings_theme", -1},
    {"color", "settings_color", -1},
    {"font_size", "settings_font_size", SYS_DATA_FONT_SIZE},
    {"usb_mode", "settings_usb_mode", SYS_DATA_USB_MODE},
    {"lock_key", nullptr, SYS_DATA_LOCK_KEY},
    {"time_set", "settings_time_set", -1},
    {"powersave_time", "settings_powersave_time", SYS_DATA_POWERSAVE_TIME},
    {"sleep_time", "settings_sleep_time", SYS_DATA_SLEEP_TIME},
    {"battery_percent", nullptr, SYS_DATA_BATTERY_PERCENT},
    {"standby", nullptr, SYS_DATA_STANDBY},
    {"line_control", nullptr, SYS_DATA_LINE_CONTROL},
    {"led", nullptr, SYS_DATA_LED},
    {"step_record", nullptr, SYS_DATA_STEP_RECORD},
    {"screensaver", "screensaver_set", -1},
    {"rotation", "screen_rotation", SYS_DATA_ROTATION},
    {"restore", "restore", -1},
    {"upgrade", "settings_upgrade_type", -1},
};

// Call this only for a row with a setting: the -1 of the others would turn into a huge unsigned
// item.
int32_t get(int32_t item) { return int32_t(sys_data_get(uint32_t(item))); }

void word(const char* file, const char* key, char16_t* out, int32_t chars) {
    qn_settings_text(file, key, out, chars);
}

// format takes exactly one int: "%d%%" with 80 gives 80%. The text is cut at 31 characters before
// it is converted.
void number(const char* format, int32_t value, char16_t* out, int32_t chars) {
    char text[kValueChars];
    std::snprintf(text, sizeof text, format, value);
    qn_utf8_to_utf16(text, out, chars);
}

// A timed value: the time when its timer is on, else `off` of `file`.
void timed(int32_t timer, int32_t time, const char* unit, const char* file, const char* off, char16_t* out,
           int32_t chars) {
    // With the timer at 1 and a time of 30, "%ds" gives 30s. A timer of any other value counts as
    // off.
    if (get(timer) == 1)
        number(unit, get(time), out, chars);
    else
        word(file, off, out, chars);
}

// ---------------------------------------------------------------------------------------------
// The list's callbacks.

const char* const* title_keys() {
    static const char* keys[kRows];
    for (int32_t i = 0; i < kRows; ++i) keys[i] = kTable[i].key;
    return keys;
}

int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    return qn_settings_load_rows(v, slot, total, kTexts, title_keys(), kRows);
}

bool named(const qn_row_template& t, const char* fragment) { return std::strstr(t.name, fragment) != nullptr; }

int32_t setup_rows(qn_touch_listview* view) {
    // The default setup comes first, and the loop then changes the templates it left in the list.
    const int32_t result = qn_listview_default_row_setup(view);
    // The value text binds like a second line: the binder hands it in the record's artist. It
    // stands right-aligned against the row's arrow, as the play settings' values do.
    if (qn_listview* lv = view ? view->listview : nullptr)
        for (qn_row_template& t : lv->row_templates)
            if (std::strcmp(t.kind, "textview") == 0 && named(t, "_tv_attr")) {
                t.binding = QN_BIND_ARTIST;
                if (auto* tv = reinterpret_cast<qn_textview*>(t.view))
                    tv->set_type(tv, QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_TOP);
            }
    return result;
}

void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    qn_media_record r{};
    // Without a record the texts are bound with null, but the pictures are still drawn, as they
    // depend only on the row number and the setting.
    const bool has = qn_listview_row_record(lv, n, &r) == 0;
    if (has) qn_sys_set_row_value(n, r.artist, kValueChars + 1);
    const bool is_switch = qn_sys_set_row_is_switch(n) != 0;
    const int32_t row_y = canvas->origin_y + n * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        if (!t.kind[0]) break;
        if (std::strcmp(t.kind, "textview") == 0) {
            qn_listview_bind_text(lv, layer, canvas, has ? &r : nullptr, n, int32_t(&t - lv->row_templates), 0);
        } else if (named(t, "_iv_attr")) {
            // A row shows either the switch picture, 1 for on and 0 for off, or the arrow below,
            // never both.
            if (is_switch) qn_settings_draw_row_picture(canvas, &t, get(kTable[n].item) == 1 ? 1 : 0, row_y);
        } else if (named(t, "_iv_enter")) {
            if (!is_switch) qn_settings_draw_row_picture(canvas, &t, 0, row_y);
        } else if (named(t, "_iv_line")) {
            qn_settings_draw_row_picture(canvas, &t, 0, row_y);
        }
    }
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, kRows, bind_row);
}

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch) return 1;
    if (!qn_settings_scroll_finished(layer)) return 1;
    const int32_t row = lv->touch->selected_row;
    if (row < 0 || row >= lv->touch->row_count) return 1;
    return qn_sys_set_row_action(lv->activity, row);
}

// Opens a list with a numbered settings title bar; a list of that name still open is closed
// first through its bar. Null when the list could not be made.
qn_listview* open_titled(qn_activity* a, const char* name, const char16_t* key, const char* file,
                         const char* title_key) {
    qn_listview* old = nullptr;
    qn_activity_find_listview(a, name, &old);
    if (qn_set_sub_back* bar = qn_settings_list_title_bar(old)) qn_set_sub_back_destroy(bar);
    // A list that is still live after its bar was destroyed, or that had no bar, blocks the new
    // one, so no second list is made under the same name.
    if (qn_activity_find_live(a, name)) return nullptr;
    qn_listview* lv = qn_listview_create(a, name, key);
    if (!lv) return nullptr;
    char16_t title[65];
    qn_settings_text(file, title_key, title, 65);
    // The bar is made only once the list exists, since it refers to the list by name.
    qn_set_sub_back_create(a, "orlo_set_sub_back", title, 1, name);
    return lv;
}

}  // namespace

void qn_sys_set_row_value(int32_t row, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    // Rows without a case keep this empty text, the switches among them, as they show a picture
    // instead.
    out[0] = 0;
    switch (row) {
    case 1:
        word(kTexts, get(SYS_DATA_UPDATE_TYPE) == 1 ? "auto" : "manual", out, chars);
        break;
    case 2:
        number("%d%%", get(SYS_DATA_BRIGHTNESS), out, chars);
        break;
    case 3:
        timed(SYS_DATA_BACKLIGHT_TIMER, SYS_DATA_BACKLIGHT_TIME, "%ds", kTexts, "always_on", out, chars);
        break;
    case 6: {
        const int32_t size = get(SYS_DATA_FONT_SIZE);
        word(kTexts, size == 2 ? "big" : size == 1 ? "middle" : "small", out, chars);
        break;
    }
    case 7: {
        const int32_t mode = get(SYS_DATA_USB_MODE);
        // Only 2 and 0 have words of their own; 1 and any other value read as usb.
        word(kTexts, mode == 2 ? "adb" : mode == 0 ? "dac" : "usb", out, chars);
        break;
    }
    case 10:
        timed(SYS_DATA_POWERSAVE, SYS_DATA_POWERSAVE_TIME, "%dmin", "exception.ini", "off", out, chars);
        break;
    case 11:
        timed(SYS_DATA_SLEEP_TIMER, SYS_DATA_SLEEP_TIME, "%dmin", "exception.ini", "off", out, chars);
        break;
    case 18: {
        const int32_t rotation = get(SYS_DATA_ROTATION);
        // Rotation 0 is off, 1 shows the angle text and any other value auto; the word for off
        // comes from a different file.
        if (rotation == 0)
            word("exception.ini", "off", out, chars);
        else
            word(kTexts, rotation == 1 ? "rotation_angle" : "auto", out, chars);
        break;
    }
    default:
        break;
    }
}

// Rows outside the table give 0 too, so this is no range check; qn_sys_set_flip tests the range
// itself.
int32_t qn_sys_set_row_is_switch(int32_t row) { return row == 8 || (row >= 12 && row <= 16) ? 1 : 0; }

int32_t qn_sys_set_flip(qn_activity* a, int32_t row) {
    if (row < 0 || row >= kRows || !qn_sys_set_row_is_switch(row)) return -1;
    const uint32_t item = uint32_t(kTable[row].item);
    // Adding 1 and taking the remainder by 2 turns 0 into 1 and 1 into 0, and brings any other
    // value back into that range, 3 to 0 for example.
    sys_data_set(item, (sys_data_get(item) + 1) % 2);
    // The refresh draws the rows again and with that shows the new switch picture. Without an
    // activity the setting still flips.
    if (a) qn_listview_refresh(a, kList);
    return 0;
}

int32_t qn_sys_set_row_action(qn_activity* a, int32_t row) {
    if (row < 0 || row >= kRows) return 1;
    if (qn_sys_set_row_is_switch(row)) {
        qn_sys_set_flip(a, row);
    } else if (row == 0) {
        qn_listview* old = nullptr;
        qn_activity_find_listview(a, kLanguageList, &old);
        if (qn_set_sub_back* bar = qn_settings_list_title_bar(old)) qn_set_sub_back_destroy(bar);
        if (!qn_activity_find_live(a, kLanguageList)) {
            qn_activity_close_view(a, kLanguageList);
            open_titled(a, kLanguageList, u"sys_set_language", kTexts, "language");
        }
    } else if (kTable[row].dialog) {
        // The name goes to the registered screens first and then to the hook; brightness in row 2
        // asks for "settings_brightness".
        qn_settings_open(a, kTable[row].dialog);
    }
    return 1;
}

// The answer is 0 whether or not the list could be made, so callers cannot tell from it.
int32_t qn_sys_set_listview_open(qn_activity* a) {
    qn_log_debug("qn_settings", "qn_sys_set_listview_open\n");
    if (a) open_titled(a, kList, u"sys_set", "settings.ini", "sys_set");
    return 0;
}

// The callbacks are filed under the list names, so this has to run before either list is created.
// The certificate list brings its own loader and tap handler and passes null for row setup and
// drawing.
void qn_settings_install_lists(void) {
    qn_listview_fill_desc(kList, load, nullptr);
    qn_listview_fill_desc_rows(kList, setup_rows, bind_visible, on_click);
    qn_listview_fill_desc("vg_listview_certificate", qn_certificate_load, nullptr);
    qn_listview_fill_desc_rows("vg_listview_certificate", nullptr, nullptr, qn_certificate_click);
}

qn_listview* qn_settings_open_titled_list(qn_activity* a, const char* name, const char16_t* key,
                                          const char* file, const char* title_key) {
    return open_titled(a, name, key, file, title_key);
}
