// The steps a search from the view and from a history row share, and small lookups of the
// search screens.
#include <cstdio>
#include <cstring>
#include <vector>
#include <string_view>

#include "app/tidal_search/search_private.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/canvas_fill.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/draw.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"

// A null key counts as empty and gives the tidal kind. The loose match takes "qobuz_" at any place
// in the key, so "qobuz_search_albums" counts as qobuz there but as tidal when `exact` is asked
// for.
const char* qn_search::tracks_kind(const char16_t* key, bool exact) {
    const std::u16string_view k(key ? key : u"");
    const bool qobuz = exact ? k == u"qobuz_record" : k.find(u"qobuz_") != k.npos;
    return qobuz ? "qobuz_search_tracks" : "tidal_search_tracks";
}

const char* qn_search::item_list_of(const char* kind) {
    // All kinds of one service share one item list view, so only the list's key tells tracks from
    // albums. A null kind falls to the tidal list.
    return kind && std::strncmp(kind, "qobuz_", 6) == 0 ? "vg_listview_qobuz_item"
                                                         : "vg_listview_tidal_item";
}

qn_view* qn_search::find(qn_activity* a, const char* name, const char* kind) {
    if (!a || !a->layout || !name) return nullptr;
    return qn_layout_find_view(a->layout, name, kind);
}

qn_textview* qn_search::text_view(qn_activity* a, const char* name) {
    // The cast holds because the lookup asks for text views alone. The result may be null, as with
    // find().
    return reinterpret_cast<qn_textview*>(find(a, name, QN_LAYOUT_KIND_TEXTVIEW));
}

uint32_t qn_search::text_colour(qn_activity* a, const char* name, bool focus) {
    // The colours come from the layout node, not from the live text view, so both stay known
    // however often set_font_color has changed the view.
    auto* node = a && a->layout ? static_cast<qn_layout_textview_node*>(qn_layout_find_node(
                                      a->layout, name, QN_LAYOUT_KIND_TEXTVIEW))
                                : nullptr;
    return node ? (focus ? node->focus_color : node->color) : 0;
}

void qn_search::widen(const char* text, char16_t* out, int32_t units) {
    int32_t n = 0;
    // Stops one unit short so the terminator fits: 64 units take at most 63 characters. `units`
    // must be at least 1. The step through uint8_t keeps a byte such as 0xE9 at 0x00E9 where char
    // is signed, instead of 0xFFE9.
    for (; text && text[n] && n < units - 1; ++n) out[n] = char16_t(uint8_t(text[n]));
    out[n] = 0;
}

// A null layer counts as not displaced.
bool qn_search::displaced(const wmt_view* layer) { return layer && layer->x != 0; }

void qn_search::result_key(const char* kind, const char16_t* text, char16_t* out) {
    widen(kind, out, kResultKeyUnits + 1);
    std::u16string_view rest(text ? text : u"");
    size_t n = std::char_traits<char16_t>::length(out);
    // With "tidal_search_tracks" (19 units) the backslash goes to index 19 and n becomes 20, which
    // leaves 239 units for the text. A kind that fills all 259 units gets neither backslash nor
    // text, and the terminator lands at index 259 at the latest.
    if (n < size_t(kResultKeyUnits)) out[n++] = u'\\';
    rest = rest.substr(0, size_t(kResultKeyUnits) - n);
    rest.copy(out + n, rest.size());
    out[n + rest.size()] = 0;
}

void qn_tidal_search_open_results(qn_activity* a, const char* kind, const char16_t* text) {
    char16_t key[qn_search::kResultKeyUnits + 1] = {};
    qn_search::result_key(kind, text, key);
    // A list already open under this key is left as it is, position included.
    if (!a || qn_activity_has_listview_key(a, key)) return;
    qn_listview* lv = qn_listview_create(a, qn_search::item_list_of(kind), key);
    // The item lists' layout starts under the title bar: a result list starts under the tabs.
    const wmt_view* tabs = qn_activity_find_view(a, qn_search::kLabelGroup);
    // The bar has to exist before this call, since its bottom edge is read here. Without it the
    // list stays where its layout put it.
    if (!lv || !lv->view || !tabs) return;
    wmt_rect below = {0, tabs->y + tabs->h, 0, 0};
    // The bottom edge is kept and only the top moves. A list at y 100 with height 500 under tabs
    // that end at 210 gets y 210 and height 390.
    below.h = lv->view->y + lv->view->h - below.y;
    // A list that already starts at or below the tabs is not moved up, and one that would have no
    // height left is not touched. Only Y and H are flagged, so the zero x and width in `below` are
    // mere fillers.
    if (below.h > 0 && below.y > lv->view->y)
        wmt_view_set_geometry(lv->view, &below, 0, WMT_GEOM_Y | WMT_GEOM_H);
}

void qn_search::close_results(qn_activity* a) {
    // The lists are gathered first and destroyed after the walk, because destroying one inside the
    // callback would change the set being walked.
    std::vector<qn_listview*> open;
    qn_activity_foreach_listview(
        a,
        [](qn_listview* lv, void* out) {
            const std::u16string_view k(lv->key);
            // The prefix alone is not enough: a key with no backslash, or with more than one,
            // belongs to another list and stays open.
            const bool result = (k.starts_with(u"tidal_search_") || k.starts_with(u"qobuz_search_")) &&
                                qn_listview_key_backslashes(lv->key) == 1;
            if (result) static_cast<std::vector<qn_listview*>*>(out)->push_back(lv);
        },
        &open);
    for (qn_listview* lv : open) qn_listview_destroy(lv);
}

void qn_search::run(qn_activity* a, const char16_t* history_key, const char* kind,
                    const char16_t* text) {
    // The file is written before the history list is made anew, because that list loads its rows
    // from the file. A failed write does not stop the search. The reopen destroys the old history
    // list, so `text` must not point into it; the row tap passes its own copies.
    qn_tidal_record_add(a, history_key, text);
    qn_tidal_record_reopen(a, history_key);
    // A new search replaces the results shown (their bar goes with them).
    char16_t key[kResultKeyUnits + 1] = {};
    result_key(kind, text, key);
    // When the same kind and text are already shown, the list stays and the open call below
    // returns early; only the bar is made again. The bar comes before the results because their
    // top edge is taken from it.
    if (!qn_activity_has_listview_key(a, key)) close_results(a);
    qn_tidal_search_label_create(a, "orlo_tidal_search_label", kind);
    qn_tidal_search_open_results(a, kind, text);
}

int32_t qn_search::fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    qn_activity_fill_ready_canvas(layer, canvas, group ? group->bg_color : 0);
    return 0;
}

void qn_search::take_down(qn_activity* a, wmt_view* view) {
    char name[QN_VIEW_NAME_SIZE] = "";
    // The take-down gets the local copy, so it does not depend on a name held by the view it is
    // removing.
    if (view && view->name) std::snprintf(name, sizeof name, "%s", view->name);
    qn_activity_take_down_layer(a, name);
}

int32_t qn_search::setup_rows(qn_touch_listview* view, const row_view* rows, int32_t count,
                              qn_view_draw_rect_fn binder) {
    if (!view || !view->listview || !rows || count <= 0 || count > QN_ROW_TEMPLATES) return -1;
    // Sized by `count` and value-initialised, so the fields not filled below start as zero.
    std::vector<qn_row_template> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(entries[size_t(i)].kind, sizeof entries[size_t(i)].kind, "%s", rows[i].kind);
        std::snprintf(entries[size_t(i)].name, sizeof entries[size_t(i)].name, "%s", rows[i].name);
    }
    // This has to succeed before the loop below, which finds the rows' template views in the list
    // by name.
    if (qn_listview_setup_row_views(view, entries.data(), count) != 0) return -1;
    for (int32_t i = 0; i < count; ++i) {
        // A text mode other than 0 is what marks a row as a text view, so an image row must keep
        // 0: its view would otherwise be cast to the wrong type.
        const qn_row_template* t = rows[i].text_mode ? row_template(view->listview, rows[i].name) : nullptr;
        if (auto* tv = t ? reinterpret_cast<qn_textview*>(t->view) : nullptr) tv->set_type(tv, rows[i].text_mode);
    }
    // The rows are the list's own drawing.
    if (view->inner && binder) qn_view_set_on_draw_rect(view->inner, binder);
    return 0;
}

const qn_row_template* qn_search::row_template(const qn_listview* lv, const char* name) {
    if (!lv || !name) return nullptr;
    // Slots with an empty kind are unused and skipped. The pointer returned leads into the list's
    // own array, so it must not outlive the list.
    for (const qn_row_template& t : lv->row_templates)
        if (t.kind[0] && std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

void qn_search::draw_picture(qn_canvas* canvas, const qn_row_template* t, int32_t picture,
                             int32_t row_top) {
    if (!canvas || !t || picture < 0 || picture >= QN_ROW_TEMPLATE_IMAGES) return;
    const qn_bitmap* image = t->images[picture];
    if (!image) return;
    // The place is canvas origin plus row top plus template offset: origin -30, row top 240 and
    // offset 10 give y 220. The size is the picture's own, not the template rectangle's.
    const wmt_rect dst = {canvas->origin_x + t->rect.x, canvas->origin_y + row_top + t->rect.y,
                          image->width, image->height};
    qn_draw_image_at(canvas, image, &dst);
}

qn_list* qn_search::fill_page(qn_list** slot, int32_t item_bytes, int32_t capacity,
                              int32_t chunk, const void* items, int32_t count) {
    if (!slot) return nullptr;
    // A list's item size is fixed when it is made, so a slot with another size cannot be reused.
    // One that fits is only emptied, and `capacity` and `chunk` then play no part.
    if (*slot && (*slot)->item_size != item_bytes) {
        qn_list_destroy(*slot);
        *slot = nullptr;
    }
    if (*slot)
        qn_list_clear(*slot);
    else
        *slot = qn_list_create(capacity, item_bytes, chunk);
    // The test of the slot covers a failed create. With a count of 0 `items` may be null, which is
    // how the history list gets an empty page to load into.
    for (int32_t i = 0; *slot && i < count; ++i)
        qn_list_append(*slot, static_cast<const uint8_t*>(items) + size_t(i) * size_t(item_bytes));
    return *slot;
}
