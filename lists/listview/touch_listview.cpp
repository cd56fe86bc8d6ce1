// The touch list view class: the page counters, set_data_list with its row layout, the default
// row maker and the highlight of the selected row.
#include "lists/listview/touch_listview.h"

#include <algorithm>
#include <cstring>

#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "quarn/system/list.h"
#include "quarn/system/system.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

namespace {

constexpr const char* kTag = "qn_touch_listview";
constexpr int32_t kDefaultRowHeight = 30;
constexpr int32_t kDefaultRowWidth = 360;

// The class record hands the address of this counter to the registry; nothing here changes it
// directly.
int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

// Must be registered before an object can be created by this name. The parent given is qn_view,
// while construct and destruct call the view group's functions themselves.
const qn_class_desc kClass = {
    .name = "qn_touch_listview",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_touch_listview)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

// The four setters return the view, so that calls can be chained, and pass null through. They only
// store a number: set the row count and page start before set_data_list, which works out the
// height and makes the rows from them.
qn_touch_listview* set_row_count(qn_touch_listview* v, int32_t value) {
    if (v) v->row_count = value;
    return v;
}
qn_touch_listview* set_page_start(qn_touch_listview* v, int32_t value) {
    if (v) v->page_start = value;
    return v;
}
qn_touch_listview* set_block_size(qn_touch_listview* v, int32_t value) {
    if (v) v->block_size = value;
    return v;
}
qn_touch_listview* set_page_size(qn_touch_listview* v, int32_t value) {
    if (v) v->page_size = value;
    return v;
}

// -1 stands both for a null view and for no selected row, the state construct leaves.
int32_t get_selected_row(qn_touch_listview* v) { return v ? v->selected_row : -1; }

// Destroys a view and its whole subtree through the class registry.
void destroy_tree(qn_view* view) {
    if (!view) return;
    if (view->children) {
        // Takes the first child until none is left. The pointer is read before the removal, since
        // its slot goes with it, and the view itself is destroyed last, with its list already
        // empty.
        while (qn_list_get_count(view->children) > 0) {
            qn_view* child = *static_cast<qn_view**>(qn_list_get(view->children, 0));
            qn_list_remove(view->children, 0);
            destroy_tree(child);
        }
    }
    qn_class_destroy_object(view);
}

// Mode 1 frees the first row, any other mode all of them. Returns how many went, 0 when there are
// none.
int32_t free_row_views(qn_touch_listview* v, int32_t mode) {
    if (!v || !v->inner || !v->inner->children) return 0;
    const int32_t present = qn_list_get_count(v->inner->children);
    const int32_t count = std::min(mode == 1 ? 1 : present, present);
    for (int32_t i = 0; i < count; ++i) {
        qn_view* child = *static_cast<qn_view**>(qn_list_get(v->inner->children, 0));
        // Takes the row out of the group before destroying it, so the group never holds a dead
        // view. The next row moves up to index 0, which is why the loop always reads there.
        view_remove_view(v->inner, 0);
        destroy_tree(child);
    }
    return count;
}

// The default row: a plain text line of the data list (items are UTF-8 texts).
qn_view* make_text_row(qn_touch_listview* v, int32_t row, qn_view*, int32_t selected) {
    if (!v || !v->data_list) return nullptr;
    // The data list holds the current page, not the whole list: with page_start 20, row 25 is item
    // 5. A missing item gives an empty line.
    const int32_t index = row - v->page_start;
    auto* text = static_cast<const char*>(qn_list_get(v->data_list, index));
    auto* tv = static_cast<qn_textview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_textview"));
    if (!tv) return nullptr;
    char16_t line[QN_TEXTVIEW_LINE_CHARS] = {};
    if (text) {
        char bounded[QN_TEXTVIEW_LINE_CHARS] = {};
        // Copies no more than one item holds, since an item that fills its slot may have no
        // terminator. The zeroed buffer, with its last byte left out, supplies one.
        std::strncpy(bounded, text,
                     std::min<size_t>(sizeof bounded - 1, size_t(v->data_list->item_size)));
        qn_utf8_to_utf16(bounded, line, QN_TEXTVIEW_LINE_CHARS);
    }
    tv->set_type(tv, QN_TEXT_ROLL | QN_TEXT_LEFT);
    tv->set_font_size(tv, 16, 16);
    tv->set_font_color(tv, selected ? 255u : 0u);
    tv->set_text(tv, line);
    // Only the size matters when layout_rows asks for the row, as it then sets the position
    // itself.
    qn_view_set_rect_xywh(&tv->base, 0, kDefaultRowHeight * row, kDefaultRowWidth,
                          kDefaultRowHeight);
    return &tv->base;
}

// Lays rows a .. b out in the inner view group.
void layout_rows(qn_touch_listview* v, int32_t a, int32_t b, int32_t clear) {
    if (clear) free_row_views(v, 0);
    v->shown_from = a;
    v->shown_to = b;
    const int32_t parts = std::max(1, v->part_count);
    // With several parts only the first share of the range is made: rows 0 to 10 in 2 parts give
    // rows 0 to 4. An empty range still asks for one row.
    const int32_t last = std::max(a + (b - a) / parts, a + 1);
    const int32_t width = v->inner->rect.w;
    for (int32_t i = a; i < last; ++i) {
        qn_view* cached = nullptr;
        if (v->row_cache) {
            // The cache counts from the first row of the range, not from row 0. A missing slot
            // passes null, and make_row then has nothing to reuse.
            auto* slot = static_cast<qn_view**>(qn_list_get(v->row_cache, i - a));
            cached = slot ? *slot : nullptr;
        }
        qn_view* row = v->make_row(v, i, cached, i == v->selected_row ? 1 : 0);
        // A row that could not be made is skipped; those after it keep their places, because j is
        // counted from the row number.
        if (!row) continue;
        const int32_t w = row->rect.w, h = row->rect.h;
        // A template wider than the group, or of no width, still gives one column.
        const int32_t k = std::max(1, width / std::max(1, w));
        const int32_t d = width / k;
        const int32_t j = i - a;
        const wmt_rect cell = {d * (j % k) + (w - d) / 2, j * h, d, h};
        qn_view_set_rect(row, &cell);
        // The rectangle is the place within this block, the content rectangle the place in the
        // whole list. In one column with a = 20, height 30 and one part, row 22 lies at y 60, with
        // its content at 60 + 600 = 660.
        const wmt_rect content = {cell.x, cell.y + a * (h / parts), cell.w, cell.h};
        qn_view_set_content_rect(row, &content);
        view_add_view(v->inner, row);
        // Adds just rows that did not come from the cache, so a reused view is not entered twice.
        if (!cached && v->fixed_height && v->row_cache) qn_list_append(v->row_cache, &row);
    }
}

int32_t set_data_list(qn_touch_listview* v, qn_list* list, int32_t first, int32_t rows,
                      int32_t clear) {
    if (!v || !list) {
        qn_log_error(kTag, "set_data_list thiz:%x list:%x",
                     unsigned(reinterpret_cast<uintptr_t>(v)),
                     unsigned(reinterpret_cast<uintptr_t>(list)));
        return -6;
    }
    // The range never runs past the data: 20 rows asked of a list of 7 give 7.
    const int32_t n = std::min(rows, qn_list_get_count(list));
    // Keeps the pointer, not a copy, and destruct does not free it. The list must live as long as
    // rows are made from it.
    v->data_list = list;
    qn_listview* lv = v->listview;
    int32_t height = v->base.rect.h;
    if (lv && v->row_count > 0) {
        // The height covers all rows, but at least the layer: 3 rows of 60 on a layer of 400 give
        // 400, while 100 rows give 6000. Without a list view or a row count the view's own height
        // stands.
        height = v->row_count * lv->row_height;
        if (lv->view && height < lv->view->h) height = lv->view->h;
        lv->rect.h = height;
    }
    const wmt_rect inner = {0, 0, v->base.rect.w, height};
    qn_view_set_rect(v->inner, &inner);
    qn_view_set_content_rect(v->inner, &inner);
    if (lv && lv->root) {
        if (v->fixed_height) {
            qn_view_set_content_rect(lv->root, &inner);
        } else if (height < lv->root->rect.h) {
            qn_view_set_rect(lv->root, &inner);
            qn_view_set_content_rect(lv->root, &inner);
        }
        // The group's content is all its rows: what the list draws and where its touches land,
        // whatever offset it is shown from (a remembered one, the playing row) before any drag
        // has moved it, and no more once rows went.
        qn_listview_set_content_height(lv, lv->root, height);
    } else if (lv) {
        qn_listview_set_content_height(lv, nullptr, height);
    }
    if (lv) {
        qn_view_set_rect(&v->base, &lv->rect);
        qn_view_set_content_rect(&v->base, &lv->rect);
    }
    // Comes last, because the columns are worked out from the inner group's width set above.
    layout_rows(v, first, first + n, clear);
    return 0;
}

void draw_highlight(wmt_view*, qn_view* view, qn_canvas* canvas) {
    auto* v = reinterpret_cast<qn_touch_listview*>(view);
    if (!v || !canvas || !v->highlight || v->selected_row < 0 || !v->inner) return;
    // Children are counted from the first row shown: with shown_from 20, selected row 25 is child
    // 5. A selected row outside the block draws nothing.
    const int32_t index = v->selected_row - v->shown_from;
    if (index < 0 || index >= qn_list_get_count(v->inner->children)) return;
    qn_view* row = *static_cast<qn_view**>(qn_list_get(v->inner->children, index));
    const wmt_rect dst = {canvas->origin_x + row->rect.x, canvas->origin_y + row->rect.y,
                          row->rect.w, row->rect.h};
    qn_draw_image_at(canvas, v->highlight, &dst);
}

// The list view itself takes no touches; the inner group's handler, set in construct, deals with
// the rows.
int32_t touch_ignored(wmt_view*, qn_view*, wmt_event*) { return 0; }

int32_t construct(void* object) {
    auto* v = static_cast<qn_touch_listview*>(object);
    // The base comes first, as the lines below replace its draw and touch functions. If it fails,
    // nothing has been made that needs undoing.
    if (qn_viewgroup_construct(object) != 0) return -1;
    v->set_row_count = set_row_count;
    v->set_page_start = set_page_start;
    v->set_block_size = set_block_size;
    v->set_page_size = set_page_size;
    v->set_data_list = set_data_list;
    // A default kept in the object: layout_rows calls through this pointer, so an owner can put in
    // its own row maker.
    v->make_row = make_text_row;
    v->get_selected_row = get_selected_row;
    v->free_row_views = free_row_views;
    v->base.on_draw = draw_highlight;
    v->base.on_touch = touch_ignored;
    v->clone_list = qn_list_create(8, int32_t(sizeof(qn_view*)), 8);
    v->selected_row = -1;
    v->part_count = 1;
    v->inner = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
    if (!v->inner) {
        qn_log_error(kTag, "qn_create_object\n");
        // Undoes the steps so far in reverse order, as the object will not be usable.
        qn_list_destroy(v->clone_list);
        qn_viewgroup_destruct(object);
        return -1;
    }
    std::strcpy(v->inner->type, "qn_view");
    std::strcpy(v->inner->name, "vg_of_listview");
    v->inner->on_touch = qn_listview_rows_on_touch;  // press, tap and long press of the rows
    view_add_view(&v->base, v->inner);
    return 0;
}

int32_t destruct(void* object) {
    auto* v = static_cast<qn_touch_listview*>(object);
    qn_list_destroy(v->clone_list);
    v->clone_list = nullptr;
    // Must run while the inner group still exists, since the rows are reached through its
    // children.
    free_row_views(v, 0);
    qn_class_destroy_object(v->inner);
    v->inner = nullptr;
    return qn_viewgroup_destruct(object);
}

}  // namespace

int32_t qn_touch_listview_register(void) {
    qn_class_register(&kClass);
    qn_listblock_install_loaders();
    return 0;
}

int32_t qn_touch_listview_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }
