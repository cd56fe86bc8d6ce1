// The status bar's refresh: at most every 500 ms (on the unsigned tick difference, so the tick
// counter wrapping does not stop it) the thirteen item rules run in a fixed order, each
// comparing its source with the value it showed last; when any changed something the icons are
// placed again and the whole bar is redrawn in one invalidation.
//
//   tick gate -> volume, clock, battery frame, battery text, Bluetooth, link, network state,
//   network signal, play status, output, codec, battery-text visibility, play mode
//   -> (any change) relayout -> invalidate the bar
#include <cstdio>

#include "app/topbar/topbar_private.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_topbar";
constexpr int32_t kGap = 4;
constexpr int32_t kNetSignalBase = 8;
constexpr int32_t kOutputSilentVolume = 1;  // the output whose volume the bar does not show
constexpr int32_t kPlayModes = 4;
constexpr int32_t kVolumeUnits = 128;
constexpr int32_t kShortUnits = 16;

const qn_topbar_sources& src() { return qn_topbar_src(); }
int32_t setting(uint32_t item) { return int32_t(src().setting(item)); }

qn_imageview* image_of(qn_view* v) { return reinterpret_cast<qn_imageview*>(v); }

bool shown(const qn_view* v) { return v && !v->hidden; }

// Shows or hides a view; true when that changed it.
bool set_shown(qn_view* v, bool show) {
    if (!v || shown(v) == show) return false;
    qn_view_set_hidden(v, show ? 0 : 1);
    return true;
}

void set_number(qn_view* v, const char* text, int32_t units) {
    char16_t wide[kVolumeUnits];
    qn_utf8_to_utf16(text, wide, units);
    reinterpret_cast<qn_numview*>(v)->set_text(reinterpret_cast<qn_numview*>(v), wide);
}

void set_layout_image(qn_view* v, int32_t n) {
    if (qn_bitmap* image = qn_topbar_layout_image(v, n)) image_of(v)->set_image(image_of(v), image);
}

// The three-state icons (Bluetooth, link, play status): 0 hidden, 1 first image, 2 second.
void show_state(qn_view* v, int32_t s) {
    if (s == 0) {
        qn_view_set_hidden(v, 1);
        return;
    }
    image_of(v)->select(image_of(v), s == 2 ? 1 : 0);
    qn_view_set_hidden(v, 0);
}

// Stores the value in the slot; true when it differed.
bool changed(qn_topbar* bar, int32_t slot, int32_t value) {
    if (bar->cache[slot] == value) return false;
    bar->cache[slot] = value;
    return true;
}

bool state_rule(qn_topbar* bar, int32_t item, int32_t slot, int32_t s) {
    qn_view* v = bar->items[item];
    if (!v || !changed(bar, slot, s)) return false;
    show_state(v, s);
    return true;
}

bool volume_rule(qn_topbar* bar) {
    qn_view* number = bar->items[QN_TOPBAR_NV_SPEAKER];
    qn_view* icon = bar->items[QN_TOPBAR_IV_SPEAKER];
    if (!number || !icon) return false;
    const int32_t v = setting(SYS_DATA_VOLUME);
    const int32_t o = src().output_device();
    if (bar->cache[QN_TOPBAR_SLOT_VOLUME] == v && bar->cache[QN_TOPBAR_SLOT_VOLUME_OUTPUT] == o)
        return false;
    bar->cache[QN_TOPBAR_SLOT_VOLUME] = v;
    bar->cache[QN_TOPBAR_SLOT_VOLUME_OUTPUT] = o;
    if (o == kOutputSilentVolume) {
        set_number(number, "", kVolumeUnits);
        qn_view_set_hidden(icon, 1);
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "%d", v);
        set_number(number, text, kVolumeUnits);
        qn_view_set_hidden(icon, 0);
    }
    return true;
}

bool clock_rule(qn_topbar* bar) {
    qn_view* number = bar->items[QN_TOPBAR_NV_CLOCK];
    qn_view* ampm = bar->items[QN_TOPBAR_IV_CLOCK];
    if (!number || !ampm) return false;
    if (bar->hide_clock) {
        const bool a = set_shown(ampm, false);
        const bool b = set_shown(number, false);
        return a || b;
    }
    bool change = set_shown(number, true);
    int32_t hour = 0, minute = 0;
    src().local_time(&hour, &minute);
    // Only the minute is compared: an hour change alone waits for the next minute.
    if (minute == bar->cache[QN_TOPBAR_SLOT_MINUTE]) return change;
    if (setting(SYS_DATA_CLOCK_24H) == 0) {
        const int32_t pm = hour >= 12 ? 1 : 0;
        hour %= 12;
        if (hour == 0) hour = 12;
        image_of(ampm)->select(image_of(ampm), pm);
        set_shown(ampm, true);
    } else {
        set_shown(ampm, false);
    }
    char text[kShortUnits];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    set_number(number, text, kShortUnits);
    bar->cache[QN_TOPBAR_SLOT_MINUTE] = minute;
    return true;
}

bool battery_frame_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_IV_BATTERY];
    const int32_t c = src().lister(SYSTEM_LISTER_CHARGER);
    if (!v || !changed(bar, QN_TOPBAR_SLOT_CHARGER, c)) return false;
    set_layout_image(v, c ? QN_TOPBAR_BATTERY_FRAME_CHARGING : QN_TOPBAR_BATTERY_FRAME);
    return true;
}

bool battery_text_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_NV_BATTERY];
    const int32_t l = src().lister(SYSTEM_LISTER_BATTERY_LEVEL);
    if (!v || !changed(bar, QN_TOPBAR_SLOT_BATTERY, l)) return false;
    char text[kShortUnits];
    std::snprintf(text, sizeof text, "%d%%", l);
    set_number(v, text, kShortUnits);
    return true;
}

bool bluetooth_rule(qn_topbar* bar) {
    int32_t s = 0;
    if (setting(SYS_DATA_BLUETOOTH) != 0) s = src().bluetooth_count() != 0 ? 2 : 1;
    return state_rule(bar, QN_TOPBAR_IV_BT, QN_TOPBAR_SLOT_BT, s);
}

bool link_rule(qn_topbar* bar) {
    int32_t s = 0;
    const bool off = setting(SYS_DATA_ORLOLINK) == 0 ||
                     (setting(SYS_DATA_BLUETOOTH) == 0 && src().wifi_connect_status() == 0);
    if (!off) s = src().link_connected() ? 2 : 1;
    return state_rule(bar, QN_TOPBAR_IV_OL, QN_TOPBAR_SLOT_LINK, s);
}

bool network_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_IV_NET];
    int32_t s = 0;
    if (setting(SYS_DATA_WIFI) != 0) s = src().wifi_connect_status() > 0 ? 2 : 1;
    if (!v || !changed(bar, QN_TOPBAR_SLOT_NET, s)) return false;
    if (s == 0) {
        qn_view_set_hidden(v, 1);
        return true;
    }
    if (s == 1) {
        set_layout_image(v, 0);
    } else {
        const int32_t n = src().net_signal();
        bar->cache[QN_TOPBAR_SLOT_SIGNAL] = n;
        set_layout_image(v, kNetSignalBase + n);
    }
    qn_view_set_hidden(v, 0);
    return true;
}

bool signal_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_IV_NET];
    if (!v || bar->cache[QN_TOPBAR_SLOT_NET] != 2) return false;
    const int32_t n = src().net_signal();
    if (!changed(bar, QN_TOPBAR_SLOT_SIGNAL, n)) return false;
    set_layout_image(v, kNetSignalBase + n);
    return true;
}

int32_t play_status() {
    const int32_t p = src().player_state();
    return p == 2 ? 0 : p == 0 ? 2 : 1;
}

bool play_status_rule(qn_topbar* bar) {
    return state_rule(bar, QN_TOPBAR_IV_PLAY_STATUS, QN_TOPBAR_SLOT_PLAY_STATUS, play_status());
}

bool output_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_IV_OUTPUT];
    const int32_t o = src().output_device();
    if (!v || !changed(bar, QN_TOPBAR_SLOT_OUTPUT, o)) return false;
    set_layout_image(v, o);
    return true;
}

bool codec_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_IV_BT_SINK_TYPE];
    if (!v) return false;
    const bool wanted = src().sink_connected() && (src().player_open() || src().dac_active());
    if (!wanted) return set_shown(v, false);
    bool change = false;
    const int32_t k = src().bt_codec();
    if (changed(bar, QN_TOPBAR_SLOT_CODEC, k)) {
        set_layout_image(v, k);
        change = true;
    }
    return set_shown(v, true) || change;
}

bool battery_visibility_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_NV_BATTERY];
    const int32_t b = setting(SYS_DATA_BATTERY_PERCENT);
    if (!v || !changed(bar, QN_TOPBAR_SLOT_BATTERY_TEXT, b)) return false;
    qn_view_set_hidden(v, b == 0 ? 1 : 0);
    return true;
}

bool play_mode_rule(qn_topbar* bar) {
    qn_view* v = bar->items[QN_TOPBAR_IV_PLAYMODE];
    if (!v) return false;
    // The icon follows the play status every run; only a change of mode counts.
    qn_view_set_hidden(v, play_status() == 0 ? 1 : 0);
    const int32_t m = setting(SYS_DATA_PLAY_MODE);
    if (m < 0 || m >= kPlayModes || !changed(bar, QN_TOPBAR_SLOT_PLAY_MODE, m)) return false;
    set_layout_image(v, m);
    // The bar is invalidated at the end of this refresh: whoever waits for the new icon to show
    // waits for this line.
    qn_log_debug(kTag, "%s play mode %d\n", bar->name, int(m));
    return true;
}

using rule_fn = bool (*)(qn_topbar* bar);

constexpr rule_fn kRules[QN_TOPBAR_ITEMS] = {
    volume_rule,  clock_rule,          battery_frame_rule, battery_text_rule, bluetooth_rule,
    link_rule,    network_rule,        signal_rule,        play_status_rule,  output_rule,
    codec_rule,   battery_visibility_rule, play_mode_rule,
};

int32_t right_of(const qn_view* v) { return v->rect.x + v->rect.w + kGap; }

}  // namespace

qn_bitmap* qn_topbar_layout_image(qn_view* view, int32_t n) {
    if (!view || n < 0 || n >= 2 * QN_IMAGEVIEW_PICTURES) return nullptr;
    qn_imageview* v = image_of(view);
    return n < QN_IMAGEVIEW_PICTURES ? v->pictures[n] : v->focus_pictures[n - QN_IMAGEVIEW_PICTURES];
}

void qn_topbar_relayout(qn_topbar* bar) {
    qn_view** it = bar->items;
    // Without a volume number the icons start at the bar's left edge.
    int32_t cursor = it[QN_TOPBAR_NV_SPEAKER] ? right_of(it[QN_TOPBAR_NV_SPEAKER]) : kGap;
    for (int32_t i : {QN_TOPBAR_IV_OUTPUT, QN_TOPBAR_IV_PLAY_STATUS, QN_TOPBAR_IV_BT,
                      QN_TOPBAR_IV_OL, QN_TOPBAR_IV_BT_SINK_TYPE}) {
        if (!shown(it[i])) continue;
        qn_view_set_coord(it[i], cursor, "x");
        cursor += it[i]->rect.w + kGap;
    }
    if (shown(it[QN_TOPBAR_NV_BATTERY]))
        cursor = it[QN_TOPBAR_NV_BATTERY]->rect.x;
    else if (it[QN_TOPBAR_IV_BATTERY])
        cursor = it[QN_TOPBAR_IV_BATTERY]->rect.x;
    else
        return;  // nothing to stand beside: the network icon keeps its place
    qn_view* net = it[QN_TOPBAR_IV_NET];
    if (!shown(net)) return;
    cursor -= net->rect.w + kGap;
    qn_view_set_coord(net, cursor, "x");
}

void qn_topbar_refresh_volume(qn_topbar* bar) {
    if (!bar || !volume_rule(bar) || !bar->view) return;
    qn_topbar_relayout(bar);
    const wmt_rect whole = {0, 0, bar->view->w, bar->view->h};
    qn_view_invalidate_rect(bar->view, &whole, 0);
}

void qn_topbar_refresh(qn_topbar* bar) {
    if (!bar) return;
    const uint32_t now = qn_get_tick_count();
    if (uint32_t(now - bar->last_tick) <= QN_TOPBAR_REFRESH_MS) return;
    bar->last_tick = now;
    bool any = false;
    for (rule_fn rule : kRules) any = rule(bar) || any;
    if (!any || !bar->view) return;
    qn_topbar_relayout(bar);
    const wmt_rect whole = {0, 0, bar->view->w, bar->view->h};
    qn_view_invalidate_rect(bar->view, &whole, 0);
}
