// The clock format dialog (12 or 24 hours, shown by the status bar at once) and the clock set
// dialog (hour and minute wheels; the confirmed time goes to the device's clock service as a
// "date -s" text, which the service only logs: never a shell).
#include <cstdio>
#include <cstring>
#include <new>

#include "app/settings_dialogs/wheel.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_set_dialog;

// Two dialogs share this code but act at different moments. A tap in the format dialog writes the
// setting at once, so its close callback only reloads the settings list. The clock set dialog
// works on a state object instead: touches move the wheel offsets, drawing reads them, and the yes
// button raises a flag and asks for the close. The close callback then turns the offsets into a
// time if the flag is set, and frees the state whether it is or not.
constexpr int32_t kClockSlot = 7;  // the status bar's clock

// ---------------------------------------------------------------------------------------------
// Clock format.

constexpr const char* kFormat = "settings_clock";

struct format_choice {
    const char* group;
    const char* mark;
};

// The index is the stored value: entry 0 stands for SYS_DATA_CLOCK_24H = 0, entry 1 for 1. Both
// functions below rely on this order.
constexpr format_choice kFormats[] = {
    {"settings_clock_vg_12h", "settings_clock_iv_12h_select"},
    {"settings_clock_vg_24h", "settings_clock_iv_24h_select"},
};

// Clears both marks before setting one, so two can't stay lit. A stored value other than 1 lights
// the 12-hour mark.
void show_format_marks(qn_touch_dialog* d, bool draw) {
    for (const format_choice& c : kFormats) select(d, c.mark, 0, draw);
    select(d, kFormats[get(SYS_DATA_CLOCK_24H) == 1 ? 1 : 0].mark, 1, draw);
}

int32_t on_format(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    // Stored first, because show_format_marks reads the setting back rather than taking the choice
    // as an argument.
    sys_data_set(SYS_DATA_CLOCK_24H, std::strcmp(view->name, kFormats[1].group) == 0 ? 1 : 0);
    qn_topbar_reset_item(activity_of(d), kClockSlot);
    show_format_marks(d, true);
    refresh_attribute(d, "sys_settings_tv_clock_attr");
    return 1;
}

void format_create(qn_touch_dialog* d, void*) {
    show_format_marks(d, false);
    for (const format_choice& c : kFormats) bind(d, c.group, QN_LAYOUT_KIND_VIEWGROUP, on_format);
    bind_back(d, kFormat);
}

// ---------------------------------------------------------------------------------------------
// Clock set.

constexpr const char* kSet = "settings_clock_set";
constexpr const char* kHour = "settings_clock_set_iv_hour";
constexpr int32_t kHours = 24, kMinutes = 60;

void free_set(void* s) { delete static_cast<qn_clock_set_state*>(s); }

// Chooses the offset by view name: any view but the hour wheel gets the minutes. The two wheels
// share down_offset. Without a state the reference is empty.
wheel_ref clock_wheel(qn_view* view) {
    auto* s = state_of<qn_clock_set_state>(dialog_of(view));
    if (!s) return {};
    const bool hour = std::strcmp(view->name, kHour) == 0;
    return {hour ? &s->hour_offset : &s->minute_offset, &s->down_offset, hour ? kHours : kMinutes, false};
}

int32_t clock_wheel_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (event && event->type == WMT_EV_ACTION_DOWN) {
        std::fputs("WMT_EV_ACTION_DOWN\n", stdout);
        std::fflush(stdout);
    }
    return wheel_touch(layer, view, event, clock_wheel(view));
}

void clock_wheel_draw(wmt_view*, qn_view* view, qn_canvas* canvas) { wheel_draw(view, canvas, clock_wheel(view)); }

int32_t on_set_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    close_with(dialog_of(view), &qn_clock_set_state::confirmed);
    return 1;
}

void set_create(qn_touch_dialog* d, void*) {
    bind_wheel(d, kHour, clock_wheel_draw, clock_wheel_touch);
    bind_wheel(d, "settings_clock_set_iv_minute", clock_wheel_draw, clock_wheel_touch);
    bind(d, "settings_clock_set_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, on_set_yes);
    bind(d, "settings_clock_set_tv_no", QN_LAYOUT_KIND_TEXTVIEW, close_on_click);
    bind_back(d, kSet);
}

void set_close(qn_touch_dialog* d, void*) {
    auto* s = state_of<qn_clock_set_state>(d);
    if (s && s->confirmed) {
        char command[32];
        // An offset counts QN_WHEEL_ROW per row, so the division gives the value itself: 13 rows
        // and 5 rows become "date -s 13:05:00". Seconds are always sent as 00.
        std::snprintf(command, sizeof command, "date -s %02d:%02d:00", s->hour_offset / QN_WHEEL_ROW,
                      s->minute_offset / QN_WHEEL_ROW);
        system_if_set_time(command);
        qn_topbar_reset_item(activity_of(d), kClockSlot);
    }
    free_set(s);
    // Cleared so that no later state_of finds the freed state.
    d->user = 0;
}

}  // namespace

qn_touch_dialog* qn_settings_clock_dialog_show(void*, qn_activity* activity) {
    return open(kFormat, activity, nullptr, nullptr, format_create, reload_list);
}

qn_touch_dialog* qn_settings_clock_set_dialog_show(void*, qn_activity* activity) {
    std::tm now{};
    local_time(&now);
    // The wheels start on the current time. If the allocation fails the dialog still opens, and
    // set_close then sends nothing.
    auto* s = new (std::nothrow)
        qn_clock_set_state{now.tm_hour * QN_WHEEL_ROW, now.tm_min * QN_WHEEL_ROW, 0, 0, QN_WHEEL_ROW};
    return open(kSet, activity, s, free_set, set_create, set_close);
}
