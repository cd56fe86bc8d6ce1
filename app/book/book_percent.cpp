// The reading-progress dialog "book_percent": a bar over the whole book. Moving it moves the
// open reader's document to that share of the text (at a line start) and shows the share found;
// lifting the finger restarts the reader's rows from there. The pull menus rest while it is open.
#include <algorithm>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "ebook/ebook.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/canvas.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/listview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kValueUnits = 16;
constexpr int32_t kRefreshRows = 5;  // the list refresh that draws the visible rows again
constexpr const char* kBar = "book_percent_pb";
constexpr int32_t kLineList = 64;

float* share_of(qn_touch_dialog* d) { return d ? static_cast<float*>(d->create_data) : nullptr; }

qn_touch_dialog* dialog_of(qn_progress_bar* bar) {
    return bar ? static_cast<qn_touch_dialog*>(bar->base.user_data) : nullptr;
}

void show_share(qn_touch_dialog* d, bool invalidate) {
    qn_activity* a = d->activity;
    const float* share = share_of(d);
    auto* tv = a && a->layout ? reinterpret_cast<qn_textview*>(qn_layout_find_view(
                                    a->layout, "book_percent_tv_val", QN_LAYOUT_KIND_TEXTVIEW))
                              : nullptr;
    if (!tv || !share) return;
    char16_t text[kValueUnits + 1];
    qn_book_reader_progress_text(*share, text, kValueUnits + 1);
    tv->set_text(tv, text);
    if (invalidate && d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
}

// The reader with a document that is longer than one screen, or null: a book that fits on one
// screen has nowhere to jump to.
qn_listview* movable_reader(qn_activity* a, qn_book_reader_fields** fields) {
    qn_listview* lv = qn_book_reader_find(a);
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f || !f->document || f->last_page_start == docdrv_get_text_length(f->document))
        return nullptr;
    *fields = f;
    return lv;
}

void on_create(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    if (!a) return;
    a->pull.enabled = 0;
    show_share(d, false);
    qn_book_percent_setup_bar(d);
}

void on_close(qn_touch_dialog* d, void*) {
    if (d->activity) d->activity->pull.enabled = 1;
    delete share_of(d);
    d->create_data = nullptr;
}

}  // namespace

void qn_book_percent_setup_bar(qn_touch_dialog* d) {
    qn_activity* a = d ? d->activity : nullptr;
    auto* bar = a && a->layout ? reinterpret_cast<qn_progress_bar*>(qn_layout_find_view(
                                     a->layout, kBar, QN_LAYOUT_KIND_PROGRESS_BAR))
                               : nullptr;
    if (!bar) return;
    bar->set_range(bar, 1.0f);
    if (const qn_book_reader_fields* f = qn_book_reader_fields_of(qn_book_reader_find(a)))
        bar->set_value(bar, f->progress);
    bar->set_texts(bar, u"", u"");
    bar->base.user_data = d;
    bar->on_change = qn_book_percent_on_change;
    bar->on_release = qn_book_percent_on_release;
    qn_view_mark_dirty(&bar->base);
    if (sys_data_get(SYS_DATA_THEME) == 0) return;
    // The later themes keep the end labels low inside the bar, clear of the track.
    const int32_t w = bar->base.rect.w, h = bar->base.rect.h;
    const int32_t track = bar->progress_image ? bar->progress_image->width : 0;
    bar->label_size = 16;
    bar->left_rect = {std::max(0, (w - track) / 2), h * 4 / 5, 60, 30};
    bar->right_rect = {std::max(0, w - 80), h * 4 / 5, 60, 30};
}

void qn_book_percent_on_change(qn_progress_bar* bar, float value) {
    qn_touch_dialog* d = dialog_of(bar);
    qn_book_reader_fields* f = nullptr;
    if (!d || !movable_reader(d->activity, &f)) return;
    docdrv_slot* doc = f->document;
    const auto target = int32_t(float(f->last_page_start) * value);
    docdrv_seek(doc, target, DOC_SEEK_BYTES);
    // To the start of the line the target falls in or after: a step back (refused at the
    // start) and forward again over the line found, by its bytes; the engine's forward line step
    // right after a step back would hand out the same line again.
    docdrv_seek(doc, -1, DOC_SEEK_LINES_CUR);
    doc_line lines[kLineList];
    doc_line_list list = {kLineList, lines};
    if (docdrv_get_lines(doc, &list, 1) == 1)
        docdrv_seek(doc, lines[0].offset + lines[0].bytes, DOC_SEEK_BYTES);
    if (float* share = share_of(d)) {
        *share = f->last_page_start > 0
                     ? float(docdrv_tell(doc)) / float(f->last_page_start)
                     : 1.0f;
        show_share(d, true);
    }
}

void qn_book_percent_on_release(qn_progress_bar* bar, float) {
    qn_touch_dialog* d = dialog_of(bar);
    qn_activity* a = d ? d->activity : nullptr;
    qn_book_reader_fields* f = nullptr;
    qn_listview* lv = a ? movable_reader(a, &f) : nullptr;
    if (!lv || !a->layout) return;
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, QN_BOOK_READER, QN_LAYOUT_KIND_VIEWGROUP));
    // The rows start again from the document's position: the first row drawn becomes the base.
    f->next_line = 0;
    f->base_row = -1;
    f->top_limit = -1;
    f->end_known = 0;
    f->map.count = 0;
    qn_book_reader_set_scroll_y(lv, node ? node->content_rect.y : 0);
    if (!lv->view) return;
    qn_canvas_destroy(&a->canvases, lv->view->name);
    qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_FIRST, lv->view->name, kRefreshRows);
}

qn_touch_dialog* qn_book_percent_dialog_show(qn_activity* a, float share) {
    return qn_book_dialog_show("book_percent", a, share, on_create, on_close);
}
