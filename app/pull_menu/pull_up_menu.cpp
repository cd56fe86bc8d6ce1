// The pull-up menu: its layout, the movement of the panel from below the screen (drags, flings
// as 180 ms timed scrolls, the snap at the scroll end, the tap outside the panel) and the 200 ms
// sync that keeps every control in step while the menu stands open.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/music/music.h"
#include "app/network/network.h"
#include "app/pull_menu/pull_up_private.h"
#include "quarn/dialog/dialog.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/system/timer.h"

using namespace qn_pull_menu_impl;
using namespace qn_pull_up_impl;

namespace {

// Also serves as the test for an existing menu: qn_pull_up_menu_create refuses while a view of
// this name is on the activity.
constexpr const char* kRoot = "vg_pull_up_menu_orlo";
constexpr const char* kTag = "qn_pull_up_menu_create";
constexpr float kFastFling = 300.0f;
constexpr int32_t kScreenBottom = 480;  // last y starts here: the menu wholly below the screen
constexpr uint32_t kSyncMs = 200;

// Direction: -1 opening, 1 closing.
constexpr motion kMotionStart = {0, 0, 0, kScreenBottom};
// Shared by the root gesture handlers and qn_pull_up_menu_reset. Creation restores the start
// values, so nothing carries over from an earlier menu.
motion g_motion = kMotionStart;

// The record is reached through the root group's user_data; without an activity or a root in its
// slot the answer is null, which qn_pull_up_menu_force_sync accepts.
qn_pull_up_menu* menu_of(qn_activity* a) {
    qn_view* root = a ? a->pull.root[QN_PULL_UP] : nullptr;
    return root ? static_cast<qn_pull_up_menu*>(root->user_data) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Player.

struct player_now {
    int32_t state;  // 0 playing, 1 paused, 2 no track open
    qn_media_record record;
};

// ---------------------------------------------------------------------------------------------
// Sync.

void set_text(qn_pull_up_menu* m, int32_t slot, const char16_t* value) {
    qn_textview* t = text(m, slot);
    if (!t) return;
    t->set_text(t, value);
    redraw(m, &t->base);
}

void show_placeholder(qn_pull_up_menu* m, bool shown) {
    if (qn_view* v = m->views[QN_PULL_UP_MUSIC]) {
        v->hidden = shown ? 0 : 1;
        redraw(m, v);
    }
}

bool same_track(const qn_media_record& a, const qn_media_record& b) {
    // Both must agree: two records with the same path but different cue_id are different tracks.
    // The paths are compared by content up to their terminators.
    return a.cue_id == b.cue_id &&
           std::u16string_view(a.path, std::char_traits<char16_t>::length(a.path)) ==
               std::u16string_view(b.path, std::char_traits<char16_t>::length(b.path));
}

void show_track(qn_pull_up_menu* m, int32_t state, const qn_media_record& record) {
    if (state == 2) {
        set_text(m, QN_PULL_UP_TITLE, u"");
        set_text(m, QN_PULL_UP_ARTIST, u"");
        show_placeholder(m, true);
        return;
    }
    // m->last_state is still the state of the previous sync here. After "no track open" the same
    // track therefore differs in state and its texts, blanked above, are written again.
    if (same_track(record, m->last_track) && state == m->last_state) return;
    const char16_t* title = record.name;
    const char16_t* artist = record.artist;
    if (dlna_list()) {
        const qn_dlna_track* t = svc().dlna_track(0);
        // Only sources 1 and 2 replace the texts; with no track or another source the player's own
        // record is shown.
        if (t && (t->source == 1 || t->source == 2)) {
            title = t->title;
            artist = t->artist;
        }
    }
    set_text(m, QN_PULL_UP_TITLE, title);
    set_text(m, QN_PULL_UP_ARTIST, artist);
    show_placeholder(m, false);
    m->last_track = record;
}

void sync_timer(intptr_t id, void* user) {
    qn_pull_up_menu_sync(id, static_cast<qn_pull_up_menu*>(user));
}
// ---------------------------------------------------------------------------------------------
// Movement.

void move_to(wmt_view* view, int32_t y) {
    // Only y counts, as the WMT_GEOM_Y flag says; the zeros for the other fields do not move or
    // resize the view.
    const wmt_rect r = {0, y, 0, 0};
    wmt_view_set_geometry(view, &r, 0, WMT_GEOM_Y);
}

int32_t on_drag(qn_view*, wmt_view* view, wmt_event* e) {
    qn_activity* a = qn_activity_of(view);
    if (!a || !e) return 1;
    const int32_t step = drag_step(a, view, e);
    if (step != 0) {
        // Here y is a distance, not a position: -10 moves the panel ten up from where it stands.
        const wmt_rect r = {0, step, 0, 0};
        wmt_view_set_geometry(view, &r, 0, WMT_GEOM_RELATIVE | WMT_GEOM_Y);
    }
    // Coming up from wholly below the screen: every control catches up at once.
    if (g_motion.last_y >= kScreenBottom && view->y < a->pull.rest_y[QN_PULL_UP]) {
        // The timer's sync skips a panel that is not at its open position, so a panel still on its
        // way up needs the forced one.
        qn_pull_up_menu_force_sync(menu_of(a));
    }
    // Must come after the test above, which needs the previous y. With rest at 480, a step from
    // 480 to 470 forces a sync and the next one from 470 does not.
    g_motion.last_y = view->y;
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* view, wmt_event* e) {
    qn_activity* a = qn_activity_of(view);
    if (!a || !e) return 1;
    const float vy = wmt_event_float(e->v[1]);
    const bool slow = std::fabs(vy) < kFastFling;
    // A slow fling on a panel already fully open leaves it there.
    if (slow && view->y <= a->pull.open_y[QN_PULL_UP]) return 1;
    bool opening;
    if (slow) {
        // A slow fling follows the finger's travel: pressed at 400 and released at 350 gives -50
        // and opens. With no press noted it opens as well.
        opening = g_motion.down_y == 0 || g_motion.up_y - g_motion.down_y < 0;
    } else {
        opening = vy < 0;
    }
    if (opening) {
        // The direction must be set for on_scroll_end, which uses it to put the panel exactly at
        // open_y wherever the timed scroll stopped.
        g_motion.direction = -1;
        timed_scroll(a, view, e, -view->h);
    } else {
        g_motion.direction = 1;
        // This is a distance too: from y 0 with rest_y 480 it ends at 480. From another start the
        // sum differs, and on_scroll_end corrects it to rest_y.
        timed_scroll(a, view, e, a->pull.rest_y[QN_PULL_UP]);
    }
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* view, wmt_event*) {
    qn_activity* a = qn_activity_of(view);
    if (!a) return 1;
    // Cleared so that the next slow fling is not judged by the travel of this one.
    g_motion.down_y = 0;
    g_motion.up_y = 0;
    const int32_t open = a->pull.open_y[QN_PULL_UP];
    const int32_t rest = a->pull.rest_y[QN_PULL_UP];
    // With direction 0, as on_click leaves it, neither line applies and the panel stays where the
    // scroll ended.
    if (g_motion.direction == 1 && view->y != rest) move_to(view, rest);
    if (g_motion.direction == -1 && view->y != open) move_to(view, open);
    qn_touch_dialog* brightness = nullptr;
    if (qn_touch_dialog_find("settings_brightness", &brightness) == 1) {
        qn_touch_dialog_control(brightness, QN_DIALOG_CTRL_CLOSE, 0);
    }
    return 1;
}

int32_t on_click(qn_view*, wmt_view* view, wmt_event* e) {
    qn_activity* a = qn_activity_of(view);
    if (!a) return 1;
    g_motion.direction = 0;
    g_motion.down_y = 0;
    g_motion.up_y = 0;
    const wmt_rect r = {view->x, view->y, view->w, view->h};
    // Compares the raw touch point with the panel's current rectangle; a tap inside only clears
    // the gesture state.
    if (!qn_point_in_rect(a->raw_x, a->raw_y, &r)) {
        timed_scroll(a, view, e, a->pull.rest_y[QN_PULL_UP]);
    }
    return 1;
}

int32_t on_touch_down(qn_view*, wmt_view* view, wmt_event*) { return note_press(g_motion, view); }
int32_t on_touch_up(qn_view*, wmt_view* view, wmt_event*) { return note_release(g_motion, view); }

// Answers 0, where the other root handlers answer 1.
int32_t on_touch_move(qn_view*, wmt_view*, wmt_event*) { return 0; }
// ---------------------------------------------------------------------------------------------
// Life.
void bind_handlers(qn_activity* a) {
    qn_view_handler root{};
    std::snprintf(root.name, sizeof root.name, "%s", kRoot);
    // The functions are matched by position, so their order must follow the fields of handlers;
    // the null leaves one gesture unhandled.
    root.handlers = {on_drag, on_fling,      on_click,    on_touch_down,
                     nullptr, on_scroll_end, on_touch_up, on_touch_move};
    qn_activity_bind_handlers(a, &root, 1);
    bind_transport(a);
}

void destroy_live(void* instance) {
    qn_pull_up_menu_destroy(static_cast<qn_pull_up_menu*>(instance));
}
}  // namespace

void qn_pull_up_menu_sync(intptr_t, qn_pull_up_menu* m) {
    if (!m || !m->view || !m->activity) return;
    // A panel at rest or in motion is skipped, which keeps the timer cheap while the menu is
    // closed; force lets one pass through at any position.
    if (m->view->y != m->open_y && m->force != 1) return;
    player_now now{};
    now.state = svc().player_state();
    svc().player_param(QN_PLAYER_PARAM_RECORD, &now.record, nullptr);
    for (int32_t slot = QN_PULL_UP_BT; slot <= QN_PULL_UP_SLEEP; ++slot) {
        qn_pull_up_menu_refresh_item(m->view, m->views[slot], QN_PULL_UP_SHOW, slot);
    }
    if (now.state == 0 && m->last_state == 2) {
        qn_log_debug(kTag, "play_status=%d,thiz->play_status=%d\n", now.state, m->last_state);
    }
    // Must run before last_state is updated below, because show_track compares the new state with
    // it.
    show_track(m, now.state, now.record);
    if (now.state != m->last_state) {
        // Picture 1 stands for playing; paused and no track both give 0.
        set_button_state(m, QN_PULL_UP_PLAY, now.state == 0 ? 1 : 0);
        m->last_state = now.state;
    }
    // Comparing with the value last shown catches changes made outside the menu without setting
    // the bar on each tick.
    if (m->force == 1 || setting(SYS_DATA_BRIGHTNESS) != m->last_brightness) {
        m->last_brightness = setting(SYS_DATA_BRIGHTNESS);
        show_brightness(m);
        redraw(m, m->views[QN_PULL_UP_BRIGHTNESS]);
    }
    if (m->force == 1 || setting(SYS_DATA_VOLUME) != m->last_volume) {
        m->last_volume = setting(SYS_DATA_VOLUME);
        show_volume(m);
        redraw(m, m->views[QN_PULL_UP_VOLUME]);
    }
    // Cleared only after both bars have tested it, so one request covers the whole pass.
    m->force = 0;
}

void qn_pull_up_menu_force_sync(qn_pull_up_menu* m) {
    if (!m) return;
    m->force = 1;
    // The first argument repeats the timer's id, but the sync ignores it. If the sync returns
    // early for lack of a view or activity, force stays set for the next pass.
    qn_pull_up_menu_sync(reinterpret_cast<intptr_t>(m), m);
}

qn_pull_up_menu* qn_pull_up_menu_create(qn_activity* a, const char* name) {
    qn_log_debug(kTag, "qn_pull_up_menu_create %s\n", name ? name : "");
    if (!a || !a->layout || qn_activity_find_view(a, kRoot)) return nullptr;
    auto* m = static_cast<qn_pull_up_menu*>(std::calloc(1, sizeof(qn_pull_up_menu)));
    if (!m) return nullptr;
    m->activity = a;
    menu_parts parts;
    // On failure load_menu leaves nothing behind, so only the record has to be freed.
    if (!load_menu(a, "orlo_pull_up_menu.view", kRoot, destroy_live, m, &parts)) {
        std::free(m);
        return nullptr;
    }
    m->screen = parts.screen;
    // Set before bind_controls, which passes this view as the layer of each button refresh and
    // redraws through it.
    m->view = parts.view;
    g_motion = kMotionStart;
    m->last_slot = QN_PULL_UP_SLOTS;
    bind_controls(m);
    show_menu(a, parts, m);
    bind_handlers(a);
    a->pull.root[QN_PULL_UP] = parts.root;
    a->pull.view[QN_PULL_UP] = m->view;
    // The panel rests at the largest scroll y and stands open at the smallest. The sync reads its
    // own copy in m->open_y, the gesture handlers the activity's values.
    a->pull.rest_y[QN_PULL_UP] = parts.node->scroll_max_y;
    a->pull.open_y[QN_PULL_UP] = parts.node->scroll_min_y;
    m->open_y = parts.node->scroll_min_y;
    // No player state is -1, so the first sync that passes sets the texts or placeholder and the
    // play button.
    m->last_state = -1;
    m->force = 0;
    // bind_controls has already shown these two values, so they are noted as the last shown and
    // the bars wait for a change.
    m->last_volume = setting(SYS_DATA_VOLUME);
    m->last_brightness = setting(SYS_DATA_BRIGHTNESS);
    // The record's address is the timer id; qn_pull_up_menu_destroy must kill the timer with the
    // same value.
    qn_timer_set(reinterpret_cast<intptr_t>(m), kSyncMs, sync_timer, m);
    return m;
}

int32_t qn_pull_up_menu_destroy(qn_pull_up_menu* m) {
    if (!m || !m->view) return -1;
    // The timer goes first, as its callback uses the record. close_menu still needs the record's
    // fields, so the free comes last.
    qn_timer_kill(reinterpret_cast<intptr_t>(m));
    close_menu(m->activity, m->view, QN_PULL_UP, m->screen);
    std::free(m);
    return 0;
}

void qn_pull_up_menu_reset(qn_activity* a) {
    // Done even without an activity, since the gesture state is not kept there.
    g_motion.down_y = 0;
    g_motion.up_y = 0;
    if (!a) return;
    wmt_view* view = a->pull.view[QN_PULL_UP];
    const int32_t rest = a->pull.rest_y[QN_PULL_UP];
    if (view && view->y != rest) {
        // Noted as the previous position, so that with rest at 480 the next drag upwards counts as
        // coming from below the screen and forces a sync.
        g_motion.last_y = rest;
        move_to(view, rest);
    }
    a->pull.menu = QN_PULL_NONE;
    a->pull.state = QN_PULL_IDLE;
}
