// The receiver's events and the headset dialog. Events come on the device's thread: each is
// copied into a GUI message, and the GUI thread adds found stations to the search's list and the
// station file, or closes the scan dialog when the search has ended.
#include <cstdio>
#include <cstring>

#include "app/radio/fm/fm_private.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"

namespace {

using namespace qn_fm;

// Below 87.50 MHz stations are not kept for the first two languages, whose regions broadcast
// only above it.
constexpr int32_t kLowestTens = 8750;

// An event packed into one message word: the found station in the low bits, then the flags.
constexpr intptr_t kFound = intptr_t(1) << 24;
constexpr intptr_t kFinished = intptr_t(1) << 25;
constexpr intptr_t kTensMask = kFound - 1;

void on_gui(intptr_t word) {
    qn_fm_event e{};
    e.found = (word & kFound) != 0;
    e.finished = (word & kFinished) != 0;
    e.tens = int32_t(word & kTensMask);
    qn_fm_apply_event(qn_fm_radio_current(), &e);
}

bool already_found(qn_list* found, const fm_station& s) {
    for (int32_t i = 0; i < qn_list_get_count(found); ++i) {
        const auto* item = static_cast<const fm_station*>(qn_list_get(found, i));
        if (item && std::memcmp(item->text, s.text, sizeof s.text) == 0) return true;
    }
    return false;
}

int32_t on_exit(qn_view* view, wmt_view* layer, wmt_event* e) {
    auto* d = view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
    if (!d || !e || !qn_touch_dialog_row_press(layer, view, e)) return 1;
    qn_timer_kill(QN_FM_TIMER);
    if (d->activity) qn_activity_schedule_close(d->activity, kRoot);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void headset_created(qn_touch_dialog* d, void*) {
    if (!d || !d->activity) return;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    qn_view* v = find(d->activity, "headset_insert_tv_exit", QN_LAYOUT_KIND_TEXTVIEW);
    if (!v) return;
    v->user_data = d;
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", "headset_insert_tv_exit");
    h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = on_exit;
    qn_activity_bind_view(v, &h);
}

}  // namespace

qn_touch_dialog* qn_fm::headset_dialog_open(qn_activity* a) {
    qn_touch_dialog* open = nullptr;
    if (qn_touch_dialog_find("headset_insert", &open) == 1) return open;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = headset_created;
    return qn_touch_dialog_show_ex("headset_insert", 0, a, 0, &callbacks);
}

void qn_fm_on_event(void*, void* event) {
    if (!event) return;
    const auto* e = static_cast<const qn_fm_event*>(event);
    intptr_t word = intptr_t(e->tens) & kTensMask;
    if (e->found) word |= kFound;
    if (e->finished) word |= kFinished;
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&on_gui), word);
}

void qn_fm_apply_event(qn_fm_radio* s, const qn_fm_event* e) {
    if (!s || !e) return;
    if (e->found) {
        const int32_t language = int32_t(sys_data_get(SYS_DATA_LANGUAGE));
        if (!((language == 0 || language == 1) && e->tens < kLowestTens)) {
            fm_station station{};
            qn_fm_station_of_tens(e->tens, &station);
            if (s->found && !already_found(s->found, station)) {
                qn_list_append(s->found, &station);
                // The search's result replaces the saved stations.
                qn_fm_record_write(s->found);
            }
        }
    }
    if (e->finished) {
        qn_touch_dialog* scan = nullptr;
        if (qn_touch_dialog_find("bt_scan", &scan) == 1) qn_touch_dialog_control(scan, QN_DIALOG_CTRL_CLOSE);
    }
}
