// The saved stations as the list "vg_listview_fm" below the dial: the page loader reads
// "z:\fm_record", each row shows its number ("%d.") and its frequency text, a tap tunes to it, a
// long press asks to remove every station and the row menu one. The list moves sideways with
// the radio screen, and swiped out completely it closes the screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/radio/fm/fm_private.h"
#include "app/settings/settings.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_fm;

constexpr uint32_t kTextMode = QN_TEXT_STATIC | QN_TEXT_LEFT;
// The sideways scroll limit given to the kException layout node when the list can't be created.
constexpr int32_t kExceptionMaxX = 360;

// These values index kTemplate, so both must keep the same order; kTemplates is the row's number
// of views.
enum : int32_t { kLine, kMenu, kTitle, kIndex, kTemplates };
constexpr qn_settings_row_view kTemplate[kTemplates] = {
    {"imageview", "listview_fm_iv_line", 0},
    {"imageview", "listview_fm_iv_menu", 0},
    {"textview", "listview_fm_tv_title", kTextMode},
    {"textview", "listview_fm_tv_index", kTextMode},
};

// The rows of the last load: the loader runs on a list worker, the drawing and taps on the GUI
// thread.
std::mutex g_rows_lock;
// Touch only under g_rows_lock. Each load replaces the whole vector, so a row number is valid only
// for the load it came from.
std::vector<fm_station> g_rows;

// The remove dialog's mode and the row its row menu named.
enum class remove_mode { item, all };
// Set by open_remove before the dialog is shown, then read when its title is filled and when the
// removal is confirmed.
remove_mode g_mode = remove_mode::all;
int32_t g_remove_row = -1;

// Reads the whole station file on each call, whatever page size is asked for, keeps the rows for
// drawing and taps, and lets the settings helper fill the page and the total from the same rows.
int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    if (!v || !slot || !total) return -1;
    std::unique_ptr<qn_list, void (*)(qn_list*)> read(qn_list_create(16, int32_t(sizeof(fm_station)), 64),
                                                      [](qn_list* l) { qn_list_destroy(l); });
    std::vector<fm_station> rows;
    // If no list could be created, `rows` stays empty and the loader reports an empty station list
    // instead of the previous one.
    if (read) {
        qn_fm_record_read(read.get());
        for (int32_t i = 0; i < qn_list_get_count(read.get()); ++i)
            rows.push_back(*static_cast<const fm_station*>(qn_list_get(read.get(), i)));
    }
    {
        // The file has been read by now, so the GUI thread waits only for this assignment. It
        // copies, because `rows` is still needed for the page below.
        std::lock_guard<std::mutex> guard(g_rows_lock);
        g_rows = rows;
    }
    return qn_settings_fill_record_page(v, slot, rows.data(), int32_t(rows.size()), int32_t(sizeof(fm_station)), total);
}

// ---- Drawing --------------------------------------------------------------------------------

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect);

int32_t setup_rows(qn_touch_listview* view) {
    return qn_settings_setup_row_views(view, kTemplate, kTemplates, bind_visible);
}

// The template's y counts from the top of its row: with a row top of 180 and a template y of 10
// the text is placed at 190. A missing template draws nothing.
void draw_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template* t, const char16_t* text, int32_t row_top) {
    if (!t) return;
    const wmt_rect r = {t->rect.x, row_top + t->rect.y, t->rect.w, t->rect.h};
    qn_settings_draw_row_text(layer, canvas, t, text, t->color, &r);
}

// Draws one row from a copy of its station. A load on the worker may have shortened the list since
// the rows were counted, so a row that is gone is skipped.
void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    fm_station row{};
    if (!qn_fm_list_row(n, &row)) return;
    const int32_t row_top = n * lv->row_height;
    // The pictures take the y with the canvas origin added, the texts the plain row top.
    const int32_t row_y = canvas->origin_y + row_top;
    qn_settings_draw_row_picture(canvas, qn_settings_row_template(lv, kTemplate[kLine].name), 0, row_y);
    qn_settings_draw_row_picture(canvas, qn_settings_row_template(lv, kTemplate[kMenu].name), 0, row_y);
    draw_text(layer, canvas, qn_settings_row_template(lv, kTemplate[kTitle].name), row.text, row_top);
    char index[16];
    // Rows count from 0 but are numbered from 1, so row 0 shows "1.". Even the largest int32_t
    // with its dot takes 11 characters, which fits both 16-unit buffers.
    std::snprintf(index, sizeof index, "%d.", n + 1);
    char16_t wide[16] = {};
    // Digits and the dot are ASCII, so widening each character is a correct conversion; the zeroed
    // buffer supplies the terminator.
    for (int32_t i = 0; index[i]; ++i) wide[i] = char16_t(index[i]);
    draw_text(layer, canvas, qn_settings_row_template(lv, kTemplate[kIndex].name), wide, row_top);
}

// The count is taken anew for each draw, so a finished load shows without further bookkeeping
// here.
int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, qn_fm_list_row_count(), bind_row);
}

// ---- Touches --------------------------------------------------------------------------------

qn_listview* listview_of(qn_view* group, wmt_view* layer) {
    return group && layer ? qn_listview_of_group(group, layer) : nullptr;
}

// A touch outside the rows gives a negative row and tunes nothing, but is still answered as
// handled.
int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = listview_of(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    if (lv && row >= 0) qn_fm_tune_row(lv, row);
    return 1;
}

// Which row was pressed doesn't matter: this opens the dialog for removing every station, and
// nothing is removed until it is confirmed.
int32_t on_long_press(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = listview_of(group, layer);
    if (lv) qn_fm_remove_all(lv->activity);
    return 1;
}

// The radio screen follows the list wherever it goes sideways.
void follow(qn_listview* lv, const wmt_rect*, uint32_t) {
    // Also called by the list framework as the geometry hook, which explains the two unused
    // parameters. Only the list's x is copied to the screen, as the WMT_GEOM_X flag says; the
    // other zeros in the rectangle are placeholders.
    if (!lv || !lv->view || !lv->activity) return;
    wmt_view* screen = qn_activity_find_view(lv->activity, kRoot);
    if (!screen) return;
    const wmt_rect at = {lv->view->x, 0, 0, 0};
    wmt_view_set_geometry(screen, &at, 0, WMT_GEOM_X);
}

// A sideways drag moves the list (and the screen with it) within its range; any other drag is
// the framework's.
int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* e) {
    // The framework's handler sees every drag first, and its result is returned on both paths.
    const int32_t result = qn_listview_on_scroll(group, layer, e);
    qn_listview* lv = listview_of(group, layer);
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    // Axis 1 is the sideways one. On another axis, or while the scene is still scrolling, the list
    // isn't moved here and the screen only catches up with it.
    if (!lv || !a || !e || lv->touch_state.axis != 1 || !wmt_scene_scroll_finished(a->scene)) {
        follow(lv, nullptr, 0);
        return result;
    }
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    int32_t applied = 0;
    qn_scroll_clamp_x(layer, min, max, e->x, &applied);
    if (applied != 0) {
        // The move is relative, so `applied` is a distance and not a position. scroll_x is then
        // read back from the layer to keep the list's own record equal to where the view really
        // is.
        const wmt_rect move = {applied, 0, 0, 0};
        wmt_view_set_geometry(layer, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
        lv->scroll_x = layer->x;
    }
    follow(lv, nullptr, 0);
    return result;
}

int32_t on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* e) {
    qn_listview* lv = listview_of(group, layer);
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (lv && a && layer) {
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, layer, &min, &max);
        // Tested before the framework's handler runs, as a list that has left the screen needs no
        // settling. Requiring max above 0 matters: with a range of 0 to 0 a list resting at x 0
        // would otherwise close the screen.
        if (max > 0 && layer->x >= max) {
            // Moved out completely to the right: the whole screen goes.
            qn_activity_schedule_close(a, kRoot);
            return 1;
        }
    }
    const int32_t result = qn_listview_on_scroll_end(group, layer, e);
    // Looked up again so that the screen follows the list as the handler left it; follow accepts
    // null.
    lv = listview_of(group, layer);
    follow(lv, nullptr, 0);
    return result;
}

const qn_view_gestures kGestures = {
    .drag = on_drag,
    .fling = qn_listview_on_fling,
    .click = on_click,
    .down = qn_listview_on_down,
    .long_press = on_long_press,
    .scroll_end = on_scroll_end,
    .up = nullptr,
    .move = nullptr,
};

// ---- The remove dialog ----------------------------------------------------------------------

qn_list* rows_copy(void) {
    // The caller destroys the returned list, or gets null if it can't be created. The loop ends at
    // the first row number that qn_fm_list_row refuses, one past the last.
    qn_list* rows = qn_list_create(16, int32_t(sizeof(fm_station)), 64);
    if (!rows) return nullptr;
    fm_station s{};
    for (int32_t i = 0; qn_fm_list_row(i, &s); ++i) qn_list_append(rows, &s);
    return rows;
}

// Changes the station file and not g_rows; the recreated list loads the file again and refills
// g_rows. With five stations and row 2 chosen, the other four are written back. A row out of range
// leaves the file as it is.
void remove_confirmed(qn_activity* a) {
    if (g_mode == remove_mode::item) {
        qn_list* rows = rows_copy();
        if (rows && g_remove_row >= 0 && g_remove_row < qn_list_get_count(rows)) {
            qn_list_remove(rows, g_remove_row);
            // Must come before the list is recreated, because the new list's loader reads this
            // file.
            qn_fm_record_write(rows);
            list_recreate(a);
        }
        qn_list_destroy(rows);
        return;
    }
    qn_fm_record_write(nullptr);
    // Only an existing list is built again; without this test a list would be created where none
    // was open.
    if (list_view(a)) list_recreate(a);
}

qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
}

int32_t on_no(qn_view* view, wmt_view* layer, wmt_event* e) {
    qn_touch_dialog* d = dialog_of(view);
    if (d && e && qn_touch_dialog_row_press(layer, view, e)) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

// Bound to down, up, move and click alike, so qn_touch_dialog_row_press decides which event counts
// as the press; the others end here without effect.
int32_t on_yes(qn_view* view, wmt_view* layer, wmt_event* e) {
    qn_touch_dialog* d = dialog_of(view);
    if (!d || !e || !qn_touch_dialog_row_press(layer, view, e)) return 1;
    // Runs before the dialog is told to close, since it needs the dialog's activity.
    remove_confirmed(d->activity);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void bind_button(qn_touch_dialog* d, const char* name, qn_view_gesture_fn fn) {
    qn_view* v = find(d->activity, name, QN_LAYOUT_KIND_TEXTVIEW);
    if (!v) return;
    // dialog_of reads this back, as the touch handlers get only the view.
    v->user_data = d;
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = fn;
    qn_activity_bind_view(v, &h);
}

void remove_created(qn_touch_dialog* d, void*) {
    if (!d || !d->activity) return;
    // The layout's own title serves the removal of one station, so only the other mode replaces
    // it.
    if (g_mode == remove_mode::all) {
        if (auto* title = reinterpret_cast<qn_textview*>(find(d->activity, "fm_remove_tv_title", QN_LAYOUT_KIND_TEXTVIEW))) {
            char16_t text[260] = {};
            qn_get_text_from_ini(kTexts, "fm_remove_all", text, 260);
            title->set_text(title, text);
        }
    }
    bind_button(d, "fm_remove_tv_yes", on_yes);
    bind_button(d, "fm_remove_tv_no", on_no);
}

void open_remove(qn_activity* a, remove_mode mode, int32_t row) {
    if (!a) return;
    // Both values must be set before the dialog is shown, because remove_created reads the mode.
    g_mode = mode;
    g_remove_row = row;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = remove_created;
    qn_touch_dialog_show_ex("fm_remove", 0, a, 0, &callbacks);
}

}  // namespace

qn_listview* qn_fm::list_view(qn_activity* a) {
    qn_listview* lv = nullptr;
    if (!a || qn_activity_find_listview(a, kList, &lv) != 0) return nullptr;
    return lv;
}

void qn_fm::list_recreate(qn_activity* a) { qn_fm_list_create(a); }

// Replaces whatever is there: an old list or the kException view goes first, then a new list is
// made under the same name. Null for a null activity or when the list can't be created.
qn_listview* qn_fm_list_create(qn_activity* a) {
    if (!a) return nullptr;
    if (qn_listview* old = list_view(a)) qn_listview_destroy(old);
    if (qn_activity_find_view(a, kException)) qn_activity_close_view(a, kException);
    qn_listview* lv = qn_listview_create(a, kList, u"fm");
    if (lv) {
        // Lets the screen follow moves that the framework makes itself, not only those made in
        // on_drag.
        lv->geometry_hook = follow;
        return lv;
    }
    if (a->layout)
        if (auto* node = static_cast<qn_layout_viewgroup_node*>(
                qn_layout_find_node(a->layout, kException, QN_LAYOUT_KIND_VIEWGROUP)))
            node->scroll_max_x = kExceptionMaxX;
    return nullptr;
}

int32_t qn_fm_list_row_count(void) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    return int32_t(g_rows.size());
}

// Hands out a copy, so no caller keeps a pointer into g_rows while a load replaces it. With three
// rows, 0 to 2 are accepted; otherwise the answer is 0 and `out` is untouched.
int32_t qn_fm_list_row(int32_t row, fm_station* out) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    if (!out || row < 0 || row >= int32_t(g_rows.size())) return 0;
    *out = g_rows[size_t(row)];
    return 1;
}

void qn_fm_tune_row(qn_listview*, int32_t row) {
    fm_station s{};
    if (!qn_fm_list_row(row, &s)) return;
    const int32_t khz = qn_fm_station_khz(s.text);
    // A text that yields no positive frequency leaves both the receiver and the saved frequency
    // alone.
    if (khz <= 0) return;
    // The screen shows it at the next 200 ms check.
    system_if_fm_set_freq(khz);
    sys_data_set(SYS_DATA_FM_FREQUENCY, khz);
}

// The row is only remembered here; its range is checked when the removal is confirmed.
void qn_fm_item_remove(qn_listview* lv, int32_t row) {
    if (lv) open_remove(lv->activity, remove_mode::item, row);
}

void qn_fm_remove_all(qn_activity* a) { open_remove(a, remove_mode::all, -1); }

// Call once at start-up. A second call would save the hook below as its own predecessor, and a row
// action on another list would then call itself without end.
void qn_fm_install(void) {
    qn_listview_fill_desc(kList, load, nullptr);
    qn_listview_fill_desc_rows(kList, setup_rows, bind_visible, on_click);
    qn_listview_fill_desc_gestures(kList, &kGestures);
    // The row menu of this list is its remove dialog; other lists keep what they had.
    static qn_listview_touch_hooks hooks{};
    // Static because the lambda must convert to a plain function pointer and so can't capture
    // anything.
    static void (*previous)(qn_activity*, qn_listview*, int32_t) = nullptr;
    // Copies all current hooks first, so that only the row action changes, and saves the old
    // action before it is overwritten.
    hooks = *qn_listview_get_touch_hooks();
    previous = hooks.own_row_action;
    hooks.own_row_action = [](qn_activity* a, qn_listview* lv, int32_t row) {
        if (lv && std::strcmp(lv->name, kList) == 0)
            qn_fm_item_remove(lv, row);
        else if (previous)
            previous(a, lv, row);
    };
    qn_listview_set_touch_hooks(&hooks);
}
