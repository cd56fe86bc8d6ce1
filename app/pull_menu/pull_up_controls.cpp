// The pull-up menu's controls: the brightness and volume bars with the volume touches, the
// nine quick buttons with their shades and the next, play/pause and previous buttons.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/music/music.h"
#include "app/pull_menu/pull_up_private.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/layout/layout.h"

using namespace qn_pull_menu_impl;

namespace qn_pull_up_impl {

namespace {

constexpr int32_t kNoticeMs = 1000;
// The array in dlna_list holds this many UTF-16 units. No length goes with the pointer to
// player_param, so it must fit the longest list key the player writes.
constexpr int32_t kTextUnits = 260;
constexpr int32_t kStepMode = 0x10002;  // a user's step to the next or previous song
constexpr int32_t kPostPrev = 1, kPostNext = 2, kPostPlayPause = 5, kPostPause = 6;

// bind_views stores the view of word i in m->views[i], and the rest of the code reads it back by
// slot constant, so the words must stand in slot order. The prefix also picks the layout kind in
// kind_of.
const char* const kWords[QN_PULL_UP_SLOTS] = {
    "pb_brightness", "pb_vol",        "tv_music",  "tv_title", "tv_artist",  "iv_next",
    "iv_play",       "iv_prev",       "iv_bt",     "iv_wifi",  "iv_airplay", "iv_dlna",
    "iv_gain",       "iv_replaygain", "iv_output", "iv_usb",   "iv_sleep"};

// The progress bar's own handlers of the volume bar's track and cursor, wrapped so that a
// fixed-level output refuses the touch first.
qn_view_touch_fn g_track_touch = nullptr;
qn_view_touch_fn g_cursor_touch = nullptr;

// The match is anywhere in the word and "tv" is tested first: "tv_title" is a text view, "pb_vol"
// a progress bar and "iv_bt" falls through to an image view. A new image word with "tv" inside it
// would be looked up as text.
const char* kind_of(const char* word) {
    if (std::strstr(word, "tv")) return QN_LAYOUT_KIND_TEXTVIEW;
    if (std::strstr(word, "pb")) return QN_LAYOUT_KIND_PROGRESS_BAR;
    return QN_LAYOUT_KIND_IMAGEVIEW;
}

// The count starts at 0, so a player that writes nothing back counts as an empty list.
bool list_has_songs() {
    int32_t count = 0;
    svc().player_param(QN_PLAYER_PARAM_COUNT, &count, nullptr);
    return count != 0;
}
// ---------------------------------------------------------------------------------------------
// Bars.

void set_bar(qn_progress_bar* b, float range, float value) {
    if (!b) return;
    b->set_range(b, range);
    b->set_value(b, value);
}

// The top of the bar is the brightest: 100 there, 1 at the bottom.
void on_brightness_change(qn_progress_bar* b, float fraction) {
    qn_pull_up_menu* m = menu_of_view(b ? &b->base : nullptr);
    // Fraction 0 gives 100, 0.5 gives 1 + int(49.5) = 50 and 1 gives 1, so the stored brightness
    // never reaches 0. show_brightness does the reverse mapping.
    const int32_t value = 1 + int32_t(99.0 * (1.0 - double(fraction)));
    // Small movements within one step, and a release at the value already stored, end here without
    // a write or a refresh.
    if (value == setting(SYS_DATA_BRIGHTNESS)) return;
    sys_data_set(SYS_DATA_BRIGHTNESS, value);
    svc().sys_settings_refresh(m ? m->activity : nullptr, "sys_settings_tv_brightness_attr");
}

// The top of the bar is the ceiling, the bottom silence.
void on_volume_change(qn_progress_bar* b, float fraction) {
    qn_pull_up_menu* m = menu_of_view(b ? &b->base : nullptr);
    if (svc().locked_volume(m ? m->activity : nullptr)) return;
    // With a maximum of 100, fraction 0.25 stores 75; the cast drops any remainder, so 74.9
    // becomes 74.
    const int32_t value = int32_t(double(setting(SYS_DATA_MAX_VOLUME)) * (1.0 - double(fraction)));
    if (value == setting(SYS_DATA_VOLUME)) return;
    sys_data_set(SYS_DATA_VOLUME, value);
    svc().set_volume(value, value);
}

// Needs bind_views to have run. Any slot other than brightness is set up as the volume bar, and a
// bar absent from the layout is skipped.
void setup_bar(qn_pull_up_menu* m, int32_t slot) {
    qn_progress_bar* b = bar(m, slot);
    if (!b) return;
    b->base.user_data = m;
    qn_view_mark_changed_tree(&b->base);
    if (slot == QN_PULL_UP_BRIGHTNESS) {
        // The stored value is put on the bar before the handler is attached, so this first placing
        // is not taken for a user's change.
        show_brightness(m);
        b->on_change = on_brightness_change;
        b->on_release = on_brightness_change;
    } else {
        show_volume(m);
        b->on_change = on_volume_change;
        b->on_release = nullptr;
    }
}

// A fixed-level output cannot change the volume: say so instead of moving the bar.
int32_t volume_touch(wmt_view* layer, qn_view* view, wmt_event* e, qn_view_touch_fn own) {
    if (!e) return 1;
    const bool press = e->type == WMT_EV_ACTION_DOWN || e->type == WMT_EV_ACTION_MOVE;
    if (press && svc().output_device() == 1) {
        // The touched view is the bar's track or cursor, whose user_data is the progress bar; the
        // menu is then reached through the bar's own base view.
        auto* b = static_cast<qn_progress_bar*>(view ? view->user_data : nullptr);
        qn_pull_up_menu* m = b ? menu_of_view(&b->base) : nullptr;
        svc().notice("vol_not_adjust_s", m ? m->activity : qn_activity_of(layer), kNoticeMs);
        return 1;
    }
    // On a fixed-level output the release still comes through here, since only press and move are
    // refused. The own handler's answer is dropped and 1 returned in its place.
    if (own) own(layer, view, e);
    return 1;
}

// A touch function receives no slot or user pointer, so track and cursor each need a wrapper that
// names the saved handler to forward to.
int32_t volume_on_touch_first(wmt_view* layer, qn_view* view, wmt_event* e) {
    return volume_touch(layer, view, e, g_track_touch);
}

int32_t volume_on_touch(wmt_view* layer, qn_view* view, wmt_event* e) {
    return volume_touch(layer, view, e, g_cursor_touch);
}
// ---------------------------------------------------------------------------------------------
// Quick buttons.

// The setting, or with toggle its next value stored and answered.
int32_t read_toggle(uint32_t item, bool toggle) {
    const intptr_t old = sys_data_get(item);
    if (!toggle) return static_cast<int32_t>(old);
    // 0 is stored as 1 and 1 as 0; a stored 2 also becomes 1. The caller gets the new value, ready
    // to compare with the button's state.
    const int32_t value = next_toggle(old);
    sys_data_set(item, value);
    return value;
}

// The page is refreshed only while its root view is found on the activity, so the periodic sync
// can call this on each pass.
void mirror_net(qn_activity* a, const char* name) {
    if (qn_activity_find_view(a, "vg_net_settings_orlo")) svc().net_settings_refresh(a, name);
}

void mirror_play(qn_activity* a, const char* name) { svc().play_settings_refresh(a, name); }

// The panel goes to rest as soon as the dialog call returns. The caller reads the setting after
// that, so a choice stored later appears only at a later refresh.
void open_dialog(qn_activity* a, void (*dialog)(qn_activity*)) {
    dialog(a);
    qn_pull_up_menu_reset(a);
}

// The greyed cover of gain or line out: hidden first, shown again while the item is locked.
// Answers whether it was hidden (first) and shown again (second).
struct shade_change {
    // True when the cover was visible on entry, even if it is shown again at once. While an item
    // stays locked, both flags are therefore true from the second pass on.
    bool hid = false;
    bool shown = false;
};

// A visible cover with the item unlocked gives hid alone, a hidden one with the item locked gives
// shown alone, and a hidden one with the item unlocked changes nothing and skips the redraw. A
// layout without the cover gives neither.
shade_change update_shade(qn_pull_up_menu* m, const char* name, bool locked) {
    shade_change c;
    auto* shade = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(m->activity->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
    if (!shade) return c;
    if (!shade->base.hidden) {
        shade->base.hidden = 1;
        c.hid = true;
    }
    if (locked) {
        shade->base.hidden = 0;
        c.shown = true;
    }
    if (c.hid || c.shown) redraw(m, &shade->base);
    return c;
}

// Rebuilds the names with the same prefix that bind_views uses. A null or unknown name gives
// QN_PULL_UP_SLOTS, which qn_pull_up_menu_refresh_item drops in its default case.
int32_t find_slot(const char* name) {
    for (int32_t i = 0; i < QN_PULL_UP_SLOTS; ++i) {
        char full[QN_VIEW_NAME_SIZE];
        std::snprintf(full, sizeof full, "pull_up_menu_%s", kWords[i]);
        if (name && std::strcmp(name, full) == 0) return i;
    }
    return QN_PULL_UP_SLOTS;
}

// Touch down and up on a button belong to it; a click runs the button.
int32_t toggle_on_touch(wmt_view* layer, qn_view* view, wmt_event* e) {
    if (!e || !view) return 0;
    if (e->type == WMT_EV_ACTION_DOWN || e->type == WMT_EV_ACTION_UP) return 1;
    if (e->type != WMT_EV_GESTURE_CLICK) return 0;
    qn_pull_up_menu* m = menu_of_view(view);
    // One handler serves all the image views, so the slot is recovered from the view's name.
    const int32_t slot = find_slot(view->name);
    if (m) m->last_slot = slot;
    qn_pull_up_menu_refresh_item(layer, view, QN_PULL_UP_CLICK, slot);
    return 1;
}
// ---------------------------------------------------------------------------------------------
// Transport buttons.

int32_t step_down(qn_view* view, int32_t slot) {
    qn_pull_up_menu* m = menu_of_view(view);
    // The pressed picture is withheld while a DLNA list plays; the click itself is still handled
    // by next_on_click or prev_on_click.
    if (m && !dlna_list()) set_button_state(m, slot, 1);
    return 1;
}

int32_t step_up(qn_view* view, int32_t slot) {
    // The release has no DLNA test, so a button pressed before the list changed does not stay in
    // its pressed picture.
    if (qn_pull_up_menu* m = menu_of_view(view)) set_button_state(m, slot, 0);
    return 1;
}

// Gesture functions take the view first and the layer second, the reverse of touch functions.
// These four only add the slot that the gesture call does not carry.
int32_t next_on_down(qn_view* v, wmt_view*, wmt_event*) { return step_down(v, QN_PULL_UP_NEXT); }
int32_t next_on_up(qn_view* v, wmt_view*, wmt_event*) { return step_up(v, QN_PULL_UP_NEXT); }
int32_t prev_on_down(qn_view* v, wmt_view*, wmt_event*) { return step_down(v, QN_PULL_UP_PREV); }
int32_t prev_on_up(qn_view* v, wmt_view*, wmt_event*) { return step_up(v, QN_PULL_UP_PREV); }

int32_t next_on_click(qn_view*, wmt_view*, wmt_event*) {
    if (list_has_songs()) svc().player_post(kPostNext, kStepMode);
    return 1;
}

int32_t prev_on_click(qn_view*, wmt_view*, wmt_event*) {
    if (list_has_songs()) svc().player_post(kPostPrev, kStepMode);
    return 1;
}

int32_t play_on_click(qn_view*, wmt_view*, wmt_event*) {
    if (!list_has_songs()) return 1;
    // State 0 is playing, so the click posts a pause; in the other states it posts play/pause. The
    // button's picture is not touched here but follows the player state in qn_pull_up_menu_sync.
    if (svc().player_state() == 0) {
        svc().player_post(kPostPause, 1);
    } else {
        svc().player_post(kPostPlayPause, 0);
    }
    return 1;
}
void bind_views(qn_pull_up_menu* m) {
    for (int32_t i = 0; i < QN_PULL_UP_SLOTS; ++i) {
        char name[QN_VIEW_NAME_SIZE];
        std::snprintf(name, sizeof name, "pull_up_menu_%s", kWords[i]);
        const char* kind = kind_of(kWords[i]);
        qn_view* v = qn_layout_find_view(m->activity->layout, name, kind);
        // A view absent from the layout is stored as null, so code that reads m->views must allow
        // for it.
        m->views[i] = v;
        if (!v) continue;
        v->user_data = m;
        // This also covers next, play and previous. A click there reaches
        // qn_pull_up_menu_refresh_item, whose default case does nothing for them; their work is
        // done by the gesture handlers of bind_transport.
        if (std::strcmp(kind, QN_LAYOUT_KIND_IMAGEVIEW) == 0) v->on_touch = toggle_on_touch;
    }
    qn_progress_bar* volume = bar(m, QN_PULL_UP_VOLUME);
    if (!volume) return;
    if (volume->progress_view) {
        // Saving the wrapper as its own original would make volume_touch call itself without end.
        // The test keeps the handler saved earlier when the wrapper is already in place.
        if (volume->progress_view->base.on_touch != volume_on_touch_first) {
            g_track_touch = volume->progress_view->base.on_touch;
        }
        volume->progress_view->base.on_touch = volume_on_touch_first;
    }
    if (volume->cursor_view) {
        // The same guard as for the track, with the cursor's own saved handler.
        if (volume->cursor_view->base.on_touch != volume_on_touch) {
            g_cursor_touch = volume->cursor_view->base.on_touch;
        }
        volume->cursor_view->base.on_touch = volume_on_touch;
    }
}
qn_view_handler record(const char* name, qn_view_gesture_fn click, qn_view_gesture_fn down,
                       qn_view_gesture_fn up) {
    // Zeroed first, so gestures not given here stay null. The name is cut to the field's size if
    // it is too long.
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.click = click;
    h.handlers.down = down;
    h.handlers.up = up;
    return h;
}
}  // namespace

void redraw(qn_pull_up_menu* m, qn_view* v) {
    if (!v) return;
    qn_view_mark_changed(v);
    // The change mark is set in any case, but the area can be invalidated only once the record has
    // its scene view.
    if (m->view) qn_view_invalidate(m->view, v);
}
bool dlna_list() {
    // Zeroed so that the view below finds a terminator, and an empty key that does not match, if
    // the player writes nothing.
    char16_t key[kTextUnits] = {};
    svc().player_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    return std::u16string_view(key).starts_with(u"dlna");
}

void show_brightness(qn_pull_up_menu* m) {
    // The bar counts from the top: brightness 100 gives 0, 50 gives 50 and 1 gives 99, on a range
    // of 99.
    set_bar(bar(m, QN_PULL_UP_BRIGHTNESS), 99.0f, float(99 - (setting(SYS_DATA_BRIGHTNESS) - 1)));
}

void show_volume(qn_pull_up_menu* m) {
    const int32_t ceiling = setting(SYS_DATA_MAX_VOLUME);
    // With a ceiling of 100 and volume 75 the bar stands at 25, the fraction 0.25 that
    // on_volume_change turns back into 75.
    set_bar(bar(m, QN_PULL_UP_VOLUME), float(ceiling), float(ceiling - setting(SYS_DATA_VOLUME)));
}

void set_button_state(qn_pull_up_menu* m, int32_t slot, int32_t state) {
    qn_imageview* v = image(m, slot);
    if (!v) return;
    // Selects without comparing states, unlike qn_pull_up_menu_refresh_item, so a repeated call
    // selects and redraws again.
    if (v->select) v->select(v, state);
    redraw(m, &v->base);
}

// m->view must be set before this call, because the refresh answers -1 without a layer. bind_views
// comes first since the bars and the loop use the views it finds, and the loop relies on the nine
// quick slots being consecutive.
void bind_controls(qn_pull_up_menu* m) {
    bind_views(m);
    setup_bar(m, QN_PULL_UP_BRIGHTNESS);
    setup_bar(m, QN_PULL_UP_VOLUME);
    for (int32_t slot = QN_PULL_UP_BT; slot <= QN_PULL_UP_SLEEP; ++slot) {
        qn_pull_up_menu_refresh_item(m->view, m->views[slot], QN_PULL_UP_SHOW, slot);
    }
}
void bind_transport(qn_activity* a) {
    const qn_view_handler buttons[] = {
        record("pull_up_menu_iv_next", next_on_click, next_on_down, next_on_up),
        record("pull_up_menu_iv_play", play_on_click, nullptr, nullptr),
        record("pull_up_menu_iv_prev", prev_on_click, prev_on_down, prev_on_up),
    };
    qn_activity_bind_handlers(a, buttons, 3);
}

}  // namespace qn_pull_up_impl

using namespace qn_pull_up_impl;

// Works out the item's value, toggling it first on a click, then selects the picture only if it
// differs from button->state. Answers -1 without a layer or activity, 1 without a view or menu and
// 0 otherwise.
int32_t qn_pull_up_menu_refresh_item(wmt_view* layer, qn_view* view, int32_t action, int32_t slot) {
    qn_activity* a = qn_activity_of(layer);
    if (!layer || !a) return -1;
    if (!view) return 1;
    qn_pull_up_menu* m = menu_of_view(view);
    if (!m) return 1;
    auto* button = reinterpret_cast<qn_imageview*>(view);
    const bool click = action == QN_PULL_UP_CLICK;
    int32_t value = 0;
    // Set when a cover changed over the button, which then needs drawing again even though its
    // value is the same.
    bool force = false;
    switch (slot) {
    case QN_PULL_UP_BT:
    case QN_PULL_UP_WIFI: {
        const bool bt = slot == QN_PULL_UP_BT;
        value = read_toggle(bt ? SYS_DATA_BLUETOOTH : SYS_DATA_WIFI, click);
        // Not limited to clicks: a change made elsewhere shows up as a difference from the
        // button's picture, and the list and settings page then follow it too.
        if (value != button->state) {
            (bt ? svc().bt_list_refresh : svc().wifi_list_refresh)(a);
            mirror_net(a, bt ? "net_settings_tv_bt_attr" : "net_settings_tv_wifi_attr");
        }
        break;
    }
    case QN_PULL_UP_AIRPLAY:
    case QN_PULL_UP_DLNA: {
        const bool airplay = slot == QN_PULL_UP_AIRPLAY;
        value = read_toggle(airplay ? SYS_DATA_AIRPLAY : SYS_DATA_DLNA, click);
        // Messages go out on a click only, so showing a value that was changed elsewhere does not
        // switch the service a second time.
        if (click && value != button->state) {
            const int32_t on = airplay ? QN_MSG_AIRPLAY_TURN_ON : QN_MSG_DLNA_TURN_ON;
            const int32_t off = airplay ? QN_MSG_AIRPLAY_TURN_OFF : QN_MSG_DLNA_TURN_OFF;
            svc().post_message(value == 1 ? on : off);
        }
        if (!airplay) mirror_net(a, "net_settings_iv_dlna");
        break;
    }
    case QN_PULL_UP_GAIN: {
        const bool locked = svc().item_locked(SYS_DATA_GAIN) != 0;
        if (click && !locked) read_toggle(SYS_DATA_GAIN, true);
        const shade_change c = update_shade(m, "pull_up_menu_iv_gain_shade", locked);
        // While gain is locked, value keeps its initial 0, so the button under the cover takes
        // picture 0 whatever the stored gain is.
        if (!locked) {
            value = setting(SYS_DATA_GAIN);
            svc().set_volume_mode(value);
            mirror_play(a, "play_settings_iv_gain");
        }
        force = c.hid;
        break;
    }
    case QN_PULL_UP_REPLAYGAIN:
        if (click) open_dialog(a, svc().replaygain_dialog);
        value = setting(SYS_DATA_REPLAYGAIN);
        break;
    case QN_PULL_UP_OUTPUT: {
        const bool locked = svc().item_locked(SYS_DATA_LINE_OUT) != 0;
        if (click && !locked) {
            // Stored 0 would become 1, so the dialog is opened and nothing is written here; stored
            // 1 would become 0 and is switched off directly below.
            if (next_toggle(sys_data_get(SYS_DATA_LINE_OUT)) == 1) {
                // Line out on needs the user's confirmation first: the dialog writes it.
                open_dialog(a, svc().output_select_dialog);
            } else {
                sys_data_set(SYS_DATA_LINE_OUT, 0);
                svc().set_volume_mode(0);
                mirror_play(a, "play_settings_iv_lo");
            }
        }
        value = setting(SYS_DATA_LINE_OUT);
        const shade_change c = update_shade(m, "pull_up_menu_iv_output_shade", locked);
        // Unlike gain, a cover that has just appeared also forces a new selection.
        force = c.hid || c.shown;
        break;
    }
    case QN_PULL_UP_USB:
        if (click) open_dialog(a, svc().usb_mode_dialog);
        value = setting(SYS_DATA_USB_MODE);
        break;
    case QN_PULL_UP_SLEEP:
        if (click) open_dialog(a, svc().sleep_time_dialog);
        value = setting(SYS_DATA_SLEEP_TIMER);
        break;
    // The bars, texts, transport buttons and the no-match slot of find_slot end here unchanged.
    default:
        return 0;
    }
    if ((value != button->state || force) && button->select) {
        button->select(button, value);
        redraw(m, view);
    }
    return 0;
}
