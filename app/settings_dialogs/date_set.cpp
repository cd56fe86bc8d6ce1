// The date set dialog: year (2018 to 2070), month and day wheels. The day wheel offers the
// chosen month's days; moving the year or month to a shorter month pulls the day back to the
// month's last. The confirmed date, then the current time, go to the clock service as
// "date -s" texts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/settings_dialogs/wheel.h"
#include "quarn/device/device.h"

namespace {

using namespace qn_set_dialog;

constexpr const char* kName = "date_set";
constexpr const char* kYear = "date_set_iv_year";
constexpr const char* kMonth = "date_set_iv_month";
constexpr const char* kDay = "date_set_iv_day";
constexpr int32_t kMonths = 12;

void free_state(void* s) { delete static_cast<qn_date_set_state*>(s); }

wheel_ref date_wheel(qn_date_set_state* s, qn_view* view) {
    if (!s) return {};
    if (std::strcmp(view->name, kYear) == 0) return {&s->year_offset, &s->down_offset, s->year_count, true};
    if (std::strcmp(view->name, kMonth) == 0) return {&s->month_offset, &s->down_offset, s->month_count, true};
    return {&s->day_offset, &s->down_offset, s->day_count, true};
}

// The month the year and month wheels stand on decides the day wheel's length.
void follow_month(qn_touch_dialog* d, qn_date_set_state* s) {
    const int32_t before = s->day_count;
    qn_date_set_days_in_month(s, QN_DATE_FIRST_YEAR + s->year_offset / QN_WHEEL_ROW, s->month_offset / QN_WHEEL_ROW);
    if (s->day_count == before) return;
    if (s->day_offset / QN_WHEEL_ROW > s->day_count - 1) s->day_offset = (s->day_count - 1) * QN_WHEEL_ROW;
    redraw(d, s->day_view);
}

int32_t date_wheel_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    auto* s = state_of<qn_date_set_state>(d);
    if (!s) return 1;
    const bool sets_month = std::strcmp(view->name, kDay) != 0;
    if (sets_month) follow_month(d, s);
    const int32_t result = wheel_touch(layer, view, event, date_wheel(s, view));
    // Also after the event, so the day follows at once when the month wheel settles.
    if (sets_month) follow_month(d, s);
    return result;
}

void date_wheel_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    wheel_draw(view, canvas, date_wheel(state_of<qn_date_set_state>(dialog_of(view)), view));
}

int32_t on_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    close_with(dialog_of(view), &qn_date_set_state::confirmed);
    return 1;
}

void on_create(qn_touch_dialog* d, void* data) {
    auto* s = static_cast<qn_date_set_state*>(data);
    for (const char* wheel : {kYear, kMonth, kDay}) {
        qn_view* v = bind_wheel(d, wheel, date_wheel_draw, date_wheel_touch);
        if (s && wheel == kDay) s->day_view = v;
    }
    bind(d, "date_set_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, on_yes);
    bind(d, "date_set_tv_no", QN_LAYOUT_KIND_TEXTVIEW, close_on_click);
    bind_back(d, kName);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* s = state_of<qn_date_set_state>(d);
    if (s && s->confirmed) {
        char command[40];
        std::snprintf(command, sizeof command, "date -s %02d-%02d-%02d",
                      s->year_offset / QN_WHEEL_ROW + QN_DATE_FIRST_YEAR, s->month_offset / QN_WHEEL_ROW + 1,
                      s->day_offset / QN_WHEEL_ROW + 1);
        system_if_set_time(command);
        std::tm now{};
        local_time(&now);
        std::snprintf(command, sizeof command, "date -s %02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
        system_if_set_time(command);
    }
    free_state(s);
    d->user = 0;
}

}  // namespace

void qn_date_set_days_in_month(qn_date_set_state* s, int32_t year, int32_t month) {
    if (!s) return;
    if (month == 1) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        s->day_count = leap ? 29 : 28;
    } else if (month == 3 || month == 5 || month == 8 || month == 10 || month > 11) {
        s->day_count = 30;
    } else {
        s->day_count = 31;
    }
}

qn_touch_dialog* qn_date_set_dialog_show(void*, qn_activity* activity) {
    std::tm now{};
    local_time(&now);
    auto* s = new (std::nothrow) qn_date_set_state{};
    if (s) {
        const int32_t year = std::clamp<int32_t>(now.tm_year + 1900, QN_DATE_FIRST_YEAR, QN_DATE_FIRST_YEAR + QN_DATE_YEARS - 1);
        s->year_offset = (year - QN_DATE_FIRST_YEAR) * QN_WHEEL_ROW;
        s->month_offset = now.tm_mon * QN_WHEEL_ROW;
        s->day_offset = (now.tm_mday - 1) * QN_WHEEL_ROW;
        s->row = QN_WHEEL_ROW;
        s->year_count = QN_DATE_YEARS;
        s->month_count = kMonths;
        // The length of the current month, of the current (unclamped) year.
        qn_date_set_days_in_month(s, now.tm_year + 1900, now.tm_mon);
    }
    return open(kName, activity, s, free_state, on_create, on_close);
}
