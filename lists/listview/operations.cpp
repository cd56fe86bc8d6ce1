// List view operations that need no screen: feature bits and modes, sort modes, data-key
// helpers, remembered positions, the playing row, instance names.
#include "lists/listview/operations.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "musicdb/music_db.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/scene.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "musicdb/music_db_read.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/scrollbar.h"
#include "quarn/system/list.h"

namespace {

qn_listview_hooks g_hooks{};
std::atomic<const qn_listview_layer_names*> g_layer_names{nullptr};

// A registered list of names, up to its null.
std::span<const char* const> names_of(const char* const* names) {
    size_t n = 0;
    while (names && names[n]) ++n;
    return {names, n};
}

// The named layer of the activity; null for a null name.
wmt_view* layer_of(qn_activity* a, const char* name) {
    return a && name ? qn_activity_find_view(a, name) : nullptr;
}

// The database option slot of each of the first five categories.
constexpr int32_t kSortSlot[] = {0, 4, 3, 5, 18};

std::u16string_view view_of(const char16_t* key) { return key ? std::u16string_view(key) : u""; }

bool contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// The key a remembered entry begins with (512 units, terminated within them).
std::u16string_view entry_key(const void* entry) {
    const auto* units = static_cast<const char16_t*>(entry);
    return {units, std::char_traits<char16_t>::length(units)};
}

}  // namespace

void qn_listview_set_layer_names(const qn_listview_layer_names* names) {
    g_layer_names.store(names);
}

const qn_listview_layer_names& qn_listview_get_layer_names(void) {
    static constexpr qn_listview_layer_names kNone{};
    const qn_listview_layer_names* names = g_layer_names.load();
    return names ? *names : kNone;
}

void qn_listview_set_hooks(const qn_listview_hooks* hooks) { g_hooks = hooks ? *hooks : qn_listview_hooks{}; }
const qn_listview_hooks* qn_listview_get_hooks(void) { return &g_hooks; }

int32_t qn_listview_is_tab_list(qn_activity* activity, const char* name) {
    return g_hooks.is_tab_list ? g_hooks.is_tab_list(activity, name) : 0;
}

int32_t qn_listview_has_feature(qn_listview* listview, int32_t bit) {
    return listview && bit >= 0 && bit < 32 && (listview->features >> bit & 1u) ? 1 : 0;
}

uint32_t qn_listview_set_feature(qn_listview* lv, int32_t bit, int32_t value) {
    if (!lv || bit < 0 || bit >= 32) return lv ? lv->features : 0;
    if (value == 1)
        lv->features |= 1u << bit;
    else
        lv->features &= ~(1u << bit);
    return lv->features;
}

void qn_listview_set_mode(qn_listview* lv, int32_t value) {
    if (lv) lv->drop_on_close = value;
}

void qn_listview_set_multi_select(qn_view* view, int32_t value) {
    auto* lv = view ? static_cast<qn_listview*>(view->user_data) : nullptr;
    if (lv) lv->multi_select = value;
}

void qn_listview_set_letter_index(qn_touch_listview* view, int32_t value) {
    if (view) view->letter_index = value;
}

void* qn_listview_get_user_data(qn_listview* lv) { return lv ? lv->user_data : nullptr; }

int32_t qn_listview_set_user_data(qn_listview* lv, void* data) {
    if (!lv) return -1;
    lv->user_data = data;
    return 0;
}

int32_t qn_listview_is_book_folder(qn_listview* lv) {
    return lv && lv->kind == 2 && view_of(lv->key).starts_with(u"a:\\book\\") ? 1 : 0;
}

int32_t qn_listview_set_sort_mode(int32_t category, int32_t mode) {
    if (category < 0 || category >= QN_SORT_CATEGORIES || mode < 0 || mode >= QN_SORT_MODES)
        return -1;
    auto* words = reinterpret_cast<int32_t*>(sys_data_get(SYS_DATA_SORT_ORDER));
    if (!words) return -1;
    {
        std::lock_guard<std::mutex> hold(sys_data_store_lock());
        std::atomic_ref<int32_t>(words[category]).store(mode, std::memory_order_relaxed);
    }
    if (category >= static_cast<int32_t>(std::size(kSortSlot))) return -1;
    qn_music_db_set_option(kSortSlot[category], mode);
    return 0;
}

int32_t qn_listview_get_sort_mode(int32_t category) {
    if (category < 0 || category >= QN_SORT_CATEGORIES) return -1;
    auto* words = reinterpret_cast<int32_t*>(sys_data_get(SYS_DATA_SORT_ORDER));
    return words ? std::atomic_ref<int32_t>(words[category]).load(std::memory_order_relaxed) : -1;
}

int32_t qn_listview_is_search_key(const char16_t* key) {
    const std::u16string_view k = view_of(key);
    auto plain = [&](std::u16string_view word, std::u16string_view numbered) {
        // A mention counts unless it is the numbered form.
        for (size_t at = k.find(word); at != std::u16string_view::npos; at = k.find(word, at + 1))
            if (at < 2 || k.substr(at - 2, numbered.size()) != numbered) return true;
        return false;
    };
    return plain(u"tidal_search", u"##tidal_search") || plain(u"qobuz_search", u"##qobuz_search")
               ? 1
               : 0;
}

int32_t qn_listview_key_backslashes(const char16_t* key) {
    const std::u16string_view k = view_of(key);
    return static_cast<int32_t>(std::count(k.begin(), k.end(), u'\\'));
}

int32_t qn_listview_key_level(const char16_t* key) {
    return key ? qn_listview_key_backslashes(key) - 1 : -1;
}

void qn_listview_key_last_part(char16_t* out, const char16_t* key, int32_t size) {
    const std::u16string_view k = view_of(key);
    const size_t at = k.rfind(u'\\');
    if (!out || size <= 0 || at == std::u16string_view::npos) return;
    const std::u16string_view part = k.substr(at + 1).substr(0, size - 1);
    std::copy(part.begin(), part.end(), out);
    out[part.size()] = 0;
}

void qn_listview_key_append(char16_t* key, const char16_t* part) {
    if (!key || !part) return;
    size_t n = std::char_traits<char16_t>::length(key);
    if (n < QN_LIST_KEY_MAX) key[n++] = u'\\';
    for (const char16_t* p = part; *p && n < QN_LIST_KEY_MAX; ++p) key[n++] = *p;
    key[n] = 0;
}

void qn_listview_forget_keys(const char16_t* pattern, int32_t flag) {
    qn_list* marks = nullptr;
    if (!pattern || qn_context_get(QN_CONTEXT_LIST_MARKS, &marks) != 0 || !marks) return;
    const std::u16string_view p(pattern);
    for (int32_t i = 0; i < qn_list_get_count(marks);) {
        const std::u16string_view k = entry_key(qn_list_get(marks, i));
        if (flag == 1 ? contains(k, p) : k == p) {
            qn_list_remove(marks, i);
            if (flag != 1) return;
        } else {
            ++i;
        }
    }
}

int32_t qn_listview_playing_row(qn_listview* lv) {
    if (!lv || !g_hooks.playing) return -1;
    qn_media_record record{};
    int32_t index = 0;
    if (g_hooks.playing(&record, &index) != 0) return -1;
    if (lv->kind == 18) return std::max(0, index);
    if (!record.path[0] || !lv->category_key[0]) return -1;
    int32_t row = qn_get_record_position_by_name(lv->category_key, &record);
    if (row < 0) return -1;
    if (lv->kind == 7) row = std::max(0, lv->row_total - row - 1);  // newest first
    return row;
}

void qn_listview_next_instance_name(qn_activity* activity, const char* name, char* out) {
    if (!name || !out) return;
    struct walk {
        const char* name;
        int32_t highest = -1;
    } w{name};
    qn_activity_foreach_listview(
        activity,
        [](qn_listview* lv, void* user) {
            auto* w = static_cast<walk*>(user);
            const char* at = std::strstr(lv->name, w->name);
            if (!at) return;
            const char* hash = std::strstr(at, "##");
            w->highest = std::max(w->highest, hash ? std::atoi(hash + 2) : 0);
        },
        &w);
    if (w.highest < 0)
        std::snprintf(out, 64, "%s", name);
    else
        std::snprintf(out, 64, "%s##%d", name, w.highest + 1);
}

int32_t qn_listview_instance_z(int32_t node_z, const char* name) {
    const char* hash = name ? std::strstr(name, "##") : nullptr;
    if (!hash || hash[2] < '0' || hash[2] > '9') return node_z;
    return node_z + 4 * std::atoi(hash + 2) + 1;
}

namespace {

// The highest layer of the book folder's lists (the folder and its sub-folders), or -1.
int32_t book_folders_top(qn_activity* a) {
    int32_t top = -1;
    qn_activity_foreach_listview(
        a,
        [](qn_listview* l, void* user) {
            auto* z = static_cast<int32_t*>(user);
            if (l->view && qn_listview_is_book_folder(l)) *z = std::max(*z, l->view->z);
        },
        &top);
    return top;
}

}  // namespace

int32_t qn_listview_layer_order(qn_listview* lv, int32_t node_z) {
    if (!lv) return node_z;
    int32_t z = node_z;
    qn_activity* a = lv->activity;
    wmt_view* shelf = a ? qn_activity_find_view(a, "vg_listview_main_book") : nullptr;
    if (qn_listview_is_book_folder(lv) && shelf) z = shelf->z + 1;
    if (std::strstr(lv->name, "##")) z = qn_listview_instance_z(node_z, lv->name);
    if (lv->kind == 45 && a) z = std::max(z, book_folders_top(a) + 1);
    // The bookmark list opens from the reader and lies over it, however high the reader was
    // lifted above the book folder it came from.
    wmt_view* reader = a && lv->kind == 50 ? qn_activity_find_view(a, "vg_listview_book") : nullptr;
    if (reader) z = std::max(z, reader->z + 1);
    if (lv->kind == 8) return z;  // playlists keep their place under the plane
    if (lv->kind == 51 && qn_listview_is_tab_list(a, lv->name)) return node_z;
    const qn_listview_layer_names& names = qn_listview_get_layer_names();
    wmt_view* plane = layer_of(a, names.playing_plane);
    if (plane && plane->x == 0) z = plane->z + 1;
    // A list opened from the launcher (the system settings, Bluetooth) lies over it and its page
    // dots, or it would open unseen under them and take no tap.
    for (const char* launcher : names_of(names.launchers))
        if (wmt_view* under = layer_of(a, launcher)) z = std::max(z, under->z + 1);
    return z;
}

void qn_listview_move(qn_listview* lv, const wmt_rect* rect, int32_t value, uint32_t flags) {
    if (!lv || !rect) return;
    if (lv->view) wmt_view_set_geometry(lv->view, rect, value, flags);
    qn_listview_chrome_move(lv, rect, value, flags);
    if (lv->geometry_hook) lv->geometry_hook(lv, rect, flags);
    // A streaming search result list moves with its search label.
    if (lv->view && lv->activity && qn_listview_key_backslashes(lv->key) == 1)
        if (wmt_view* label = layer_of(lv->activity, qn_listview_get_layer_names().search_label))
            wmt_view_set_geometry(label, rect, value, flags);
}

namespace {

constexpr int32_t kSlideMs = 180;

// The horizontal end the flag asks for of the view's scroll range.
int32_t range_end(qn_activity* a, wmt_view* view, int32_t flag) {
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, view, &min, &max);
    return flag ? max : min;
}

void slide_to(qn_activity* a, wmt_view* view, const wmt_event* e, int32_t x) {
    wmt_scene_scroll_start(a->scene, view, e ? e->time : 0, x - view->x, 0, kSlideMs);
}

}  // namespace

int32_t qn_listview_move_all(qn_activity* a, const wmt_rect* rect, int32_t value, uint32_t flags) {
    if (!a || !rect) return 0;
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (!h->created || h->created(a)) {
        qn_listview* top = nullptr;
        qn_activity_top_listview(a, &top);
        qn_listview_move(top, rect, value, flags);
        return 0;
    }
    // While the activity builds its screens every list moves (the walk holds the registry lock,
    // which moving a list does not take).
    struct move {
        const wmt_rect* rect;
        int32_t value;
        uint32_t flags;
    } m{rect, value, flags};
    qn_activity_foreach_listview(
        a, [](qn_listview* lv, void* user) {
            auto* m = static_cast<move*>(user);
            qn_listview_move(lv, m->rect, m->value, m->flags);
        },
        &m);
    return 0;
}

int32_t qn_list_overlays_set_geometry(qn_activity* a, const wmt_rect* rect, int32_t value, uint32_t flags) {
    if (!a || !rect) return 0;
    qn_listview* current = nullptr;
    qn_activity_current_listview(a, &current);
    if (current && !qn_listview_has_feature(current, 4)) return 1;
    for (const char* name : names_of(qn_listview_get_layer_names().page_overlays))
        if (wmt_view* v = qn_activity_find_view(a, name)) wmt_view_set_geometry(v, rect, value, flags);
    return current ? 1 : 0;
}

namespace {

// Slides the top list to x; false without a top list or its view.
bool slide_top_to(qn_activity* a, const wmt_event* e, int32_t flag, bool home) {
    qn_listview* top = nullptr;
    if (!a || qn_activity_top_listview(a, &top) != 0 || !top || !top->view) return false;
    wmt_view* view = top->view;
    // The animation's steps reach only views marked as touched, and the tab that asked was
    // touched on another layer: mark the page's own group (the root of its touch walk), so the
    // slide runs on the animation's frames instead of waiting for the next touch on the list.
    if (qn_view* page = qn_layout_find_view(a->layout, view->name, QN_LAYOUT_KIND_VIEWGROUP))
        qn_view_set_hit(page, 1);
    qn_view* pressed = top->touch && top->touch->inner ? qn_viewgroup_find_child(top->touch->inner, view->name)
                                                       : nullptr;
    if (pressed) qn_view_set_hit(pressed, 1);
    top->touch_state.axis = 1;  // the animation's steps slide the pane
    slide_to(a, view, e, home ? 0 : range_end(a, view, flag));
    return true;
}

}  // namespace

int32_t qn_listview_scroll_to_end(qn_activity* a, const wmt_event* e, int32_t flag) {
    return slide_top_to(a, e, flag, false) ? 1 : 0;
}

int32_t qn_listview_slide_home(qn_activity* a, const wmt_event* e) {
    if (!a) return 0;
    if (slide_top_to(a, e, 0, true)) return 1;
    // The notices standing in for an empty list go home with the tab bar in one step.
    const qn_listview_hooks* h = qn_listview_get_hooks();
    for (const char* name : names_of(qn_listview_get_layer_names().notices)) {
        wmt_view* notice = qn_activity_find_view(a, name);
        if (!notice || notice->x == 0 || !h->tab_bar_offset) continue;
        h->tab_bar_offset(a, 0);
        return 1;
    }
    return 0;
}

void qn_listview_slide_notices(qn_activity* a, wmt_view* view, const wmt_event* e, int32_t flag) {
    if (!a || !view) return;
    const qn_listview_hooks* h = qn_listview_get_hooks();
    for (const char* name : names_of(qn_listview_get_layer_names().notices)) {
        wmt_view* notice = qn_activity_find_view(a, name);
        if (!notice) continue;
        // The end of the notice's own range: the tab bar that asked has none.
        const int32_t x = range_end(a, notice, flag);
        if (qn_view* group = qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_VIEWGROUP))
            qn_view_set_hit(group, 1);
        slide_to(a, notice, e, x);
        if (h->tab_bar_offset) h->tab_bar_offset(a, x);
    }
}

int32_t qn_listview_refresh_canvas(qn_activity* a, const char* name) {
    if (!name) {
        qn_log_error("qn_listview_create", "listview refresh fail\n");
        return -1;
    }
    qn_listview* lv = nullptr;
    if (qn_activity_find_listview(a, name, &lv) != 0 || !lv) {
        qn_log_error("qn_listview_create", "not listview plane then listview refresh fail\n");
        return -1;
    }
    if (!lv->view || !a) return 0;
    char canvas_name[80];
    std::snprintf(canvas_name, sizeof canvas_name, "canvas_%s", lv->view->name);
    // The top and the bottom row on screen each lie in a canvas (the same one, or two).
    const qn_canvas* done = nullptr;
    for (int32_t row : {lv->view->scroll_y, lv->view->scroll_y + std::max(0, lv->view->h - 1)}) {
        qn_canvas* c = nullptr;
        qn_canvas_get(&a->canvases, canvas_name, row, &c);
        if (!c || c == done) continue;
        const wmt_rect r{lv->view->scroll_x, c->first_row, lv->view->w, c->height};
        wmt_view_invalidate(lv->view, &r, 0);
        done = c;
    }
    return 0;
}

qn_listview* qn_listview_create_if_tab(qn_activity* a, const char* name, const char16_t* key) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    char tab[64] = "";
    if (h->current_tab_list) h->current_tab_list(a, tab);
    if (!name || std::strcmp(tab, name) != 0) return nullptr;
    return qn_listview_create(a, name, key);
}

void qn_listview_grow_content(qn_view* group, const qn_layout_viewgroup_node* node) {
    if (!group || !node) return;
    if (group->content_rect.h < node->layer_rect.h) {
        group->content_rect.h = node->layer_rect.h;
        group->rect.h = node->rect.h;
    }
    if (group->content_rect.w < node->layer_rect.w) {
        group->content_rect.w = node->layer_rect.w;
        group->rect.w = node->rect.w;
    }
}
