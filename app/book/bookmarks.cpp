// The reader's bookmark menu (add a bookmark at the top line, list the book's bookmarks, mark
// or unmark the book as a favourite), the bookmark list "vg_listview_bookmark" whose rows reopen
// the reader at their line, and the remove dialog of a bookmark, a favourite or a recent book,
// which refreshes its list when the "removed" notice closes.
#include <cstring>
#include <string>
#include <string_view>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "app/settings/settings.h"
#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kIniChars = 64;
// This cap counts a key's prefix as well as the book's path, so both are cut to 259 characters
// together.
constexpr size_t kKeyChars = 259;
constexpr int32_t kBookmarkInsert = 29;  // the book's last-read position
constexpr int32_t kCollectInsert = 30;
constexpr const char* kCollectList = "vg_listview_book_collect";
constexpr const char* kRecentList = "vg_listview_book_recent";

// Starts from null and ignores the lookup's result code, so callers test the returned pointer
// instead.
qn_listview* find_list(qn_activity* a, const char* name) {
    qn_listview* lv = nullptr;
    qn_activity_find_listview(a, name, &lv);
    return lv;
}


// Builds the key under which this book's bookmarks are counted and listed. The prefix takes 10 of
// the 259 characters, so a reader key longer than 249 loses its end. The last-read position uses
// the same form with "bookmark=0".
std::u16string bookmark_key(const qn_listview* reader) {
    return (u"bookmark=1" + std::u16string(reader->key)).substr(0, kKeyChars);
}

// Fills in the path and nothing else, which is what the favourites table is queried with. The copy
// writes no terminator of its own; the zeroed record supplies it.
qn_media_record book_record(const qn_listview* reader) {
    qn_media_record r{};
    std::u16string_view(reader->key).substr(0, kKeyChars).copy(r.path, kKeyChars);
    return r;
}

bool is_favourite(const qn_listview* reader) {
    const qn_media_record r = book_record(reader);
    return qn_check_data_is_in_table("book_collect", &r) != 0;
}


// Destroys a list and creates it again with its key while the key still has rows.
void rebuild(qn_activity* a, const char* name, const char16_t* key) {
    // A list that is not on screen is left alone, so a removal never opens one.
    qn_listview* lv = find_list(a, name);
    if (!lv) return;
    qn_listview_destroy(lv);
    // Counted after the destroy: when the last row is gone the list stays closed instead of coming
    // back empty.
    if (qn_get_table_record_count(key) != 0) qn_listview_create(a, name, key);
}

// The list goes down through its title bar, which was created with the list as its owner, so the
// two disappear together.
void close_bookmark_list(qn_activity* a) {
    if (qn_set_sub_back* bar = qn_settings_list_title_bar(find_list(a, QN_BOOKMARK_LIST)))
        qn_set_sub_back_destroy(bar);
}

// ---- The menu -------------------------------------------------------------------------------

void add_bookmark(qn_touch_dialog* d) {
    if (qn_listview* reader = qn_book_reader_find(d->activity)) {
        // The 1 stores a bookmark, where closing the reader passes 0 for the last-read position. A
        // result of 0 shows the success notice, and every other result shows "add_repeat".
        const int32_t r = qn_book_reader_save_mark(reader, 1);
        qn_touch_dialog_show(r == 0 ? "add_success" : "add_repeat", d->activity, kNoticeMs,
                             nullptr);
    }
    // Outside the reader test, so the menu closes even when no reader was found.
    qn_book_dialog_close(d);
}

// Runs as the on-create of the borrowed "no_song" notice and swaps its text for the bookmark
// wording from book.ini.
void no_bookmark_text(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    if (!a || !a->layout) return;
    qn_view* v = qn_layout_find_view(a->layout, "tv_no_song", QN_LAYOUT_KIND_TEXTVIEW);
    auto* tv = reinterpret_cast<qn_textview*>(v);
    if (!tv) return;
    // One character longer than the count passed below, and zeroed, so a full 64-character text
    // still ends in a terminator.
    char16_t text[kIniChars + 1] = {};
    qn_get_text_from_ini("book.ini", "no_bookmark", text, kIniChars);
    tv->set_text(tv, text);
    if (d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
}

void list_bookmarks(qn_touch_dialog* d) {
    qn_activity* a = d->activity;
    if (qn_listview* reader = qn_book_reader_find(a)) {
        const std::u16string key = bookmark_key(reader);
        // Counting first keeps an empty list from being opened; a book without bookmarks gets a
        // short notice instead.
        if (qn_get_table_record_count(key.c_str()) != 0) {
            qn_bookmark_list_open(a, key.c_str());
        } else {
            qn_touch_dialog_callbacks callbacks{};
            callbacks.on_create = no_bookmark_text;
            qn_touch_dialog_show("no_song", a, kNoticeMs, &callbacks);
        }
    }
    qn_book_dialog_close(d);
}

// Unlike the other two menu actions this one leaves the menu open, so the icon can show the new
// state.
void toggle_favourite(qn_touch_dialog* d) {
    qn_activity* a = d->activity;
    qn_listview* reader = qn_book_reader_find(a);
    if (!reader) return;
    // Not const, because the insert branch below completes this same record with a name and an id.
    qn_media_record r = book_record(reader);
    if (is_favourite(reader)) {
        qn_delete_music_db(u"book_collect", &r);
        // If the favourites list is open beneath the reader, it must drop the removed row too.
        rebuild(a, kCollectList, u"book_collect");
    } else {
        const std::u16string_view path(r.path);
        // The shown name is what follows the last backslash: for "E:\book\a.txt" that backslash is
        // at 7, so the copy starts at 8 and gives "a.txt". A path without a backslash is used
        // whole.
        path.substr(path.rfind(u'\\') == path.npos ? 0 : path.rfind(u'\\') + 1).copy(r.name, 259);
        // The new id is one above the number returned for this key, so 7 gives 8.
        r.id = qn_get_table_record_count(u"book_collect_max_id") + 1;
        qn_insert_record(kCollectInsert, nullptr, &r, 0);
    }
    qn_bookmark_menu_show_collect(d, 1);
}

void on_menu_create(qn_touch_dialog* d, void*) {
    // No invalidate while the dialog is being created; toggle_favourite passes 1 because the icon
    // is then already on screen.
    qn_bookmark_menu_show_collect(d, 0);
    qn_activity* a = d->activity;
    if (!a || !a->layout) return;
    qn_book_bind(d, "bookmark_menu_iv_addbookmark", QN_LAYOUT_KIND_IMAGEVIEW,
                 qn_book_button<add_bookmark>);
    qn_book_bind(d, "bookmark_menu_iv_bookmark", QN_LAYOUT_KIND_IMAGEVIEW,
                 qn_book_button<list_bookmarks>);
    qn_book_bind(d, "bookmark_menu_iv_collect", QN_LAYOUT_KIND_IMAGEVIEW,
                 qn_book_button<toggle_favourite>);
}

// ---- The remove dialog ----------------------------------------------------------------------

struct remove_block {
    // A copy, since the caller's record may be a local that is gone before the user answers, as in
    // qn_bookmark_row_menu.
    qn_media_record record;
    // 0 is a bookmark, 1 a favourite, 2 a recent book. The value indexes kModes directly, so the
    // two must keep the same order.
    int32_t mode;
};

// Returns null once on_remove_close has run, which is why users of the block test it.
remove_block* block_of(qn_touch_dialog* d) { return static_cast<remove_block*>(d->create_data); }

// Here d is the "removed" notice, not the remove dialog, so only its activity is used. The key is
// rebuilt from the open reader; without a reader there is nothing to refresh.
void refresh_bookmarks(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    qn_listview* reader = qn_book_reader_find(a);
    if (!reader) return;
    // Remaining bookmarks reopen the list with fresh rows, and removing the last one closes it.
    const std::u16string key = bookmark_key(reader);
    if (qn_get_table_record_count(key.c_str()) != 0)
        qn_bookmark_list_open(a, key.c_str());
    else
        close_bookmark_list(a);
}

void refresh_collect(qn_touch_dialog* d, void*) {
    if (d) rebuild(d->activity, kCollectList, u"book_collect");
}

void refresh_recent(qn_touch_dialog* d, void*) {
    if (d) rebuild(d->activity, kRecentList, u"book_recent");
}

void confirm_remove(qn_touch_dialog* d) {
    remove_block* b = block_of(d);
    if (!b) return;
    static const struct {
        const char16_t* key;
        qn_touch_dialog_fn refresh;
    } kModes[] = {{u"bookmark=", refresh_bookmarks},
                  {u"book_collect", refresh_collect},
                  {u"book_recent", refresh_recent}};
    // No range check is needed here: qn_bookmark_remove_dialog_show refuses modes outside 0 to 2
    // before a block exists.
    const auto& m = kModes[b->mode];
    qn_delete_music_db(m.key, &b->record);
    qn_touch_dialog_callbacks callbacks{};
    // The refresh hangs on the notice's closing, so the old list stays visible behind the notice
    // until then.
    callbacks.on_close = m.refresh;
    qn_touch_dialog_show("rm_success", d->activity, kNoticeMs, &callbacks);
    // Must come last: closing this dialog runs on_remove_close, which deletes the block that b and
    // its record live in.
    qn_book_dialog_close(d);
}

void on_remove_create(qn_touch_dialog* d, void* data) {
    d->user = reinterpret_cast<intptr_t>(data);
    qn_activity* a = d->activity;
    remove_block* b = block_of(d);
    if (!a || !a->layout || !b) return;
    qn_book_bind(d, "bookmark_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW,
                 qn_book_button<confirm_remove>);
    qn_book_bind(d, "bookmark_remove_tv_no", QN_LAYOUT_KIND_TEXTVIEW,
                 qn_book_button<qn_book_dialog_close>);
    if (b->mode == 0) return;  // a bookmark keeps the layout's question
    auto* title = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, "bookmark_remove_tv_title", QN_LAYOUT_KIND_TEXTVIEW));
    if (!title) return;
    char16_t text[kIniChars + 1] = {};
    // Mode 0 has already returned, so anything other than 1 here is a recent book.
    qn_get_text_from_ini("book.ini", b->mode == 1 ? "rm_collect" : "rm_recent", text, kIniChars);
    title->set_text(title, text);
}

// The dialog owns the block from its creation, and this is where it is released. Clearing the
// pointer keeps a later block_of from returning freed memory.
void on_remove_close(qn_touch_dialog* d, void*) {
    delete block_of(d);
    d->create_data = nullptr;
    d->user = 0;
}

}  // namespace

// ---- Public ---------------------------------------------------------------------------------

int32_t qn_book_button_touch(wmt_view* layer, qn_view* view, wmt_event* event,
                             qn_book_dialog_action act) {
    auto* d = static_cast<qn_touch_dialog*>(view->user_data);
    // The press test comes first so that it sees every event, even for a view without a dialog.
    // The action runs only when the test reports a press, while the handler returns 1 either way.
    if (qn_touch_dialog_row_press(layer, view, event) && d && act) act(d);
    return 1;
}

// A view that the layout lacks is skipped silently, so a layout may leave a button out. The dialog
// is stored in the view's user data, where the touch handler looks for it.
void qn_book_bind(qn_touch_dialog* d, const char* name, const char* kind, qn_book_touch_fn fn) {
    qn_activity* a = d ? d->activity : nullptr;
    qn_view* view = a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
    if (!view) return;
    qn_view_set_user_data(view, d);
    qn_view_set_on_touch(view, fn);
}

void qn_book_dialog_close(qn_touch_dialog* d) { qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE); }

qn_touch_dialog* qn_book_dialog_show_block(const char* name, qn_activity* a, void* block,
                                           void (*free_block)(void*), qn_book_dialog_fn on_create,
                                           qn_book_dialog_fn on_close) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    // The block must be the dialog's before its on-create runs: the opener hands it over through
    // the create data, which the dialog keeps.
    callbacks.create_data = block;
    qn_touch_dialog* d = qn_touch_dialog_show_ex(name, 0, a, 0, &callbacks);
    // Ownership is settled here: a dialog that holds the block frees it in its on-close, and
    // otherwise it is freed now. Callers must not free it themselves in either case.
    if (!d || d->create_data != block) free_block(block);
    return d;
}

void qn_bookmark_menu_show_collect(qn_touch_dialog* d, int32_t invalidate) {
    qn_activity* a = d ? d->activity : nullptr;
    qn_listview* reader = qn_book_reader_find(a);
    // This also covers a null activity, for which the reader lookup returns null, so a->layout is
    // read only when a is valid.
    if (!reader || !a->layout) return;
    auto* iv = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, "bookmark_menu_iv_collect", QN_LAYOUT_KIND_IMAGEVIEW));
    if (!iv) return;
    iv->select(iv, is_favourite(reader) ? 1 : 0);
    if (invalidate && d->scene_view) qn_view_invalidate(d->scene_view, &iv->base);
}

void qn_bookmark_menu_dialog_show(qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_menu_create;
    qn_touch_dialog_show("bookmark_menu", a, 0, &callbacks);
}

// Returns 0 on every path, so the result does not tell whether a list was opened.
int32_t qn_bookmark_list_open(qn_activity* a, const char16_t* key) {
    if (!a || !key) return 0;
    // An open list is taken down first, which lets the same call serve as a refresh after a
    // removal.
    close_bookmark_list(a);
    if (qn_activity_find_view(a, QN_BOOKMARK_LIST)) return 0;
    if (!qn_listview_create(a, QN_BOOKMARK_LIST, key)) return 0;
    const std::u16string_view k(key);
    // The title is the file name at the end of the key: "bookmark=1E:\book\a.txt" gives "a.txt". A
    // key without a backslash gets no title bar.
    if (const size_t cut = k.rfind(u'\\'); cut != k.npos) {
        const std::u16string title(k.substr(cut + 1));
        qn_book_lift_title_bar(
            a, qn_set_sub_back_create(a, "orlo_set_sub_back", title.c_str(), 1, QN_BOOKMARK_LIST));
    }
    return 0;
}

qn_touch_dialog* qn_bookmark_remove_dialog_show(qn_activity* a, const qn_media_record* record,
                                                int32_t mode) {
    // The mode later picks an entry of a three-element table, so values outside 0 to 2 stop here.
    if (!record || mode < 0 || mode > 2) return nullptr;
    return qn_book_dialog_show("bookmark_remove", a, remove_block{*record, mode}, on_remove_create,
                               on_remove_close);
}

int32_t qn_bookmark_row_menu(qn_listview* lv, int32_t row) {
    qn_media_record r{};
    // A row record is valid only when the call returns 0; otherwise no dialog appears, and the
    // press still counts as handled.
    if (lv && qn_listview_row_record(lv, row, &r) == 0)
        qn_bookmark_remove_dialog_show(lv->activity, &r, 0);
    return 1;
}

int32_t qn_bookmark_list_load(qn_touch_listview* v, qn_list** slot, int32_t count,
                              int32_t* total) {
    return qn_book_list_load(v, slot, count, total);
}

int32_t qn_bookmark_list_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                   const wmt_rect* rect) {
    return qn_book_bind_rows(layer, view, canvas, rect, qn_bookmark_list_draw_row);
}

// Jumps by rewriting the book's last-read position and reopening the reader, whose page loader
// seeks to that stored position.
void qn_bookmark_list_open_row(qn_listview* lv, int32_t row) {
    qn_media_record mark{};
    if (!lv || qn_listview_row_record(lv, row, &mark) != 0) return;
    qn_activity* a = lv->activity;
    // Closing the reader stores its own top line; the bookmark's line then replaces it.
    if (qn_listview* reader = qn_book_reader_find(a))
        if (qn_set_sub_back* bar = qn_settings_list_title_bar(reader)) qn_set_sub_back_destroy(bar);
    qn_media_record r{};
    std::memcpy(r.path, mark.path, sizeof r.path);
    r.begin_time = mark.begin_time;
    // Must stand between the close and the open. Before the close, the reader's own top line would
    // overwrite it; after the open, the loader would already have read the old position.
    qn_insert_record(kBookmarkInsert, nullptr, &r, 0);
    qn_book_reader_open(a, r.path);
    // The list goes last; lv is not used after this, and the activity and the mark were copied out
    // of it earlier.
    close_bookmark_list(a);
}

int32_t qn_bookmark_list_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    qn_bookmark_list_open_row(lv, qn_listview_touched_row(lv));
    return 1;
}

int32_t qn_bookmark_list_setup_row(qn_touch_listview* v) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv) return -1;
    // Each pair is a view's kind and name. The code below and the row drawing look only at the
    // kind's first letter, "t" for text and anything else for a picture.
    static const char* const kViews[][2] = {{"imageview", "listview_bookmark_iv_cover"},
                                            {"imageview", "listview_bookmark_iv_menu"},
                                            {"imageview", "listview_bookmark_iv_line"},
                                            {"textview", "listview_bookmark_tv_title"},
                                            {"textview", "listview_bookmark_tv_attr"}};
    qn_row_template entries[5]{};
    for (int32_t i = 0; i < 5; ++i) {
        // Copying one byte less than the field holds keeps the final zero of the cleared entry as
        // terminator.
        std::strncpy(entries[i].kind, kViews[i][0], sizeof entries[i].kind - 1);
        std::strncpy(entries[i].name, kViews[i][1], sizeof entries[i].name - 1);
    }
    if (qn_listview_setup_row_views(v, entries, 5) != 0) return -1;
    for (qn_row_template& t : lv->row_templates)
        if (auto* tv = t.kind[0] == 't' ? reinterpret_cast<qn_textview*>(t.view) : nullptr)
            tv->set_type(tv, 0x25);
    // Hands the drawing of the rows to qn_bookmark_list_draw_row, through the shared row binder.
    if (v->inner) qn_view_set_on_draw_rect(v->inner, qn_bookmark_list_bind_rows);
    return 0;
}

void qn_bookmark_list_draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    if (!lv || !canvas) return;
    qn_media_record record{};
    if (qn_listview_row_record(lv, row, &record) != 0) return;
    // Pictures need the canvas origin added: with origin -30 and height 60, row 2 starts at -30 +
    // 120 = 90. The text call below is given the plain offset 120 instead.
    const int32_t row_y = canvas->origin_y + row * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        // An empty kind marks the end of the templates in use.
        if (!t.kind[0]) break;
        if (t.kind[0] == 't') {
            const bool title = std::strcmp(t.name, "listview_bookmark_tv_title") == 0;
            auto* tv = reinterpret_cast<qn_textview*>(t.view);
            // Only the title comes from the record. Other text views show the text they already
            // hold, or an empty string when there is none.
            const char16_t* own = tv && tv->get_text ? tv->get_text(tv) : nullptr;
            qn_book_draw_text(layer, canvas, t, row * lv->row_height,
                              title ? record.name : (own ? own : u""), t.color);
        } else if (const qn_bitmap* picture = t.images[0]) {
            // The template gives the position only; the size is the picture's own, so it is drawn
            // unscaled.
            const wmt_rect dst = {canvas->origin_x + t.rect.x, row_y + t.rect.y, picture->width,
                                  picture->height};
            qn_draw_image_at(canvas, picture, &dst);
        }
    }
}
