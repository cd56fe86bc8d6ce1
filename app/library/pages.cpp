// The two library pages of the music module: the category page (all songs, folders, albums,
// artists, genres, formats) and the song-list page (favourites, history, playlists) stand side
// by side; a sideways drag on either moves both and the tab bar's underline follows. A tapped
// row closes every list, opens its own list and closes both pages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/library/library.h"
#include "app/library/library_private.h"
#include "app/labels/labels.h"
#include "app/tabbar/tabbar.h"
#include "musicdb/music_db_read.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// The layer names double as page identity: is_category and other_page decide by name which page a
// gesture came from.
constexpr const char* kCategoryRoot = "vg_main_category_orlo";
constexpr const char* kSongListRoot = "vg_main_songlist_orlo";
constexpr float kAxisRatio = 0.55f;
// Passed for a sideways fling; a release without a fling passes kReleaseThreshold instead.
constexpr int32_t kFlingThreshold = 200;
constexpr int32_t kReleaseThreshold = 391;
constexpr int32_t kSnapMs = 360;
constexpr int32_t kUpdatePleaseMs = 3000;
constexpr int32_t kLineBase = 78;  // the music tab's icon in the default bar
// Used only when the song-list icon is not in the bar: its x is then taken as 78 + 60 = 138.
constexpr int32_t kTabStep = 60;
// Relative moves add to the present position, which lets one step shift both pages alike.
constexpr uint32_t kRelativeX = WMT_GEOM_RELATIVE | WMT_GEOM_X;
constexpr uint32_t kRelativeY = WMT_GEOM_RELATIVE | WMT_GEOM_Y;

// One tappable picture: its view name, the list it opens and the key that list is created with.
struct row {
    const char* view;
    const char* list;
    const char16_t* key;
};

constexpr row kCategoryRows[] = {
    {"main_category_iv_all", "vg_listview_all", u"all"},
    {"main_category_iv_explorer", "vg_listview_main_explorer", u"main_explorer"},
    {"main_category_iv_album", "vg_listview_album", u"album"},
    {"main_category_iv_artist", "vg_listview_artist", u"artist"},
    {"main_category_iv_genre", "vg_listview_genre", u"genre"},
    {"main_category_iv_format", "vg_listview_main_format", u"format"},
};

constexpr row kSongListRows[] = {
    {"main_songlist_iv_collect", "vg_listview_collect", u"collect"},
    {"main_songlist_iv_recent", "vg_listview_history", u"history"},
    {"main_songlist_iv_playlist", "vg_listview_m3u", u"m3u"},
};

// Searches both tables, so one click handler serves both pages. Null for a view that is not a row.
const row* row_of(const char* view) {
    for (const row& r : kCategoryRows)
        if (std::strcmp(r.view, view) == 0) return &r;
    for (const row& r : kSongListRows)
        if (std::strcmp(r.view, view) == 0) return &r;
    return nullptr;
}

bool is_category(const wmt_view* layer) {
    return layer && layer->name && std::strcmp(layer->name, kCategoryRoot) == 0;
}

// A layer that is not the category page counts as the song-list page.
const char* other_page(const wmt_view* layer) {
    return is_category(layer) ? kSongListRoot : kCategoryRoot;
}

// A missing activity counts as animating, so callers that test this first need no null check of
// their own.
bool animating(qn_activity* a) { return !a || !wmt_scene_scroll_finished(a->scene); }

// Declared ahead because page_gestures refers to them before their bodies.
int32_t page_drag(qn_view*, wmt_view* layer, wmt_event* event);
int32_t page_fling(qn_view*, wmt_view* layer, wmt_event* event);
int32_t page_release(qn_view*, wmt_view* layer, wmt_event* event);

int32_t row_down(qn_view* view, wmt_view* layer, wmt_event*) {
    // No pressed look while the pages slide, matching row_click, which ignores taps then.
    if (!animating(qn_activity_of(layer))) qn_library_press(view, layer, 1);
    return 1;
}

// Bound to both up and move, and not held back by an animation, so a row lit before a slide still
// goes dark.
int32_t row_release(qn_view* view, wmt_view* layer, wmt_event*) {
    if (view && view->highlight) qn_library_press(view, layer, 0);
    return 1;
}

// Replaces the two pages by the tapped row's list. Old lists go first, then the new list and its
// label bar are opened, and the pages close last, because the steps before still read the layer.
int32_t row_click(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    const row* r = view ? row_of(view->name) : nullptr;
    if (!r || animating(a)) return 1;
    // The format page has nothing to offer without songs, so an empty "all" table leads to the
    // update message and both pages stay open.
    if (std::strcmp(r->list, "vg_listview_main_format") == 0 &&
        qn_get_table_record_count(u"all") <= 0) {
        qn_touch_dialog_show("update_please", a, kUpdatePleaseMs, nullptr);
        return 1;
    }
    // Both names are settled before anything closes: the layer's name may vanish with the layer,
    // and other_page needs the layer to answer.
    char own[QN_VIEW_NAME_SIZE];
    std::snprintf(own, sizeof own, "%s", layer->name);
    const char* other = other_page(layer);
    qn_library_close_listviews(a);
    qn_listview_create(a, r->list, r->key);
    qn_module_label_on_list(a, r->list);
    // The list stands under its label bar, on its own tab.
    qn_label_select_list(a, r->list);
    qn_label_create(a, is_category(layer) ? "orlo_category_label" : "orlo_songlist_label");
    qn_activity_close_view(a, own);
    qn_activity_close_view(a, other);
    return 1;
}

// Gestures of the page's root group. The rows on it get their own handlers in bind_rows.
qn_view_gestures page_gestures() {
    qn_view_gestures g{};
    g.drag = page_drag;
    g.fling = page_fling;
    g.scroll_end = page_release;
    g.up = qn_library_answer_0;
    return g;
}

// Binds by view name, so the page's layout file must have been added before this runs.
void bind_rows(qn_activity* a, const row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", rows[i].view);
        h.handlers.click = row_click;
        h.handlers.down = row_down;
        h.handlers.up = row_release;
        h.handlers.move = row_release;
        qn_activity_bind_handlers(a, &h, 1);
    }
}

// The x of a tab's icon in the tab bar, or `fallback` when the bar has no such icon.
int32_t tab_x(qn_activity* a, const char* icon, int32_t fallback) {
    qn_view* v = a && a->layout ? qn_layout_find_view(a->layout, icon, QN_LAYOUT_KIND_IMAGEVIEW) : nullptr;
    return v ? v->rect.x : fallback;
}

// The underline of the tab bar stands under the icon of the page that is in place: under the
// music tab with the song-list page parked to the right, under the song-list tab with it on
// screen, and in between while the pages slide.
void follow_line(qn_activity* a) {
    wmt_view* songs = qn_activity_find_view(a, kSongListRoot);
    // A page without width would make the division below fail.
    if (!songs || songs->w <= 0) return;
    const int32_t music = tab_x(a, "module_label_iv_local_music", kLineBase);
    const int32_t lists = tab_x(a, "module_label_iv_songs_list", kLineBase + kTabStep);
    // The part of the song-list page that is on screen, in pixels. The clamp keeps the line
    // between the two icons even if the page is beyond either end.
    const int32_t shown = std::clamp(songs->w - songs->x, 0, songs->w);
    // With width 360 and icons at 78 and 138: page at x 360 gives 78, at x 180 gives 78 + 60 * 180
    // / 360 = 108, at x 0 gives 138. Multiplying first keeps the integer division from dropping
    // the fraction.
    qn_module_label_set_line(a, "module_label_iv_line", 0, music + (lists - music) * shown / songs->w);
}

// Moves the page under the finger along the chosen axis. Sideways, the other page gets the same
// step and the underline follows; up and down, this page moves alone.
int32_t page_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event || !qn_scroll_is_free(layer)) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    // The finger has not gone far enough yet to choose an axis, so nothing moves.
    if (a->drag_axis == 0) return 1;
    int32_t min = 0, max = 0;
    // Vertical movement is allowed only while the page stands at x 0. Otherwise control falls
    // through to the sideways branch.
    if (a->drag_axis == 2 && layer->x == 0) {
        qn_scroll_get_range_y(a, layer, &min, &max);
        int32_t step = 0;
        qn_scroll_clamp_y(layer, min, max, dy, &step);
        const wmt_rect move = {0, step, 0, 0};
        wmt_view_set_geometry(layer, &move, 0, kRelativeY);
        return 1;
    }
    qn_scroll_get_range_x(a, layer, &min, &max);
    int32_t step = 0;
    // The step is the distance left after clamping to the range, and the same step is used for
    // both pages. From 0 and 360, a step of -40 gives -40 and 320, so they stay edge to edge.
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    const wmt_rect move = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, kRelativeX);
    if (wmt_view* other = qn_activity_find_view(a, other_page(layer))) {
        wmt_view_set_geometry(other, &move, 0, kRelativeX);
        follow_line(a);
    }
    return 1;
}

int32_t page_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event || !qn_scroll_is_free(layer)) return 1;
    // The snap follows the axis of the drag that led to the fling: 0 asks for the vertical one, 1
    // for the sideways one.
    if (a->drag_axis == 2)
        qn_scroll_snap2(layer, event, 1, 0, kSnapMs);
    else
        qn_scroll_snap2(layer, event, kFlingThreshold, 1, kSnapMs);
    return 1;
}

int32_t page_release(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event) return 1;
    // An undecided axis is treated as sideways here, so a short touch also brings the page back to
    // a resting place.
    qn_scroll_snap2(layer, event, kReleaseThreshold, a->drag_axis == 2 ? 0 : 1, kSnapMs);
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(a, layer, &min, &max);
    // A page pulled to the lower end of its vertical range closes together with its neighbour. The
    // min < max test matters: a page with no vertical range rests at its limit and would otherwise
    // close on any release.
    if (min < max && layer->y <= min) {
        char own[QN_VIEW_NAME_SIZE];
        // The name is copied because the layer it belongs to is destroyed by the first close
        // below.
        std::snprintf(own, sizeof own, "%s", layer->name);
        const char* other = other_page(layer);
        qn_activity_close_view(a, own);
        qn_activity_close_view(a, other);
    }
    return 1;
}

// Destroy function given to the layer. The kinds must not be mixed up, since only the category
// page switches the pull menus back on.
void destroy_live(void* instance) {
    auto* page = static_cast<qn_library_page*>(instance);
    if (page && is_category(page->view)) {
        qn_main_category_destroy(page);
    } else {
        qn_main_songlist_destroy(page);
    }
}

// Builds a page in the order the later steps need: screen row, record, layout, layer, then
// handlers. Null on failure, with what was made so far released.
wmt_view* create_page(qn_activity* a, const char* name, const char* file, const char* root,
                      const row* rows, size_t count) {
    if (!a || !a->layout || !name) return nullptr;
    qn_screen_desc* screen = qn_library_screen(file, root, name, page_gestures());
    if (!screen) return nullptr;
    auto* page = static_cast<qn_library_page*>(qn_malloc(sizeof(qn_library_page)));
    if (!page) {
        qn_free(screen);
        return nullptr;
    }
    std::memset(page, 0, sizeof *page);
    page->screen = screen;
    page->activity = a;
    qn_layout_add_file(a->layout, screen->path, nullptr);
    qn_view* group = qn_layout_find_view(a->layout, root, QN_LAYOUT_KIND_VIEWGROUP);
    // The record goes in as the layer's instance, so destroy_live receives it when the layer is
    // closed by name.
    page->view = group ? qn_activity_create_view(a, destroy_live, page) : nullptr;
    if (!page->view) {
        // The layout already holds the page's group at this point; it is removed so a later
        // attempt starts afresh.
        if (group) qn_layout_remove_viewgroup(a->layout, root);
        qn_free(screen);
        qn_free(page);
        return nullptr;
    }
    qn_activity_apply_font_offset(group, sys_data_font_offset());
    group->user_data = page;
    qn_activity_attach_view(a, page->view);
    qn_canvas_create(&a->canvases, page->view, 0, nullptr);
    qn_activity_bind_handlers(a, &screen->handler, 1);
    // Rows are bound last, on top of the root's gestures.
    bind_rows(a, rows, count);
    return page->view;
}

// Takes the layer down and frees the record with its screen row; the page pointer is dead
// afterwards. Answers -1 for null.
int32_t destroy_page(qn_library_page* page) {
    if (!page) return -1;
    qn_activity* a = page->activity;
    qn_module_label_set_line(a, "module_label_iv_line", 1, 0);
    char name[QN_VIEW_NAME_SIZE] = "";
    // Copied out because the view and its name do not outlast the layer.
    if (page->view && page->view->name) std::snprintf(name, sizeof name, "%s", page->view->name);
    qn_activity_take_down_layer(a, name);
    qn_free(page->screen);
    qn_free(page);
    return 0;
}

}  // namespace

// Builds a screen row on the heap; the caller owns it and frees it with qn_free.
// "orlo_main_category" matches "orlo_main_category.view", while a name longer than the file or
// differing from its start gives null.
qn_screen_desc* qn_library_screen(const char* file, const char* root, const char* name,
                                  const qn_view_gestures& gestures) {
    // The row matches when its layout file begins with the asked name.
    if (!name || !std::string_view(file).starts_with(name)) return nullptr;
    auto* screen = static_cast<qn_screen_desc*>(qn_malloc(sizeof(qn_screen_desc)));
    if (!screen) return nullptr;
    std::memset(screen, 0, sizeof *screen);
    // Without a full layout path the row is of no use, so it is freed and null returned.
    if (!sys_data_layout_path(screen->path, file)) {
        qn_free(screen);
        return nullptr;
    }
    std::snprintf(screen->handler.name, sizeof screen->handler.name, "%s", root);
    screen->handler.handlers = gestures;
    return screen;
}

void qn_library_press(qn_view* view, wmt_view* layer, uint8_t on) {
    if (!view || !layer) return;
    // The flag has to be set before the redraw is asked for, so that the repaint shows the new
    // look.
    view->highlight = on;
    qn_view_mark_dirty(view);
    qn_view_invalidate(layer, view);
}

wmt_view* qn_main_category_create(qn_activity* a, const char* name) {
    wmt_view* view = create_page(a, name, "orlo_main_category.view", kCategoryRoot, kCategoryRows,
                                 std::size(kCategoryRows));
    // Pull menus would steal the page's vertical drags.
    if (view) a->pull.enabled = 0;
    return view;
}

wmt_view* qn_main_songlist_create(qn_activity* a, const char* name) {
    return create_page(a, name, "orlo_main_songlist.view", kSongListRoot, kSongListRows,
                       std::size(kSongListRows));
}

int32_t qn_main_category_destroy(qn_library_page* page) {
    // Must come before destroy_page, which frees the page the activity is read from.
    if (page && page->activity) page->activity->pull.enabled = 1;
    return destroy_page(page);
}

int32_t qn_main_songlist_destroy(qn_library_page* page) { return destroy_page(page); }

// Pages that are already open are reused and just moved. If one of the two cannot be created the
// answer is 0, and the one that stands is left where it is.
int32_t qn_library_pages_open(qn_activity* a, int32_t song_list) {
    if (!a) return 0;
    wmt_view* category = qn_activity_find_view(a, kCategoryRoot);
    if (!category) category = qn_main_category_create(a, "orlo_main_category");
    wmt_view* songs = qn_activity_find_view(a, kSongListRoot);
    if (!songs) songs = qn_main_songlist_create(a, "orlo_main_songlist");
    if (!category || !songs) return 0;
    // Side by side: the page asked for at x 0, the other one parked beside it.
    const wmt_rect at_category = {song_list ? -category->w : 0, 0, 0, 0};
    const wmt_rect at_songs = {song_list ? 0 : category->w, 0, 0, 0};
    wmt_view_set_geometry(category, &at_category, 0, WMT_GEOM_X);
    wmt_view_set_geometry(songs, &at_songs, 0, WMT_GEOM_X);
    // Has to follow both moves, because the underline is worked out from the song-list page's new
    // x.
    follow_line(a);
    return 1;
}

void qn_library_close_listviews(qn_activity* a) {
    // One at a time by name: a destroyed list may take others with it.
    for (int32_t guard = 0; guard < 256; ++guard) {
        // Reset in each round and looked up afresh, so no pointer to a list that has just gone is
        // reused.
        qn_listview* top = nullptr;
        qn_activity_top_listview(a, &top);
        if (!top) return;
        qn_listview_destroy(top);
    }
}

// Names must match whole and in lower case; folders match by their first three units. "a:\music"
// gives 4, while "a:" without the backslash and "d:\music" give 13.
int32_t qn_sort_category_of_key(const char16_t* key) {
    if (!key) return 13;
    const std::u16string_view k(key);
    if (k == u"all") return 0;
    if (k == u"artist") return 1;
    if (k == u"album") return 2;
    if (k == u"genre") return 3;
    if (k.starts_with(u"a:\\") || k.starts_with(u"b:\\") || k.starts_with(u"c:\\")) return 4;
    return 13;
}

// Bound to the up event of the page and notice roots; unlike the other handlers here, which answer
// 1, it returns 0.
int32_t qn_library_answer_0(qn_view*, wmt_view*, wmt_event*) { return 0; }
