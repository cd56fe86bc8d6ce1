// The preset lists: the save list ("add" first, then the file's presets; a tap on "add" asks for
// a name, on a preset asks to overwrite it, a long press to remove it) and the load list (a tap
// loads the preset, a long press asks to remove it). Rows are read from "z:\vsef_list" at each
// load, so the lists always show the file; the page loader may run on a list thread and touches
// nothing else.
#include <cstring>

#include "app/settings/settings.h"
#include "app/text_entry/text_entry.h"
#include "app/tuning/tune_private.h"
#include "musicdb/media_record.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"

namespace {

constexpr int32_t kNoticeMs = 1000;
// The save list's activity while its name entry is open (GUI thread only).
qn_activity* g_naming = nullptr;

// The callback brings no activity, so it comes from g_naming. The name screen is looked up afresh,
// and if it has gone nothing is saved.
void on_name_done(int32_t) {
    qn_name_screen* screen = g_naming ? qn_vsef_name_find(g_naming) : nullptr;
    if (screen) qn_tune_save_done(g_naming, screen->name);
}

void open_name_entry(qn_activity* a) {
    // Set before the screen is created, because on_name_done depends on it.
    g_naming = a;
    qn_vsef_name_create(a, "orlo_vsef_name", on_name_done);
}

// Called when "add" is tapped; qn_tune_set_name_entry can put another entry in its place.
qn_tune_name_entry g_name_entry = open_name_entry;

// Both lists share the same callbacks, and the list's name is what tells them apart.
bool is_save(const qn_listview* lv) { return std::strcmp(lv->name, qn_tune::kSaveList) == 0; }

// Gives the row count, or -1 when an argument is missing or no list can be made. A list already in
// the slot is cleared and refilled, otherwise a new one is left there for the caller.
int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv || !slot || !total) return -1;
    if (*slot)
        qn_list_clear(*slot);
    else
        *slot = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    if (!*slot) return -1;
    qn_list* rows = qn_tune_preset_rows(is_save(lv));
    const int32_t count = rows ? qn_list_get_count(rows) : 0;
    for (int32_t i = 0; i < count; ++i) {
        qn_media_record r{};
        // Row 0 of the save list is a blank placeholder record, so its text comes from the ini
        // file.
        if (i == 0 && is_save(lv)) {
            qn_get_text_from_ini("vsef.ini", "add", r.name, 64);
        } else {
            const auto* p = static_cast<const qn_vsef_preset*>(qn_list_get(rows, i));
            std::memcpy(r.name, p->name, sizeof p->name);
            // The name is copied as a full array, so the last unit is forced to zero in case the
            // stored name has no terminator.
            r.name[QN_TUNE_NAME_UNITS - 1] = 0;
        }
        qn_list_append(*slot, &r);
    }
    qn_list_destroy(rows);
    // Everything is one page: a save list over 3 presets has 4 rows, and block and page size are 4
    // as well.
    v->row_count = count;
    v->page_start = 0;
    v->block_size = count;
    v->page_size = count;
    *total = count;
    return count;
}

bool named(const qn_row_template& t, const char* fragment) { return std::strstr(t.name, fragment) != nullptr; }

// Pictures and text use different origins. With row height 60, canvas origin 100 and n = 2,
// pictures get row_y 220, while the text rectangle starts at 120 plus the template's y, without
// the canvas origin.
void draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    qn_media_record r{};
    if (qn_listview_row_record(lv, n, &r) != 0) return;
    const int32_t row_y = canvas->origin_y + n * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        // The first template with an empty kind marks the end of the ones in use.
        if (!t.kind[0]) break;
        if (named(t, "_iv_head")) {
            // The head picture belongs to the top row alone; the line is drawn for each row.
            if (n == 0) qn_settings_draw_row_picture(canvas, &t, 0, row_y);
        } else if (named(t, "_iv_line")) {
            qn_settings_draw_row_picture(canvas, &t, 0, row_y);
        } else if (named(t, "_tv_title")) {
            const wmt_rect at = {t.rect.x, n * lv->row_height + t.rect.y, t.rect.w, t.rect.h};
            qn_settings_draw_row_text(layer, canvas, &t, r.name, t.color, &at);
        }
    }
}

int32_t bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, INT32_MAX, draw_row);
}

// Both tap handlers start here. Null means there is no list behind the layer, no touched row or no
// readable record, so a returned list comes with a valid row and r filled.
qn_listview* touched(qn_view* group, wmt_view* layer, int32_t* row, qn_media_record* r) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    *row = lv ? qn_listview_touched_row(lv) : -1;
    if (!lv || *row < 0 || qn_listview_row_record(lv, *row, r) != 0) return nullptr;
    return lv;
}

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    int32_t row = -1;
    qn_media_record r{};
    qn_listview* lv = touched(group, layer, &row, &r);
    if (!lv) return 1;
    qn_activity* a = lv->activity;
    if (is_save(lv)) {
        // Row 0 of the save list is "add"; the rows after it are presets.
        if (row == 0) {
            if (g_name_entry) g_name_entry(a);
        } else {
            qn_tune::open_cover_dialog(a, r.name);
        }
        return 1;
    }
    // Read without the "add" row so that the touched row is directly the preset's index, as in the
    // load list on screen.
    qn_list* rows = qn_tune_preset_rows(false);
    const int32_t loaded = qn_tune_load(rows, row);
    qn_list_destroy(rows);
    // A failed load leaves the list open and the tuning unrefreshed.
    if (loaded == 0) {
        qn_tune::refresh(a);
        qn_tune::close_list(a, qn_tune::kLoadList);
    }
    return 1;
}

int32_t on_long_press(qn_view* group, wmt_view* layer, wmt_event*) {
    int32_t row = -1;
    qn_media_record r{};
    qn_listview* lv = touched(group, layer, &row, &r);
    // "add" cannot be removed, but row 0 of the load list is an ordinary preset, so the row number
    // alone does not decide.
    if (lv && !(is_save(lv) && row == 0)) qn_tune::open_remove_dialog(lv->activity, r.name);
    return 1;
}

// Takes down the keyboard, then the name screen, then the save list beneath them, once the saved
// notice has closed.
void close_name_entry(qn_touch_dialog* d, void*) {
    qn_activity_close_view(d->activity, "vg_keyboard_orlo");
    qn_activity_close_view(d->activity, "vg_vsef_name_orlo");
    qn_tune::close_list(d->activity, qn_tune::kSaveList);
}

}  // namespace

qn_listview* qn_tune::find_list(qn_activity* a, const char* name) {
    qn_listview* lv = nullptr;
    if (a) qn_activity_find_listview(a, name, &lv);
    return lv;
}

void qn_tune::close_list(qn_activity* a, const char* name) {
    // The title bar closes the list it belongs to; a list closed alone would leave its bar over
    // the tuning's own.
    if (qn_set_sub_back* bar = qn_settings_list_title_bar(find_list(a, name)))
        qn_set_sub_back_destroy(bar);
    else if (a)
        qn_activity_close_view(a, name);
}

void qn_tune::open_save_list(qn_activity* a) {
    qn_settings_open_titled_list(a, kSaveList, u"tune_save", "vsef.ini", "save");
}

void qn_tune::open_load_list(qn_activity* a) {
    qn_settings_open_titled_list(a, kLoadList, u"tune_load", "vsef.ini", "load");
}

// Null puts the built-in name entry back.
void qn_tune_set_name_entry(qn_tune_name_entry open) { g_name_entry = open ? open : open_name_entry; }

// Answers 0 once the preset is written and -1 otherwise. The save list must still be open, and the
// rows are read again so the name is checked against the file as it is now.
int32_t qn_tune_save_done(qn_activity* a, const char16_t* text) {
    if (!a || !text || !qn_tune::find_list(a, qn_tune::kSaveList)) return -1;
    qn_list* rows = qn_tune_preset_rows(true);
    if (!rows) return -1;
    // The refusal is itself the name of the dialog to show: a repeated name gives "name_repeat",
    // and null lets the save go on.
    const char* refusal = qn_tune_save_check(rows, text);
    if (!refusal && qn_tune_save_new(rows, text) != 0) refusal = "name_empty";
    qn_list_destroy(rows);
    if (refusal) {
        qn_touch_dialog_show(refusal, a, kNoticeMs, nullptr);
        return -1;
    }
    // The views are closed from the notice's on_close, so the name entry stays in place while the
    // notice is up.
    qn_tune_saved_notice(a, close_name_entry);
    return 0;
}

void qn_tuning_install(void) {
    // Both lists get identical callbacks; load, the tap and the long press branch on the list's
    // name.
    for (const char* name : {qn_tune::kSaveList, qn_tune::kLoadList}) {
        qn_listview_fill_desc(name, load, nullptr);
        qn_listview_fill_desc_rows(name, nullptr, bind_rows, on_click);
        qn_listview_fill_desc_long_press(name, on_long_press);
    }
    qn_settings_register_screen("orlo_tune", [](qn_activity* a, const char* name) {
        return qn_tune_create(a, name) ? int32_t(1) : int32_t(0);
    });
}
