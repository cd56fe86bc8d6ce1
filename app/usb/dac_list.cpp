// The DAC settings list "vg_listview_dac_set": one row, Bluetooth, with its switch state as the
// value text; a tap on it opens the Bluetooth list.
#include <cstring>

#include "app/usb/usb_private.h"
#include "musicdb/media_record.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Fills the callback slots of a one-row settings list and draws that row. The loader supplies the
// titled row, the row set-up points the value column at a record field, and the binder writes the
// current switch state into that field as it draws, so no copy of the state is kept here. A tap is
// resolved through the list's selected row.
constexpr const char* kList = "vg_listview_dac_set";
constexpr const char* kTitles[] = {"bluetooth"};
constexpr int32_t kRows = 1;
constexpr int32_t kValueChars = 32;

int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    return qn_settings_load_rows(v, slot, total, "sys_set.ini", kTitles, kRows);
}

bool named(const qn_row_template& t, const char* fragment) {
    return std::strstr(t.name, fragment) != nullptr;
}

int32_t setup_rows(qn_touch_listview* view) {
    // The default set-up comes first, so the new binding lands on the templates it leaves behind;
    // its result is passed on unchanged.
    const int32_t result = qn_listview_default_row_setup(view);
    // The switch state binds like a second line: the binder hands it in the record's artist.
    if (qn_listview* lv = view ? view->listview : nullptr)
        for (qn_row_template& t : lv->row_templates)
            if (std::strcmp(t.kind, "textview") == 0 && named(t, "_tv_attr"))
                t.binding = QN_BIND_ARTIST;
    return result;
}

void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    qn_media_record r{};
    const bool has = qn_listview_row_record(lv, n, &r) == 0;
    // The state is read anew for each bound row, and anything other than 1 shows as off.
    if (has)
        qn_get_text_from_ini("exception.ini", sys_data_get(SYS_DATA_BLUETOOTH) == 1 ? "on" : "off",
                             r.artist, kValueChars);
    const int32_t row_y = canvas->origin_y + n * lv->row_height;
    // Taken by reference, because the text binder gets the template's index as its distance from
    // the array's start. An empty kind ends the templates in use.
    for (const qn_row_template& t : lv->row_templates) {
        if (!t.kind[0]) break;
        if (std::strcmp(t.kind, "textview") == 0)
            qn_listview_bind_text(lv, layer, canvas, has ? &r : nullptr, n,
                                  int32_t(&t - lv->row_templates), 0);
        else if (named(t, "_iv_line") || named(t, "_iv_enter"))
            qn_settings_draw_row_picture(canvas, &t, 0, row_y);
    }
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, kRows, bind_row);
}

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch) return 1;
    const int32_t row = lv->touch->selected_row;
    // The second test matters for an empty list: with a row count of 0, a selected row of 0 opens
    // nothing.
    if (row == 0 && row < lv->touch->row_count) qn_settings_open(lv->activity, "bt");
    return 1;
}

}  // namespace

void qn_usb_install(void) {
    qn_listview_fill_desc(kList, load, nullptr);
    qn_listview_fill_desc_rows(kList, setup_rows, bind_visible, on_click);
}
