// The recorder settings list "vg_listview_record_set" (format, rate, channels, sample format with
// their current values) and the choices list "vg_listview_record_params" of one setting. A choice
// changes the open recorder at once; the settings file is written when the settings list closes.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "app/recorder/recorder.h"
#include "app/recorder/recorder_private.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/draw.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Shows the recorder's four settings in one list and the choices of a single setting in another.
// Both share the loader, the row setup and the drawing, and tell themselves apart by list name or
// a flag. A tap on a setting stores its row in the recorder and opens the choices; a tap there
// writes the row number into the matching field. Row numbers therefore serve as setting numbers
// and as stored values, and loaders, drawing and clicks read them from the open recorder.
constexpr int32_t kIniUnits = 64;
constexpr int32_t kFirstRowReach = 100;  // a touch this far down can't be on row 0
// The order fixes the setting numbers 0 to 3 that choice_text, choice_count and setting_field
// switch on, so a change here has to be made there too.
constexpr const char* kSetKeys[] = {"format", "rate", "channel", "bits"};

std::u16string ini_text(const char* key) {
    char16_t text[kIniUnits + 1] = {};
    qn_get_text_from_ini("record.ini", key, text, kIniUnits);
    return text;
}

std::u16string wide(const char* text) {
    char16_t out[kIniUnits + 1] = {};
    qn_utf8_to_utf16(text, out, kIniUnits);
    return out;
}

// The choices of a settings row, by stored value.
std::u16string choice_text(int32_t setting, int32_t value) {
    switch (setting) {
    case 1:
        return wide(value == 1 ? "16KHz" : value == 2 ? "48KHz" : "8KHz");
    case 2:
        return ini_text(value == 1 ? "double_channel" : "single_channel");
    case 3:
        return wide(value == 1 ? "LE_16S" : "LE_16U");
    default:
        return wide(value == 1 ? "MP3" : value == 2 ? "FLAC" : "WAV");
    }
}

// Must agree with the values choice_text tells apart: two for channels and sample format, three
// for format and rate.
int32_t choice_count(int32_t setting) { return setting == 2 || setting == 3 ? 2 : 3; }

// Hands out a pointer into the record, so the same mapping serves for reading the value and for
// changing it.
int32_t* setting_field(qn_record_instance* r, int32_t setting) {
    switch (setting) {
    case 1:
        return &r->rate;
    case 2:
        return &r->channels;
    case 3:
        return &r->sample_format;
    default:
        return &r->format;
    }
}

// Without an open recorder this is 0, which shows as the first choice.
int32_t current_value(int32_t setting) {
    qn_record_instance* r = qn_record_get_instance();
    return r ? *setting_field(r, setting) : 0;
}

int32_t settings_row() {
    qn_record_instance* r = qn_record_get_instance();
    return r ? r->settings_row : 0;
}

bool is_set_list(const qn_listview* lv) { return std::strcmp(lv->name, kRecordSetList) == 0; }

int32_t fill(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total, bool settings) {
    qn_list* page = qn_listview_page_list(slot);
    if (!v || !page || !total) return -1;
    const int32_t rows = settings ? int32_t(std::size(kSetKeys)) : choice_count(settings_row());
    for (int32_t i = 0; i < rows; ++i) {
        qn_media_record rec{};
        const std::u16string text =
            settings ? ini_text(kSetKeys[i]) : choice_text(settings_row(), i);
        // std::u16string::copy adds no terminator; the zeroed record supplies it, and the limit of
        // 259 keeps long texts from running on.
        text.copy(rec.name, 259);
        qn_list_append(page, &rec);
    }
    v->fixed_height = 1;
    qn_listview_set_counters(v, rows, size);
    *total = rows;
    return rows;
}

int32_t set_load(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total) {
    return fill(v, slot, size, total, true);
}

int32_t params_load(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total) {
    return fill(v, slot, size, total, false);
}

void write_on_close(qn_listview*) {
    if (qn_record_instance* r = qn_record_get_instance()) record_write_config(r);
}

void draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    qn_media_record rec{};
    if (qn_listview_row_record(lv, row, &rec) != 0) return;
    const bool settings = is_set_list(lv);
    // Rows are placed by their number alone: row 2 at a height of 80 starts at 160, and the
    // template's own offsets are added to that.
    const int32_t y = row * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        // The first template without a kind ends the used part of the array.
        if (!t.kind[0]) break;
        const std::string_view name(t.name);
        if (t.kind[0] == 't') {
            // The value is looked up while drawing and not taken from the row's record, so a
            // redraw is enough to show a new choice, with no reload.
            const std::u16string text = name.ends_with("tv_value")
                                            ? choice_text(row, current_value(row))
                                            : std::u16string(rec.name);
            qn_listview_draw_template_text(layer, canvas, t, y, text.c_str(), t.color);
            continue;
        }
        // Only the choices list marks a row, the one whose number equals the stored value: with
        // rate at 1 the "16KHz" row gets the second picture.
        const bool marked =
            !settings && name.ends_with("iv_states") && row == current_value(settings_row());
        if (const qn_bitmap* picture = t.images[marked ? 1 : 0]) {
            const wmt_rect dst = {canvas->origin_x + t.rect.x, canvas->origin_y + y + t.rect.y,
                                  picture->width, picture->height};
            qn_draw_image_at(canvas, picture, &dst);
        }
    }
}

int32_t bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_listview_bind_rows_with(layer, view, canvas, rect, draw_row);
}

int32_t setup_rows(qn_touch_listview* v) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv) return -1;
    const std::string p = is_set_list(lv) ? "listview_record_set_" : "listview_record_params_";
    const char* const suffixes[][2] = {{"textview", "tv_title"},
                                       {"textview", "tv_value"},
                                       {"imageview", "iv_enter"},
                                       {"imageview", "iv_states"},
                                       {"imageview", "iv_line"}};
    qn_row_template entries[5]{};
    int32_t n = 0;
    for (const auto& s : suffixes) {
        const std::string name = p + s[1];
        // Views the layout doesn't have are left out, which lets both lists share one table of
        // suffixes. The entries stay packed because n grows only on a hit.
        if (!qn_layout_find_view(lv->activity->layout, name.c_str(), s[0])) continue;
        std::strncpy(entries[n].kind, s[0], sizeof entries[n].kind - 1);
        std::strncpy(entries[n].name, name.c_str(), sizeof entries[n].name - 1);
        ++n;
    }
    if (qn_listview_setup_row_views(v, entries, n) != 0) return -1;
    if (v->inner) qn_view_set_on_draw_rect(v->inner, bind_rows);
    return 0;
}

// Row 0 can't be reached by a touch far down the screen: such a row is a stray hit.
int32_t tapped_row(qn_listview* lv, wmt_event* event) {
    const int32_t row = qn_listview_touched_row(lv);
    // A touch at y 150 reported as row 0 gives -1, which both click handlers ignore; the same
    // touch on row 1 counts.
    if (row == 0 && event && event->y > kFirstRowReach) return -1;
    return row;
}

int32_t set_click(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    qn_record_instance* r = qn_record_get_instance();
    const int32_t row = lv ? tapped_row(lv, event) : -1;
    if (!r || row < 0 || row >= int32_t(std::size(kSetKeys))) return 1;
    // The row must be stored before the choices list is created, because its loader asks
    // settings_row() which choices to show.
    r->settings_row = row;
    if (!qn_activity_find_view(lv->activity, kRecordParamsList))
        qn_record_params_listview_create(lv->activity, u"record_params");
    return 1;
}

int32_t params_click(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    qn_record_instance* r = qn_record_get_instance();
    const int32_t row = lv ? tapped_row(lv, event) : -1;
    // The limit depends on the open setting: row 2 is valid for the rate but not for the channels.
    if (!r || row < 0 || row >= choice_count(r->settings_row)) return 1;
    r->choice = row;
    *setting_field(r, r->settings_row) = row;
    qn_activity* a = lv->activity;
    qn_listview_redraw_visible(a, kRecordParamsList);
    // The close is scheduled because this handler still runs on the list being closed. The
    // settings list is then redrawn to show the new value.
    qn_activity_schedule_close(a, kRecordParamsList);
    qn_listview_redraw_visible(a, kRecordSetList);
    return 1;
}

int32_t nothing(qn_view*, wmt_view*, wmt_event*) { return 1; }

int32_t open_list(qn_activity* a, const char* name, const char16_t* key) {
    if (!a || !key) return -1;
    qn_listview* open = nullptr;
    // A list still open under this name is destroyed first, so two never share it.
    if (qn_activity_find_listview(a, name, &open) == 0 && open) qn_listview_destroy(open);
    qn_listview* lv = qn_listview_create(a, name, key);
    if (!lv) return -1;
    qn_list_set_ready(lv->root, 1);
    return 0;
}

// open_list passes on just a name and a key, so the loader, the handlers and the close callback
// have to be put in the descriptor here before a list is opened.
void install_list(const char* name, qn_listview_page_loader load, qn_view_gesture_fn click,
                  void (*on_close)(qn_listview*)) {
    qn_listview_fill_desc(name, load, on_close);
    qn_listview_fill_desc_rows(name, setup_rows, bind_rows, click);
    qn_view_gestures g{};
    g.drag = qn_listview_on_scroll;
    g.fling = qn_listview_on_fling;
    g.click = click;
    g.down = qn_listview_on_down;
    g.long_press = nothing;
    g.scroll_end = qn_listview_on_scroll_end;
    qn_listview_fill_desc_gestures(name, &g);
}

}  // namespace

int32_t qn_record_set_listview_create(qn_activity* a, const char16_t* key) {
    qn_record_instance* r = qn_record_get_instance();
    // Refused during a recording, so the format and rate can't change under a running take.
    if (r && r->state == 1) return -1;
    return open_list(a, kRecordSetList, key);
}

int32_t qn_record_params_listview_create(qn_activity* a, const char16_t* key) {
    return open_list(a, kRecordParamsList, key);
}

void qn_record_install_settings_lists(void) {
    install_list(kRecordSetList, set_load, set_click, write_on_close);
    // The choices list needs no close callback, since the settings list it was opened from does
    // the writing.
    install_list(kRecordParamsList, params_load, params_click, nullptr);
}
