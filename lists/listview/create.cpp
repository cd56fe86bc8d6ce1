// Creating and destroying list views: the set-up by name, the descriptor, the touch list view
// with its first page, the worker, the registration; the tear-down that waits out a running
// load before anything the load uses is freed.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "musicdb/music_db.h"
#include "quarn/activity/activity.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/activity/activity_record.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/theme.h"
#include "quarn/graphics/image_load.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/rows.h"
#include "lists/listview/scrollbar.h"
#include "lists/listview/title_bar.h"
#include "quarn/system/system.h"
#include "quarn/system/utf.h"
#include "quarn/system/list.h"
#include "quarn/widgets/viewgroup.h"

namespace {

constexpr char kTag[] = "qn_listview_create";
constexpr int32_t kDefaultRowHeight = 60;
constexpr wmt_rect kListRect = {0, 0, 360, 480};
constexpr char kPressPicture[] = "listview\\pressed.png";  // in the theme's folder

qn_layout* activity_layout(qn_activity* a) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    return h->activity_layout ? h->activity_layout(a) : nullptr;
}

qn_list_thread* activity_worker(qn_activity* a) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (h->activity_worker) return h->activity_worker(a);
    return a ? static_cast<qn_list_thread*>(a->list_thread) : nullptr;
}

// 1 when the activity shows its lists in scene views (a real activity with live views).
bool on_screen(qn_activity* a) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    return a && h->shows_lists && h->shows_lists(a);
}

void copy_key(char16_t* out, size_t units, const char16_t* key) {
    const std::u16string_view k = key ? std::u16string_view(key) : u"";
    const size_t n = std::min(k.size(), units - 1);
    k.copy(out, n);
    out[n] = 0;
}

// Row views belong to the view tree, which only the GUI thread changes: it walks the tree for
// every draw and touch. A worker's load swaps the page in under the page lock, then hands the
// row lay-out of that page to the GUI thread. A hand-off names its list by a ticket that the
// list gives up when it closes, so one that arrives after its list is gone finds nothing.
struct row_handoff {
    qn_listview* lv;
    const qn_view* root;                             // the list's view group (fixed at creation)
    std::vector<std::pair<int32_t, int32_t>> pages;  // first row, rows: laid out in this order
    bool posted;                                     // a GUI call for the ticket is queued
    // Track changes from the broadcast thread, applied in this order on the GUI thread.
    std::vector<int32_t> marks;
    bool marks_posted;
};

// Pages kept for a list whose GUI call could not be queued (no GUI queue, or a full one): the
// newest are kept, the next load posts again.
constexpr size_t kMaxHandedPages = 8;

std::mutex g_handoff_lock;
std::map<intptr_t, row_handoff> g_handoffs;
intptr_t g_next_ticket = 1;

void open_handoffs(qn_listview* lv) {
    std::lock_guard<std::mutex> g(g_handoff_lock);
    g_handoffs.emplace(g_next_ticket++, row_handoff{lv, lv->root, {}, false, {}, false});
}

void close_handoffs(qn_listview* lv) {
    std::lock_guard<std::mutex> g(g_handoff_lock);
    std::erase_if(g_handoffs, [lv](const auto& entry) { return entry.second.lv == lv; });
}

// Invalidates the rows on screen, whole rows from the one cut at the top to one past the bottom.
void redraw_rows(qn_listview* lv) {
    if (!lv->view || lv->row_height <= 0) return;
    const int32_t rh = lv->row_height;
    const int32_t top = (lv->scroll_y / rh) * rh;
    const int32_t bottom = ((lv->scroll_y + lv->view->h) / rh + 1) * rh;
    const wmt_rect r{lv->view->x, top, lv->view->w, std::max(0, bottom - top)};
    wmt_view_invalidate(lv->view, &r, 0);
}

// Invalidates the rows drawn empty while their page was not in.
void redraw_blank_rows(qn_listview* lv) {
    const int32_t first = lv->blank_first, end = lv->blank_end;
    lv->blank_first = lv->blank_end = 0;
    if (!lv->view || lv->row_height <= 0 || end <= first) return;
    const wmt_rect r{lv->view->scroll_x, first * lv->row_height, lv->view->w, (end - first) * lv->row_height};
    wmt_view_invalidate(lv->view, &r, 0);
}

// GUI thread: lays out the rows of the pages handed over for the list; 1 when there were any.
int32_t lay_out_handed_rows(qn_listview* lv) {
    std::vector<std::pair<int32_t, int32_t>> pages;
    {
        std::lock_guard<std::mutex> g(g_handoff_lock);
        for (auto& [ticket, h] : g_handoffs) {
            if (h.lv != lv) continue;
            pages.swap(h.pages);
            break;
        }
    }
    if (pages.empty() || !lv->touch || lv->destroying) return 0;
    qn_listview_lock_page(lv);
    for (const auto& [first, rows] : pages) lv->touch->set_data_list(lv->touch, lv->page_list, first, rows, 0);
    qn_listview_unlock_page(lv);
    // A page came in: the rows drawn empty meanwhile are drawn again, and a row still missing
    // may be asked for again.
    lv->ahead_start = -1;
    redraw_blank_rows(lv);
    return 1;
}

// The GUI call of a hand-off.
void handed_rows_call(intptr_t ticket) {
    qn_listview* lv = nullptr;
    {
        std::lock_guard<std::mutex> g(g_handoff_lock);
        const auto it = g_handoffs.find(ticket);
        if (it == g_handoffs.end()) return;
        it->second.posted = false;
        lv = it->second.lv;
    }
    // The rows may come after the draw that waited for their page (or were laid out by a later
    // canvas fill, see root_refresh): the rows on screen are drawn again.
    lay_out_handed_rows(lv);
    if (!lv->destroying) redraw_rows(lv);
}

// Track changes kept for a list whose GUI call is still queued: the newest are kept.
constexpr size_t kMaxHandedMarks = 8;

// Invalidates one row of the list (nothing for a negative row).
void redraw_row(qn_listview* lv, int32_t row) {
    if (!lv->view || lv->row_height <= 0 || row < 0) return;
    const wmt_rect r{lv->view->scroll_x, row * lv->row_height, lv->view->w, lv->row_height};
    wmt_view_invalidate(lv->view, &r, 0);
}

// Whether the list is the one the player plays from: only there is a track's number a row.
bool is_player_list(const qn_listview* lv) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    if (!s.player_open || !s.player_open() || !s.player_list) return false;
    char16_t key[260] = {};
    qn_media_record current{};
    s.player_list(key, nullptr, &current);
    return key[0] && std::u16string_view(key) == std::u16string_view(lv->key);
}

// GUI thread: a new track; the rows of the old and the new playing mark are drawn again. A
// negative row, or a list other than the player's (a folder that holds the song, an artist's or
// an album's row lit by it), draws the rows on screen again.
void apply_track_change(qn_listview* lv, int32_t value) {
    if (value < 0) {
        redraw_rows(lv);
    } else {
        redraw_row(lv, lv->playing_mark_row);
        redraw_row(lv, value);
        lv->playing_mark_row = value;
        qn_log_debug(kTag, "%s: playing mark to row %d\n", lv->name, value);
        if (!is_player_list(lv)) redraw_rows(lv);
    }
    if (lv->root) lv->root->list_flag = 1;
}

// The GUI call of the track changes handed over for a list.
void track_change_call(intptr_t ticket) {
    qn_listview* lv = nullptr;
    std::vector<int32_t> marks;
    {
        std::lock_guard<std::mutex> g(g_handoff_lock);
        const auto it = g_handoffs.find(ticket);
        if (it == g_handoffs.end()) return;
        it->second.marks_posted = false;
        marks.swap(it->second.marks);
        lv = it->second.lv;
    }
    if (lv->destroying) return;
    for (int32_t value : marks) apply_track_change(lv, value);
}

// Broadcast thread: queues a track change for the newest list showing through the view group.
// Neither the group nor the list is read here (the GUI thread may be closing them): the list is
// found by its hand-off, which it gives up before it is freed.
void hand_track_change_over(const qn_view* group, int32_t value) {
    intptr_t ticket = 0;
    {
        std::lock_guard<std::mutex> g(g_handoff_lock);
        const auto it = std::find_if(g_handoffs.rbegin(), g_handoffs.rend(),
                                     [group](const auto& entry) { return entry.second.root == group; });
        if (it == g_handoffs.rend()) return;
        row_handoff& h = it->second;
        if (h.marks.size() >= kMaxHandedMarks) h.marks.erase(h.marks.begin());
        h.marks.push_back(value);
        if (h.marks_posted) return;
        h.marks_posted = true;
        ticket = it->first;
    }
    if (qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&track_change_call), ticket) == 0)
        return;
    std::lock_guard<std::mutex> g(g_handoff_lock);
    if (const auto it = g_handoffs.find(ticket); it != g_handoffs.end()) it->second.marks_posted = false;
}

// Worker: queues the rows first .. first + rows for the GUI thread.
void hand_rows_over(qn_listview* lv, int32_t first, int32_t rows) {
    intptr_t ticket = 0;
    {
        std::lock_guard<std::mutex> g(g_handoff_lock);
        const auto it = std::find_if(g_handoffs.begin(), g_handoffs.end(),
                                     [lv](const auto& entry) { return entry.second.lv == lv; });
        if (it == g_handoffs.end()) return;
        row_handoff& h = it->second;
        if (h.pages.size() >= kMaxHandedPages) h.pages.erase(h.pages.begin());
        h.pages.emplace_back(first, rows);
        if (h.posted) return;
        h.posted = true;
        ticket = it->first;
    }
    if (qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&handed_rows_call), ticket) == 0)
        return;
    std::lock_guard<std::mutex> g(g_handoff_lock);
    if (const auto it = g_handoffs.find(ticket); it != g_handoffs.end()) it->second.posted = false;
}

// The page-loaded notice: the list view is found again by name, so a list destroyed meanwhile
// is simply not found. The load swapped the page in; its rows are laid out on the GUI thread.
int32_t page_loaded(qn_list_thread* t, qn_listblock_req* r) {
    qn_listview* lv = qn_activity_find_request_listview(t ? t->owner : nullptr, r->list_name, r->listview);
    if (!lv || !lv->touch) return 0;
    hand_rows_over(lv, r->start, r->count);
    return 0;
}

void show_empty_notice(qn_listview* lv) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (lv->kind == 52) return;
    if (qn_listview_has_feature(lv, 1)) {
        if (h->open_notice_view) lv->help_view = h->open_notice_view(lv->activity, "orlo_where_songs", "");
    } else if (qn_listview_has_feature(lv, 2)) {
        const char* text = lv->kind == 51 ? "noradio" : lv->kind == 26 || lv->kind == 34 ? "" : "nomusic";
        if (h->open_notice_view) h->open_notice_view(lv->activity, "orlo_exception", text);
    } else if (h->notice) {
        h->notice(lv->activity, lv->kind == 35 ? "no_record" : "no_song", 1000);
    }
}

bool remembers(const qn_listview* lv) {
    const std::u16string_view k(lv->key);
    const bool search = k.find(u"tidal_search") != k.npos || k.find(u"qobuz_search") != k.npos;
    return qn_listview_has_feature(const_cast<qn_listview*>(lv), 9) &&
           !(lv->explorer_chain && lv->drop_on_close) && !search;
}

void remember_position(qn_listview* lv) {
    if (!remembers(lv)) {
        // It opens from its top next time, whatever offset an earlier close kept for its key
        // (a folder closed by the title bar's × is opened again where it was, not once left by
        // Back).
        qn_listview_forget_keys(lv->key, 0);
        return;
    }
    auto mark = std::make_unique<qn_list_mark>();
    std::memset(mark.get(), 0, sizeof *mark);
    copy_key(mark->key, std::size(mark->key), lv->key);
    qn_media_record top{};
    if (lv->row_height > 0 && qn_listview_get_item(lv, &top, lv->scroll_y / lv->row_height) == 0 &&
        top.path[0]) {
        copy_key(mark->path, std::size(mark->path), top.path);
        copy_key(mark->name, std::size(mark->name), top.name);
    }
    mark->x = std::max(0, lv->scroll_x);
    mark->y = std::max(0, lv->view ? lv->view->scroll_y : lv->scroll_y);
    qn_context_set(QN_CONTEXT_LIST_MARKS, mark->key);
}

// Shows the list from content offset y and redraws the rows that come into view.
void scroll_list_to(qn_listview* lv, int32_t y) {
    lv->scroll_y = y;
    if (lv->view) {
        const wmt_rect r{0, y, 0, 0};
        wmt_view_set_geometry(lv->view, &r, 0, WMT_GEOM_Y | WMT_GEOM_SCROLL);
    }
    redraw_rows(lv);
}

// The offset the list was left at, never past its last screenful.
int32_t remembered_y(const qn_listview* lv) {
    qn_list* marks = nullptr;
    if (qn_context_get(QN_CONTEXT_LIST_MARKS, &marks) != 0 || !marks) return 0;
    for (int32_t i = 0; i < qn_list_get_count(marks); ++i) {
        auto* m = static_cast<const qn_list_mark*>(qn_list_get(marks, i));
        if (!m || std::u16string_view(m->key) != std::u16string_view(lv->key)) continue;
        const int32_t content = lv->row_total * lv->row_height;
        const int32_t screen = lv->view ? lv->view->h : lv->visible_rows * lv->row_height;
        return std::max(0, std::min(m->y, content - screen));
    }
    return 0;
}

void restore_position(qn_listview* lv) {
    const int32_t y = remembered_y(lv);
    if (y > 0) scroll_list_to(lv, y);
    qn_log_debug(kTag, "%s shown from %d\n", lv->name, y);
}

// 1 when another open list of the same name shares the list's layout elements.
int32_t layout_shared(qn_listview* lv) {
    qn_listview* other = nullptr;
    return qn_activity_find_listview(lv->activity, lv->name, &other) == 0 && other && other != lv;
}

// Closing the activity's views closes every list of the view's name.
void close_scene_lists(void* instance) {
    auto* lv = static_cast<qn_listview*>(instance);
    qn_activity* a = lv->activity;
    char name[sizeof lv->name];
    std::snprintf(name, sizeof name, "%s", lv->name);
    for (qn_listview* open = nullptr; qn_activity_find_listview(a, name, &open) == 0 && open; open = nullptr)
        qn_listview_destroy(open);
}

// The list's scene view from its group's layer rect, at the z-order of its copy; a second list
// of the same name shows through the first one's view, as it shares the group.
wmt_view* make_scene_view(qn_listview* lv, const qn_layout_viewgroup_node& node) {
    qn_activity* a = lv->activity;
    if (!on_screen(a)) return nullptr;
    if (wmt_view* shown = qn_activity_find_view(a, lv->name)) return shown;
    const size_t size = std::strlen(lv->name) + 1;
    auto* name = static_cast<char*>(qn_malloc(size));
    if (!name) return nullptr;
    std::memcpy(name, lv->name, size);
    wmt_view_desc d{};
    d.name = name;
    d.x = node.layer_rect.x;
    d.y = node.layer_rect.y;
    d.w = node.layer_rect.w;
    d.h = node.layer_rect.h;
    d.z = qn_listview_layer_order(lv, node.zorder);
    d.flags = node.layer_flags;
    d.scroll_x = node.content_rect.x;
    d.scroll_y = node.content_rect.y;
    d.content_w = std::max(node.content_rect.w, d.w);
    d.content_h = std::max(node.content_rect.h, d.h);
    d.on_draw = qn_activity_on_draw;
    d.on_event = qn_activity_on_touch;
    d.user = static_cast<qn_ui_frame*>(a);
    wmt_view* view = wmt_view_create(&d);
    if (!view) {
        qn_free(name);
        return nullptr;
    }
    const qn_live_view entry = {view, 0, lv, close_scene_lists};
    qn_activity_register_view(a, &entry);
    // A new list puts the pull menus back to rest and closes the dialogs, as any new screen does.
    if (const qn_activity_hooks* ah = qn_activity_get_hooks()) {
        if (ah->pull_menu_reset) {
            ah->pull_menu_reset(a, QN_PULL_UP);
            ah->pull_menu_reset(a, QN_PULL_DOWN);
        }
        if (ah->close_all_dialogs) ah->close_all_dialogs();
    }
    qn_activity_attach_view(a, view);
    qn_canvas_create(&a->canvases, view, 0, nullptr);
    return view;
}

// Takes the scene view down with the last list of its name (the layout group goes separately).
void drop_scene_view(qn_listview* lv) {
    if (!lv->view || !lv->activity) return;
    if (qn_listview* other = nullptr; qn_activity_find_listview(lv->activity, lv->name, &other) == 0 && other &&
                                      other != lv) {
        if (qn_live_view* entry = qn_activity_find_live(lv->activity, lv->view->name)) entry->instance = other;
        return;
    }
    char name[sizeof lv->name];
    std::snprintf(name, sizeof name, "%s", lv->view->name);
    qn_canvas_destroy(&lv->activity->canvases, name);
    qn_activity_detach_view(lv->activity, name);
    qn_activity_remove_view(lv->activity, name);
    lv->view = nullptr;
}

void free_listview(qn_listview* lv) {
    close_handoffs(lv);
    if (lv->root && lv->root->user_data == lv) {
        // A twin sharing the group takes its callbacks over.
        qn_listview* other = nullptr;
        qn_activity_find_listview(lv->activity, lv->name, &other);
        lv->root->user_data = other != lv ? other : nullptr;
    }
    drop_scene_view(lv);
    // The touch list view is the list's own, not the layout's: out of the root before either goes.
    if (lv->root && lv->touch) qn_viewgroup_remove_child(lv->root, &lv->touch->base);
    // Its elements leave the layout with the last list of its name, so a list opened again
    // finds its file's fresh ones.
    if (qn_layout* layout = activity_layout(lv->activity); layout && lv->row_template && !layout_shared(lv))
        qn_layout_remove_viewgroup(layout, lv->name);
    if (lv->touch) qn_class_destroy_object(lv->touch);
    qn_listview_rows_free(lv);
    qn_listview_page_state_free(lv);
    qn_free(lv->user_data);
    delete lv;
}

qn_listview* list_of_root(qn_view* group) {
    return group ? static_cast<qn_listview*>(group->user_data) : nullptr;
}

// The row a track broadcast names: the player sends it as decimal text. A change of the play
// state alone (or no text) names none: the rows on screen are drawn again (-1).
int32_t broadcast_row(const char16_t* text) {
    if (!text || text == QN_BROADCAST_STATE_ONLY || !text[0]) return -1;
    int32_t row = 0;
    for (const char16_t* c = text; *c; ++c) {
        if (*c < u'0' || *c > u'9' || row > 100000000) return -1;
        row = row * 10 + int32_t(*c - u'0');
    }
    return row;
}

// A new track, on the broadcast thread: the redraw of the playing mark's rows is handed to the
// GUI thread, which owns the list's view and its dirty rectangles.
void root_broadcast(qn_view* group, wmt_view*, int32_t, int32_t code, const char16_t* text) {
    if (code == 1 && group) hand_track_change_over(group, broadcast_row(text));
}

// Whether the list's frames draw what is loaded and ask the rest of the worker (see rows.cpp):
// a list of database pages whose first load is done.
bool draws_ahead(qn_listview* lv) {
    return lv && lv->pages_ahead && !lv->destroying && lv->touch && qn_list_is_ready(lv->root);
}

// The worker of the list (the activity's or its own).
qn_list_thread* worker_of(qn_listview* lv) {
    const bool shared = lv->root && lv->root->tag == 1;
    return shared ? activity_worker(lv->activity) : lv->own_thread;
}

// A request of the list for rows first .. first + rows, with its page notice.
qn_listblock_req rows_request(qn_listview* lv, const char* list_name, int32_t first, int32_t rows) {
    qn_listblock_req r{};
    r.touch = lv->touch;
    r.listview = lv;
    r.after_load = page_loaded;
    r.start = first;
    r.count = rows;
    r.page_size = lv->touch->page_size;
    r.total = lv->row_total;
    std::snprintf(r.list_name, sizeof r.list_name, "%s", list_name);
    copy_key(r.key, std::size(r.key), lv->key);
    return r;
}

// GUI thread, after each draw of the list: the rows on screen and those a margin ahead in the
// direction of travel are asked of the worker when their page is not in. The frame never waits
// for a page read: a worker in a load (it holds its queue lock) finds the request set aside at
// its next turn. The worker is woken at the end of the loop's turn, once the frame is on screen.
void ask_ahead(qn_listview* lv, wmt_view* layer) {
    if (!draws_ahead(lv) || !layer) return;
    lay_out_handed_rows(lv);
    qn_listblock_req r{};
    if (qn_listview_plan_ahead(lv, layer->scroll_y, layer->h, &r) != 1 || r.start == lv->ahead_start) return;
    qn_listblock_req ask = rows_request(lv, layer->name, r.start, r.count);
    ask.keep = r.keep;
    if (qn_list_thread_try_post(worker_of(lv), &ask) == 0) lv->ahead_start = r.start;
}

// The first draw of a list with covers asks for the covers of its rows once the rows are ready.
int32_t root_redraw(wmt_view* layer, qn_view* group) {
    qn_listview* lv = list_of_root(group);
    ask_ahead(lv, layer);
    if (!lv || !qn_listview_has_feature(lv, 0) || !lv->first_draw) return 0;
    if (group->list_flag) qn_listview_request_row_covers(lv, layer);
    lv->first_draw = 0;
    return 0;
}

// A canvas of the list is to be filled: the page of rows it covers is asked of the list's
// worker (queued when not loaded yet, else the worker is only woken). A list that draws ahead
// asks nothing here: its draw asks for what it lacks (ask_ahead) and does not wait.
int32_t root_refresh(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    qn_listview* lv = list_of_root(group);
    if (!lv || lv->destroying || !lv->touch || !layer || !canvas || canvas->height <= 0) return 0;
    // Rows handed over since the GUI call was queued are laid out now: while the scene scrolls
    // the GUI queue is not read, but new canvases are filled.
    lay_out_handed_rows(lv);
    if (draws_ahead(lv)) return QN_REFRESH_LATER;
    // The rows the canvas covers, from its first content row.
    const int32_t first = lv->row_height > 0 ? canvas->first_row / lv->row_height : 0;
    qn_listblock_req r = rows_request(lv, layer->name, first, lv->visible_rows);
    std::snprintf(r.view_name, sizeof r.view_name, "%s", canvas->name);
    r.canvas = canvas;
    qn_list_thread* worker = worker_of(lv);
    if (!worker) return 0;
    if (r.start < lv->touch->row_count)
        qn_list_thread_post(worker, &r);
    else
        qn_list_thread_wake(worker);
    return 0;
}

// The activity dropped a canvas: the row views go (only the first for 1).
void root_canvas(qn_view* group, int32_t dropped) {
    qn_listview* lv = list_of_root(group);
    if (!lv || !lv->touch || !lv->touch->free_row_views) return;
    lay_out_handed_rows(lv);  // rows of loads done before the drop go with it, as they came first
    lv->touch->free_row_views(lv->touch, dropped == 1 ? 1 : 0);
}

void install_root_callbacks(qn_listview* lv) {
    qn_view* root = lv->root;
    root->user_data = lv;
    qn_view_set_on_broadcast(root, root_broadcast);
    root->on_redraw = root_redraw;
    qn_view_set_on_refresh(root, root_refresh);
    qn_view_set_on_canvas(root, root_canvas);
}

// A streaming search result list takes its search label along (not the search menus' lists).
void close_search_label(qn_listview* lv) {
    const std::u16string_view k(lv->key);
    if (!on_screen(lv->activity) || !qn_listview_is_search_key(lv->key) || qn_listview_key_backslashes(lv->key) != 1 ||
        k.find(u"menu_tidal_search") != k.npos || k.find(u"menu_qobuz_search") != k.npos)
        return;
    if (const char* label = qn_listview_get_layer_names().search_label)
        qn_activity_close_view(lv->activity, label);
}

// Radio stations that are not a tab are a page of their own: they swipe back to the right and
// do not uncover now playing. Book folders scroll from 0.
void adjust_node(qn_listview* lv, qn_layout_viewgroup_node* node) {
    if (lv->kind == 51 && !qn_listview_is_tab_list(lv->activity, lv->name)) {
        node->scroll_min_x = 0;
        node->scroll_max_x = 360;
    }
    if (qn_listview_is_book_folder(lv)) node->scroll_min_x = 0;
}

// An empty-list notice still shown from an earlier list goes before a list that may show one.
void close_notices(qn_listview* lv) {
    if (!on_screen(lv->activity) || !(qn_listview_has_feature(lv, 1) || qn_listview_has_feature(lv, 2)))
        return;
    for (const char* const* n = qn_listview_get_layer_names().notices; n && *n; ++n)
        if (qn_activity_find_live(lv->activity, *n)) qn_activity_close_view(lv->activity, *n);
}

qn_listview* covering_list(qn_listview* lv) {
    qn_listview* first = nullptr;
    if (on_screen(lv->activity) && lv->explorer_chain && lv->covered[0][0])
        qn_activity_find_listview(lv->activity, lv->covered[0], &first);
    return first;
}

// A folder list keeps only the level under it: what that level covered is closed, its folder
// tables kept for the way back.
void close_covered(qn_listview* lv) {
    qn_listview* first = covering_list(lv);
    if (!first) return;
    char names[8][64];
    std::memcpy(names, first->covered, sizeof names);
    for (const char* name : names) {
        if (!name[0]) continue;
        qn_listview* other = nullptr;
        qn_activity_find_listview(lv->activity, name, &other);
        if (other) other->drop_on_close = 0;
        qn_activity_close_view(lv->activity, name);
    }
}

// Reopens the folder list one level above the list of this key: its key is cut after the
// key's level-th backslash ("a:\\Music\\*" of level 1 gives "a:\\*", the top folder list).
void reopen_parent(qn_activity* a, const char16_t* key) {
    const int32_t level = qn_listview_key_level(key);
    if (level < 1) return;
    const std::u16string_view k(key);
    size_t at = k.npos;
    for (int32_t i = 0; i < level; ++i) at = k.find(u'\\', at == k.npos ? 0 : at + 1);
    const std::u16string parent = std::u16string(k.substr(0, at + 1)) + u"*";
    char name[64] = "vg_listview_explorer";
    if (level > 1) std::snprintf(name, sizeof name, "vg_listview_explorer##%d", level - 1);
    if (!qn_activity_find_view(a, name)) qn_listview_create(a, name, parent.c_str());
}

// Closing a folder list brings back what the level under it had covered.
void bring_back_covered(qn_listview* lv) {
    if (!lv->explorer_chain || !on_screen(lv->activity)) return;
    qn_activity* a = lv->activity;
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (lv->main_explorer) {
        if (h->open_screen)
            for (const char* screen : {"orlo_settings", "orlo_icon", "orlo_module_label", "orlo_category_label"})
                h->open_screen(a, screen);
        if (!qn_activity_find_view(a, "vg_listview_main_explorer"))
            qn_listview_create(a, "vg_listview_main_explorer", u"main_explorer");
    } else if (qn_listview* first = covering_list(lv)) {
        char names[8][64];
        std::memcpy(names, first->covered, sizeof names);
        const std::u16string first_key(first->key);
        for (const char* name : names) {
            const std::string_view n(name);
            if (n.empty()) continue;
            if (n == "vg_listview_main_explorer") {
                if (!qn_activity_find_view(a, name)) qn_listview_create(a, name, u"main_explorer");
            } else if (n.starts_with("vg_listview_explorer")) {
                reopen_parent(a, first_key.c_str());
            } else if (n.starts_with("vg_") && n.ends_with("_orlo")) {
                // "vg_settings_orlo" is the view of the screen "orlo_settings".
                char screen[64];
                std::snprintf(screen, sizeof screen, "orlo_%.*s", int(n.size() - 8), name + 3);
                if (h->open_screen) h->open_screen(a, screen);
            }
        }
    }
    if (h->topbar_update) h->topbar_update(a);
}

// A list its worker has no loader for (the drill-down lists, the menus) has its rows from its
// page loader alone: it is ready once that has run, as no load will come to mark it.
void mark_ready_without_loader(qn_listview* lv) {
    qn_listblock_req probe{};
    qn_list_thread_bind_loader(&probe, lv->name);
    if (!probe.load) qn_list_set_ready(lv->root, 1);
}

// The touch list view and the first page: 0, or -1 (logged) when the list cannot show.
int32_t build_rows(qn_listview* lv, const qn_listview_desc& desc) {
    lv->first_draw = 1;
    lv->drop_on_close = 1;
    auto* v = static_cast<qn_touch_listview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_touch_listview"));
    if (!v) return -1;
    lv->touch = v;
    v->listview = lv;
    const char* under = std::strchr(lv->name, '_');
    std::snprintf(v->list_name, sizeof v->list_name, "%s", under ? under + 1 : lv->name);
    if (!under) std::strncat(v->list_name, "root", sizeof v->list_name - std::strlen(v->list_name) - 1);
    qn_view_set_rect(&v->base, &lv->rect);
    // The rows take the list's highlight colour and the theme's look of a pressed row.
    if (lv->root && v->inner && lv->root->focus_color)
        qn_view_set_focus_color(v->inner, lv->root->focus_color);
    char press_path[QN_THEME_PATH_BYTES];
    if (!lv->press_picture && qn_theme_root(press_path, kPressPicture) == 0)
        lv->press_picture = qn_bitmap_load_theme(press_path, QN_FORMAT_ARGB8888, 0);
    const int32_t page = (lv->rect.h / lv->row_height) * 64;
    qn_listview_lock_page(lv);
    const int32_t rows = desc.loader(v, &lv->page_list, page, &lv->row_total);
    qn_listview_unlock_page(lv);
    if (rows <= 0) {
        qn_log_error(kTag, "list init err!\n");
        return -1;
    }
    if (desc.row_setup && desc.row_setup(v) < 0) {
        qn_log_error(kTag, "list res err!\n");
        return -1;
    }
    // A list that draws its rows itself (values, switches) puts its binder over the default one.
    if (desc.binder && desc.binder != qn_listview_bind_visible_rows && v->inner)
        qn_view_set_on_draw_rect(v->inner, desc.binder);
    v->selected_row = -1;
    v->set_data_list(v, lv->page_list, 0, lv->visible_rows, 0);
    // Lists of database pages drawn by the common binder draw ahead of their worker.
    qn_listblock_req probe{};
    qn_list_thread_bind_loader(&probe, lv->name);
    const bool db_pages = probe.load == qn_listblock_load_db || probe.load == qn_listblock_load_playing;
    lv->pages_ahead = db_pages && v->page_size > 0 && desc.binder == qn_listview_bind_visible_rows;
    lv->ahead_start = -1;
    mark_ready_without_loader(lv);
    return 0;
}

qn_listblock_req request_template(qn_listview* lv, const qn_listview_desc& desc) {
    qn_listblock_req r{};
    r.start = lv->touch->page_start;
    r.count = lv->touch->block_size;
    r.page_size = lv->touch->page_size;
    r.total = lv->row_total;
    r.touch = lv->touch;
    r.listview = lv;
    std::snprintf(r.list_name, sizeof r.list_name, "%s", lv->name);
    copy_key(r.key, std::size(r.key), lv->key);
    r.after_load = page_loaded;
    r.init = desc.init;
    return r;
}

}  // namespace

qn_listview* qn_listview_create(qn_activity* activity, const char* name, const char16_t* key) {
    if (!name || !name[0]) return nullptr;
    qn_log_info(kTag, "%d : %s : %s\n", __LINE__, "qn_listview_create", "enter");
    char narrow[1040] = "";
    if (key) qn_utf16_to_utf8(key, narrow, sizeof narrow);
    qn_log_debug(kTag, "qn_listview_create %s %s\n", name, narrow);
    auto* lv = new (std::nothrow) qn_listview{};
    if (!lv) return nullptr;
    std::snprintf(lv->name, sizeof lv->name, "%s", name);
    copy_key(lv->key, std::size(lv->key), key);
    lv->activity = activity;
    lv->create_tick = qn_get_tick_count();
    lv->playing_mark_row = -1;
    lv->press_row = -1;
    qn_listview_setup_by_name(lv);

    qn_listview_desc desc{};
    char suffix[64] = "";
    if (qn_listview_find_desc(name, &desc, suffix, lv->key) != 0 || !desc.loader) {
        // Lists of other modules have no loader until their owners fill the slot.
        qn_log_error(kTag, "add ui fail %s\n", name);
        delete lv;
        return nullptr;
    }
    lv->desc_destroy = desc.destroy_hook;
    lv->page_loader = desc.loader;
    lv->rect = kListRect;
    lv->row_height = kDefaultRowHeight;
    if (qn_layout* layout = activity_layout(activity)) {
        // A second list of the same name shares the first one's elements.
        auto* root = static_cast<qn_layout_viewgroup_node*>(
            qn_layout_find_node(layout, name, QN_LAYOUT_KIND_VIEWGROUP));
        if (!root && qn_layout_add_file(layout, desc.path, suffix[0] ? suffix : nullptr) != 0) {
            qn_log_error(kTag, "error!!! ln:%d  fn:%s  %s\n", __LINE__, "qn_listview_create", "add ui fail");
            delete lv;
            return nullptr;
        }
        if (!root) root = static_cast<qn_layout_viewgroup_node*>(
            qn_layout_find_node(layout, name, QN_LAYOUT_KIND_VIEWGROUP));
        if (set_listview_node(activity, lv, &desc, name) != 0 || !root || root->rect.h <= 0) {
            if (!layout_shared(lv)) qn_layout_remove_viewgroup(layout, name);
            delete lv;
            return nullptr;
        }
        adjust_node(lv, root);
        lv->rect = root->rect;
        lv->root = root->view;
        if (lv->root) {
            lv->root->content_rect = lv->rect;
            qn_listview_grow_content(lv->root, root);
        }
        lv->view = make_scene_view(lv, *root);
    }
    lv->visible_rows = lv->rect.h / lv->row_height;
    close_notices(lv);
    if (qn_listview_page_state_create(lv) != 0 || build_rows(lv, desc) != 0) {
        if (lv->touch && lv->row_total <= 0) show_empty_notice(lv);
        free_listview(lv);
        return nullptr;
    }
    if (lv->root) {
        install_root_callbacks(lv);
        view_add_view(lv->root, &lv->touch->base);
        // The list's view group answers the gestures its descriptor names.
        qn_activity_bind_view(lv->root, &desc.handler);
    }
    restore_position(lv);
    if (lv->view) lv->sub_back = qn_sub_back_create(activity, "orlo_sub_back", name, lv->key, lv);
    const qn_listblock_req first = request_template(lv, desc);
    // Registered before its worker starts: the worker's first load finds the list by name.
    open_handoffs(lv);
    qn_activity_add_listview(activity, lv);
    if (lv->root && lv->root->tag == 1) {
        qn_list_thread* worker = activity_worker(activity);
        qn_list_thread_reset(worker, lv->root, lv->key);
        qn_list_thread_post(worker, &first);
    } else if (qn_create_listblock_thread(&lv->own_thread, activity, &first, nullptr, lv->name) != 0) {
        qn_activity_remove_listview_entry(activity, lv);
        free_listview(lv);
        return nullptr;
    }
    close_covered(lv);
    return lv;
}

int32_t qn_listview_destroy(qn_listview* lv) {
    if (!lv) return -1;
    lv->destroying = 1;
    qn_log_info(kTag, "%d : %s : %s\n", __LINE__, "qn_listview_destroy", "enter");
    if (lv->root && lv->root->tag) {
        // The activity's worker outlives the list: drop its requests, then wait out a load in
        // progress by taking the queue lock the load runs under.
        qn_list_thread* worker = activity_worker(lv->activity);
        qn_list_thread_cancel(worker, lv->key);
        qn_list_thread_lock(worker);
        qn_list_thread_unlock(worker);
    } else {
        qn_list_thread_free(lv->own_thread);
        lv->own_thread = nullptr;
    }
    qn_listview_on_close_follow(lv);
    close_search_label(lv);
    remember_position(lv);
    bring_back_covered(lv);
    if (lv->desc_destroy) lv->desc_destroy(lv);
    qn_sub_back_destroy(lv->sub_back);
    qn_listview_row_menu_list_gone(lv);
    // Only a list shown on screen has a real activity with a scene.
    if (lv->view && lv->activity->scene) wmt_scene_scroll_abort(lv->activity->scene);
    qn_listview_scrollbar_destroy(lv->scrollbar);
    if (lv->mult_menu) qn_listview_mult_menu_destroy(lv->mult_menu);  // ends multi-select mode
    // A load that began after the wait above finds its list through the registry under the queue
    // lock: the entry goes under that lock too, so no load holds the list once it is freed.
    qn_list_thread* shared = lv->root && lv->root->tag ? activity_worker(lv->activity) : nullptr;
    if (shared) qn_list_thread_lock(shared);
    qn_activity_remove_listview_entry(lv->activity, lv);
    if (shared) qn_list_thread_unlock(shared);
    if (lv->drop_on_close) {
        char16_t playing[260] = u"";
        qn_listview_playing_key(playing, 260);
        if (std::u16string_view(playing) != std::u16string_view(lv->key)) qn_delete_folder_list(lv->key);
    }
    free_listview(lv);
    return 0;
}

void qn_listview_close_all(qn_activity* activity) {
    for (qn_listview* top = nullptr; qn_activity_top_listview(activity, &top) == 0 && top; top = nullptr)
        qn_listview_destroy(top);
}

void qn_listview_refresh_obj(qn_activity*, qn_listview* lv) {
    if (!lv || !lv->touch || !lv->page_loader) {
        qn_log_error(kTag, "not listview plane then listview refresh fail\n");
        return;
    }
    qn_listview_lock_page(lv);
    lv->page_loader(lv->touch, &lv->page_list, lv->touch->page_size, &lv->row_total);
    lv->touch->set_data_list(lv->touch, lv->page_list, 0, lv->visible_rows, 0);
    qn_listview_unlock_page(lv);
    // Fewer rows than before: a list shown past its new end comes back to it.
    qn_listview_keep_in_content(lv);
    if (lv->view) {
        const wmt_rect r = lv->row_total > 0 ? lv->rect : wmt_rect{lv->rect.x, 0, lv->rect.w, lv->rect.h};
        qn_view_invalidate_rect(lv->view, &r, 0);
    }
}

qn_list_thread* qn_listview_activity_worker(qn_activity* activity) {
    return activity_worker(activity);
}

qn_list_thread* qn_listview_worker(qn_listview* lv) {
    if (!lv) return nullptr;
    return lv->root && lv->root->tag == 1 ? activity_worker(lv->activity) : lv->own_thread;
}

void qn_listview_post_reload(qn_listview* lv) {
    qn_listview_desc desc{};
    char suffix[64] = "";
    if (!lv || !lv->touch || qn_listview_find_desc(lv->name, &desc, suffix, lv->key) != 0) return;
    const qn_listblock_req r = request_template(lv, desc);
    qn_list_thread* worker = lv->root && lv->root->tag == 1 ? activity_worker(lv->activity)
                                                            : lv->own_thread;
    if (!worker) return;
    qn_list_thread_reset(worker, lv->root, lv->key);
    mark_ready_without_loader(lv);
    qn_list_thread_post(worker, &r);
}

void qn_listview_refresh(qn_activity* activity, const char* name) {
    if (!name) return;
    qn_listview* lv = nullptr;
    qn_activity_find_listview(activity, name, &lv);
    qn_listview_refresh_obj(activity, lv);
}

void qn_listview_locate_playing(qn_activity* activity, const char* name) {
    qn_listview* lv = nullptr;
    if (!name || qn_activity_find_listview(activity, name, &lv) != 0 || !lv) return;
    const int32_t row = qn_listview_playing_row(lv);
    if (row < 0 || lv->row_height <= 0) return;
    // Never past the last screenful: the list does not scroll into empty space.
    const int32_t bottom = std::max(0, (lv->row_total - lv->visible_rows) * lv->row_height);
    scroll_list_to(lv, std::min(row * lv->row_height, bottom));
}

int32_t qn_listview_redraw_visible(qn_activity* activity, const char* name) {
    if (!name) {
        qn_log_error(kTag, "listview refresh fail\n");
        return -1;
    }
    qn_listview* lv = nullptr;
    if (qn_activity_find_listview(activity, name, &lv) != 0 || !lv) {
        qn_log_error(kTag, "not listview plane then listview refresh fail\n");
        return -1;
    }
    redraw_rows(lv);
    return 0;
}

void qn_listview_reset_position(qn_activity* activity, const char* name) {
    qn_listview* lv = nullptr;
    if (!name || qn_activity_find_listview(activity, name, &lv) != 0 || !lv) return;
    scroll_list_to(lv, 0);
}

void qn_listview_destroy_current(qn_activity* activity) {
    qn_listview* top = nullptr;
    if (qn_activity_top_listview(activity, &top) == 0 && top) qn_listview_destroy(top);
}

int32_t qn_explorer_reopen_path(qn_activity* activity) {
    char16_t path[QN_CONTEXT_EXPLORER_UNITS] = u"";
    qn_context_get(QN_CONTEXT_EXPLORER_PATH, path, int32_t(std::size(path)));
    int32_t note = 0;
    std::u16string_view p(path);
    for (size_t at = p.find(u'\\'), j = 0; at != p.npos; at = p.find(u'\\', at + 1), ++j) {
        const std::u16string folder(p.substr(0, at + 1));
        const std::u16string pattern = folder + u"*";
        char name[64];
        if (j == 0)
            std::snprintf(name, sizeof name, "vg_listview_explorer");
        else
            std::snprintf(name, sizeof name, "vg_listview_explorer##%zu", j);
        if (qfaccessW(folder.c_str(), 0) != 0) {
            qn_delete_folder_list(pattern.c_str());
            note = 0;
        } else {
            note = qn_listview_create(activity, name, pattern.c_str()) ? 1 : 0;
        }
    }
    return note;
}
