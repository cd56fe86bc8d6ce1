// The start-up install: the descriptor slots of the reader and the book lists, and the folder
// explorer's book rows, which open the reader.
#include <string_view>

#include "app/book/book.h"
#include "app/settings/settings.h"
#include "musicdb/media_record.h"
#include "quarn/guiservices/context.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "quarn/widgets/view_base.h"

namespace {

// Registers handlers with the list framework by view name: loaders, row functions and gestures go
// into the descriptor slots. Hook tables that others may have filled are read, changed in the
// members owned here and written back, so their remaining members survive. Once the lists run, the
// row-remove function takes the record kept in the GUI context and lets the menu key choose the
// remove dialog.
constexpr const char* kBookLists[] = {"vg_listview_book_list", "vg_listview_book_collect",
                                      "vg_listview_book_recent"};

// Starts zeroed, so a gesture not named here stays null. The down and scroll-end handlers are the
// list framework's own.
qn_view_gestures reader_gestures() {
    qn_view_gestures g{};
    g.drag = qn_book_reader_drag;
    g.fling = qn_book_reader_fling;
    g.click = qn_book_reader_click;
    g.down = qn_listview_on_down;
    g.long_press = qn_book_reader_long_press;
    g.scroll_end = qn_listview_on_scroll_end;
    return g;
}

}  // namespace

void qn_book_install(void) {
    qn_listview_fill_desc(QN_BOOK_READER, qn_book_reader_load, qn_book_reader_release);
    qn_listview_fill_desc_rows(QN_BOOK_READER, qn_book_reader_setup_row, qn_book_reader_bind_rows,
                               qn_book_reader_click);
    const qn_view_gestures reader = reader_gestures();
    qn_listview_fill_desc_gestures(QN_BOOK_READER, &reader);
    qn_listview_fill_desc("vg_listview_main_book", qn_main_book_load, nullptr);
    qn_listview_fill_desc_rows("vg_listview_main_book", qn_book_list_setup_rows,
                               qn_book_list_bind_rows, qn_main_book_click);
    // One set of functions serves all three lists: the loader reads the table named by the list's
    // key, and the row setup picks the title view by the list's name.
    for (const char* name : kBookLists) {
        qn_listview_fill_desc(name, qn_book_list_load, nullptr);
        qn_listview_fill_desc_rows(name, qn_book_list_setup_rows, qn_book_list_bind_rows,
                                   qn_book_list_click);
    }
    qn_listview_fill_desc(QN_BOOKMARK_LIST, qn_bookmark_list_load, nullptr);
    qn_listview_fill_desc_rows(QN_BOOKMARK_LIST, qn_bookmark_list_setup_row,
                               qn_bookmark_list_bind_rows, qn_bookmark_list_click);
    qn_view_gestures marks{};
    marks.drag = qn_listview_on_scroll;
    marks.fling = qn_listview_on_fling;
    marks.click = qn_bookmark_list_click;
    marks.down = qn_listview_on_down;
    marks.scroll_end = qn_listview_on_scroll_end;
    qn_listview_fill_desc_gestures(QN_BOOKMARK_LIST, &marks);
    // The folder explorer's book rows open the reader; the other touch hooks stay as they are.
    static qn_listview_touch_hooks touch{};
    // The static table outlives this call, so the pointer handed over below stays valid. Copying
    // must come before the change, or the other hooks would be lost.
    touch = *qn_listview_get_touch_hooks();
    touch.open_book = [](qn_activity* activity, const char16_t* path) {
        qn_book_reader_open(activity, path);
    };
    qn_listview_set_touch_hooks(&touch);
    // The reader's title bar opens the settings and, from its progress text, the progress
    // dialog with the share the reader shows.
    qn_settings_hooks settings = qn_settings_hooks_get();
    settings.book_setting_dialog = [](qn_activity* activity) {
        qn_book_setting_dialog_show(activity);
    };
    // A reader without fields opens the dialog at 0.
    settings.book_percent_dialog = [](qn_activity* activity, qn_listview* reader) {
        const qn_book_reader_fields* f = qn_book_reader_fields_of(reader);
        qn_book_percent_dialog_show(activity, f ? f->progress : 0.0f);
    };
    qn_settings_set_hooks(&settings);
}

// The key is compared whole, and an unknown one opens nothing. "book_list" gives mode 0, where the
// file box starts clear; "book" gives mode 1, the explorer's case, where the file goes too. The
// record starts zeroed, so an empty path means there is nothing to remove.
void qn_book_row_remove(qn_activity* a, const char16_t* menu_key) {
    qn_media_record r{};
    if (!menu_key) return;
    qn_context_get(QN_CONTEXT_MENU_RECORD, &r);
    if (!r.path[0]) return;
    const std::u16string_view k(menu_key);
    if (k == u"book_mark") qn_bookmark_remove_dialog_show(a, &r, 0);
    else if (k == u"book_collect") qn_bookmark_remove_dialog_show(a, &r, 1);
    else if (k == u"book_recent") qn_bookmark_remove_dialog_show(a, &r, 2);
    else if (k == u"book_list") qn_book_remove_dialog_show(a, &r, 0);
    else if (k == u"book") qn_book_remove_dialog_show(a, &r, 1);
}
