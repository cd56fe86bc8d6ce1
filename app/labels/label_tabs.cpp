// The tabs of a label bar: a tap replaces the open list with the tab's list (or the streaming
// search screen for a search tab) unless that list is already open; a press lights the tab
// until the finger lifts or moves. Taps while the main pane moves are ignored.
#include <cstring>
#include <type_traits>

#include "app/labels/labels.h"
#include "app/labels/labels_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"

namespace {

constexpr const char* kTag = "qn_songlist_label_instance";
// Units of a key without its terminator; the buffer in qn_label_tab_click is one longer.
constexpr int32_t kKeyUnits = 260;

// The tabs of one bar by view name; a null entry ends a row shorter than six.
struct tab_rows {
    const char* bar;
    const char* tabs[6];
};

// Every tab a bar shows takes taps; any bar not listed binds the songs-list rows.
constexpr tab_rows kTabRows[] = {
    {"orlo_category_label",
     {"category_label_vg_all", "category_label_vg_explorer", "category_label_vg_album",
      "category_label_vg_artist", "category_label_vg_genre", "category_label_vg_format"}},
    {"orlo_songlist_label",
     {"songlist_label_vg_collect", "songlist_label_vg_history", "songlist_label_vg_music_list",
      "songlist_label_vg_book_list", "songlist_label_vg_recent_add_list"}},
    {"orlo_tidal_label", {"tidal_label_vg_home", "tidal_label_vg_collect", "tidal_label_vg_search"}},
    {"orlo_qobuz_label", {"qobuz_label_vg_home", "qobuz_label_vg_collect", "qobuz_label_vg_search"}},
    {"orlo_radio_label",
     {"radio_label_vg_center", "radio_label_vg_province", "radio_label_vg_collect",
      "radio_label_vg_self"}},
    {"orlo_online_label", {"online_label_vg_tidal", "online_label_vg_qobuz"}},
};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The bar is shifted sideways together with the main pane, so any x other than 0 means that the
// pane is away from its resting place.
bool at_rest(wmt_view* layer) { return layer && layer->x == 0; }

// The view's own rect is relative to its parent, so the area to redraw is worked out from the root
// of its tree; only the tab is redrawn, not the whole bar.
void set_highlight(qn_view* view, wmt_view* layer, uint8_t on) {
    view->highlight = on;
    qn_view_mark_dirty(view);
    qn_view* root = view;
    while (root->parent) root = root->parent;
    wmt_rect r = view->rect;
    qn_view_get_abs_rect(root, layer, view, &r);
    qn_view_invalidate_rect(layer, &r, 0);
}

void open_list(qn_activity* a, const char* list, const char16_t* key) {
    // The count takes in the terminator, 12 letters and 1, so only the whole key matches and not a
    // longer one that begins the same way. The search keys return here and create no list view.
    if (std::char_traits<char16_t>::compare(key, u"search_tidal", 13) == 0)
        return qn_bar_open_search(a, "tidal_record");
    if (std::char_traits<char16_t>::compare(key, u"search_qobuz", 13) == 0)
        return qn_bar_open_search(a, "qobuz_record");
    // New files on the card show in the recently-added list only after the scanner looked.
    const qn_bar_services& s = qn_bar_services_get();
    if (std::char_traits<char16_t>::compare(key, u"recent", 7) == 0 && s.explorer_scan_check)
        s.explorer_scan_check("a:");
    qn_listview_create(a, list, key);
}

}  // namespace

void qn_label_bind_tabs(qn_activity* a, const char* bar) {
    // The fallback is taken by position, so the songs-list row has to stay second in kTabRows.
    const tab_rows* rows = &kTabRows[1];
    for (const tab_rows& r : kTabRows)
        if (same(r.bar, bar)) rows = &r;
    // Sized from the row type, so a full row fits. Zeroing ends each name, since the copy below
    // leaves the last byte alone, and leaves the other handlers null.
    qn_view_handler records[std::extent_v<decltype(tab_rows::tabs)>] = {};
    int32_t n = 0;
    for (const char* tab : rows->tabs) {
        if (!tab) break;
        qn_view_handler& h = records[n++];
        std::strncpy(h.name, tab, sizeof h.name - 1);
        h.handlers.click = qn_label_tab_click;
        h.handlers.down = qn_label_tab_down;
        h.handlers.up = qn_label_tab_release;
        // A move ends the press just as a lift does, so a tab does not stay lit while the finger
        // drags.
        h.handlers.move = qn_label_tab_release;
    }
    qn_activity_bind_handlers(a, records, n);
}

// Returns 1 on every path, also when the tap is ignored.
int32_t qn_label_tab_click(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !view || !at_rest(layer)) return 1;
    char list[QN_LABEL_NAME_BYTES] = "";
    qn_label_list_of_tab(a, view->name, list);
    // The list is already open: only its position is reset, and selection, search screen and
    // keyboard stay as they are.
    if (qn_activity_has_listview(a, list) == 1) {
        qn_listview* open = nullptr;
        qn_activity_find_listview(a, list, &open);
        const qn_bar_services& s = qn_bar_services_get();
        if (s.listview_reset_position) s.listview_reset_position(open);
        qn_log_debug(kTag, "tap the same listview\n");
        return 1;
    }
    // The table is updated before anything opens, so qn_label_current_list already names the new
    // list while it is being created.
    qn_label_select_list(a, list);
    qn_label_mark_tab(layer, list);
    // The extra zeroed unit ends the key even when qn_label_list_key fills all 260 units and
    // writes no terminator.
    char16_t key[kKeyUnits + 1] = {};
    qn_label_list_key(a, list, key, kKeyUnits);
    qn_activity_close_view(a, "vg_tidal_login_orlo");
    const qn_bar_services& s = qn_bar_services_get();
    if (s.keyboard_close) s.keyboard_close(a);
    qn_bar_close_search(a);
    // The old list is destroyed before open_list runs, so the new one is not stacked on top of it.
    // With no list open, top stays null and the step is skipped.
    qn_listview* top = nullptr;
    qn_activity_current_listview(a, &top);
    if (top) qn_listview_destroy(top);
    open_list(a, list, key);
    return 1;
}

// Gives -1 without an activity and 1 while the bar is shifted; otherwise 0, whether or not the tab
// was lit.
int32_t qn_label_tab_down(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a) return -1;
    if (!at_rest(layer)) return 1;
    if (!qn_activity_can_tap(a)) return 0;
    if (view && qn_view_get_hit(view, 1)) set_highlight(view, layer, 1);
    return 0;
}

// Does not ask whether the bar is at rest, because a tab lit before the pane began to move must
// still go dark. Testing the highlight first spares a redraw on each further move event.
int32_t qn_label_tab_release(qn_view* view, wmt_view* layer, wmt_event*) {
    if (view && layer && view->highlight) set_highlight(view, layer, 0);
    return 0;
}
