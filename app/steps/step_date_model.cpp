// The month picker's rows and offsets from the date, and the month's list key.
#include <algorithm>
#include <cstdio>

#include "app/steps/steps.h"

void qn_step_date_init(qn_step_date_state* s, int32_t year, int32_t month) {
    if (!s) return;
    *s = {};
    s->row_height = QN_STEP_ROW_PX;
    // A clock set before the first year still shows that year, never a negative wheel.
    const int32_t years = std::max(year, int32_t(QN_STEP_FIRST_YEAR)) - (QN_STEP_FIRST_YEAR - 1);
    s->year_rows = std::min(years, int32_t(QN_STEP_MAX_YEARS));
    s->month_rows = 12;
    s->year_offset = std::clamp(year - QN_STEP_FIRST_YEAR, 0, s->year_rows - 1) * s->row_height;
    s->month_offset = std::clamp(month - 1, 0, 11) * s->row_height;
}

void qn_step_month_key(const qn_step_date_state* s, char16_t* out, int32_t units) {
    if (!s || !out || units <= 0 || s->row_height <= 0) return;
    char key[32];
    std::snprintf(key, sizeof key, "step\\%d-%02d", s->year_offset / s->row_height + QN_STEP_FIRST_YEAR,
                  s->month_offset / s->row_height + 1);
    int32_t i = 0;
    for (; key[i] && i < units - 1; ++i) out[i] = char16_t(key[i]);
    out[i] = 0;
}
