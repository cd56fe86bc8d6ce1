// List requests: reload the Bluetooth, Wi-Fi or a named list, re-arm the list timer, redraw one
// list view in one of its modes, reload every list after the controller app changed one, and
// apply a list view's new rectangle. A list name arrives only as the message's own copy
// (qn_post_list_message), so a stray integer is never read as a name.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/gui_message/gui_message.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"

namespace {

// Matches the 260 units the player_current_path service writes; a smaller buffer would overflow.
constexpr int32_t kPathChars = 260;
constexpr int32_t kListTimerMs = 100;
constexpr int32_t kCoverOfPlaying = 7;

// Request codes compared with message->first. The first three come in plain messages; kReloadNamed
// counts only when the list name travels in second.
enum : intptr_t { kBtList = 1, kWifiList = 2, kListTimer = 3, kReloadNamed = 4 };
// Redraw modes, taken from message->second and honoured only for a list found by name.
enum : intptr_t { kModeTopRows = 5, kModeWhole = 6, kModeWithCover = 7 };

const qn_gui_list_hooks& hooks() { return qn_gui_message_list_hooks(); }
const qn_gui_message_services& services() { return qn_gui_message_services_get(); }

// Without a facts hook the result stays zeroed: root and inner are null, so redraw and relayout
// stop before touching a view.
qn_gui_list_facts facts_of(qn_listview* listview) {
    qn_gui_list_facts facts{};
    if (hooks().facts) hooks().facts(listview, &facts);
    return facts;
}

void invalidate(wmt_view* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    const wmt_rect rect{x, y, w, h};
    qn_view_invalidate_rect(view, &rect, 0);
}

// Takes the path as void* so that it also fits the callback of qn_activity_foreach_listview.
void request_cover(qn_listview* listview, void* path) {
    if (hooks().request_cover)
        hooks().request_cover(listview, static_cast<const char16_t*>(path), kCoverOfPlaying);
}

// A list of kind 2 has its own cover loader, so only that list is asked; otherwise each list view
// of the activity gets the request. The path lives on this stack frame, so a request_cover hook
// must not keep the pointer.
void ask_cover_of_playing(qn_activity* activity, qn_listview* listview, int32_t kind) {
    char16_t path[kPathChars] = {};
    if (services().player_current_path) services().player_current_path(path);
    if (kind == 2) {
        request_cover(listview, path);
    } else {
        qn_activity_foreach_listview(activity, request_cover, path);
    }
}

// Marks the root dirty and invalidates only the area the mode needs. A null listview, as left by a
// failed lookup, ends at the first check.
void redraw(qn_activity* activity, qn_listview* listview, bool named, intptr_t mode) {
    wmt_view* view = listview ? listview->view : nullptr;
    const qn_gui_list_facts facts = facts_of(listview);
    if (!view || !facts.root) return;
    if (named && mode == kModeTopRows) {
        // Covers two template rows from the scroll offset. An offset below zero is clamped:
        // scroll_y -30 with a template height of 80 gives y 0 to 160.
        invalidate(view, 0, std::max(view->scroll_y, 0), view->w, 2 * facts.template_height);
        qn_view_mark_dirty(facts.root);
        return;
    }
    if (named && mode == kModeWhole) {
        invalidate(view, 0, 0, view->w, facts.rect.h);
        qn_view_mark_dirty(facts.root);
        return;
    }
    qn_view_mark_dirty(facts.root);
    // The part on screen: 6 visible rows of height 80 give 480 from the scroll offset.
    invalidate(view, 0, view->scroll_y, facts.row_width, facts.visible_rows * listview->row_height);
    if (named && mode == kModeWithCover) ask_cover_of_playing(activity, listview, facts.kind);
    if (hooks().request_row_covers) hooks().request_row_covers(listview, view);
}

void collect(qn_listview* listview, void* user) {
    static_cast<std::vector<qn_listview*>*>(user)->push_back(listview);
}

// Copies the pointers first, so callers can refresh lists or search them without being inside the
// registry walk. The vector does not own the list views.
std::vector<qn_listview*> registered(qn_activity* activity) {
    std::vector<qn_listview*> all;
    qn_activity_foreach_listview(activity, collect, &all);
    return all;
}

}  // namespace

// The message type decides how first and second are read: first is a number in a plain message,
// but the name itself in QN_GUI_MSG_NAME_FIRST.
int32_t qn_gui_msg_list_refresh(qn_activity* activity, const qn_gui_msg* message) {
    const char* name = qn_gui_msg_name(message);
    if (message->type == QN_GUI_MSG_PLAIN) {
        switch (message->first) {
        case kBtList:
            if (services().bt_listview_refresh) services().bt_listview_refresh(activity);
            return 0;
        case kWifiList:
            if (services().wifi_listview_refresh) services().wifi_listview_refresh(activity);
            return 0;
        case kListTimer: {
            qn_listview* top = nullptr;
            qn_activity_top_listview(activity, &top);
            if (top && hooks().start_timer) hooks().start_timer(top, kListTimerMs);
            return 0;
        }
        case 0: {
            qn_listview* top = nullptr;
            qn_activity_top_listview(activity, &top);
            // Unnamed, so the mode has no effect: the top list gets the visible-rows redraw with
            // its row covers.
            redraw(activity, top, false, message->second);
            return 0;
        }
        default:
            return 0;  // neither a request nor a name this module made
        }
    }
    if (message->type == QN_GUI_MSG_NAME_SECOND && message->first == kReloadNamed) {
        if (hooks().refresh) hooks().refresh(activity, name);
        return 0;
    }
    if (message->type != QN_GUI_MSG_NAME_FIRST) return 0;
    qn_listview* listview = nullptr;
    qn_activity_find_listview(activity, name, &listview);
    redraw(activity, listview, true, message->second);
    return 0;
}

int32_t qn_gui_msg_connect_list_refresh(qn_activity* activity, const qn_gui_msg*) {
    for (qn_listview* listview : registered(activity)) {
        // These two have their own reload requests, kBtList and kWifiList.
        if (std::strcmp(listview->name, "vg_listview_bt") == 0 ||
            std::strcmp(listview->name, "vg_listview_wifi") == 0)
            continue;
        // Read before the reload, so the area invalidated below is the one the list had before
        // refresh_obj ran.
        const wmt_rect rect = facts_of(listview).rect;
        if (hooks().refresh_obj) hooks().refresh_obj(activity, listview);
        if (listview->view) qn_view_invalidate_rect(listview->view, &rect, 0);
    }
    return 0;
}

int32_t qn_gui_msg_listview_relayout(qn_activity* activity, const qn_gui_msg* message) {
    auto* listview = reinterpret_cast<qn_listview*>(message->first);
    // Only a list view of this activity is touched: the argument is a bare pointer.
    const std::vector<qn_listview*> all = registered(activity);
    // The pointer is only compared by address until it is found, so a list view no longer
    // registered gets -1 without being read.
    if (!listview || std::find(all.begin(), all.end(), listview) == all.end()) return -1;
    const qn_gui_list_facts facts = facts_of(listview);
    wmt_view* view = listview->view;
    if (!facts.inner || !view) return -1;
    // Refers to the local copy of the facts, so the calls below cannot change it midway.
    const wmt_rect& r = facts.pending_rect;
    qn_view_set_rect(facts.inner, &r);
    qn_view_mark_dirty(facts.inner);
    // Content height is capped at the outer view's: a pending height of 500 in a view of 320 gives
    // 320.
    qn_view_set_content_xywh(facts.inner, 0, 0, r.w, std::min(r.h, view->h));
    qn_view_invalidate_rect(view, &r, 0);
    if (hooks().set_refresh_flag) hooks().set_refresh_flag(listview);
    return 0;
}
