// The now-playing menu: the panel the now-playing screen's "more" key lays over it, with the
// song's title, artist and cover and six rows whose actions depend on where the song comes from
// (the player's current list key). The panel scrolls vertically with elastic ends.
//
//   create ─> cover loader (own thread) ─cover done─> flags ─200 ms timer─> cover on screen
//   row click ─> action ─> close request ─> activity turn ─> destroy ─> current song list?
//
// The cover loader's thread never touches a view: it leaves the result in the record under its
// lock, and the GUI timer hands the bitmap to the cover view.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/equalizer/equalizer.h"
#include "app/music/covers.h"
#include "app/music/music.h"
#include "app/playing_plane/play_private.h"
#include "app/playing_plane/playing_plane.h"
#include "app/tidal_search/tidal_search.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "quarn/activity/canvas_fill.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_ops.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

using namespace play_source;

// Builds the menu from a layout file, wires its rows from a table, and ties both to one heap
// record that lives from create until destroy. Root and rows carry the record as user data, where
// touch and redraw callbacks find it; the cover loader and the timer get it as an argument. A
// cover is shown once two flags are set, one by a redraw of the panel and one by the loader. A
// track change keeps the panel and swaps only texts and cover; there, as in destroy, timer and
// loader stop before the old bitmap is freed.
struct qn_play_menu {
    qn_activity* activity = nullptr;
    qn_screen_desc desc{};
    wmt_view* scene = nullptr;
    qn_view* root = nullptr;
    qn_album_cover* cover_parser = nullptr;
    // Owned by the record. The loader writes into it and the view may point at it, so both must
    // let go before it is freed.
    qn_bitmap* cover = nullptr;
    qn_imageview* cover_view = nullptr;
    qn_bitmap* placeholder = nullptr;  // the layout's picture, shown until a cover is found
    std::mutex lock;  // guards the three fields the loader's thread writes
    // Non-zero when a cover was found; it means something only once cover_ready is set.
    int32_t cover_result = 0;
    // Set by on_redraw and cleared by the timer when it takes a finished cover.
    bool redrawn = false;
    bool cover_ready = false;
};

namespace {

constexpr char kTag[] = "qn_play_menu";
constexpr char kRoot[] = "vg_play_menu_orlo";
constexpr char kCurrentList[] = "vg_listview_cur_songlist";
constexpr char kAlbumList[] = "vg_listview_check_an_album";
constexpr uint32_t kTimerMs = 200;
constexpr int32_t kSpringMs = 180;
constexpr float kAxisRatio = 0.55f;
constexpr float kFlingSlowdown = 6.0f;

// The one screen of the menu; a name matches when it begins the file name.
struct screen_row {
    const char* file;
    const char* root;
};
constexpr screen_row kScreens[] = {{"orlo_play_menu.view", kRoot}};

// The name may be shorter than the file name but not longer: "orlo_play" matches,
// "orlo_play_menu.view2" does not. On a match the handler also gets the root view's name, which
// bind later uses to attach the panel's gestures; otherwise out stays untouched.
bool find_screen(const char* name, qn_screen_desc* out) {
    for (const screen_row& row : kScreens) {
        if (std::strncmp(row.file, name, std::strlen(name)) != 0) continue;
        sys_data_layout_path(out->path, row.file);
        std::snprintf(out->handler.name, sizeof out->handler.name, "%s", row.root);
        return true;
    }
    return false;
}

qn_play_menu* menu_of(qn_view* view) {
    return view ? static_cast<qn_play_menu*>(view->user_data) : nullptr;
}

void notice(qn_activity* a, const char* name, int32_t ms) {
    qn_touch_dialog_show(name, a, ms, nullptr);
}

bool scroll_settled(qn_activity* a) { return a && wmt_scene_scroll_finished(a->scene) != 0; }

// A list counts as open if its name is found either among the activity's views or among its list
// views.
bool list_open(qn_activity* a, const char* name) {
    qn_listview* lv = nullptr;
    return qn_activity_find_view(a, name) ||
           (qn_activity_find_listview(a, name, &lv) == 0 && lv != nullptr);
}

// The cast is unchecked, so the name must belong to a text view in the layout. A missing child is
// skipped silently.
void set_text(qn_view* root, const char* name, const char16_t* text) {
    auto* tv = reinterpret_cast<qn_textview*>(root ? qn_viewgroup_find_child(root, name) : nullptr);
    if (tv && tv->set_text) tv->set_text(tv, text);
}

// ---- Refresh, redraw, cover and timer --------------------------------------------------------

int32_t on_refresh(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    qn_activity_fill_ready_canvas(layer, canvas, group ? group->bg_color : 0);
    return 0;
}

// Half of the condition the timer waits for: without a redraw of the panel, a finished cover is
// not handed to the view.
int32_t on_redraw(wmt_view*, qn_view* group) {
    if (qn_play_menu* m = menu_of(group)) {
        std::lock_guard<std::mutex> hold(m->lock);
        m->redrawn = true;
    }
    return 0;
}

// On the loader's thread.
void on_cover(qn_album_cover*, const char16_t*, int32_t found, int32_t, void* menu) {
    auto* m = static_cast<qn_play_menu*>(menu);
    if (!m) return;
    // Result and ready flag change under one lock, so the timer cannot see the flag with an older
    // result.
    std::lock_guard<std::mutex> hold(m->lock);
    m->cover_result = found;
    m->cover_ready = true;
}

// Starts the search for the song's cover. Each early return leaves cover_ready false, so the timer
// changes nothing and the layout's picture stays.
void start_cover(qn_play_menu* m, const qn_media_record& record) {
    m->cover_parser = qn_album_cover_init();
    if (!m->cover_parser) return;
    m->cover_view = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(m->activity->layout, "play_menu_cover", QN_LAYOUT_KIND_IMAGEVIEW));
    // The picture now in the view gives the cover's size and format and is kept as placeholder.
    // The view must therefore hold the layout's own picture here, which follow_track sees to
    // before it calls this again.
    qn_bitmap* picture = m->cover_view ? m->cover_view->image : nullptr;
    if (!picture || picture->width <= 0) return;
    m->placeholder = picture;
    // The width serves for both sides: a picture 300 wide and 280 high gives a 300 by 300 cover.
    m->cover = qn_bitmap_create(picture->width, picture->width, picture->format);
    if (!m->cover) return;
    std::memset(m->cover->pixels, 0, size_t(m->cover->size));
    char16_t path[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, path, nullptr);
    path[259] = 0;
    qn_album_cover_request(m->cover_parser, record.album_pic_path, path, m->cover, on_cover, m);
    qn_album_cover_signal(m->cover_parser, 0);
}

// ---- Destroy -----------------------------------------------------------------------------

void open_current_list(qn_activity* a) {
    if (is_dlna(current_key())) {
        notice(a, "nosupport", kShortNoticeMs);
        return;
    }
    if (!list_open(a, kCurrentList)) qn_listview_create(a, kCurrentList, u"cur_songlist");
    qn_listview_locate_playing(a, kCurrentList);
}

// Runs as the view's destroy callback. The order matters: read the touch while the rows still
// exist, stop the timer and the loader, detach the cover, take the layer down, and only then free
// the bitmap and the record.
void destroy(void* instance) {
    auto* m = static_cast<qn_play_menu*>(instance);
    if (!m) return;
    // Copied because the current list is opened after the record is deleted.
    qn_activity* a = m->activity;
    // The touch that closed the menu: the last of these rows it hit.
    const char* hit_row = nullptr;
    // A later name overrides an earlier one: if both the current-list row and the equalizer row
    // report a hit, the equalizer's name remains and no list opens.
    for (const char* name : {"play_menu_vg_cur_songlist", "play_menu_vg_eq", "play_menu_vg_album"}) {
        qn_view* v = m->root ? qn_viewgroup_find_child(m->root, name) : nullptr;
        if (v && qn_view_get_hit(v, 1)) hit_row = name;
    }
    qn_timer_kill(reinterpret_cast<intptr_t>(m));
    // The loader stops before the bitmap it decodes into goes.
    if (m->cover_parser) qn_album_cover_free(m->cover_parser);
    // Only the record's own bitmap is detached; a view still showing the placeholder keeps it.
    if (m->cover_view && m->cover_view->image == m->cover && m->cover_view->set_image)
        m->cover_view->set_image(m->cover_view, nullptr);
    // From here menu_of gives null for the root, so a redraw during the take-down leaves the
    // record alone.
    if (m->root) qn_view_set_user_data(m->root, nullptr);
    qn_activity_take_down_layer(a, kRoot);
    if (m->cover) qn_bitmap_free(m->cover);
    delete m;
    qn_log_debug(kTag, "closed\n");
    if (hit_row && std::strcmp(hit_row, "play_menu_vg_cur_songlist") == 0) open_current_list(a);
}

// ---- Row actions -------------------------------------------------------------------------

void close_menu(qn_play_menu* m) { qn_play_menu_close(m->activity); }

void add_to_playlist(qn_play_menu* m) {
    const std::u16string key = current_key();
    if (is_dlna(key)) {
        notice(m->activity, "nosupport", kShortNoticeMs);
    } else {
        qn_media_record r = current_record();
        // The playlist view opened for local songs gets only the activity as argument, so the
        // record is put in the context before either view opens.
        qn_context_set(QN_CONTEXT_MENU_RECORD, &r);
        if (is_streaming(key)) qn_listview_open_online_playlist(m->activity, &r, key.c_str());
        else qn_add_m3u_listview_open(m->activity);
    }
    close_menu(m);
}

void open_equalizer(qn_play_menu* m) {
    qn_eq_title_create(m->activity, "orlo_equalizer");
    close_menu(m);
}

void open_album(qn_play_menu* m) {
    const std::u16string key = current_key();
    // The return skips close_menu, so the menu stays open under this notice, unlike after the
    // refusals of the other rows. The asterisk in the recording key is compared as a plain
    // character, not as a wildcard.
    if (is_dlna(key) || is_streaming(key) || begins(key, u"c:\\") ||
        begins(key, u"a:\\record_operation\\*"))
        return notice(m->activity, "nosupport", kShortNoticeMs);
    const qn_media_record r = current_record();
    // An internet stream has no album to show.
    if (r.path[0] == u'h') return;
    char16_t artist[128] = {}, album[128] = {};
    qn_get_song_tags_by_path(&r, artist, album);
    if (album[0]) {
        std::u16string list_key = u"album\\";
        // Keeps the key within 259 units plus the terminator. The prefix takes 6, leaving 253 for
        // the album; a terminated tag from the 128-unit buffer has at most 127, so it fits whole.
        list_key += std::u16string(album).substr(0, 259 - list_key.size());
        if (!list_open(m->activity, kAlbumList))
            qn_listview_create(m->activity, kAlbumList, list_key.c_str());
    } else {
        notice(m->activity, "update_please", kLongNoticeMs);
    }
    close_menu(m);
}

void show_info(qn_play_menu* m) {
    const std::u16string key = current_key();
    // Tests both halves of is_streaming separately because the dialog's name depends on which one
    // matched; a key holding both opens the Tidal one.
    if (holds(key, u"tidal_") || holds(key, u"qobuz_")) {
        qn_media_record r = current_record();
        qn_context_set(QN_CONTEXT_MENU_RECORD, &r);
        qn_tidal_play_info_open(m->activity, holds(key, u"tidal_") ? "tidal_play_info"
                                                                   : "qobuz_play_info");
    } else if (!is_dlna(key)) {
        qn_playing_plane_show_song_info(m->activity);
    } else {
        notice(m->activity, "nosupport", kShortNoticeMs);
    }
    close_menu(m);
}

void remove_song(qn_play_menu* m) {
    const std::u16string key = current_key();
    // Must come first: an empty key fails every test below and would reach the remove dialog.
    if (key.empty()) {
        notice(m->activity, "no_song", kLongNoticeMs);
    } else if (is_dlna(key) || begins(key, u"tidal_search") || begins(key, u"qobuz_search")) {
        // Only keys that begin with a search prefix are refused; other streaming keys can go on to
        // the dialog.
        notice(m->activity, "nosupport", kShortNoticeMs);
    } else if (is_folder(key) && is_entry(current_record())) {
        notice(m->activity, "nosupport", kShortNoticeMs);
    } else {
        // The dialog gets the activity, not the menu, so the menu can close beneath it.
        qn_play_remove_dialog_show(nullptr, m->activity);
    }
    close_menu(m);
}

// ---- Touches -----------------------------------------------------------------------------

int32_t on_row_down(qn_view* v, wmt_view* layer, wmt_event*) {
    if (!v || !layer || !scroll_settled(qn_activity_of(layer))) return 0;
    v->highlight = 1;
    qn_view_invalidate(layer, v);
    return 1;
}

// Serves both up and move, so the highlight goes as soon as the finger moves. The highlight test
// spares a redraw on every further move.
int32_t on_row_release(qn_view* v, wmt_view* layer, wmt_event*) {
    if (!v || !v->highlight) return 0;
    v->highlight = 0;
    qn_view_invalidate(layer, v);
    return 0;
}

// The menu of a click, or null while it must be ignored (no activity, the panel still moving).
qn_play_menu* clickable(qn_view* v) {
    qn_play_menu* m = menu_of(v);
    return m && m->activity && scroll_settled(m->activity) ? m : nullptr;
}

// The handler returns 1 even when the click is ignored because the panel is still moving.
#define ROW_CLICK(name, action)                                  \
    int32_t name(qn_view* v, wmt_view*, wmt_event*) {            \
        if (qn_play_menu* m = clickable(v)) action;              \
        return 1;                                                \
    }
// Only closes the menu. The list itself is opened by destroy, which recognises this row by its
// hit, so the list appears after the panel is gone.
ROW_CLICK(on_current_list, close_menu(m))
ROW_CLICK(on_add_playlist, add_to_playlist(m))
ROW_CLICK(on_eq, open_equalizer(m))
ROW_CLICK(on_album, open_album(m))
ROW_CLICK(on_info, show_info(m))
ROW_CLICK(on_remove, remove_song(m))
#undef ROW_CLICK

struct row {
    const char* name;
    qn_view_gesture_fn click;
};
// Bind attaches the handlers by these names. Destroy repeats three of them, so a renamed row must
// change there too.
constexpr row kRows[] = {
    {"play_menu_vg_cur_songlist", on_current_list}, {"play_menu_vg_add_playlist", on_add_playlist},
    {"play_menu_vg_eq", on_eq},                     {"play_menu_vg_album", on_album},
    {"play_menu_vg_info", on_info},                 {"play_menu_vg_rm", on_remove},
};

// The panel moves only vertically, with elastic ends, and only while no other view scrolls.
int32_t on_root_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !group || !event || !qn_scroll_is_free(layer)) return 0;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    // Axis value 2 is the one that lets the vertical distance through; dx is picked but not used.
    if (a->drag_axis != 2 || std::strcmp(group->name, kRoot) != 0) return 0;
    qn_scroll_drag_y_elastic(layer, group, dy, 0);
    return 1;
}

// Outside its ends the panel springs back by the overshoot; between them it flings. With content
// 900 high in a panel of 600 the end is 300: an offset of -40 passes -40, 350 passes 50, and 120
// flings.
int32_t on_root_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || !qn_scroll_is_free(layer)) return 0;
    const int32_t y = layer->scroll_y;
    // Content shorter than the panel gives 0, so both ends meet at the top and any offset springs
    // back.
    const int32_t end = layer->content_h - layer->h > 0 ? layer->content_h - layer->h : 0;
    if (y < 0) {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y, kSpringMs);
    } else if (y > end) {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y - end, kSpringMs);
    } else {
        const float vx = wmt_event_float(event->v[0]);
        const float vy = wmt_event_float(event->v[1]) / kFlingSlowdown;
        // Offsets go in negated: at offset 120 with an end of 300 the fling starts at -120 and is
        // held between -300 and 0. Both sideways limits equal the current offset, so the panel
        // cannot drift sideways.
        const wmt_fling_params p = {event->time, layer->scroll_x, -y, layer->scroll_x,
                                    layer->scroll_x, -end, 0, vx, vy};
        wmt_scene_fling(a->scene, layer, &p);
    }
    return 1;
}

int32_t on_root_scroll_end(qn_view*, wmt_view* layer, wmt_event*) {
    if (!layer) return 0;
    const int32_t end = layer->content_h - layer->h > 0 ? layer->content_h - layer->h : 0;
    // Pulls a panel that came to rest too far back to the end, 310 to 300 for example; smaller
    // offsets are left as they are.
    if (layer->scroll_y > end) {
        const wmt_rect at = {layer->scroll_x, end, 0, 0};
        wmt_view_set_geometry(layer, &at, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
    }
    return 1;
}

int32_t nothing(qn_view*, wmt_view*, wmt_event*) { return 0; }

void bind(qn_play_menu* m) {
    // The copy brings along the root's name from find_screen, by which the handlers are bound.
    qn_view_handler root = m->desc.handler;
    root.handlers.drag = on_root_drag;
    root.handlers.fling = on_root_fling;
    root.handlers.scroll_end = on_root_scroll_end;
    root.handlers.up = nothing;
    qn_activity_bind_handlers(m->activity, &root, 1);
    qn_view_handler rows[std::size(kRows)] = {};
    for (size_t i = 0; i < std::size(kRows); ++i) {
        std::snprintf(rows[i].name, sizeof rows[i].name, "%s", kRows[i].name);
        rows[i].handlers.click = kRows[i].click;
        rows[i].handlers.down = on_row_down;
        rows[i].handlers.up = on_row_release;
        rows[i].handlers.move = on_row_release;
        // Without this a click would find no record and do nothing.
        if (qn_view* v = qn_viewgroup_find_child(m->root, kRows[i].name)) qn_view_set_user_data(v, m);
    }
    qn_activity_bind_handlers(m->activity, rows, int32_t(std::size(rows)));
}

}  // namespace

// Returns null if the menu is already open or any step fails. A root found in the layout is then
// removed again and the record deleted here; once the view exists, freeing the record is up to
// destroy.
qn_play_menu* qn_play_menu_create(qn_activity* activity, const char* name) {
    if (!activity || !activity->layout || !name) return nullptr;
    // One menu at a time: a second would load the same views again.
    if (qn_activity_find_view(activity, kRoot)) return nullptr;
    auto* m = new qn_play_menu;
    m->activity = activity;
    if (!find_screen(name, &m->desc)) {
        delete m;
        return nullptr;
    }
    void* newest = qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_add_file(activity->layout, m->desc.path, nullptr);
    m->root = qn_layout_find_view(activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    // An unchanged last node means the file added no view group, so a root found now was in the
    // layout before this call.
    if (!m->root || qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) {
        if (m->root) qn_layout_remove_viewgroup(activity->layout, kRoot);
        delete m;
        return nullptr;
    }
    m->scene = qn_activity_create_view(activity, destroy, m);
    if (!m->scene) {
        qn_layout_remove_viewgroup(activity->layout, kRoot);
        delete m;
        return nullptr;
    }
    // Set before the view is attached, so the first redraw already finds the record.
    qn_view_set_user_data(m->root, m);
    qn_view_set_on_refresh(m->root, on_refresh);
    qn_view_set_on_redraw(m->root, on_redraw);
    qn_activity_attach_view(activity, m->scene);
    qn_canvas_create(&activity->canvases, m->scene, 0, nullptr);
    bind(m);
    const qn_media_record r = current_record();
    set_text(m->root, "play_menu_tv_title", r.name);
    set_text(m->root, "play_menu_tv_artist", r.artist);
    start_cover(m, r);
    // The record's address is the timer's id; destroy, follow_track and the timer itself stop it
    // by that value.
    qn_timer_set(reinterpret_cast<intptr_t>(m), kTimerMs, qn_play_menu_on_timer, m);
    qn_log_debug(kTag, "opened\n");
    return m;
}

// Does nothing when the menu is not open, so it can be called on any track change.
void qn_play_menu_follow_track(qn_activity* activity) {
    if (!activity || !activity->layout || !qn_activity_find_view(activity, kRoot)) return;
    qn_play_menu* m = menu_of(qn_layout_find_view(activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP));
    if (!m) return;
    // The old song's cover: its loader stops before the bitmap it decodes into goes.
    qn_timer_kill(reinterpret_cast<intptr_t>(m));
    if (m->cover_parser) qn_album_cover_free(m->cover_parser);
    m->cover_parser = nullptr;
    // The placeholder returns before the bitmap is freed; otherwise the view would point at freed
    // memory and start_cover would read its size from there.
    if (m->cover_view && m->cover && m->cover_view->image == m->cover && m->cover_view->set_image)
        m->cover_view->set_image(m->cover_view, m->placeholder);
    if (m->cover) qn_bitmap_free(m->cover);
    // Cleared because start_cover may return before making a new bitmap, and destroy would then
    // free the old one twice.
    m->cover = nullptr;
    {
        std::lock_guard<std::mutex> hold(m->lock);
        // A flag left over from the old song would let the timer show the new bitmap while it is
        // still blank. It is reset after the old loader stopped and before the new one starts.
        m->cover_ready = false;
        m->cover_result = 0;
    }
    const qn_media_record r = current_record();
    set_text(m->root, "play_menu_tv_title", r.name);
    set_text(m->root, "play_menu_tv_artist", r.artist);
    start_cover(m, r);
    // Needed again because the timer ends itself once a cover has been dealt with.
    qn_timer_set(reinterpret_cast<intptr_t>(m), kTimerMs, qn_play_menu_on_timer, m);
    // Also brings the redraw that the timer waits for before it shows the new cover.
    if (m->root) qn_view_invalidate_self(m->root);
    qn_log_debug(kTag, "follows the track\n");
}

// Only schedules the close, so the row action that calls it can still return before destroy frees
// the record.
qn_live_view* qn_play_menu_close(qn_activity* activity) {
    return activity ? qn_activity_schedule_close(activity, kRoot) : nullptr;
}

void qn_play_menu_on_timer(intptr_t, void* menu) {
    auto* m = static_cast<qn_play_menu*>(menu);
    if (!m) return;
    int32_t found = 0;
    {
        // The lock ends before the view is touched: on_redraw takes the same non-recursive mutex,
        // so a redraw run from inside those calls would deadlock.
        std::lock_guard<std::mutex> hold(m->lock);
        if (!m->redrawn || !m->cover_ready) return;
        m->redrawn = false;
        found = m->cover_result;
    }
    // When nothing was found the bitmap is not handed over and the placeholder stays.
    if (found && m->cover_view && m->cover_view->set_image) m->cover_view->set_image(m->cover_view, m->cover);
    if (m->cover_view) qn_view_invalidate(m->scene, &m->cover_view->base);
    qn_timer_kill(reinterpret_cast<intptr_t>(m));
}
