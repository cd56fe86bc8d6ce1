// The book lists: the main book menu (its rows are the texts of "book.ini"), all books in pinyin
// order, the favourite and the recently read books (newest first). Rows show a cover picture
// (the menu a picture per row), the title, the menu dots and the separator; a tapped book opens
// the reader, a tapped menu row its list, the library update or the book folder.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "app/explorer/explorer.h"
#include "app/music_update/music_update.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"

namespace {

// Serves the main menu and three book lists with shared row code. Setup derives the template names
// from the list's name, a loader fills the page, and drawing and clicks both fetch a row's record
// from that page under its lock. In the menu the row number itself is the choice: it selects the
// picture, the action and the entry of the table of lists. A book row instead acts on the path in
// its record, after checks on the card and the file.
constexpr int32_t kNoticeMs = 1000;
constexpr int32_t kNoFileMs = 3000;
constexpr int32_t kNoticeChars = 64;
constexpr const char16_t* kBookFolder = u"a:\\book\\";

// These values must follow the order of the keys in qn_main_book_items and the index of kLists.
// "collect" is the third key, so it is row 2, and kLists[2] is the favourites list.
enum : int32_t { kRowSearch = 0, kRowEbook, kRowCollect, kRowExplorer, kRowRecent };

struct list_row {
    const char* name;
    // Names the table whose records are counted before the list opens, and is handed to the new
    // list as its key.
    const char16_t* key;
    const char* title;  // the title text view of the row template
};

// The lists a menu row opens, by row (rows 0 and 3 open none).
constexpr list_row kLists[] = {
    {nullptr, nullptr, nullptr},
    {"vg_listview_book_list", u"book", "listview_book_list_tv_title"},
    {"vg_listview_book_collect", u"book_collect", "listview_book_collect_tv_title"},
    {nullptr, nullptr, nullptr},
    // The recent list's layout names its title like the main menu's.
    {"vg_listview_book_recent", u"book_recent", "listview_main_book_tv_title"},
};

bool is_main_menu(const qn_listview* lv) {
    return std::strcmp(lv->name, "vg_listview_main_book") == 0;
}

// "vg_listview_book_list" -> "listview_book_list_"
std::string prefix_of(const qn_listview* lv) { return std::string(lv->name + 3) + "_"; }

// The record of a row of the loaded page: 0, or -1 when the page does not hold it.
int32_t page_record(qn_listview* lv, int32_t row, qn_media_record* out) {
    // A negative row is refused here, before the lock is taken.
    if (!lv || !lv->touch || row < 0) return -1;
    qn_listview_lock_page(lv);
    // With a page starting at row 40, row 43 is item 3, while row 38 gives -2 and counts as not
    // held.
    const int32_t at = row - lv->touch->page_start;
    const void* item = at >= 0 ? qn_list_get(lv->page_list, at) : nullptr;
    // The record is copied out while the page is locked. After the unlock the item pointer is only
    // compared with null, as the page may change from then on.
    if (item) std::memcpy(out, item, sizeof *out);
    qn_listview_unlock_page(lv);
    return item ? 0 : -1;
}

// Fills the notice's text view "tv_inexistence" with a text of a language file.
struct notice_text {
    const char* file;
    const char* key;
};

// Runs as the notice's on-create, with the text handed over as create data. If the layout or the
// view is missing, the dialog keeps its own words.
void fill_notice(qn_touch_dialog* dialog, void* data) {
    const auto* text = static_cast<const notice_text*>(data);
    qn_activity* a = dialog ? dialog->activity : nullptr;
    if (!a || !a->layout || !text) return;
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, "tv_inexistence", QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv) return;
    // Zeroed and one longer than the limit passed below, so a text of 64 characters still ends in
    // a zero.
    char16_t words[kNoticeChars + 1] = {};
    qn_get_text_from_ini(text->file, text->key, words, kNoticeChars);
    tv->set_text(tv, words);
    if (dialog->scene_view) qn_view_invalidate(dialog->scene_view, &tv->base);
}

// Without a text no on-create is set, and the dialog shows what its layout holds. The texts passed
// in are static, so the pointer stays valid however long the dialog keeps it. The const_cast is
// harmless because fill_notice only reads.
void inexistence(qn_activity* a, int32_t ms, const notice_text* text) {
    qn_touch_dialog_callbacks callbacks{};
    if (text) {
        callbacks.on_create = fill_notice;
        callbacks.create_data = const_cast<notice_text*>(text);
    }
    qn_touch_dialog_show_ex("inexistence", 0, a, ms, &callbacks);
}

// The card taken out counts as gone while its folder still answers (as the storage choice
// tells it): nothing of it is listed or opened then.
bool card_out() { return system_if_storage_mounted(u"a:\\") == 0 || qfaccessW(u"a:\\", 0) != 0; }

// Looks at the drive letter alone, in either case. A book on another drive skips the card check.
bool on_card(const char16_t* path) { return path && (path[0] == u'a' || path[0] == u'A'); }

void tell_card_out(qn_activity* a) { qn_touch_dialog_show("no_tf", a, kNoticeMs, nullptr); }

void open_book_folder(qn_activity* a) {
    // This comes first: with the card out, the folder test below would fail as well and lead to an
    // attempt to create the folder.
    if (card_out()) {
        tell_card_out(a);
        return;
    }
    // A folder created just now has no books to show, so the notice takes the place of an empty
    // explorer.
    if (qfaccessW(u"a:\\book", 0) != 0) {
        qfmkdir(kBookFolder);
        qn_book_list_empty_notice(a);
        return;
    }
    // Only the answer 1 stops here; any other result goes on to open the explorer.
    if (qn_explorer_folder_is_empty(u"a:\\book\\*") == 1) {
        static const notice_text kNoFile = {"book.ini", "no_file"};
        inexistence(a, kNoFileMs, &kNoFile);
        return;
    }
    qn_listview_create(a, "vg_listview_explorer", u"a:\\book\\*");
}

// The row's y already includes the canvas origin, while x gets it here. The picture keeps its own
// size; the template rectangle gives just the position.
void draw_picture(qn_canvas* canvas, const qn_row_template& t, const qn_bitmap* picture,
                  int32_t row_y) {
    if (!picture) return;
    const wmt_rect dst = {canvas->origin_x + t.rect.x, row_y + t.rect.y, picture->width,
                          picture->height};
    qn_draw_image_at(canvas, picture, &dst);
}

}  // namespace

int32_t qn_book_list_setup_rows(qn_touch_listview* v) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv) return -1;
    const std::string p = prefix_of(lv);
    // The main menu has no entry in kLists and keeps this default, "listview_main_book_tv_title".
    // The lists in the table replace it with their own entry.
    std::string title = p + "tv_title";
    for (const list_row& l : kLists)
        if (l.name && std::strcmp(l.name, lv->name) == 0) title = l.title;
    qn_row_template entries[4]{};
    // The three pictures must come before the title, because the loop gives the first three
    // entries the image kind.
    const std::string names[] = {p + "iv_cover", p + "iv_menu", p + "iv_line", title};
    for (int32_t i = 0; i < 4; ++i) {
        // The entries start zeroed and the copy stops one short of the field, so a name that is
        // too long is cut but still terminated.
        std::strncpy(entries[i].kind, i < 3 ? "imageview" : "textview", sizeof entries[i].kind - 1);
        std::strncpy(entries[i].name, names[i].c_str(), sizeof entries[i].name - 1);
    }
    if (qn_listview_setup_row_views(v, entries, 4) != 0) return -1;
    for (qn_row_template& t : lv->row_templates)
        if (auto* tv = t.kind[0] == 't' ? reinterpret_cast<qn_textview*>(t.view) : nullptr)
            tv->set_type(tv, 0x25);
    if (v->inner) qn_view_set_on_draw_rect(v->inner, qn_book_list_bind_rows);
    return 0;
}

// The order of the keys fixes the row numbers that the clicks and the pictures rely on.
int32_t qn_main_book_items(qn_list* page) {
    static const char* const keys[] = {"search", "ebook", "collect", "explorer", "recent"};
    return qn_listview_fill_ini_menu(page, "book.ini", keys, 5);
}

// The menu is loaded whole, so the requested count is ignored and the loaded rows are also the
// total.
int32_t qn_main_book_load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    qn_list* page = qn_listview_page_list(slot);
    if (!v || !page || !total) return -1;
    const int32_t rows = qn_main_book_items(page);
    qn_listview_set_counters(v, rows, rows);
    *total = rows;
    return rows;
}

int32_t qn_book_list_load(qn_touch_listview* v, qn_list** slot, int32_t count, int32_t* total) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv) return -1;
    return qn_listview_load_by_key(v, slot, count, total, lv->key);
}

int32_t qn_book_list_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect) {
    return qn_book_bind_rows(layer, view, canvas, rect, qn_book_list_draw_row);
}

void qn_book_list_draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    if (!lv || !canvas) return;
    qn_media_record record{};
    // A row outside the loaded page is read on its own.
    if (page_record(lv, row, &record) != 0) qn_select_music_db(&record, row, 1, 1, lv->key);
    // Pictures need the canvas origin added, while the text helper takes the content position.
    // With rows 60 high, an origin of -100 and row 3, pictures start from 80 and the text is given
    // 180.
    const int32_t row_y = canvas->origin_y + row * lv->row_height;
    const bool menu = is_main_menu(lv);
    for (const qn_row_template& t : lv->row_templates) {
        // The first template without a kind ends the used ones.
        if (!t.kind[0]) break;
        if (t.kind[0] == 't') {
            qn_book_draw_text(layer, canvas, t, row * lv->row_height, record.name, t.color);
        } else if (menu && std::strstr(t.name, "iv_cover")) {
            // The bound keeps the index inside the image array; a row past it gets null, which
            // draw_picture skips.
            draw_picture(canvas, t, row < QN_ROW_TEMPLATE_IMAGES ? t.images[row] : nullptr, row_y);
        } else {
            draw_picture(canvas, t, t.images[0], row_y);
        }
    }
}

void qn_book_list_empty_notice(qn_activity* a) {
    static const notice_text kNotFound = {"m3u.ini", "msg_not_found_music"};
    inexistence(a, kNoticeMs, &kNotFound);
}

// Unlike drawing, a tap does not read the database for a row outside the page; it is ignored. The
// card is tested before the file, so a book on a missing card brings up the card notice and not
// the one for a lost file.
void qn_book_list_open_row(qn_listview* lv, int32_t row) {
    qn_media_record record{};
    if (!lv || page_record(lv, row, &record) != 0) return;
    if (on_card(record.path) && card_out()) {
        tell_card_out(lv->activity);
        return;
    }
    if (qfaccessW(record.path, 0) != 0) {
        inexistence(lv->activity, kNoticeMs, nullptr);
        return;
    }
    qn_book_reader_open(lv->activity, record.path);
}

void qn_main_book_open_row(qn_listview* lv, int32_t row) {
    qn_media_record record{};
    // The record serves only to prove that the row is on the loaded page; the row number decides
    // the rest.
    if (!lv || page_record(lv, row, &record) != 0) return;
    qn_activity* a = lv->activity;
    switch (row) {
    case kRowSearch:
        qn_music_update_dialog_show(nullptr, a, 2);
        break;
    case kRowEbook:
    case kRowCollect:
    case kRowRecent:
        // Counting first means an empty table brings up a notice and no empty list.
        if (qn_get_table_record_count(kLists[row].key) != 0)
            qn_listview_create(a, kLists[row].name, kLists[row].key);
        else
            qn_book_list_empty_notice(a);
        break;
    case kRowExplorer:
        open_book_folder(a);
        break;
    default:
        break;
    }
}

// The event counts as taken even when no list is found or the row opens nothing.
int32_t qn_book_list_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    qn_book_list_open_row(lv, qn_listview_touched_row(lv));
    return 1;
}

int32_t qn_main_book_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    qn_main_book_open_row(lv, qn_listview_touched_row(lv));
    return 1;
}
