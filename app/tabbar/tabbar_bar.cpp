// The module tab bar's screen: loaded from the theme layout of the language, it marks the tab of
// the module last opened (on its first redraw and on every opened module), shows the service in
// force on the online tab, and carries the line indicator that the library pages place.
#include <cstdio>
#include <cstring>

#include "app/labels/labels.h"
#include "app/tabbar/tabbar.h"
#include "app/tabbar/tabbar_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"

namespace {

// Creates the bar's record, ties it to a live view and keeps the tab pictures in step with the
// module code in that record. The live view holds the record as its instance and the view group
// holds it as user data, so calls by activity and the redraw reach the same one. Storing a code
// and marking a tab are separate steps: one changes the number, the other the focus images, and
// opening a module needs both. While no bar is shown, a stored code goes nowhere and a query
// answers -1.
constexpr const char* kTag = "qn_module_label_instance";
constexpr const char* kOnlineTab = "module_label_iv_tidal";
constexpr int32_t kChinese = 0;
constexpr int32_t kExternalTheme = 2;

// The tab image view each module marks; settings and now playing mark none.
constexpr const char* kTabOfModule[] = {
    nullptr, "module_label_iv_local_music", "module_label_iv_songs_list", "module_label_iv_radio",
    kOnlineTab, nullptr, kOnlineTab, kOnlineTab,
};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Simplified Chinese has its own layout (its words are narrower than the English ones).
bool find_layout(const char* base, qn_screen_desc* out) {
    // The caller's name is compared as a prefix of this file name whatever the language:
    // "orlo_module_label" matches on its 17 characters, "orlo_radio_label" fails at the sixth.
    constexpr const char* kFirst = "orlo_module_label.view";
    if (!base || std::strncmp(kFirst, base, std::strlen(base)) != 0) return false;
    *out = {};
    const char* file =
        sys_data_get(SYS_DATA_LANGUAGE) == kChinese ? "orlo_module_label_c.view" : kFirst;
    return sys_data_layout_path(out->path, file) > 0;
}

void destroy_live(void* instance) {
    qn_module_label_destroy(static_cast<qn_module_label*>(instance));
}

// Marking waits for the first redraw, so a code stored between creation and that redraw is the one
// marked. Clearing the flag keeps later redraws from walking the whole group again.
int32_t on_redraw(wmt_view*, qn_view* group) {
    auto* bar = group ? static_cast<qn_module_label*>(group->user_data) : nullptr;
    if (bar && bar->refresh) {
        qn_module_label_mark_tab(bar, int32_t(bar->module));
        bar->refresh = 0;
    }
    return 0;
}

// Carries no bar pointer: a call that comes after the bar has closed finds no live view and stores
// nothing.
void store_module(qn_activity* a, const char* view_group, int32_t code) {
    qn_module_label_set_module(a, view_group, code);
}

struct mark_walk {
    qn_layout* layout;
    wmt_view* layer;
    const char* chosen;
};

// The type name is checked before the cast, as the walk also meets views that are not image views.
// Every image view found in the layout is set to 1 or 0, so the old tab loses its focus image in
// the same walk.
void mark_image(qn_view* v, void* arg) {
    if (!same(v->head.name, "qn_imageview")) return;
    const mark_walk& w = *static_cast<mark_walk*>(arg);
    if (!qn_layout_find_node(w.layout, v->name, QN_LAYOUT_KIND_IMAGEVIEW)) return;
    auto* iv = reinterpret_cast<qn_imageview*>(v);
    iv->set_focus(iv, same(v->name, w.chosen) ? 1 : 0);
    qn_view_invalidate(w.layer, v);
}

}  // namespace

qn_module_label* qn_module_label_shown(qn_activity* a) {
    qn_live_view* live = a ? qn_activity_find_live(a, QN_MODULE_BAR) : nullptr;
    return live ? static_cast<qn_module_label*>(live->instance) : nullptr;
}

// The name only picks the layout file; the group and the live view go by QN_MODULE_BAR. Null means
// nothing was kept: each failure frees the record before returning.
qn_module_label* qn_module_label_create(qn_activity* a, const char* name) {
    if (!name) return nullptr;
    qn_log_debug(kTag, "qn_module_label_create %s\n", name);
    if (!a || !a->layout) return nullptr;
    auto* bar = static_cast<qn_module_label*>(qn_malloc(sizeof(qn_module_label)));
    if (!bar) return nullptr;
    std::memset(bar, 0, sizeof *bar);
    if (!find_layout(name, &bar->desc)) {
        qn_free(bar);
        return nullptr;
    }
    // Parsing comes before the lookup below, because the view group exists in the layout only once
    // its file has been added.
    qn_layout_add_file(a->layout, bar->desc.path, nullptr);
    bar->name = QN_MODULE_BAR;
    bar->group = qn_layout_find_view(a->layout, QN_MODULE_BAR, QN_LAYOUT_KIND_VIEWGROUP);
    bar->view = bar->group ? qn_activity_create_view(a, destroy_live, bar) : nullptr;
    if (!bar->view) {
        // The parsed group is taken out again, or the layout would keep a group without a bar.
        if (bar->group) qn_layout_remove_viewgroup(a->layout, QN_MODULE_BAR);
        qn_free(bar);
        return nullptr;
    }
    bar->group->user_data = bar;
    bar->refresh = 1;
    // The zeroed record would mean QN_MODULE_SETTINGS, which marks no tab; with 1 the first redraw
    // marks local music.
    bar->module = QN_MODULE_LOCAL_MUSIC;
    if (sys_data_get(SYS_DATA_THEME) == kExternalTheme) {
        bar->background = qn_bitmap_load_theme("v0:\\theme\\module_label\\module_label_bg.png", 0, 0);
        if (bar->background) qn_view_set_background(bar->group, bar->background);
    }
    qn_activity_attach_view(a, bar->view);
    qn_module_label_update_online_icon(a, nullptr);
    qn_canvas_create(&a->canvases, bar->view, 0, nullptr);
    qn_view_set_on_redraw(bar->group, on_redraw);
    qn_module_label_bind(a);
    // Label groups hand the module of a remembered list to the bar while it is shown.
    qn_label_set_module_sink(store_module);
    return bar;
}

// The record is freed last, since the take-down still needs the view and background it holds.
int32_t qn_module_label_destroy(qn_module_label* bar) {
    if (!bar) return -1;
    qn_bar_take_down(bar->view, bar->background);
    qn_free(bar);
    return 0;
}

int32_t qn_module_label_move(qn_activity* a, const wmt_rect* rect, int32_t value, uint32_t flags) {
    wmt_view* view = a && rect ? qn_activity_find_view(a, QN_MODULE_BAR) : nullptr;
    if (view) wmt_view_set_geometry(view, rect, value, flags);
    return 0;
}

// The instance is cast without a type check, so the name must be that of the bar's own group.
int32_t qn_module_label_get_module(qn_activity* a, const char* view_group) {
    qn_live_view* live = a && view_group ? qn_activity_find_live(a, view_group) : nullptr;
    auto* bar = live ? static_cast<qn_module_label*>(live->instance) : nullptr;
    return bar ? int32_t(bar->module) : -1;
}

// Stores the number and redraws nothing. The code is not range checked: -1 is kept as 0xFFFFFFFF
// and reads back as -1.
void qn_module_label_set_module(qn_activity* a, const char* view_group, int32_t code) {
    qn_live_view* live = a && view_group ? qn_activity_find_live(a, view_group) : nullptr;
    if (auto* bar = live ? static_cast<qn_module_label*>(live->instance) : nullptr)
        bar->module = uint32_t(code);
}

void qn_module_label_mark_tab(qn_module_label* bar, int32_t code) {
    qn_activity* a = bar && bar->view ? qn_activity_of(bar->view) : nullptr;
    if (!a || !bar->group) return;
    // The table has eight rows, for codes 0 to 7. Codes 4, 6 and 7 share the online tab; 0, 5 and
    // anything outside the range give null, which matches no name and so clears every tab.
    const bool known = code >= 0 && code < int32_t(std::size(kTabOfModule));
    mark_walk walk{a->layout, bar->view, known ? kTabOfModule[code] : nullptr};
    qn_viewgroup_walk(bar->group, &walk, mark_image);
}

void qn_module_label_set_line(qn_activity* a, const char* image_view, int32_t hidden, int32_t x) {
    if (!a || !a->layout || !image_view) return;
    qn_view* line = qn_layout_find_view(a->layout, image_view, QN_LAYOUT_KIND_IMAGEVIEW);
    if (!line) return;
    // An unchanged line costs no redraw. Any nonzero `hidden` counts as 1 here, so 5 on an already
    // hidden line at the same x returns early.
    if (line->hidden == (hidden ? 1 : 0) && line->rect.x == x) return;
    qn_view_set_coord(line, x, "x");
    qn_view_set_hidden(line, hidden);
    wmt_view* view = qn_activity_find_view(a, QN_MODULE_BAR);
    if (!view) return;
    qn_log_debug(kTag, "%d wv:%s,[%d,%d][%d,%d]\n", __LINE__, view->name, 0, 0, view->w, view->h);
    // The whole bar is invalidated, which covers both the place the line left and the one it moved
    // to.
    const wmt_rect all = {0, 0, view->w, view->h};
    wmt_view_invalidate(view, &all, 0);
}

void qn_module_label_update_online_icon(qn_activity* a, wmt_view* view) {
    if (!a || !a->layout) return;
    auto* node = static_cast<qn_layout_imageview_node*>(
        qn_layout_find_node(a->layout, kOnlineTab, QN_LAYOUT_KIND_IMAGEVIEW));
    if (!node || !node->view) return;
    const intptr_t service = sys_data_get(SYS_DATA_ONLINE_MODULE);
    // The setting doubles as the picture index, 0 for Tidal and 1 for Qobuz; any other value
    // leaves the current picture.
    if (service != 0 && service != 1) return;
    auto* iv = reinterpret_cast<qn_imageview*>(node->view);
    iv->select(iv, int32_t(service));
    if (view) qn_view_invalidate(view, node->view);
}

int32_t qn_module_label_tidal_search_list(qn_module_label* bar, char* list, char16_t* key) {
    if (!bar) return -1;
    struct search_key {
        const char* list;
        const char16_t* key;
    };
    static constexpr search_key kKeys[] = {
        {"vg_listview_tidal_search_tracks", u"tidal_search_tracks"},
        {"vg_listview_tidal_search_artist", u"tidal_search_artists"},
        {"vg_listview_tidal_search_album", u"tidal_search_albums"},
        {"vg_listview_tidal_search_playlist", u"tidal_search_playlist"},
    };
    char* field = bar->tidal_search_list;
    if (list) {
        if (!field[0]) std::snprintf(field, sizeof bar->tidal_search_list, "%s", kKeys[0].list);
        // Copies the whole 64-byte field however short the name is, so `list` must have room for
        // 64 bytes.
        std::memcpy(list, field, sizeof bar->tidal_search_list);
    }
    // Copies the terminator too: "tidal_search_tracks" has 19 characters, so (19 + 1) * 2 = 40
    // bytes. The longest key, for playlists, needs room for 22 characters.
    for (const search_key& k : kKeys)
        if (key && same(field, k.list))
            std::memcpy(key, k.key, (std::char_traits<char16_t>::length(k.key) + 1) * 2);
    return 0;
}

const char* qn_module_label_on_list(qn_activity*, const char* list) { return list; }
