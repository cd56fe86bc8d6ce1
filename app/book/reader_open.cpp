// Opening and closing the reader: the list view is made by the list framework, whose page
// loader here opens the document, finds the first line of the last screen (for the progress)
// and moves the document to the book's last-read position; the row drawn first becomes the
// base row, so rows above it show earlier text. Closing stores the top visible line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "app/settings/settings.h"
#include "ebook/ebook.h"
#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"
#include "quarn/unicode/unicode.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kPageItem = 524;
constexpr int32_t kPathChars = 259;
constexpr int32_t kRecentInsert = 31;
constexpr int32_t kUtf8 = 3;

std::u16string_view key_of(const qn_listview* lv) { return std::u16string_view(lv->key); }

// The document and the position map, created by the page loader for the list view.
int32_t doc_open(qn_listview* lv, qn_book_reader_fields* f, qn_list* page) {
    docdrv_init();
    vfile_init();
    codec_init();
    // The file layer takes UTF-8 paths on this host: a non-ASCII book name must match its file.
    char path[261] = "";
    qn_ucs2_to_mbcs(kUtf8, lv->key, path, 260);
    // No font driver is registered: the size argument only has to be non-zero.
    f->document = docdrv_open(path, "rb", QN_BOOK_FONT, 16);
    if (!f->document) return -1;
    uint8_t item[kPageItem] = {};
    qn_list_append(page, item);
    docdrv_set_line_width(f->document, int16_t(QN_BOOK_LINE_WIDTH));
    docdrv_set_text_size(f->document, int32_t(sys_data_get(SYS_DATA_BOOK_FONT_SIZE)));
    f->base_row = -1;
    f->bottom_limit = lv->root ? lv->root->content_rect.h : lv->rect.h;
    return 0;
}

void seek_saved(qn_listview* lv, qn_book_reader_fields* f) {
    char16_t key[kPathChars + 1] = {};
    std::u16string_view path = key_of(lv);
    std::u16string full = u"bookmark=0" + std::u16string(path);
    full.resize(std::min<size_t>(full.size(), kPathChars));
    std::copy(full.begin(), full.end(), key);
    qn_media_record record{};
    qn_select_music_db(&record, 0, 1, 1, key);
    if (docdrv_seek(f->document, record.begin_time, DOC_SEEK_BYTES) != 0) {
        std::fputs("FMTseek faild.\n", stdout);
        std::fflush(stdout);
        return;
    }
    f->next_line = 0;
}

}  // namespace

qn_book_reader_fields* qn_book_reader_fields_of(qn_listview* lv) {
    if (!lv || std::strcmp(lv->name, QN_BOOK_READER) != 0) return nullptr;
    return static_cast<qn_book_reader_fields*>(lv->user_data);
}

qn_listview* qn_book_reader_find(qn_activity* a) {
    qn_listview* lv = nullptr;
    if (!a || qn_activity_find_listview(a, QN_BOOK_READER, &lv) != 0) return nullptr;
    return lv;
}

int32_t qn_book_reader_load(qn_touch_listview* v, qn_list** slot, int32_t count, int32_t* total) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!v || !slot || !total || !lv) return -1;
    // Scroll positions are signed 32-bit pixels: a layout whose rows are too tall for all the
    // virtual rows would wrap them.
    if (lv->row_height <= 0 || int64_t(QN_BOOK_ROWS) * lv->row_height >= (int64_t(1) << 31)) {
        qn_log_error("qn_book_reader", "row height %d too tall for the book rows\n",
                     lv->row_height);
        return -1;
    }
    qn_list* page = qn_list_create(16, kPageItem, 8);
    if (!page) return -1;
    qn_list_destroy(*slot);
    *slot = page;
    qn_free(lv->user_data);
    auto* f = static_cast<qn_book_reader_fields*>(qn_malloc(sizeof(qn_book_reader_fields)));
    lv->user_data = f;
    if (!f) return -1;
    std::memset(f, 0, sizeof *f);
    f->base_row = -1;
    // The rows are drawn wherever the list scrolls: its group's content holds all of them.
    if (lv->root && lv->row_height > 0) {
        const wmt_rect content = {0, 0, lv->rect.w, QN_BOOK_ROWS * lv->row_height};
        qn_view_set_content_rect(lv->root, &content);
    }
    if (doc_open(lv, f, page) == 0) {
        f->text_length = docdrv_get_text_length(f->document);
        docdrv_seek(f->document, f->text_length, DOC_SEEK_BYTES);
        // A text shorter than a screen has no line a screen back: its last screen is all of it.
        if (docdrv_seek(f->document, -lv->visible_rows, DOC_SEEK_LINES_CUR) != 0)
            docdrv_seek(f->document, 0, DOC_SEEK_BYTES);
        f->last_page_start = docdrv_tell(f->document);
        seek_saved(lv, f);
    }
    qn_listview_set_counters(v, QN_BOOK_ROWS, count);
    *total = QN_BOOK_ROWS;
    return QN_BOOK_ROWS;
}

void qn_book_reader_release(qn_listview* lv) {
    // A reader closed directly (not from its title bar) takes its title bar along. The bar loses
    // its owner first: taking it down must not close this reader a second time.
    if (qn_set_sub_back* bar = qn_settings_list_title_bar(lv)) {
        qn_set_sub_back_set_owner(bar, "");
        qn_set_sub_back_destroy(bar);
    }
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f || !f->document) return;
    qn_book_reader_save_mark(lv, 0);
    f->map.count = 0;
    docdrv_close(f->document);
    f->document = nullptr;
    glyph_cache_done();
}

int32_t qn_book_reader_setup_row(qn_touch_listview* v) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv) return -1;
    qn_row_template entry{};
    std::snprintf(entry.kind, sizeof entry.kind, "textview");
    std::snprintf(entry.name, sizeof entry.name, "listview_book_tv_title");
    if (qn_listview_setup_row_views(v, &entry, 1) != 0) return -1;
    if (auto* tv = reinterpret_cast<qn_textview*>(lv->row_templates[0].view)) {
        tv->set_type(tv, 0x85);
        tv->set_font_color(tv, uint32_t(sys_data_get(SYS_DATA_BOOK_FONT_COLOR)));
        const auto size = int32_t(sys_data_get(SYS_DATA_BOOK_FONT_SIZE));
        tv->set_font_size(tv, size, size);
    }
    lv->row_templates[0].color = uint32_t(sys_data_get(SYS_DATA_BOOK_FONT_COLOR));
    if (lv->root) qn_view_set_bg_color(lv->root, qn_book_fill_colour(sys_data_get(SYS_DATA_BOOK_BG_COLOR)));
    if (v->inner) qn_view_set_on_draw_rect(v->inner, qn_book_reader_bind_rows);
    return 0;
}

int32_t qn_book_recent_add(const char16_t* path) {
    qn_media_record r{};
    const std::u16string_view p = path ? std::u16string_view(path) : u"";
    const std::u16string_view shown = p.rfind(u'\\') == p.npos ? p : p.substr(p.rfind(u'\\') + 1);
    p.substr(0, kPathChars).copy(r.path, kPathChars);
    shown.substr(0, kPathChars).copy(r.name, kPathChars);
    r.id = qn_get_table_record_count(u"book_recent_max_id") + 1;
    return qn_insert_record(kRecentInsert, nullptr, &r, 0);
}

void qn_book_lift_title_bar(qn_activity* a, qn_set_sub_back* bar) {
    wmt_view* view = qn_set_sub_back_get_view(bar);
    if (!a || !view) return;
    constexpr int32_t kRoom = 64;
    qn_layer_facts layers[kRoom];
    const int32_t count = qn_activity_layers_by_z(a, layers, kRoom);
    int32_t z = view->z;
    for (int32_t i = 0; i < count; ++i) {
        const std::string_view name(layers[i].name);
        if (name == view->name) continue;
        if (name.starts_with("vg_sub_back_orlo") || name.starts_with("vg_set_sub_back_orlo"))
            z = std::max(z, layers[i].z + 1);
    }
    if (z == view->z) return;
    const wmt_rect unused = {0, 0, 0, 0};
    wmt_view_set_geometry(view, &unused, z, WMT_GEOM_Z);
}

int32_t qn_book_reader_open(qn_activity* a, const char16_t* path) {
    if (!a || !path) return 0;
    if (qn_listview* old = qn_book_reader_find(a)) {
        // Destroying the title bar closes the reader it belongs to, which stores its position.
        if (qn_set_sub_back* bar = qn_settings_list_title_bar(old)) qn_set_sub_back_destroy(bar);
    }
    if (qn_activity_find_view(a, QN_BOOK_READER)) return 0;
    qn_listview* lv = qn_listview_create(a, QN_BOOK_READER, path);
    if (!lv) return 0;
    qn_book_recent_add(path);
    const std::u16string_view p(path);
    if (const size_t cut = p.rfind(u'\\'); cut != p.npos) {
        const std::u16string title(p.substr(cut + 1));
        qn_book_lift_title_bar(
            a, qn_set_sub_back_create(a, "orlo_set_sub_back", title.c_str(), 1, QN_BOOK_READER));
    }
    if (qn_view* group =
            qn_layout_find_view(a->layout, "vg_listview_item_book", QN_LAYOUT_KIND_VIEWGROUP))
        qn_view_set_on_key(group, qn_book_reader_on_key);
    return 0;
}

void qn_book_reader_apply_colors(qn_activity* a) {
    qn_listview* lv = qn_book_reader_find(a);
    if (!lv) return;
    if (lv->view) qn_canvas_destroy(&a->canvases, lv->view->name);
    const auto colour = uint32_t(sys_data_get(SYS_DATA_BOOK_FONT_COLOR));
    lv->row_templates[0].color = colour;
    if (auto* tv = reinterpret_cast<qn_textview*>(lv->row_templates[0].view))
        tv->set_font_color(tv, colour);
    if (lv->root) qn_view_set_bg_color(lv->root, qn_book_fill_colour(sys_data_get(SYS_DATA_BOOK_BG_COLOR)));
    if (!lv->view) return;
    const int32_t y = std::max(0, qn_book_reader_scroll_y(lv) - lv->row_height / 2);
    const wmt_rect r = {0, y, lv->view->w, 2 * lv->row_height};
    qn_view_invalidate_rect(lv->view, &r, 0);
}
