// The month picker "step_date": a year wheel (2018 on) and a month wheel; yes opens the history
// of the chosen month unless it has no rows ("no_record", the picker stays open).
#include <cstring>
#include <ctime>
#include <new>

#include "app/settings_dialogs/settings_dialogs.h"
#include "app/steps/steps_private.h"
#include "musicdb/music_db_read.h"
#include "quarn/layout/layout.h"

namespace {

// Lets the user pick a year and month on two wheels and opens the step history for that pair. One
// heap-allocated qn_step_date_state travels as the dialog's create_data: the wheels work on its
// offsets, on_yes turns them into a key and marks the state confirmed, and on_close reads that
// mark to decide whether the history opens. The handlers reach the state through state_of, which
// gives null once on_close has detached it.
constexpr int32_t kNoRecordMs = 2000;
std::tm host_today();
std::tm (*g_today)() = host_today;

qn_step_date_state* state_of(qn_view* view) {
    auto* d = view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
    return d ? static_cast<qn_step_date_state*>(d->create_data) : nullptr;
}

qn_wheel wheel_of(qn_view* view, qn_step_date_state* s) {
    // A view not named step_date_iv_year counts as the month wheel. The offsets go in as pointers
    // into s, so the position outlasts the qn_wheel, which is rebuilt for each event.
    const bool year = std::strcmp(view->name, "step_date_iv_year") == 0;
    return {year ? &s->year_offset : &s->month_offset, &s->down_offset, year ? s->year_rows : s->month_rows, 1};
}

int32_t on_wheel(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_step_date_state* s = state_of(view);
    if (!s) return 1;
    const qn_wheel w = wheel_of(view, s);
    return qn_wheel_touch(layer, view, event, &w);
}

void draw_wheel(wmt_view*, qn_view* view, qn_canvas* canvas) {
    qn_step_date_state* s = state_of(view);
    if (!s) return;
    const qn_wheel w = wheel_of(view, s);
    qn_wheel_draw(view, canvas, &w);
}

void on_yes(qn_touch_dialog* d) {
    auto* s = static_cast<qn_step_date_state*>(d->create_data);
    if (!s) return;
    char16_t key[32];
    // With the year wheel two rows down from 2018 and the month wheel four rows down from January,
    // the key is "step\2020-05".
    qn_step_month_key(s, key, 32);
    if (qn_get_table_record_count(key) <= 0) {
        qn_touch_dialog_show("no_record", d->activity, kNoRecordMs, nullptr);
        return;
    }
    // Set before the close, since on_close reads it; the no button closes without it, and no
    // history opens.
    s->confirmed = 1;
    qn_step_dialog_close(d);
}

void on_create(qn_touch_dialog* d, void*) {
    for (const char* name : {"step_date_iv_year", "step_date_iv_month"}) {
        qn_view* v = qn_touch_dialog_bind_button(d, name, "imageview", nullptr);
        if (!v) continue;
        qn_view_set_on_touch(v, on_wheel);
        qn_view_set_on_draw(v, draw_wheel);
        qn_view_set_on_draw_rect(v, nullptr);
    }
    qn_step_bind_button(d, "step_date_tv_yes", on_yes);
    qn_step_bind_button(d, "step_date_tv_no", qn_step_dialog_close);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* s = static_cast<qn_step_date_state*>(d->create_data);
    d->create_data = nullptr;
    if (s && s->confirmed) {
        char16_t key[32];
        qn_step_month_key(s, key, 32);
        qn_step_history_open(d->activity, key);
    }
    delete s;
}

}  // namespace

namespace {

std::tm host_today() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

}  // namespace

void qn_step_set_today(std::tm (*today)()) { g_today = today ? today : host_today; }

void qn_step_date_dialog_open(void*, qn_activity* a) {
    auto* s = new (std::nothrow) qn_step_date_state{};
    if (!s) return;
    const std::tm t = g_today();
    // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2 and is passed
    // on as 2024 and 3.
    qn_step_date_init(s, t.tm_year + 1900, t.tm_mon + 1);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    callbacks.create_data = s;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("step_date", 0, a, 0, &callbacks);
    if (!d || d->create_data != s) delete s;
}
