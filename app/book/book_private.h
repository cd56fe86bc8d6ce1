// Helpers the reader and the book lists share.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_listview;
struct qn_row_template;
struct qn_view;

// A background colour setting as a view fill: the setting keeps 0x00RRGGBB (1 for black), a
// fill without alpha would leave the view transparent.
inline uint32_t qn_book_fill_colour(intptr_t setting) {
    const auto c = uint32_t(setting);
    return c <= 1 ? c : c | 0xFF000000u;
}

// The list view a rows view belongs to (the touch list view above it), or null.
qn_listview* qn_book_listview_of(qn_view* view);
// Draws a row template's text view with `text` in `colour`, its template rectangle moved down
// to content y `y`.
void qn_book_draw_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template& t, int32_t y,
                       const char16_t* text, uint32_t colour);
// The visible-row binder of the book lists: `draw` runs for every row of the list that the
// redraw area shows. 0, or -1 when the view is not a list's rows view.
using qn_book_row_draw = void (*)(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                                  int32_t row);
int32_t qn_book_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect,
                          qn_book_row_draw draw);

// ---- Title bars ------------------------------------------------------------------------------
struct qn_activity;
struct qn_set_sub_back;
// Lifts the title bar of the reader or the bookmark list above every other list title bar on
// screen: the bar of a book list under it sits higher than a settings bar, and would cover the
// book's name, its progress and its settings icon.
void qn_book_lift_title_bar(qn_activity* activity, qn_set_sub_back* bar);

// ---- Buttons of the book dialogs ----------------------------------------------------------
struct qn_touch_dialog;
struct wmt_event;
using qn_book_dialog_action = void (*)(qn_touch_dialog* dialog);
using qn_book_touch_fn = int32_t (*)(wmt_view* layer, qn_view* view, wmt_event* event);
// The pressed look follows the finger, a click runs the action; every event is taken (1).
int32_t qn_book_button_touch(wmt_view* layer, qn_view* view, wmt_event* event,
                             qn_book_dialog_action act);
template <qn_book_dialog_action Act>
int32_t qn_book_button(wmt_view* layer, qn_view* view, wmt_event* event) {
    return qn_book_button_touch(layer, view, event, Act);
}
// Gives a view of the dialog's layout the dialog as user data and its touch handler (a layout
// without the view lacks the button).
void qn_book_bind(qn_touch_dialog* dialog, const char* name, const char* kind, qn_book_touch_fn fn);
void qn_book_dialog_close(qn_touch_dialog* dialog);
using qn_book_dialog_fn = void (*)(qn_touch_dialog* dialog, void* data);
// Opens a dialog (no time-out) that owns `block`: the block is its create data before its
// on-create runs, and on-close frees it. Null when the dialog did not open (the block is freed).
qn_touch_dialog* qn_book_dialog_show_block(const char* name, qn_activity* activity, void* block,
                                           void (*free_block)(void*), qn_book_dialog_fn on_create,
                                           qn_book_dialog_fn on_close);
template <typename T>
qn_touch_dialog* qn_book_dialog_show(const char* name, qn_activity* activity, T value,
                                     qn_book_dialog_fn on_create, qn_book_dialog_fn on_close) {
    return qn_book_dialog_show_block(name, activity, new T(value),
                                     [](void* b) { delete static_cast<T*>(b); }, on_create,
                                     on_close);
}
