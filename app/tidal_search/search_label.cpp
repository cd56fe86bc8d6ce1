// The result-tab bar "vg_tidal_search_label_orlo" under a search: tracks, albums, artists and
// playlists of the search text. A tab tap replaces the result list with the tab's kind of the
// same text and makes the bar anew with that tab marked. At most one bar is shown: a new one
// closes the one before. The service the tabs search is the process-wide word of the last bar.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/labels/labels.h"
#include "app/tabbar/tabbar.h"
#include "app/tidal_search/search_private.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/canvas.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_search;

// The bar's screens by name; "orlo_tidal_label" has no caller but answers the same lookup.
struct bar_screen {
    // `name` is what callers ask for, `file` the layout file to add, and `root` the view group in
    // it, which also names the bar's view when an earlier bar is closed.
    const char* name;
    const char* file;
    const char* root;
};
constexpr bar_screen kScreens[] = {
    {"orlo_tidal_search_label", "orlo_tidal_search_label.view", kLabelGroup},
    {"orlo_tidal_label", "orlo_tidal_label.view", "vg_tidal_label_orlo"},
};

// One tab: its view group, its kind of either service and its text view.
struct tab {
    const char* group;
    const char* tidal;
    const char* qobuz;
    const char* text;
    qn_view_gesture_fn click;
};
// The order matters: the four tap functions index this table from 0 to 3, and tab_of() falls back
// to the last entry.
constexpr tab kTabs[] = {
    {"tidal_search_label_vg_tracks", "tidal_search_tracks", "qobuz_search_tracks",
     "tidal_search_label_tv_tracks", qn_tidal_search_tab_tracks},
    {"tidal_search_label_vg_album", "tidal_search_albums", "qobuz_search_albums",
     "tidal_search_label_tv_album", qn_tidal_search_tab_albums},
    {"tidal_search_label_vg_artist", "tidal_search_artists", "qobuz_search_artists",
     "tidal_search_label_tv_artist", qn_tidal_search_tab_artists},
    {"tidal_search_label_vg_playlist", "tidal_search_playlist", "qobuz_search_playlist",
     "tidal_search_label_tv_playlist", qn_tidal_search_tab_playlist},
};

// Written by each call that makes a bar and read by tab_tap() to choose between a tab's two kinds.
// Eight bytes hold either service word with its terminator.
char g_service[8] = "tidal";

const bar_screen* screen_of(const char* name) {
    for (const bar_screen& s : kScreens)
        if (name && std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

// The tab a key names by its beginning; anything else is the playlists tab.
const tab& tab_of(const char* key) {
    const std::string_view k(key ? key : "");
    // Stops before the last entry, which is the fallback. Matching by beginning lets a bare kind
    // and a full result key such as "tidal_search_albums\abba" name the same tab.
    for (size_t i = 0; i + 1 < std::size(kTabs); ++i)
        if (k.starts_with(kTabs[i].tidal) || k.starts_with(kTabs[i].qobuz)) return kTabs[i];
    return kTabs[std::size(kTabs) - 1];
}

// Adapts the destroy function to the callback type that the bar's view is created with.
void destroy_live(void* record) {
    qn_tidal_search_label_destroy(static_cast<qn_tidal_search_label*>(record));
}

struct mark_walk {
    qn_activity* activity;
    wmt_view* layer;
    const char* marked;
};

void mark_text(qn_view* v, void* arg) {
    // The walk also meets views that are not text views; the class name is checked before the cast
    // below.
    if (!v->head.name || std::strcmp(v->head.name, "qn_textview") != 0) return;
    const mark_walk& w = *static_cast<const mark_walk*>(arg);
    auto* t = reinterpret_cast<qn_textview*>(v);
    // Every text view met gets a colour, not just the marked one: focus colour when its name
    // equals `marked`, normal colour otherwise.
    t->set_font_color(t, text_colour(w.activity, v->name, std::strcmp(v->name, w.marked) == 0));
    qn_view_invalidate(w.layer, v);
}

void bind(qn_activity* a, qn_tidal_search_label* bar, const char* root) {
    std::snprintf(bar->desc.handler.name, sizeof bar->desc.handler.name, "%s", root);
    qn_activity_bind_handlers(a, &bar->desc.handler, 1);
    // Zeroed, so the gestures not set below stay null.
    qn_view_handler tabs[std::size(kTabs)] = {};
    for (size_t i = 0; i < std::size(kTabs); ++i) {
        std::snprintf(tabs[i].name, sizeof tabs[i].name, "%s", kTabs[i].group);
        tabs[i].handlers.click = kTabs[i].click;
        tabs[i].handlers.down = qn_tidal_search_tab_on_down;
        tabs[i].handlers.up = qn_tidal_search_tab_on_up;
        // Moving shares the release handler, so a finger that starts to drag drops the tab's
        // pressed look.
        tabs[i].handlers.move = qn_tidal_search_tab_on_up;
    }
    qn_activity_bind_handlers(a, tabs, int32_t(std::size(tabs)));
}

int32_t tab_tap(const tab& t, wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a) return 1;
    const char* kind = std::strcmp(g_service, "qobuz") == 0 ? t.qobuz : t.tidal;
    char16_t wide_kind[64] = {};
    widen(kind, wide_kind, 64);
    qn_listview* top = nullptr;
    qn_activity_current_listview(a, &top);
    // A list keyed by the bare kind, with no search text, is already what this tab stands for.
    if (top && std::u16string_view(top->key) == wide_kind) return 1;
    // The module bar is checked before anything is destroyed because making the new bar needs it;
    // otherwise the result list would be gone with no bar to replace the old one.
    if (displaced(layer) || !find(a, kModuleBar, QN_LAYOUT_KIND_VIEWGROUP)) return 1;
    // Only a result list carries a search text after its last backslash.
    const std::u16string_view key(top ? top->key : u"");
    // For "tidal_search_tracks\abba" the backslash is at 19 and the text is "abba", so the albums
    // tab builds "tidal_search_albums\abba". The text is taken from the key, so one that was cut
    // to fit there is searched in its cut form.
    const size_t slash = key.rfind(u'\\');
    if (!top || slash == key.npos) return 1;
    char16_t text[QN_SEARCH_TEXT_UNITS] = {};
    // The buffer starts zeroed and the copy leaves its last unit alone, so the text is always
    // terminated.
    key.substr(slash + 1).copy(text, QN_SEARCH_TEXT_UNITS - 1);
    char16_t next[kResultKeyUnits + 1] = {};
    qn_search::result_key(kind, text, next);
    // True for a tap on the tab already shown, which then changes nothing.
    if (qn_activity_has_listview_key(a, next)) return 1;
    // `key` looks into this list's own key and is dead after this line; `text` and `next` are
    // copies. The bar is made before the results, as in run().
    qn_listview_destroy(top);
    qn_tidal_search_label_create(a, "orlo_tidal_search_label", kind);
    qn_tidal_search_open_results(a, kind, text);
    return 1;
}

}  // namespace

// Hands out the buffer itself, so the word a caller holds changes when a bar for the other service
// is made.
const char* qn_tidal_search_service(void) { return g_service; }

qn_tidal_search_label* qn_tidal_search_label_create(qn_activity* a, const char* screen,
                                                    const char* key) {
    // Set ahead of the checks below, so the service changes even when no bar is made. A null key
    // means tidal.
    std::snprintf(g_service, sizeof g_service, "%s",
                  key && std::strstr(key, "qobuz_") ? "qobuz" : "tidal");
    const bar_screen* s = screen_of(screen);
    if (!a || !a->layout || !s) return nullptr;
    // Every search and tab switch makes a bar: the one before goes first.
    qn_activity_close_view(a, s->root);
    auto* bar = static_cast<qn_tidal_search_label*>(qn_malloc(sizeof(qn_tidal_search_label)));
    if (!bar) return nullptr;
    // Zeroed so that the members not filled here, the view among them, start out null.
    std::memset(bar, 0, sizeof *bar);
    bar->name = "tidal_search_label";
    if (sys_data_layout_path(bar->desc.path, s->file) <= 0) {
        qn_free(bar);
        return nullptr;
    }
    // From here on the activity's layout holds the bar's nodes, so each failure below has to
    // remove the view group as well as free the record.
    qn_layout_add_file(a->layout, bar->desc.path, nullptr);
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, s->root, QN_LAYOUT_KIND_VIEWGROUP));
    qn_view* module_group = find(a, kModuleBar, QN_LAYOUT_KIND_VIEWGROUP);
    if (!node || !node->view || !module_group) {
        if (node) qn_layout_remove_viewgroup(a->layout, s->root);
        qn_free(bar);
        return nullptr;
    }
    qn_view_geometry g{node->name,           node->zorder,         node->layer_rect.x,
                       node->layer_rect.y,   node->layer_rect.w,   node->layer_rect.h,
                       node->content_rect.x, node->content_rect.y, node->content_rect.w,
                       node->content_rect.h};
    // The bar takes the module bar's present x instead of the layout's, so the two line up even
    // while the scene stands displaced.
    if (wmt_view* module_bar = qn_activity_find_view(a, kModuleBar)) g.x = module_bar->x;
    // Once this succeeds the record belongs to the view and is freed through destroy_live(), so
    // nothing after it may free `bar`.
    bar->view = qn_activity_create_view_named(a, &g, destroy_live, bar);
    if (!bar->view) {
        qn_layout_remove_viewgroup(a->layout, s->root);
        qn_free(bar);
        return nullptr;
    }
    node->view->user_data = bar;
    char list[64] = "";
    qn_module_label_tidal_search_list(static_cast<qn_module_label*>(module_group->user_data), list,
                                      nullptr);
    // The tab texts are coloured before the bar is attached and has a canvas. `walk` is a local,
    // used only during the call.
    mark_walk walk{a, bar->view, tab_of(key).text};
    qn_viewgroup_walk(node->view, &walk, mark_text);
    qn_activity_attach_view(a, bar->view);
    qn_canvas_create(&a->canvases, bar->view, 0, nullptr);
    bind(a, bar, s->root);
    return bar;
}

int32_t qn_tidal_search_label_destroy(qn_tidal_search_label* bar) {
    if (!bar) return -1;
    // The view is taken down before the record is freed, since its pointer is read from the
    // record. A null bar gives -1.
    qn_bar_take_down(bar->view, nullptr);
    qn_free(bar);
    return 0;
}

int32_t qn_tidal_search_tab_tracks(qn_view*, wmt_view* layer, wmt_event*) {
    // The index must match this tab's place in kTabs, where this same function is entered as the
    // click handler.
    return tab_tap(kTabs[0], layer);
}
int32_t qn_tidal_search_tab_albums(qn_view*, wmt_view* layer, wmt_event*) {
    return tab_tap(kTabs[1], layer);
}
int32_t qn_tidal_search_tab_artists(qn_view*, wmt_view* layer, wmt_event*) {
    return tab_tap(kTabs[2], layer);
}
int32_t qn_tidal_search_tab_playlist(qn_view*, wmt_view* layer, wmt_event*) {
    return tab_tap(kTabs[3], layer);
}

// The pressed look is the label bars' own.
int32_t qn_tidal_search_tab_on_down(qn_view* view, wmt_view* layer, wmt_event* event) {
    return qn_label_tab_down(view, layer, event);
}
int32_t qn_tidal_search_tab_on_up(qn_view* view, wmt_view* layer, wmt_event* event) {
    // Reached from both the up and the move gesture, as set in bind().
    return qn_label_tab_release(view, layer, event);
}
