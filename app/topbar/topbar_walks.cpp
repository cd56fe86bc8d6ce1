// The status bar's sources and its walks over an activity: the live-view walk under the
// activity's live-view lock (update, invalidate, lookups), the cache reset under the layout's
// view-group lock, and the loop's refresh hook.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/topbar/topbar_private.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/bluetooth_list.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/source_name.h"

namespace {

// The result of system_lister_get is dropped, so value starts at 0 and an id the call writes
// nothing for reads as 0.
int32_t lister(int32_t id) {
    int32_t value = 0;
    system_lister_get(id, &value);
    return value;
}

int32_t player_state() {
    // The activity's player hook answers 0 while playing; without a player nothing plays.
    const qn_activity_hooks* h = qn_activity_get_hooks();
    // The hook table and its entry are tested separately because either may be null. The fallback
    // 2 is simply a state other than 0, the playing answer.
    return h && h->player_state ? h->player_state() : 2;
}

void local_time(int32_t* hour, int32_t* minute) {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this caller-owned struct, where plain localtime would hand out a static
    // buffer shared between threads.
    std::tm t{};
    localtime_r(&now, &t);
    *hour = t.tm_hour;
    *minute = t.tm_min;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers held
// in this table.
constexpr qn_topbar_sources kBuiltIn = {
    .setting = sys_data_get,
    .lister = lister,
    .output_device = system_if_get_output_device,
    .wifi_connect_status = system_if_wifi_connect_status,
    .net_signal = system_if_get_net_signal,
    .bt_codec = system_if_get_bt_codec,
    .bluetooth_count = bluetooth_list_count,
    .sink_connected = [] { return int32_t(bluetooth_get_sink_device() != nullptr); },
    // The link's connection state and the USB DAC screen have no owner yet: not connected,
    // not active.
    .link_connected = [] { return int32_t(0); },
    .player_state = player_state,
    .player_open = [] { return int32_t(0); },
    .dac_active = [] { return int32_t(0); },
    .local_time = local_time,
};

// A working copy that the setter changes entry by entry; kBuiltIn stays constant so the defaults
// can be restored.
qn_topbar_sources g_sources = kBuiltIn;

// A null pointer keeps what the slot holds now, which may be an earlier override and not the
// built-in source.
template <typename F>
void take(F* slot, F from) {
    if (from) *slot = from;
}

// Compares the 9 characters of the prefix, so "vg_topbar_bg" counts as a bar too. The name must
// not be null; the live walk skips unnamed views before its visitors run.
bool is_bar(const char* name) { return std::strncmp(name, "vg_topbar", 9) == 0; }

wmt_rect whole(const wmt_view* v) { return {0, 0, v->w, v->h}; }

}  // namespace

// A non-null table is merged, not swapped in: setting just player_state and later just setting
// leaves both overridden. Passing null is the way back to the built-in sources.
void qn_topbar_set_sources(const qn_topbar_sources* s) {
    if (!s) {
        g_sources = kBuiltIn;
        return;
    }
    take(&g_sources.setting, s->setting);
    take(&g_sources.lister, s->lister);
    take(&g_sources.output_device, s->output_device);
    take(&g_sources.wifi_connect_status, s->wifi_connect_status);
    take(&g_sources.net_signal, s->net_signal);
    take(&g_sources.bt_codec, s->bt_codec);
    take(&g_sources.bluetooth_count, s->bluetooth_count);
    take(&g_sources.sink_connected, s->sink_connected);
    take(&g_sources.link_connected, s->link_connected);
    take(&g_sources.player_state, s->player_state);
    take(&g_sources.player_open, s->player_open);
    take(&g_sources.dac_active, s->dac_active);
    take(&g_sources.local_time, s->local_time);
}

// Returns the live table by reference, so a later qn_topbar_set_sources shows through a reference
// that was kept.
const qn_topbar_sources& qn_topbar_src(void) { return g_sources; }

// The visitor runs with the live-view lock held and returns true to stop early; a stop leaves the
// loop by break, so the unlock below is still reached. n->next is read after the visit, so a
// visitor must not free or unlink its node.
void qn_topbar_walk_live(qn_activity* a, const std::function<bool(qn_live_view&)>& visit) {
    if (!a || !a->lock_live || !a->unlock_live) return;  // an activity not created yet
    a->lock_live(a);
    // The list is circular with a->live as its head, so reaching the head again is the normal end.
    for (qn_live_node* n = a->live.next; n && n != &a->live; n = n->next) {
        if (n->entry.view && n->entry.view->name && visit(n->entry)) break;
    }
    a->unlock_live(a);
}

// Marks the bars through the view itself, where qn_topbar_invalidate goes through the activity.
// The answer is 0 even for a null activity or when no bar is live.
int32_t qn_topbar_update(qn_activity* a) {
    qn_topbar_walk_live(a, [](qn_live_view& live) {
        if (is_bar(live.view->name)) {
            const wmt_rect r = whole(live.view);
            qn_view_invalidate_rect(live.view, &r, 0);
        }
        return false;
    });
    return 0;
}

int32_t qn_topbar_invalidate(qn_activity* a) {
    qn_topbar_walk_live(a, [a](qn_live_view& live) {
        if (is_bar(live.view->name)) {
            const wmt_rect r = whole(live.view);
            qn_activity_invalidate_view(a, live.view, &r, 0);
        }
        return false;
    });
    return 0;
}

// The name prefix alone decides the cast, so an instance under a "vg_topbar" name has to be a
// qn_topbar.
void qn_topbar_show_volume(qn_activity* a) {
    qn_topbar_walk_live(a, [](qn_live_view& live) {
        if (is_bar(live.view->name) && live.instance)
            qn_topbar_refresh_volume(static_cast<qn_topbar*>(live.instance));
        return false;
    });
}

void qn_topbar_hide_clock(qn_topbar* bar) {
    if (bar) bar->hide_clock = 1;
}

// Writes -1 over one cache slot of each matching bar. The slot is checked before the lock because
// it indexes the cache array directly.
void qn_topbar_reset_item(qn_activity* a, int32_t slot) {
    if (!a || !a->layout || slot < 0 || slot >= QN_TOPBAR_SLOTS) return;
    qn_layout_lock(a->layout, QN_LAYOUT_KIND_VIEWGROUP, qn_source_name(__FILE__), __LINE__);
    qn_dlist* head = &a->layout->lists[QN_LAYOUT_LIST_VIEWGROUP];
    for (qn_dlist* l = head->next; l && l != head; l = l->next) {
        // The cast needs the list link to sit at the very start of the node.
        auto* node = reinterpret_cast<qn_layout_viewgroup_node*>(l);
        if (!std::strstr(node->name, "vg_topbar_bg") || !node->view || !node->view->user_data)
            continue;
        static_cast<qn_topbar*>(node->view->user_data)->cache[slot] = -1;
    }
    qn_layout_unlock(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
}

const char* qn_topbar_get_bg_name(qn_topbar* bar) { return bar ? bar->name : nullptr; }

// The walk does not stop at a match, so with several views of one name the last one's z is
// returned. A missing view gives -1.
int32_t qn_topbar_get_zorder(qn_activity* a, const char* name) {
    int32_t z = -1;
    if (!name) return z;
    qn_topbar_walk_live(a, [&](qn_live_view& live) {
        if (std::strcmp(live.view->name, name) == 0) z = live.view->z;
        return false;
    });
    return z;
}

// out must hold QN_TOPBAR_NAME_BYTES; a longer host name is cut and still terminated. Without a
// matching bar or a named host out is left untouched, so the caller should fill it beforehand.
void qn_topbar_get_host_name(qn_activity* a, const char* name, char* out) {
    if (!name || !out) return;
    qn_topbar_walk_live(a, [&](qn_live_view& live) {
        if (std::strcmp(live.view->name, name) != 0 || !live.instance) return false;
        const wmt_view* host = static_cast<qn_topbar*>(live.instance)->host;
        if (host && host->name) std::snprintf(out, QN_TOPBAR_NAME_BYTES, "%s", host->name);
        return false;
    });
}

void qn_topbar_set_zorder(qn_activity* a, const char* name, int32_t zorder) {
    if (!name) return;
    qn_topbar_walk_live(a, [&](qn_live_view& live) {
        if (std::strcmp(live.view->name, name) != 0) return false;
        live.view->z = zorder;
        const wmt_rect r = whole(live.view);
        qn_view_invalidate_rect(live.view, &r, 0);
        return false;
    });
}

// The walk stops at the match, which keeps live true instead of letting the next entry overwrite
// it. Detaching happens after the walk, when the live-view lock has been released; a bar not found
// gives -1.
int32_t qn_topbar_detach_if_live(qn_activity* a, qn_topbar* bar) {
    bool live = false;
    if (bar) {
        qn_topbar_walk_live(a, [&](qn_live_view& entry) {
            live = entry.instance == bar;  // compared only: a closed bar is not read
            return live;
        });
    }
    return live ? qn_topbar_detach(bar) : -1;
}

void qn_topbar_refresh_group(qn_view* group) {
    if (group) qn_topbar_refresh(static_cast<qn_topbar*>(group->user_data));
}
